#pragma once
// Date and time of a mail, held as local-time fields (no time zone).

#include <ctime>
#include <string>

class CMailTime {
public:
    // All fields zero: no date set.
    CMailTime() = default;
    // Fields as given; IsValid tells whether they name a real date and time.
    CMailTime(int year, int month, int day, int hour, int minute, int second);
    // Local time of a time value.
    explicit CMailTime(std::time_t t);

    static CMailTime GetCurrentTime();

    // The current year, or the previous one when month/day of the current year is still
    // ahead of today (a date without a year is taken to lie in the past).
    static int GuessYear(int month, int day);
    static int GuessYear(int month, int day, const CMailTime& today);

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }

    // Month 1-12, a day that month has, hour 0-23, minute 0-59, second 0-59, year 1-9999.
    bool IsValid() const;
    // Time value of the local fields; -1 when not valid.
    std::time_t GetTime() const;

    // Below 0 when this is earlier than other, 0 when equal, above 0 when later.
    int Compare(const CMailTime& other) const;
    bool operator==(const CMailTime& other) const { return Compare(other) == 0; }

    // strftime in the C locale, whatever the user's locale ("%m/%d/%Y %I:%M%p" gives
    // "05/12/2003 10:20AM").
    std::string FormatTime(const std::string& format) const;

private:
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
};
