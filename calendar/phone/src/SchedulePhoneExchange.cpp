/*
 * Moves calendar items between a list and the phone, putting up the message boxes for each
 * transfer. The phone and the date range come from callbacks held in the exchange, and an empty
 * callback or null phone ends an operation quietly. A write narrows the list by begin date, then
 * by the phone's record limit, and only then asks the phone whether it can write.
 */
#include "calendarphone/SchedulePhoneExchange.h"

#include "calendarphone/CalendarPhoneStrings.h"
#include "calendarphone/SchedulePhone.h"

#include "calendar/ScheduleText.h"
#include "common/PhoneTables.h"
#include "ui/MessageBox.h"
#include "vxext/CommSet.h"

CSchedulePhoneExchange::CSchedulePhoneExchange(PhoneGetter phone, RangePrompt range)
    : m_phone(std::move(phone)), m_range(std::move(range))
{
}

bool CSchedulePhoneExchange::IsPhoneSupported(QWidget* owner)
{
    // Built anew on each call, so the answer follows the currently stored phone selection.
    const CCommSet set;
    const int id = set.GetPHONEID();
    if (id > 0 && set.IsToolSupported(CSchedulePhone::kToolId))
        return true;
    // Without a positive id or a table entry the name stays null, which picks the message that
    // names no model.
    const char* name = id > 0 ? GetPhoneModelName(GetCalendarPhoneModelTable(), id) : nullptr;
    const std::string text = name ? FormatScheduleString(CalendarPhoneString(IDS_SCHED_NOT_SUPPORTED_MODEL), {name})
                                  : CalendarPhoneString(IDS_SCHED_NOT_SUPPORTED);
    VxMessageBox(text, MB_OK | MB_ICONINFORMATION, owner, CalendarPhoneString(IDS_SCHED_CALENDAR));
    return false;
}

bool CSchedulePhoneExchange::ReadPhone(CScheduleList& list)
{
    CSchedulePhone* phone = m_phone ? m_phone() : nullptr;
    if (!phone || !IsPhoneSupported() || !phone->CanRead())
        return false;
    phone->ReadSchedules(list);  // what arrived before a failure stays
    return true;
}

void CSchedulePhoneExchange::WritePhone(CScheduleList& list)
{
    CSchedulePhone* phone = m_phone ? m_phone() : nullptr;
    if (!phone || !m_range)
        return;
    const auto range = m_range();
    if (!range)
        return;
    const ScheduleDateTime first = MakeScheduleDateTime(range->first, 0);
    // The end bound is the last second of the day, so an item at 12:00 on the last day is still
    // inside.
    const ScheduleDateTime last = MakeScheduleDateTime(range->second, 235959);
    // A referring list: trimming it below must leave the caller's items alone.
    CScheduleList chosen(CScheduleList::Ownership::refersTo);
    for (CScheduleItem* item : list.Items()) {
        const ScheduleDateTime begin = item->GetBegin();
        if (begin >= first && begin <= last && !chosen.Add(item))
            break;
    }
    if (chosen.IsEmpty()) {
        VxMessageBox(CalendarPhoneString(IDS_SCHED_RANGE_EMPTY), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const CScheduleCapability* cap = phone->GetCurCapability();
    // Without a capability record the limit is 0, so any selection brings up the question.
    const int limit = cap ? cap->m_record.NumValues() : 0;
    if (chosen.GetCount() > limit) {
        const std::string question =
            FormatScheduleString(CalendarPhoneString(IDS_SCHED_WRITE_LIMIT), {std::to_string(limit)});
        if (VxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        chosen.DeleteFrom(limit);  // a referring list only lets go of the items
    }
    if (!phone->CanWrite() || !phone->WriteSchedules(chosen))
        return;
    VxMessageBox(FormatScheduleString(CalendarPhoneString(IDS_SCHED_EXPORTED), {std::to_string(chosen.GetCount())}),
                 MB_OK | MB_ICONINFORMATION);
}

bool CSchedulePhoneExchange::DeletePhone()
{
    CSchedulePhone* phone = m_phone ? m_phone() : nullptr;
    if (!phone || !phone->CanErase())
        return false;
    if (VxMessageBox(kDeleteQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return phone->EraseSchedules();
}
