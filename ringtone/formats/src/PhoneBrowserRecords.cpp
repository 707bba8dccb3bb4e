/*
 * Turns the fixed-size records of a phone browse into names, paths and entry lists that are fit to
 * read. The Take functions share one order: cut the reported count to the buffer, terminate the
 * text fields, and only then read or hand on the text. RingtoneEntryBytes and SafeLocalFileName
 * serve the later step, giving an entry's data as a span and its phone name as a local file name.
 */
#include "ringtone/PhoneBrowserRecords.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"

#include <algorithm>

namespace browserecords {

template <size_t N>
void Terminate(char (&field)[N]) {
    field[N - 1] = 0;
}

size_t Clamp(int32_t count, size_t max) { return count <= 0 ? 0 : std::min(size_t(count), max); }

} // namespace browserecords

using namespace browserecords;

std::vector<BrowseFolderName> TakeFolderRecords(std::span<CE_WuFolder> records, int32_t count) {
    std::vector<BrowseFolderName> out;
    const size_t n = Clamp(count, records.size());
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Terminate(records[i].szName);
        Terminate(records[i].szPath);
        out.push_back({BrowseFieldText(records[i].szName), BrowseFieldText(records[i].szPath)});
    }
    return out;
}

void TakeFileEntries(std::vector<CE_WuFileEntry>& files, int32_t count) {
    files.resize(Clamp(count, files.size()));
    for (CE_WuFileEntry& f : files) {
        Terminate(f.szName);
        Terminate(f.szTransferPath);
    }
}

void TakeRingtoneEntries(std::vector<CE_CmRingtoneEntry>& entries, int32_t count) {
    entries.resize(Clamp(count, entries.size()));
    for (CE_CmRingtoneEntry& e : entries) {
        Terminate(e.szName);
        Terminate(e.szTransferPath);
        // Drops whatever pointer came with the record. Until pData is set again,
        // RingtoneEntryBytes refuses an entry whose nSize is above 0.
        e.pData = nullptr;
    }
}

void TakeRingtoneCategories(std::vector<CE_CmRingtoneCategory>& categories, int32_t count) {
    categories.resize(Clamp(count, categories.size()));
    for (CE_CmRingtoneCategory& c : categories)
        Terminate(c.szName);
}

// An entry without size succeeds with an empty span; on false, bytes keeps its old value.
bool RingtoneEntryBytes(const CE_CmRingtoneEntry& entry, std::span<const uint8_t>& bytes) {
    if (entry.nSize > 0 && !entry.pData)
        return false;
    bytes = entry.nSize > 0 ? std::span<const uint8_t>(entry.pData, entry.nSize) : std::span<const uint8_t>();
    return true;
}

std::string SafeLocalFileName(const std::string& phoneName) {
    size_t start = 0;
    // Steps by whole characters because the second byte of a code page 932 character can equal a
    // backslash, and a bytewise scan would cut the name there.
    for (size_t i = 0; i < phoneName.size(); i = cp932::NextChar(phoneName, i))
        if (phoneName[i] == '/' || phoneName[i] == '\\')
            start = i + 1;
    return cp932::ToUtf8(vxfs::MakeSafeFileName(phoneName.substr(start)));
}
