// Key-press code of the simulated phone (device 5, manual input).
//
// Each note is written as optional prefixes, then its note key:
//   note key   "1".."7" C D E F G A B, followed by "#" for the sharp; "0" a rest
//   length     "*" and one key for the length code when it differs from the previous note's
//              (start 5): "0".."9" codes 0-9, ">" 10, "<" 11
//   marks      "m" and one key per attribute bit: "1" tenuto, "2" staccato, "3" tie,
//              "4" slur, "5" triplet
//   octave     (not for rests) pitch / 12, when it differs from the previous note's (start 5):
//              type 0 presses "\" (up) or "/" (down) once per octave,
//              type 1 presses "r" and the octave's digit
// Reading takes either octave form; "x" repeats the previous note and "<", ">" alone are
// skipped. Every note of pitch 28..96 or rest, length 0..11 and marks 0..31 comes back the same.
#include "SimPhone.h"

#include "engine/CommEngineMelody.h"

#include <cstring>
#include <string>
#include <vector>

namespace simkeycode {

struct KeyNote {
    int32_t pitch;
    int32_t length;
    int32_t attr;
};

constexpr int32_t kRecordFormat = 3000;
constexpr int32_t kStartOctave = 5;
constexpr int32_t kStartLength = 5;
constexpr int kMaxNotes = 1 << 16;
constexpr char kLengthKeys[] = "0123456789><";
// Semitone to note key and sharp.
constexpr char kStepKey[12] = {'1', '1', '2', '2', '3', '4', '4', '5', '5', '6', '6', '7'};
constexpr bool kStepSharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
constexpr int kKeySemitone[7] = {0, 2, 4, 5, 7, 9, 11};

std::string Encode(const std::vector<KeyNote>& notes, int type) {
    std::string out;
    int32_t octave = kStartOctave;
    int32_t length = kStartLength;
    for (const KeyNote& n : notes) {
        if (n.length != length && n.length >= 0 && n.length <= 11) {
            out += '*';
            out += kLengthKeys[n.length];
            length = n.length;
        }
        for (int bit = 0; bit < 5; ++bit)
            if (n.attr & (1 << bit)) {
                out += 'm';
                out += char('1' + bit);
            }
        if (n.pitch < 0) {
            out += '0';
            continue;
        }
        const int32_t o = n.pitch / 12;
        if (o != octave) {
            if (type == 1) {
                out += 'r';
                out += char('0' + o);
            } else {
                out.append(size_t(o > octave ? o - octave : octave - o), o > octave ? '\\' : '/');
            }
            octave = o;
        }
        out += kStepKey[n.pitch % 12];
        if (kStepSharp[n.pitch % 12])
            out += '#';
    }
    return out;
}

// False for a key outside the code or a prefix without its key.
bool Decode(const std::string& text, std::vector<KeyNote>& notes) {
    int32_t octave = kStartOctave;
    int32_t length = kStartLength;
    int32_t attr = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hasNext = i + 1 < text.size();
        if (c == '*') {
            const char* k = hasNext ? std::strchr(kLengthKeys, text[i + 1]) : nullptr;
            if (!k || !*k)
                return false;
            length = int32_t(k - kLengthKeys);
            ++i;
        } else if (c == 'm') {
            if (!hasNext || text[i + 1] < '1' || text[i + 1] > '5')
                return false;
            attr |= 1 << (text[i + 1] - '1');
            ++i;
        } else if (c == 'r') {
            if (!hasNext || text[i + 1] < '0' || text[i + 1] > '9')
                return false;
            octave = text[i + 1] - '0';
            ++i;
        } else if (c == '\\') {
            ++octave;
        } else if (c == '/') {
            --octave;
        } else if (c == '0' || (c >= '1' && c <= '7')) {
            int32_t pitch = -1;
            if (c != '0') {
                pitch = octave * 12 + kKeySemitone[c - '1'];
                if (hasNext && text[i + 1] == '#') {
                    ++pitch;
                    ++i;
                }
            }
            if (notes.size() >= size_t(kMaxNotes))
                return false;
            notes.push_back({pitch, length, attr});
            attr = 0;
        } else if (c == 'x') {
            if (!notes.empty() && notes.size() < size_t(kMaxNotes))
                notes.push_back(notes.back());
        } else if (c == '<' || c == '>') {
            // cursor keys move nothing here
        } else {
            return false;
        }
    }
    return true;
}

} // namespace simkeycode

SIM_EXPORT int32_t CE_CmSetMotorolaType(CE_HANDLE h, int32_t type) {
    SIM_ENTER(h, "CE_CmSetMotorolaType");
    if (type != 0 && type != 1)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    e->keyCodeType = type;
    return 1;
}

SIM_EXPORT int32_t CE_CmConvertToPhoneFormat(CE_HANDLE h, int32_t deviceType, const MelodyRecord* record,
                                             CE_PutToStorageProc proc, void* user) {
    using namespace simkeycode;
    SIM_ENTER(h, "CE_CmConvertToPhoneFormat");
    if (deviceType != CE_DEVICE_MANUAL || !record || !proc || record->nFormat != kRecordFormat ||
        record->nDataSize < 24 || !record->pData)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const size_t words = size_t(record->nDataSize) / 4;
    auto word = [&](size_t i) {
        int32_t w;
        std::memcpy(&w, record->pData + i * 4, 4);
        return w;
    };
    const int32_t count = word(5);
    if (count < 0 || size_t(count) > (words - 6) / 3)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<KeyNote> notes;
    for (size_t i = 0; i < size_t(count); ++i) {
        const KeyNote n{word(6 + i * 3), word(7 + i * 3), word(8 + i * 3)};
        if ((n.pitch != -1 && (n.pitch < 0 || n.pitch > 119)) || n.length < 0 || n.length > 11)
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        notes.push_back(n);
    }
    const std::string text = Encode(notes, e->keyCodeType);
    CE_PhoneFormatData data{};
    data.nKind = 1;
    data.pData = reinterpret_cast<const uint8_t*>(text.c_str());
    data.nCount = int32_t(text.size() + 1);
    return proc(&data, user) ? 1 : e->Fail(CE_ERR_CANCELLED);
}

SIM_EXPORT int32_t CE_CmConvertFromPhoneFormat(CE_HANDLE h, int32_t deviceType, const CE_PhoneFormatData* data,
                                               CE_CmRecordProc proc, void* user) {
    using namespace simkeycode;
    SIM_ENTER(h, "CE_CmConvertFromPhoneFormat");
    if (deviceType != CE_DEVICE_MANUAL || !data || !proc || data->nCount < 0 || (data->nCount > 0 && !data->pData))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const char* p = reinterpret_cast<const char*>(data->pData);
    const std::string text = data->nCount > 0 ? std::string(p, strnlen(p, size_t(data->nCount))) : std::string();
    std::vector<KeyNote> notes;
    if (!Decode(text, notes))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<int32_t> words = {-1, -1, 1, 0, -1, int32_t(notes.size())};
    for (const KeyNote& n : notes)
        words.insert(words.end(), {n.pitch, n.length, n.attr});
    MelodyRecord record{};
    record.nFormat = kRecordFormat;
    record.nDataSize = int32_t(words.size() * 4);
    record.pData = reinterpret_cast<uint8_t*>(words.data());
    proc(&record, user);
    return 1;
}
