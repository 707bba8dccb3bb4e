/*
 * Walks the occurrences of a recurring Outlook appointment in order and lays changed or deleted
 * instances over them. RecurrenceInit() copies the pattern into members and must succeed first;
 * First() then gives the starting occurrence, and Next() works out the following date from
 * m_currentStart. Fill() builds each occurrence from the master appointment and lets the exception
 * list override it. m_currentStart keeps the plain series date, so a moved occurrence does not
 * shift the later ones. FindFirstRecent() restarts the walk and runs it up to a given time.
 */
#include "calendaroutlook/OutlookRecurrence.h"

#include <chrono>

using namespace std::chrono;

namespace {

int OutlookMonthLength(int year, int month)
{
    // The calendar library accounts for leap years: February gives 29 in 2024 and 28 in 2025. The
    // month must be 1 to 12.
    const year_month_day_last last{std::chrono::year(year), month_day_last(std::chrono::month(unsigned(month)))};
    return int(unsigned(last.day()));
}

// The date with the time of day of t.
OlDateTime OutlookWithTime(int year, int month, int day, const OlDateTime& t)
{
    return OlDateTime::Make(year, month, day, t.Hour(), t.Minute(), t.Second());
}

} // namespace

bool CRecurrenceExceptions::Apply(COutlookOccurrence& occ) const
{
    occ.m_bDeleted = false;
    occ.m_bException = false;
    if (!m_list)
        return false;
    // Exceptions are matched by original date, without the time. An occurrence of 10 May moved to
    // 12 May is found under 10 May, and its start then becomes 12 May.
    const OlDateTime date = occ.m_start.DateOnly();
    const int n = m_list->GetCount();
    // The collection counts from 1, and the first match wins.
    for (int i = 1; i <= n; ++i) {
        const auto ex = m_list->Item(i);
        if (!ex || !(ex->GetOriginalDate().DateOnly() == date))
            continue;
        occ.m_bException = true;
        if (ex->GetDeleted()) {
            // A deleted instance keeps the master's data and is only flagged; leaving it out is up
            // to the caller.
            occ.m_bDeleted = true;
        } else if (const auto item = ex->GetAppointmentItem()) {
            occ.m_start = item->GetStart();
            occ.m_end = item->GetEnd();
            occ.m_strSubject = item->GetSubject();
            occ.m_strLocation = item->GetLocation();
            occ.m_strBody = item->GetBody();
            occ.m_nAllDay = item->GetAllDayEvent();
            occ.m_nReminderSet = item->GetReminderSet();
            occ.m_nReminderMinutesBeforeStart = item->GetReminderMinutesBeforeStart();
            occ.m_strCategories = item->GetCategories();
        }
        return true;
    }
    return false;
}

bool COutlookRecurrence::RecurrenceInit()
{
    if (!m_pAppointment || !m_pAppointment->GetIsRecurring())
        return false;
    m_pPattern = m_pAppointment->GetRecurrencePattern();
    if (!m_pPattern)
        return false;
    const OL9_RecurrencePattern& p = *m_pPattern;
    m_nType = p.GetRecurrenceType();
    // An interval below 1 would leave Next() on the same date, and a series without an end would
    // never finish.
    m_nInterval = p.GetInterval() < 1 ? 1 : p.GetInterval();
    m_nDayOfMonth = p.GetDayOfMonth();
    const int mask = p.GetDayOfWeekMask();
    // Bit 0 stands for weekday 1. A mask of 42 has bits 1, 3 and 5 set and so selects weekdays 2,
    // 4 and 6.
    for (int d = 1; d <= 7; ++d)
        m_bWeekday[d] = (mask >> (d - 1)) & 1;
    m_nMonthOfYear = p.GetMonthOfYear();
    m_bNoEndDate = p.GetNoEndDate();
    m_nOccurrences = p.GetOccurrences();
    m_nInstance = p.GetInstance();
    m_nDuration = p.GetDuration();
    const OlDateTime start = m_pAppointment->GetStart();
    const OlDateTime end = m_pAppointment->GetEnd();
    // 30 December 1899 is day zero of OLE dates, so only the time of day counts here. The
    // appointment's own times come first and the pattern's are the fallback.
    m_startTime = start.valid ? OlDateTime::Make(1899, 12, 30, start.Hour(), start.Minute(), start.Second()) : p.GetStartTime();
    m_endTime = end.valid ? OlDateTime::Make(1899, 12, 30, end.Hour(), end.Minute(), end.Second()) : p.GetEndTime();
    m_patternStart = start.valid ? start.DateOnly() : p.GetPatternStartDate();
    m_patternEnd = p.GetPatternEndDate();
    m_pExceptions = std::make_unique<CRecurrenceExceptions>(p.GetExceptions());
    // The walk has not begun yet: the current start is a bare date until First() adds the time and
    // sets the counter to 1.
    m_nCounter = 0;
    m_currentStart = m_patternStart;
    m_bInitialised = true;
    return true;
}

void COutlookRecurrence::Fill(COutlookOccurrence& occ) const
{
    occ.m_start = m_currentStart;
    // The whole duration: a two-day meeting ends on its second day.
    occ.m_end = {m_currentStart.value + minutes(m_nDuration), m_currentStart.valid};
    occ.m_bDeleted = false;
    occ.m_bException = false;
    const OL9_AppointmentItem& a = *m_pAppointment;
    occ.m_strSubject = a.GetSubject();
    occ.m_strLocation = a.GetLocation();
    occ.m_strBody = a.GetBody();
    occ.m_nAllDay = a.GetAllDayEvent();
    occ.m_nReminderSet = a.GetReminderSet();
    occ.m_nReminderMinutesBeforeStart = a.GetReminderMinutesBeforeStart();
    occ.m_strCategories = a.GetCategories();
    occ.m_nMeetingStatus = a.GetMeetingStatus();
    // Must come last: it looks up the series date set above and overwrites the master's fields.
    m_pExceptions->Apply(occ);
}

