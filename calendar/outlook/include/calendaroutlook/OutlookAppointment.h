#pragma once
// Records of the Outlook exchange: one appointment or occurrence. Texts in CP932.

#include "vxext/OutlookAutomation.h"

#include <string>

class COutlookAppointment {
public:
    std::string m_strBody;
    std::string m_strCategories;
    std::string m_strSubject;
    std::string m_strLocation;
    int m_nAllDay = 0;
    int m_nRecurring = 0;
    int m_nReminderSet = 0;
    int m_nReminderMinutesBeforeStart = -1;
    OlDateTime m_start = OlDateTime::Make(1600, 1, 1);
    OlDateTime m_end = OlDateTime::Make(1600, 1, 1);
    int m_nMeetingStatus = -1;

    // Fields from a store item (all but the recurring flag, which the caller sets).
    void ReadFrom(const OL9_AppointmentItem& item);
    // The fields the equal-appointment test compares: texts byte-wise, the all-day and
    // reminder flags, reminder minutes, start and end with their validity.
    bool SameAs(const COutlookAppointment& other) const;
};

class COutlookOccurrence {
public:
    OlDateTime m_start;
    OlDateTime m_end;
    bool m_bDeleted = false;
    bool m_bException = false;
    std::string m_strSubject;
    std::string m_strLocation;
    std::string m_strBody;
    int m_nAllDay = 0;
    int m_nReminderSet = 0;
    int m_nReminderMinutesBeforeStart = -1;
    std::string m_strCategories;
    int m_nMeetingStatus = -1;

    // The record an occurrence that is not deleted becomes (recurring = 1).
    COutlookAppointment ToAppointment() const;
};
