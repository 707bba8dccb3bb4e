#pragma once
// Records of the phone file browsers as the engine fills them, taken into the program:
// counts clamped to the buffers, texts cut at their fields and terminated.

#include "engine/CommEngineBrowse.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct BrowseFolderName {
    std::string name;  // CP932
    std::string path;
};

// The first count records (clamped to 0..records.size()) with their texts terminated.
std::vector<BrowseFolderName> TakeFolderRecords(std::span<CE_WuFolder> records, int32_t count);
// Cuts files to count (clamped to 0..files.size()) and terminates their texts.
void TakeFileEntries(std::vector<CE_WuFileEntry>& files, int32_t count);
// Cuts entries to count (clamped); texts terminated, data pointers cleared.
void TakeRingtoneEntries(std::vector<CE_CmRingtoneEntry>& entries, int32_t count);
void TakeRingtoneCategories(std::vector<CE_CmRingtoneCategory>& categories, int32_t count);

// The bytes a fetched memory entry holds; false for a size without data.
bool RingtoneEntryBytes(const CE_CmRingtoneEntry& entry, std::span<const uint8_t>& bytes);

// The last part of a name from the phone (CP932, either separator), made a safe file name
// for one folder; UTF-8.
std::string SafeLocalFileName(const std::string& phoneName);

// The text of a fixed field: up to its first zero, never past the field.
template <size_t N>
std::string BrowseFieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    return std::string(field, n);
}
