#pragma once
// Schedule items to and from the engine's fixed-size record (CommEngineSchedule.h).
// CScheduleItem::SetFromPhoneRecord is defined with these.

#include "calendar/ScheduleItem.h"

#include "engine/CommEngineSchedule.h"

#include <cstdint>

// Today (YYYYMMDD) as record conversion sees it: the local clock, or the date fixed by
// SetScheduleCurrentDate (0 goes back to the clock).
int32_t ScheduleCurrentDate();
void SetScheduleCurrentDate(int32_t date);

// The record of an item for a phone whose alarm time format (capability "AlarmTimeFmt")
// is phoneAlarmTimeFmt. Texts are cut on a character boundary to their fields and always
// terminated. A relative phone (2) gets the whole days before the begin in nAlarmDate and
// the rest as minutes (hours * 60 + minutes, below 1440) in nAlarmTime; an alarm after the
// begin sends 0 and 0.
void MakeSchedulePhoneRecord(const CScheduleItem& item, int phoneAlarmTimeFmt, SchedulePhoneRecord& record);
