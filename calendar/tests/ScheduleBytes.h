#pragma once
// Hand-built calendar bytes for tests: every value emitted here byte by byte, independent of
// the archive writer.

#include "calendar/ScheduleItem.h"

#include <cstdint>
#include <string>
#include <vector>

class Bytes {
public:
    Bytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& i16(int16_t v)
    {
        m_b.push_back(uint8_t(uint16_t(v)));
        m_b.push_back(uint8_t(uint16_t(v) >> 8));
        return *this;
    }
    Bytes& str(const std::string& s)
    {
        const size_t n = s.size();
        if (n < 255) {
            m_b.push_back(uint8_t(n));
        } else if (n < 65534) {
            m_b.push_back(0xFF);
            i16(int16_t(uint16_t(n)));
        } else {
            m_b.insert(m_b.end(), {0xFF, 0xFF, 0xFF});
            i32(int32_t(n));
        }
        m_b.insert(m_b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b)
    {
        m_b.insert(m_b.end(), b.begin(), b.end());
        return *this;
    }

    // Item fields 1-30 as 32-bit integers and counted strings (the form of versions 1000-1030
    // without a password).
    Bytes& fields1to30(const CScheduleItem& it)
    {
        i32(it.m_nRecordNo).i32(it.m_nEventType).i32(it.m_nBeginDate).i32(it.m_nBeginTime);
        i32(it.m_bEndDateSet).i32(it.m_bEndTimeSet).i32(it.m_nEndDate).i32(it.m_nEndTime).i32(it.m_bAllDay);
        str(it.m_strTitle).str(it.m_strContents).str(it.m_strLocation).str(it.m_strTelNo);
        i32(it.m_bAlarm).i32(it.m_bVibrator).i32(it.m_nAlarmDate).i32(it.m_nAlarmTime).i32(it.m_nAlarmTimeFmt);
        i32(it.m_nAlarmSound).i32(it.m_nAlarmVolume).i32(it.m_nRepeatRule).i32(it.m_nRepeatNum);
        i32(it.m_bHoliday).i32(it.m_bSecret).i32(it.m_bProtect).i32(it.m_nAlarmIcon).i32(it.m_bIconDisp);
        str(it.m_strUrl).str(it.m_strGeoPos);
        return i32(it.m_nRepeatWdays);
    }
    Bytes& item1030(const CScheduleItem& it, int32_t version = 1030)
    {
        i32(version);
        fields1to30(it);
        return i32(it.m_nRepeatUntilDate).i32(it.m_bRepeatUntil);
    }
    // Form of lists below version 1000: a skipped word, shorts for fields 19 and 26, no 31/32.
    Bytes& itemOld(const CScheduleItem& it, int32_t skipped = 0x12345678)
    {
        i32(skipped);
        i32(it.m_nRecordNo).i32(it.m_nEventType).i32(it.m_nBeginDate).i32(it.m_nBeginTime);
        i32(it.m_bEndDateSet).i32(it.m_bEndTimeSet).i32(it.m_nEndDate).i32(it.m_nEndTime).i32(it.m_bAllDay);
        str(it.m_strTitle).str(it.m_strContents).str(it.m_strLocation).str(it.m_strTelNo);
        i32(it.m_bAlarm).i32(it.m_bVibrator).i32(it.m_nAlarmDate).i32(it.m_nAlarmTime).i32(it.m_nAlarmTimeFmt);
        i16(int16_t(it.m_nAlarmSound));
        i32(it.m_nAlarmVolume).i32(it.m_nRepeatRule).i32(it.m_nRepeatNum);
        i32(it.m_bHoliday).i32(it.m_bSecret).i32(it.m_bProtect);
        i16(int16_t(it.m_nAlarmIcon)).i32(it.m_bIconDisp);
        str(it.m_strUrl).str(it.m_strGeoPos);
        return i32(it.m_nRepeatWdays);
    }

    const std::vector<uint8_t>& get() const { return m_b; }
    size_t size() const { return m_b.size(); }

private:
    std::vector<uint8_t> m_b;
};

// An item with a distinct value in every field, already normalised (end after begin, alarm
// date set), so that a field read out of order shows.
inline CScheduleItem SampleItem(int n = 0)
{
    CScheduleItem it;
    it.m_nRecordNo = 77;
    it.m_nEventType = 2;
    it.m_nBeginDate = 20240510 + n % 20;
    it.m_nBeginTime = 93000;
    it.m_nEndDate = 20240510 + n % 20;
    it.m_nEndTime = 103000;
    it.m_strTitle = "Title " + std::to_string(n);
    it.m_strContents = "Contents\r\nline 2";
    it.m_strLocation = "\x93\x8C\x8B\x9E";  // CP932 text
    it.m_strTelNo = "0312345678";
    it.m_bAlarm = 1;
    it.m_bVibrator = 1;
    it.m_nAlarmDate = 20240509;
    it.m_nAlarmTime = 90000;
    it.m_nAlarmTimeFmt = 2;
    it.m_nAlarmSound = -3;
    it.m_nAlarmVolume = 4;
    it.m_nRepeatRule = 5;
    it.m_nRepeatNum = 6;
    it.m_bHoliday = 1;
    it.m_bSecret = 1;
    it.m_nAlarmIcon = 9;
    it.m_bIconDisp = 1;
    it.m_strUrl = "https://x.example/";
    it.m_strGeoPos = "lat=1&lon=2";
    it.m_nRepeatWdays = 0x15;
    it.m_nRepeatUntilDate = 20241231;
    it.m_bRepeatUntil = 1;
    return it;
}
