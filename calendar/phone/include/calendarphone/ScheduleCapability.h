#pragma once
// The calendar capability record of the current phone for one connection device: what the
// phone's calendar stores and whether it can be read, written and erased. Persisted in the
// profile under each value's name; filled from the engine's record (CE_SD_* offsets).

#include "vxext/PhoneInfoBase.h"

#include <string>

class CScheduleCapability : public CPhoneInfoBase {
public:
    // Minimum and maximum date (YYYYMMDD); profile values prefix + "MinDate" / "MaxDate".
    class CDateLimitItem : public CItemStd {
    public:
        CDateLimitItem(bool enabled = false, int minDate = 1000101, int maxDate = 99991231)
            : CItemStd(enabled), MinDate(minDate), MaxDate(maxDate) {}
        void LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) override;
        void SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const override;
        // Engine form: enabled, minimum, maximum.
        size_t FillByCommEng(const CEngineRecordView& rec, size_t offset) override;

        int MinDate;
        int MaxDate;
    };

    // Minimum and maximum time (HHMMSS); prefix + "MinTime" / "MaxTime".
    class CTimeLimitItem : public CItemStd {
    public:
        CTimeLimitItem(bool enabled = false, int minTime = 0, int maxTime = 235900)
            : CItemStd(enabled), MinTime(minTime), MaxTime(maxTime) {}
        void LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) override;
        void SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const override;
        size_t FillByCommEng(const CEngineRecordView& rec, size_t offset) override;

        int MinTime;
        int MaxTime;
    };

    // A date limit plus whether a date and a time can be given; prefix + "EnableDate" /
    // "EnableTime" after the date limits.
    class CDateTimeLimitItem : public CDateLimitItem {
    public:
        using CDateLimitItem::CDateLimitItem;
        void LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) override;
        void SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const override;
        // Engine form: the date limit, then the two flags.
        size_t FillByCommEng(const CEngineRecordView& rec, size_t offset) override;

        bool EnableDate = false;
        bool EnableTime = false;
    };

    // Defaults, then the profile's values.
    explicit CScheduleCapability(int nDeviceType);

    int FillByDefault() override;
    int LoadProfileSettings() override;
    int SaveProfileSettings() override;
    int FillByCommEng(const CE_PhoneInfoBase* info) override;

    // Names of the weekdays set in mask (bit 0 Sunday .. bit 6 Saturday), in that order,
    // joined by ","; "NONE" when no bit is set.
    static std::string GetWeekdayText(int mask);

    bool m_bCanSet = false;
    bool m_bCanGet = false;
    bool m_bCanErase = false;
    CRecStd m_record{1, 100};
    CRecStd m_recordTasks{0, 0};
    CDateLimitItem m_dateBegin{true};
    CDateTimeLimitItem m_dateEnd{false};
    bool m_bEnableAllDay = false;
    CItemStr m_memo;
    CItemStr m_place;
    CItemStr m_telNo;
    CItemStr m_title{true, 64};
    bool m_bEnableAlarm = false;
    bool m_bEnableVibrator = false;
    int m_nAlarmTimeFmt = 0;  // CE_SD_ALARM_TIME_*
    CDateLimitItem m_alarmDate{true};
    CTimeLimitItem m_alarmTime{true};
    CItemInt m_alarmSound;
    CItemInt m_alarmVolume;
    CItemInt m_repeatRule;
    CItemInt m_repeatNum;
    bool m_bEnableRepeatWday = false;
    CItemInt m_alarmIcon;
    CItemStr m_url;
    CItemStr m_geoPos;
    bool m_bEnableHoliday = false;
    bool m_bEnableSecret = false;
    bool m_bEnableProtect = false;
    bool m_bEnableIconDisp = false;
    CItemInt m_eventType;
    CDateTimeLimitItem m_repeatUntilDate{false};

private:
    // Calls visit(value, profile name, engine offset) for every value in table order.
    template <class V>
    void ForEachValue(V&& visit);
    void SetDispFormats();
};
