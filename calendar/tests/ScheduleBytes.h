#pragma once
// Hand-built calendar bytes for tests: every value emitted here byte by byte, independent of
// the archive writer.

#include "calendar/ScheduleItem.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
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

// A password-protected list body taken apart by hand, from the documented layout: plain version,
// password record (format, opslimit, memlimit in KiB, 16-byte salt, 32-byte verifier) as one
// counted string, plain count, then per item a version word, integers 1-9, texts 10-13,
// integers 14-27, texts 28-29 and integers 30-32, and at the end the body's 32-byte check
// code. Texts are a 24-byte nonce, ciphertext and 16-byte tag.
struct ProtectedBody {
    struct Text {
        uint32_t item;
        uint32_t field;
        size_t offset;  // of the length prefix in the bytes
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> salt;
    std::vector<uint8_t> verifier;
    std::vector<Text> texts;
    size_t check = 0;  // offset of the check code

    // at: where the body starts in bytes (after a file signature).
    // Exchanges the stored forms of texts a and b, which must have the same length.
    static void Swap(std::vector<uint8_t>& bytes, const Text& a, const Text& b)
    {
        if (a.bytes.size() != b.bytes.size())
            throw std::logic_error("texts of different lengths");
        const auto n = ptrdiff_t(a.bytes.size() + 1);  // with the one-byte length prefix
        std::swap_ranges(bytes.begin() + ptrdiff_t(a.offset), bytes.begin() + ptrdiff_t(a.offset) + n,
                         bytes.begin() + ptrdiff_t(b.offset));
    }

    const Text& At(uint32_t item, uint32_t field) const
    {
        for (const auto& t : texts) {
            if (t.item == item && t.field == field)
                return t;
        }
        throw std::logic_error("no such text");
    }

    static ProtectedBody Parse(const std::vector<uint8_t>& b, size_t at = 0)
    {
        ProtectedBody body;
        size_t p = at;
        auto need = [&](size_t n) {
            if (b.size() - p < n)
                throw std::runtime_error("body ends early");
        };
        auto u32 = [&] {
            need(4);
            const uint32_t v = uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 3]) << 24;
            p += 4;
            return v;
        };
        auto str = [&] {
            need(1);
            size_t n = b[p++];
            if (n == 255) {
                need(2);
                n = size_t(b[p]) | size_t(b[p + 1]) << 8;
                p += 2;
                if (n == 65535)
                    n = u32();
            }
            need(n);
            std::vector<uint8_t> s(b.begin() + ptrdiff_t(p), b.begin() + ptrdiff_t(p + n));
            p += n;
            return s;
        };
        u32();  // version
        const auto record = str();
        if (record.size() != 57)
            throw std::runtime_error("not a password record");
        body.salt.assign(record.begin() + 9, record.begin() + 25);
        body.verifier.assign(record.begin() + 25, record.end());
        const uint32_t count = u32();
        for (uint32_t i = 0; i < count; ++i) {
            u32();
            for (int k = 0; k < 9; ++k)
                u32();
            for (uint32_t f : {10u, 11u, 12u, 13u}) {
                const size_t at = p;
                body.texts.push_back({i, f, at, str()});
            }
            for (int k = 0; k < 14; ++k)
                u32();
            for (uint32_t f : {28u, 29u}) {
                const size_t at = p;
                body.texts.push_back({i, f, at, str()});
            }
            for (int k = 0; k < 3; ++k)
                u32();
        }
        need(32);
        body.check = p;
        p += 32;
        if (p != b.size())
            throw std::runtime_error("bytes after the body");
        return body;
    }
};
