/*
 * Converts a track to and from a flat record of 32-bit words in the machine's byte order: five
 * fixed words, a note count, then pitch, length and marks for each note. TrackToKeyCodeRecord
 * writes the record and KeyCodeRecordToNotes checks and reads it, both with the same header table
 * and length rule, so a change of layout must touch both. ReceiveKeyCodeText stands apart and
 * copies bounded key text out of a data block.
 */
#include "ringtone/KeyCodeRecord.h"

#include "ringtone/PitchFold.h"

#include <cstring>

namespace keycoderecord {

constexpr int32_t kHeader[] = {-1, -1, 1, 0, -1};
constexpr size_t kHeaderWords = 6;  // the five fixed words and the count
constexpr int32_t kQuarter = 5;

void PutWord(std::vector<uint8_t>& out, int32_t w) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    out.insert(out.end(), b, b + 4);
}

int32_t WordAt(const uint8_t* p, size_t index) {
    int32_t w;
    std::memcpy(&w, p + index * 4, 4);
    return w;
}

int32_t ValidLength(int32_t length) {
    return CNote::IsValidLength(length) ? length : kQuarter;
}

} // namespace keycoderecord

std::vector<uint8_t> TrackToKeyCodeRecord(const CTrack* track) {
    using namespace keycoderecord;
    // A null track still yields a 24-byte record with count 0, which KeyCodeRecordToNotes refuses.
    const int n = track ? track->GetNoteCount() : 0;
    std::vector<uint8_t> out;
    out.reserve((size_t(n) * 3 + kHeaderWords) * 4);
    for (int32_t w : kHeader)
        PutWord(out, w);
    PutWord(out, n);
    for (int i = 0; i < n; ++i) {
        const CNote* note = track->GetNote(i);
        PutWord(out, note->m_nPitch);
        PutWord(out, ValidLength(note->m_nLength));
        PutWord(out, note->m_nAttr & CNote::attrMarks);
    }
    return out;
}

bool ReceiveKeyCodeText(const CE_PhoneFormatData* data, std::string& text) {
    text.clear();
    if (!data || !data->pData || data->nCount <= 0)
        return false;
    // The limit is applied before the scan for a terminator, so unterminated text is never read
    // past nCount.
    size_t n = std::min<size_t>(size_t(data->nCount), kMaxKeyCodeText);
    const auto* p = reinterpret_cast<const char*>(data->pData);
    n = strnlen(p, n);
    text.assign(p, n);
    return !text.empty();
}

bool KeyCodeRecordToNotes(const MelodyRecord* record, CNoteArray& notes) {
    using namespace keycoderecord;
    notes.clear();
    if (!record || record->nFormat != kKeyCodeFormat || !record->pData || record->nDataSize < 0)
        return false;
    const size_t size = size_t(record->nDataSize);
    if (size < kHeaderWords * 4)
        return false;
    const uint8_t* p = record->pData;
    for (size_t i = 0; i < std::size(kHeader); ++i)
        if (WordAt(p, i) != kHeader[i])
            return false;
    // Example: 48 bytes are 12 words; less the 6 of the header, that leaves room for 2 notes, so a
    // count of 3 is refused.
    const int32_t count = WordAt(p, 5);
    // The count must fit the words that follow it.
    if (count <= 0 || size_t(count) > (size / 4 - kHeaderWords) / 3)
        return false;
    notes.reserve(size_t(count));
    for (size_t i = 0; i < size_t(count); ++i) {
        const size_t at = kHeaderWords + i * 3;
        const int32_t pitch = WordAt(p, at);
        notes.push_back(std::make_unique<CNote>(ValidLength(WordAt(p, at + 1)),
                                                pitch == CNote::kRest ? pitch : FoldPitchByOctaves(pitch),
                                                WordAt(p, at + 2) & CNote::attrMarks));
    }
    return true;
}
