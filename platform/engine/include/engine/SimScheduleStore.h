#pragma once
// The simulated phone's calendar: the records a model holds, in one file of the model's
// store ("Schedule/Schedules.dat"), each record's 2154 bytes after the other.

#include "engine/CommEngineSchedule.h"

#include <cstdint>
#include <string>
#include <vector>

// Most records a store file or a phone-format piece may hold.
inline constexpr size_t kSimMaxSchedules = 20000;

// Bytes of a record list, and back. Parsing gives false for bytes that are not whole
// records, more than kSimMaxSchedules records or a record whose size field is not 2154.
std::vector<uint8_t> SimScheduleBytes(const std::vector<SchedulePhoneRecord>& records);
bool ParseSimSchedules(const uint8_t* data, size_t size, std::vector<SchedulePhoneRecord>& records);

// The store file of a model. A missing file is an empty store; false when the file cannot
// be read or written.
std::string SimSchedulePath(const std::string& modelKey);
bool LoadSimSchedules(const std::string& path, std::vector<SchedulePhoneRecord>& records);
bool SaveSimSchedules(const std::string& path, const std::vector<SchedulePhoneRecord>& records);
