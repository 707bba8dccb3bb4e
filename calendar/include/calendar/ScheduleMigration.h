#pragma once
// Start-up move of the previous version's calendar file ("~Sys~Schedule.dat") to a file of
// the current name, then opened as the document. An existing file is never replaced.

#include <string>

class CVxScheduleDoc;

// The folder: "Velantrix/Schedule" under the documents folder (created).
std::string ScheduleDataFolder();
// Returns 1 when the moved file did not open, else 0 (also when nothing was there, the user
// said No, or no free name was found).
int MigratePreviousData(CVxScheduleDoc& doc, const std::string& folder);
inline int MigratePreviousData(CVxScheduleDoc& doc) { return MigratePreviousData(doc, ScheduleDataFolder()); }
