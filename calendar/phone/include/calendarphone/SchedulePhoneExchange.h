#pragma once
// The calendar program's phone exchange for the document: Read, Write (the date range
// chosen by the user) and Delete All Schedule Data. The Outlook calls stay the default's
// ("This feature is not available yet.").

#include "calendar/VxScheduleDoc.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class CSchedulePhone;
class QWidget;

class CSchedulePhoneExchange : public CScheduleExchange {
public:
    // The application's current phone object (the wizard may replace it); null when none.
    using PhoneGetter = std::function<CSchedulePhone*()>;
    // The range asked before a write: (first, last) date YYYYMMDD; nullopt when cancelled.
    using RangePrompt = std::function<std::optional<std::pair<int32_t, int32_t>>()>;

    CSchedulePhoneExchange(PhoneGetter phone, RangePrompt range);

    // Supported phone, CanRead, then the phone's entries appended to list.
    bool ReadPhone(CScheduleList& list) override;
    // The range; the items that begin in it (first day 00:00:00 to last day 23:59:59) in
    // list order; 15017 when none; 15018 when more than the phone's "Record" holds, and on
    // Yes the first that many; CanWrite; the write; 15016 with the count written.
    void WritePhone(CScheduleList& list) override;
    // CanErase, the question "Delete all calendar data on the phone?", then the erase.
    // True when the phone was erased.
    bool DeletePhone();

    // The selected phone supports the calendar; else message 10105 (with the model's name)
    // or 10106 (no phone id), and false.
    static bool IsPhoneSupported(QWidget* owner = nullptr);

    static constexpr const char* kDeleteQuestion = "Delete all calendar data on the phone?";

private:
    PhoneGetter m_phone;
    RangePrompt m_range;
};