// Takes the pattern's start date as the first occurrence without testing it against weekdays or
// the end of the series. Needs a successful RecurrenceInit().
void COutlookRecurrence::First(COutlookOccurrence& occ)
{
    m_currentStart = OutlookWithTime(m_patternStart.Year(), m_patternStart.Month(), m_patternStart.Day(), m_startTime);
    Fill(occ);
    m_nCounter = 1;
}

// Finds the day on which the m_nInstance-th selected weekday falls, or 0 if there is none. All
// selected weekdays count together: with Monday to Friday set, June 2024 begins on a Saturday, so
// instance 1 is the 3rd and instance 2 the 4th.
int COutlookRecurrence::NthDay(int year, int month) const
{
    const int length = OutlookMonthLength(year, month);
    // Instance 5 means the last match, so the month is searched from its end.
    if (m_nInstance == 5) {
        for (int d = length; d >= 1; --d)
            if (m_bWeekday[OlDateTime::Make(year, month, d).DayOfWeek()])
                return d;
        return 0;
    }
    if (m_nInstance < 1 || m_nInstance > 4)
        return 0;
    int count = 0;
    for (int d = 1; d <= length; ++d)
        if (m_bWeekday[OlDateTime::Make(year, month, d).DayOfWeek()] && ++count == m_nInstance)
            return d;
    return 0;
}

bool COutlookRecurrence::SeriesGoesOn() const
{
    if (!m_currentStart.valid)
        return false;
    if (m_bNoEndDate)
        return true;
    // The end date itself still belongs to the series. The counter includes the current occurrence
    // and deleted ones: with 5 occurrences, the fifth passes and the sixth does not.
    return !(m_currentStart.DateOnly().value > m_patternEnd.DateOnly().value) && m_nCounter <= m_nOccurrences;
}

bool COutlookRecurrence::Next(COutlookOccurrence& occ)
{
    if (!m_pAppointment || !m_bInitialised || !m_currentStart.valid)
        return false;
    ++m_nCounter;
    const OlDateTime cur = m_currentStart;
    int year = cur.Year();
    int month = cur.Month();
    OlDateTime next;
    switch (m_nType) {
    case 0: next = {cur.value + days(m_nInterval), true}; break;
    case 1: {
        const int d = cur.DayOfWeek();
        int later = 0;
        // First looks for another selected weekday later in the same week; the interval matters
        // only when the week is used up.
        for (int w = d + 1; w <= 7 && !later; ++w)
            if (m_bWeekday[w])
                later = w;
        if (later) {
            next = {cur.value + days(later - d), true};
        } else {
            int first = 0;
            for (int w = 1; w <= 7 && !first; ++w)
                if (m_bWeekday[w])
                    first = w;
            if (!first)
                return false;
            // Goes back to weekday 1 of this week, ahead by the interval, then on to the first
            // selected day. From Friday (6) with interval 2 and Monday (2) first: 14 - 6 + 1 + 2 -
            // 1 = 10 days, a Monday.
            next = {cur.value + days(m_nInterval * 7 - d + 1 + first - 1), true};
        }
        break;
    }
    case 2:
    case 3: {
        if (month < 1 || month > 12 || year < 100 || year > 9999)
            return false;
        // Months are counted from zero so that the division carries the year. November plus 3
        // gives 10 + 3 = 13: one year on, month 2.
        const int total = month - 1 + m_nInterval;
        year += total / 12;
        month = total % 12 + 1;
        if (year > 9999)
            return false;
        int day = 0;
        if (m_nType == 2) {
            day = m_nDayOfMonth;
            const int length = OutlookMonthLength(year, month);
            // A day the month lacks becomes its last day. It is taken from the pattern each time,
            // so day 31 gives 30 April and then 31 May again.
            if (day < 1 || day > length)
                day = length;
        } else {
            day = NthDay(year, month);
            if (day == 0)
                return false;
        }
        next = OutlookWithTime(year, month, day, cur);
        break;
    }
    case 5: {
        if (year >= 9999)
            return false;
        ++year;
        // Uses the day of the pattern's start and not the current one, so a 29 February series
        // falls on the 28th in ordinary years and returns to the 29th in leap years.
        int day = m_patternStart.Day();
        const int length = OutlookMonthLength(year, month);
        if (day > length)
            day = length;
        next = OutlookWithTime(year, month, day, cur);
        break;
    }
    case 6: {
        if (month < 1 || month > 12 || year < 100 || year >= 9999)
            return false;
        ++year;
        const int day = NthDay(year, month);
        if (day == 0)
            return false;
        next = OutlookWithTime(year, month, day, cur);
        break;
    }
    default: return false;
    }
    if (!next.valid || next.Year() > 9999)
        return false;
    // The walk advances and occ is filled before the end is tested, so when this returns false occ
    // may hold a date past the end and must not be used.
    m_currentStart = next;
    Fill(occ);
    return SeriesGoesOn();
}

bool COutlookRecurrence::FindFirstRecent(COutlookOccurrence& occ, const OlDateTime& rangeStart)
{
    if (!m_pAppointment || !m_bInitialised)
        return false;
    First(occ);
    if (!m_currentStart.valid)
        return false;
    for (;;) {
        // Uses the times after exceptions. A meeting still running counts: for a range starting at
        // 10:00, 9:30 to 10:30 is found, while 9:00 to 10:00 is passed over.
        if (!occ.m_bDeleted && (occ.m_start.value >= rangeStart.value || occ.m_end.value > rangeStart.value))
            return true;
        if (!Next(occ))
            return false;
    }
}
