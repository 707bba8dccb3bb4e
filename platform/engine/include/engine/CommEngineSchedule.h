/* The communication engine's calendar data set: the record, the capability offsets and
 * the entry points.
 *
 * Reading, the engine owns each record until the callback returns. Writing, the program
 * owns the records. Texts are CP932 in fixed fields, zero-terminated when shorter than
 * the field. */
#ifndef VX_ENGINE_COMMENGINESCHEDULE_H
#define VX_ENGINE_COMMENGINESCHEDULE_H

#include "engine/CommEngine.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

typedef struct SchedulePhoneRecord {
    int32_t nSize;              /* 2154 */
    int32_t nRecordNo;
    int32_t nEventType;
    int32_t nBeginDate;         /* YYYYMMDD; 0: today */
    int32_t nBeginTime;         /* HHMMSS */
    int32_t bEndDateSet;
    int32_t bEndTimeSet;
    int32_t nEndDate;           /* 0: the begin date */
    int32_t nEndTime;
    int32_t bAllDay;
    char szTitle[320];          /* at 40 */
    char szContents[1028];      /* at 360 */
    char szLocation[320];       /* at 1388 */
    char szTelNo[64];           /* at 1708 */
    int32_t bAlarm;             /* at 1772 */
    int32_t bVibrator;
    int32_t nAlarmTimeFmt;      /* CE_SD_ALARM_TIME_* of the item */
    int32_t nAlarmDate;         /* at 1784: YYYYMMDD, or whole days before the begin (relative) */
    int32_t nAlarmTime;         /* at 1788: HHMMSS, or the relative lead time */
    int32_t nAlarmSound;
    int32_t nAlarmVolume;
    int32_t nRepeatRule;        /* at 1800 */
    int32_t nRepeatWdays;
    int32_t nRepeatNum;
    int32_t bHoliday;
    int32_t bSecret;
    int32_t bProtect;           /* at 1820 */
    int32_t nAlarmIcon;
    int32_t bIconDisp;
    char szUrl[260];            /* at 1832 */
    char szGeoPos[54];          /* at 2092 */
    int32_t nRepeatUntilDate;   /* at 2146 */
    int32_t bRepeatUntil;       /* at 2150: 0, the date is not taken */
} SchedulePhoneRecord;

#pragma pack(pop)

CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, bAllDay) == 36, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, szTitle) == 40, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, szContents) == 360, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, szLocation) == 1388, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, szTelNo) == 1708, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, bAlarm) == 1772, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, nAlarmTimeFmt) == 1780, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, nAlarmDate) == 1784, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, nAlarmTime) == 1788, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, nRepeatRule) == 1800, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, bProtect) == 1820, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, szUrl) == 1832, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, szGeoPos) == 2092, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, nRepeatUntilDate) == 2146, "schedule record layout");
CE_STATIC_ASSERT(offsetof(SchedulePhoneRecord, bRepeatUntil) == 2150, "schedule record layout");
CE_STATIC_ASSERT(sizeof(SchedulePhoneRecord) == 2154, "schedule record size");

/* Offsets of the calendar capability record (CE_SdGetPhoneInfo); 32-bit values after the
 * common head, in this order:
 *   flag                 one value (0 off)
 *   record range         lowest, highest record number
 *   string item          enabled, maximum length in bytes
 *   value-list item      enabled, lowest, highest value
 *   date or time limit   enabled, minimum, maximum (YYYYMMDD or HHMMSS)
 *   date-time limit      enabled, minimum date, maximum date, date settable, time settable */
enum {
    CE_SD_CAN_SET = 36,
    CE_SD_CAN_GET = 40,
    CE_SD_CAN_ERASE = 44,
    CE_SD_RECORD = 48,            /* record range */
    CE_SD_RECORD_TASKS = 56,      /* record range */
    CE_SD_DATE_BEGIN = 64,        /* date limit */
    CE_SD_DATE_END = 76,          /* date-time limit */
    CE_SD_ENABLE_ALL_DAY = 96,
    CE_SD_MEMO = 100,             /* string items: memo, place, telephone, title */
    CE_SD_PLACE = 108,
    CE_SD_TEL_NO = 116,
    CE_SD_TITLE = 124,
    CE_SD_ENABLE_ALARM = 132,
    CE_SD_ENABLE_VIBRATOR = 136,
    CE_SD_ALARM_TIME_FMT = 140,   /* CE_SD_ALARM_TIME_* */
    CE_SD_ALARM_DATE = 144,       /* date limit */
    CE_SD_ALARM_TIME = 156,       /* time limit */
    CE_SD_ALARM_SOUND = 168,      /* value lists: sound, volume, repeat rule, repeat count */
    CE_SD_ALARM_VOLUME = 180,
    CE_SD_REPEAT_RULE = 192,
    CE_SD_REPEAT_NUM = 204,
    CE_SD_ENABLE_REPEAT_WDAY = 216,
    CE_SD_ALARM_ICON = 220,       /* value list */
    CE_SD_URL = 232,              /* string items: URL, position */
    CE_SD_GEO_POS = 240,
    CE_SD_ENABLE_HOLIDAY = 248,
    CE_SD_ENABLE_SECRET = 252,
    CE_SD_ENABLE_PROTECT = 256,
    CE_SD_ENABLE_ICON_DISP = 260,
    CE_SD_EVENT_TYPE = 264,       /* value list */
    CE_SD_REPEAT_UNTIL = 276,     /* date-time limit */
    CE_SD_INFO_SIZE = 296
};

/* One record read or converted; reserved is 0. Returns 0 when the program did not take it. */
typedef int32_t (*CE_SdRecordProc)(int32_t reserved, const SchedulePhoneRecord* record, void* user);

/* "CE_SdGetSchedules": one call of proc per record on the phone. */
typedef int32_t (*CE_SdGetSchedules_t)(CE_HANDLE h, CE_SdRecordProc proc, void* user);
/* "CE_SdSetSchedules": adds *count records to the phone's store; fails (CE_ERR_IO) when not all fit. */
typedef int32_t (*CE_SdSetSchedules_t)(CE_HANDLE h, int32_t* count, SchedulePhoneRecord* records);
/* "CE_SdEraseAll" */
typedef int32_t (*CE_SdEraseAll_t)(CE_HANDLE h);
/* "CE_SdConvertFromPhoneFormat": one call of proc per record held in data. */
typedef int32_t (*CE_SdConvertFromPhoneFormat_t)(CE_HANDLE h, int32_t deviceType, const CE_PhoneFormatData* data,
                                                 CE_SdRecordProc proc, void* user);
/* "CE_SdConvertToPhoneFormat": hands the phone-format data of count records to proc. */
typedef int32_t (*CE_SdConvertToPhoneFormat_t)(CE_HANDLE h, int32_t deviceType, int32_t count,
                                               const SchedulePhoneRecord* records, CE_PutToStorageProc proc,
                                               void* user);

#ifdef __cplusplus
}
#endif

#endif
