#pragma once
// Expansion of a recurring store item into its occurrences, in date order.
//
// Next current start by pattern type:
//   0 daily      current start + interval days
//   1 weekly     next flagged weekday later in the week (Sunday first), else the Sunday
//                interval weeks on plus the first flagged weekday; no flagged day ends
//   2 monthly    month + interval, day of month or the month's last day when shorter
//   3 month-Nth  month + interval, the instance-th (5: last) flagged weekday
//   5 yearly     year + 1 (interval not used), same month, the pattern start's day or the
//                month's last day when shorter (29 February gives 28 in other years)
//   6 year-Nth   year + 1, same month, day as for month-Nth
//   other        ends
// A target month without a flagged weekday ends the series.
//
// An occurrence ends its whole duration after its start (an all-day one a day later). The
// series-end test uses the pattern's occurrence date (CurrentStart), not where an exception
// moved it.

#include "calendaroutlook/OutlookAppointment.h"

#include <memory>

class CRecurrenceExceptions {
public:
    explicit CRecurrenceExceptions(std::unique_ptr<OL9_Exceptions> list) : m_list(std::move(list)) {}
    // Clears both flags; true when an exception's original date equals the occurrence's start
    // date: deleted, or changed (start, end, texts, all-day and reminder taken from it).
    bool Apply(COutlookOccurrence& occurrence) const;

private:
    std::unique_ptr<OL9_Exceptions> m_list;
};

class COutlookRecurrence {
public:
    explicit COutlookRecurrence(const OL9_AppointmentItem* appointment) : m_pAppointment(appointment) {}

    // False without an appointment, when it is not recurring or has no pattern.
    bool RecurrenceInit();
    // The first occurrence not deleted that starts at or after rangeStart or ends after it;
    // false when the series ends first.
    bool FindFirstRecent(COutlookOccurrence& occurrence, const OlDateTime& rangeStart);
    // The next occurrence; false when the series has ended.
    bool Next(COutlookOccurrence& occurrence);

    // Where the pattern puts the current occurrence (before exceptions).
    OlDateTime CurrentStart() const { return m_currentStart; }
    int Counter() const { return m_nCounter; }

private:
    void First(COutlookOccurrence& occurrence);
    void Fill(COutlookOccurrence& occurrence) const;
    bool SeriesGoesOn() const;
    // The day in year/month chosen by instance and weekday flags; 0 when none.
    int NthDay(int year, int month) const;

    const OL9_AppointmentItem* m_pAppointment;
    std::unique_ptr<OL9_RecurrencePattern> m_pPattern;
    std::unique_ptr<CRecurrenceExceptions> m_pExceptions;
    int m_nType = 4;
    int m_nInterval = 1;
    int m_nDayOfMonth = 0;
    bool m_bWeekday[8] = {};  // 1 Sunday ... 7 Saturday
    int m_nMonthOfYear = 0;
    bool m_bNoEndDate = true;
    int m_nOccurrences = 0;
    int m_nInstance = 0;
    int m_nDuration = 0;
    OlDateTime m_startTime;
    OlDateTime m_endTime;
    OlDateTime m_patternStart;
    OlDateTime m_patternEnd;
    OlDateTime m_currentStart;
    int m_nCounter = 0;
    bool m_bInitialised = false;
};
