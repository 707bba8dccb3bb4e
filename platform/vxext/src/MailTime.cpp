/*
 * Holds a local calendar date and time as six plain numbers and converts, compares and prints it.
 * The fields may hold an impossible date; GetTime then gives -1, while Compare works on the bare
 * numbers. ToTm is the bridge to the C library for both GetTime and FormatTime.
 */
#include "vxext/MailTime.h"

#include <locale.h>

#include <array>
#include <tuple>

namespace {

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

std::tm ToTm(const CMailTime& t)
{
    std::tm tm{};
    tm.tm_year = t.GetYear() - 1900;
    tm.tm_mon = t.GetMonth() - 1;
    tm.tm_mday = t.GetDay();
    tm.tm_hour = t.GetHour();
    tm.tm_min = t.GetMinute();
    tm.tm_sec = t.GetSecond();
    // -1 leaves it to mktime to work out whether daylight saving time applies.
    tm.tm_isdst = -1;
    return tm;
}

locale_t CLocale()
{
    // Made once and kept; the C locale keeps month and weekday names English whatever the user's
    // locale.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

} // namespace

CMailTime::CMailTime(int year, int month, int day, int hour, int minute, int second)
    : m_year(year), m_month(month), m_day(day), m_hour(hour), m_minute(minute), m_second(second)
{
}

CMailTime::CMailTime(std::time_t t)
{
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return;
    *this = CMailTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

CMailTime CMailTime::GetCurrentTime()
{
    return CMailTime(std::time(nullptr));
}

int CMailTime::GuessYear(int month, int day)
{
    return GuessYear(month, day, GetCurrentTime());
}

int CMailTime::GuessYear(int month, int day, const CMailTime& today)
{
    // With today 3 March 2024, 24 December gives 2023, while 3 March itself still gives 2024.
    const bool future = std::tie(month, day) > std::tie(today.m_month, today.m_day);
    return future ? today.m_year - 1 : today.m_year;
}

bool CMailTime::IsValid() const
{
    // The month is checked before DaysInMonth, which uses it as an array index.
    return m_year >= 1 && m_year <= 9999 && m_month >= 1 && m_month <= 12 && m_day >= 1
        && m_day <= DaysInMonth(m_year, m_month) && m_hour >= 0 && m_hour <= 23 && m_minute >= 0
        && m_minute <= 59 && m_second >= 0 && m_second <= 59;
}

std::time_t CMailTime::GetTime() const
{
    if (!IsValid())
        return -1;
    std::tm tm = ToTm(*this);
    return std::mktime(&tm);
}

int CMailTime::Compare(const CMailTime& o) const
{
    const auto a = std::tie(m_year, m_month, m_day, m_hour, m_minute, m_second);
    const auto b = std::tie(o.m_year, o.m_month, o.m_day, o.m_hour, o.m_minute, o.m_second);
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::string CMailTime::FormatTime(const std::string& format) const
{
    if (format.empty())
        return {};
    std::tm tm = ToTm(*this);
    if (IsValid()) {
        // Fills in the weekday and day of the year for %a, %j and the like.
        std::tm norm = tm;
        // timegm reads the fields as UTC, so no daylight saving gap can move the hour or day.
        norm.tm_isdst = 0;
        if (timegm(&norm) != -1) {
            tm.tm_wday = norm.tm_wday;
            tm.tm_yday = norm.tm_yday;
        }
    }
    std::string out(format.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const size_t n = strftime_l(out.data(), out.size(), format.c_str(), &tm, CLocale());
        // strftime gives 0 for a buffer too small and also for an empty result, hence the limit of
        // four tries: a two-character format gets 72, 288, 1152 and 4608 bytes.
        if (n > 0) {
            out.resize(n);
            return out;
        }
        out.resize(out.size() * 4);
    }
    return {};
}
