#include "calendaroutlook/OutlookAppointment.h"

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

bool COutlookAppointment::SameAs(const COutlookAppointment& o) const
{
    return m_strBody == o.m_strBody && m_strCategories == o.m_strCategories && m_strSubject == o.m_strSubject &&
           m_strLocation == o.m_strLocation && m_nAllDay == o.m_nAllDay && m_nReminderSet == o.m_nReminderSet &&
           m_nReminderMinutesBeforeStart == o.m_nReminderMinutesBeforeStart && m_start == o.m_start && m_end == o.m_end;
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
