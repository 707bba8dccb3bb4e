/*
 * Stores the schedules of a simulated phone as a plain run of fixed-size records without a header,
 * so the file length gives their number. Records are copied byte for byte both ways, which ties
 * existing files to the layout of SchedulePhoneRecord. Parsing checks the total length, then the
 * size field in each record.
 */
#include "engine/SimScheduleStore.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"

#include <cstring>
#include <filesystem>

std::vector<uint8_t> SimScheduleBytes(const std::vector<SchedulePhoneRecord>& records)
{
    std::vector<uint8_t> bytes(records.size() * sizeof(SchedulePhoneRecord));
    if (!records.empty())
        std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

bool ParseSimSchedules(const uint8_t* data, size_t size, std::vector<SchedulePhoneRecord>& records)
{
    records.clear();
    // Zero bytes are a valid empty list, even with null data.
    if (size % sizeof(SchedulePhoneRecord) != 0 || size / sizeof(SchedulePhoneRecord) > kSimMaxSchedules ||
        (size && !data))
        return false;
    records.resize(size / sizeof(SchedulePhoneRecord));
    if (size)
        std::memcpy(records.data(), data, size);
    for (const SchedulePhoneRecord& r : records)
        if (r.nSize != int32_t(sizeof(SchedulePhoneRecord))) {
            // One record with a wrong size discards the whole list.
            records.clear();
            return false;
        }
    return true;
}

std::string SimSchedulePath(const std::string& modelKey)
{
    return vxfs::DataFolder() + "/SimPhone/" + modelKey + "/Schedule/Schedules.dat";
}

bool LoadSimSchedules(const std::string& path, std::vector<SchedulePhoneRecord>& records)
{
    records.clear();
    if (!vxfs::FileExists(path))
        return true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before reading, so an oversized file is not pulled into memory.
    if (ec || size > kSimMaxSchedules * sizeof(SchedulePhoneRecord))
        return false;
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        return ParseSimSchedules(bytes.data(), bytes.size(), records);
    } catch (const CFileException&) {
    }
    return false;
}

// Callers keep the list within kSimMaxSchedules and set nSize in each record; otherwise the saved
// file is refused on loading.
bool SaveSimSchedules(const std::string& path, const std::vector<SchedulePhoneRecord>& records)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !vxfs::MakeDirectories(path.substr(0, slash)))
        return false;
    return vxfs::AtomicWriteBytes(path, SimScheduleBytes(records));
}
