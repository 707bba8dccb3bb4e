/*
 * Moves appointment data between store items, expanded occurrences and plain records, and decides
 * when two records count as the same appointment. A single item is read straight into a record,
 * while an occurrence is turned into one field by field. The equality test treats all-day records
 * by date, because the same day can be stored with two different ends.
 */
#include "calendaroutlook/OutlookAppointment.h"

#include <chrono>

void COutlookAppointment::ReadFrom(const OL9_AppointmentItem& item)
{
    m_strBody = item.GetBody();
    m_strCategories = item.GetCategories();
    m_strSubject = item.GetSubject();
    m_strLocation = item.GetLocation();
    m_nAllDay = item.GetAllDayEvent();
    m_nRecurring = item.GetIsRecurring();
    m_nReminderSet = item.GetReminderSet();
    m_nReminderMinutesBeforeStart = item.GetReminderMinutesBeforeStart();
    m_start = item.GetStart();
    m_end = item.GetEnd();
    m_nMeetingStatus = item.GetMeetingStatus();
}

namespace {

// The last day an all-day item covers: its end is either the last day's 23:59:59 (the
// program's items) or the next midnight (the store's).
OlDateTime OlLastDayOf(const COutlookAppointment& a)
{
    // An end that is invalid or not after the start counts as a one-day item.
    if (!a.m_end.valid || a.m_end.value <= a.m_start.value)
        return a.m_start.DateOnly();
    // One second back brings both forms to the same day: ends of 1 March 23:59:59 and 2 March
    // 00:00:00 both give 1 March.
    return OlDateTime{a.m_end.value - std::chrono::seconds(1), true}.DateOnly();
}

} // namespace

bool COutlookAppointment::SameAs(const COutlookAppointment& o) const
{
    const bool sameTexts = m_strBody == o.m_strBody && m_strCategories == o.m_strCategories &&
                           m_strSubject == o.m_strSubject && m_strLocation == o.m_strLocation;
    const bool sameReminder =
        m_nReminderSet == o.m_nReminderSet && m_nReminderMinutesBeforeStart == o.m_nReminderMinutesBeforeStart;
    // The recurring flag and the meeting status take no part in the comparison.
    if (!sameTexts || !sameReminder || m_nAllDay != o.m_nAllDay)
        return false;
    if (m_nAllDay)  // by date
        return m_start.DateOnly() == o.m_start.DateOnly() && OlLastDayOf(*this) == OlLastDayOf(o);
    return m_start == o.m_start && m_end == o.m_end;
}

COutlookAppointment COutlookOccurrence::ToAppointment() const
{
    COutlookAppointment a;
    a.m_strBody = m_strBody;
    a.m_strCategories = m_strCategories;
    a.m_strSubject = m_strSubject;
    a.m_strLocation = m_strLocation;
    a.m_nAllDay = m_nAllDay;
    a.m_nRecurring = 1;
    a.m_nReminderSet = m_nReminderSet;
    a.m_nReminderMinutesBeforeStart = m_nReminderMinutesBeforeStart;
    a.m_start = m_start;
    a.m_end = m_end;
    a.m_nMeetingStatus = m_nMeetingStatus;
    return a;
}
