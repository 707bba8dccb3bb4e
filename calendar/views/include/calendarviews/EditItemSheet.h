#pragma once
// The item edit sheet: a copy of one schedule item on two pages, "Date/Time/Details" and
// "Alarm/Other". Fields the current phone does not store stay editable but are marked: their
// label is greyed and carries a tooltip. The last active page is kept in the profile
// ("EditItemSheet" / "ActiveIndex").

#include "calendar/ScheduleItem.h"
#include "vxext/PhoneInfoBase.h"

#include <QtGui/QFont>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

#include <array>
#include <optional>
#include <string>

class CScheduleCapability;
class CSpecCharEdit;
class QDateEdit;
class QLineEdit;
class QTabWidget;
class QTimeEdit;

// Marks a control as a field the phone stores or not (greyed text and a tooltip when not).
void SetFieldSupported(QWidget& control, bool supported);
bool IsFieldMarkedSupported(const QWidget& control);

class CLimitStatic : public QLabel {
public:
    using QLabel::QLabel;
    void SetSupported(bool supported) { SetFieldSupported(*this, supported); }
};

template <class Button>
class CLimitButtonOf : public Button {
public:
    using Button::Button;
    void SetSupported(bool supported) { SetFieldSupported(*this, supported); }
};
using CLimitButton = CLimitButtonOf<QCheckBox>;
using CLimitRadio = CLimitButtonOf<QRadioButton>;

// A list of the values of a capability item, shown by their display names.
class CNumComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Values min..max of item (at most CItemInt::kMaxNames); none when the range is empty.
    void Fill(const CPhoneInfoBase::CItemInt& item);
    // value when listed, else the first value.
    void SetValue(int value);
    // The chosen value; the first listed value when none is chosen, 0 for an empty list.
    int GetValue() const;
    void SetSupported(bool supported) { SetFieldSupported(*this, supported); }
};

class CItemPageBase : public QWidget {
public:
    // cap may be null (a phone that stores nothing beyond the begin). item is the sheet's copy.
    CItemPageBase(const CScheduleCapability* cap, CScheduleItem* item, int dialogId, const QFont* font, bool editing,
                  QWidget* parent = nullptr);

    // The capability, then the item into the controls, then the font.
    void OnInitDialog();
    // Reads the controls into the item; false refuses the page's data (the user was told why)
    // and leaves the item as it was.
    bool Save() { return ControlsToItem(); }
    bool Is24Hour() const { return m_b24Hour; }

    virtual void ApplyCapability() = 0;
    virtual void ItemToControls() = 0;
    virtual bool ControlsToItem() = 0;

    // The date of date and the time of time as a date-time.
    static ScheduleDateTime Combine(const QDateEdit& date, const QTimeEdit& time);

protected:
    // "HH:mm", or "hh:mm AP" and 15 dialog units (about 22 pixels) wider on a 12-hour clock.
    void FormatTime(QTimeEdit& time) const;

    const CScheduleCapability* m_pCap;
    CScheduleItem* m_pItem;
    std::optional<QFont> m_font;
    bool m_b24Hour = true;
    bool m_bEditing = false;
};

class CItemDatePage : public CItemPageBase {
public:
    enum : int {
        IDD = 215,
        IDC_EVENT_TYPE = 1069,
        IDC_BEGIN_DATE = 1041,
        IDC_BEGIN_TIME = 1042,
        IDC_END_DATE = 1051,
        IDC_END_TIME = 1053,
        IDC_ALL_DAY = 1040,
        IDC_SET_END_DATE = 1052,
        IDC_SET_END_TIME = 1054,
        IDC_REPEAT_RULE = 1060,
        IDC_REPEAT_TIMES = 1079,
        IDC_REPEAT_UNTIL = 1080,
        IDC_REPEAT_NUM = 1059,
        IDC_REPEAT_UNTIL_DATE = 1072,
        IDC_TITLE = 1064,
        IDC_DETAIL = 1043,
        IDC_LOCATION = 1057,
        IDC_TEL_NO = 1063,
        IDC_URL = 1065,
    };
    // Sun .. Sat: bits 0 to 6 of m_nRepeatWdays.
    static constexpr std::array<int, 7> kWeekdayIds = {1047, 1045, 1049, 1050, 1048, 1044, 1046};

    CItemDatePage(const CScheduleCapability* cap, CScheduleItem* item, const QFont* font, bool editing,
                  int specCharType, QWidget* parent = nullptr);

    void ApplyCapability() override;
    void ItemToControls() override;
    bool ControlsToItem() override;
    void OnSetEndDate();
    void OnSetEndTime();
    void OnAllDay();
    void OnRepeatKind();

    CNumComboBox* EventType() const { return m_pEventType; }
    QDateEdit* BeginDate() const { return m_pBeginDate; }
    QTimeEdit* BeginTime() const { return m_pBeginTime; }
    QDateEdit* EndDate() const { return m_pEndDate; }
    QTimeEdit* EndTime() const { return m_pEndTime; }
    CLimitButton* AllDay() const { return m_pAllDay; }
    CLimitButton* SetEndDateBox() const { return m_pSetEndDate; }
    CLimitButton* SetEndTimeBox() const { return m_pSetEndTime; }
    CLimitRadio* RepeatTimes() const { return m_pRepeatTimes; }
    CLimitRadio* RepeatUntil() const { return m_pRepeatUntil; }
    CNumComboBox* RepeatNum() const { return m_pRepeatNum; }
    QDateEdit* RepeatUntilDate() const { return m_pRepeatUntilDate; }
    CSpecCharEdit* Title() const { return m_pTitle; }
    CSpecCharEdit* Detail() const { return m_pDetail; }
    QLineEdit* Location() const { return m_pLocation; }
    QLineEdit* TelNo() const { return m_pTelNo; }
    QLineEdit* Url() const { return m_pUrl; }

private:
    bool RepeatTimesSupported() const;
    bool RepeatUntilSupported() const;

    CNumComboBox* m_pEventType = nullptr;
    QDateEdit* m_pBeginDate = nullptr;
    QTimeEdit* m_pBeginTime = nullptr;
    CLimitStatic* m_pEndLabel = nullptr;
    QDateEdit* m_pEndDate = nullptr;
    QTimeEdit* m_pEndTime = nullptr;
    CLimitButton* m_pAllDay = nullptr;
    CLimitButton* m_pSetEndDate = nullptr;
    CLimitButton* m_pSetEndTime = nullptr;
    CNumComboBox* m_pRepeatRule = nullptr;
    std::array<CLimitButton*, 7> m_weekdays{};
    CLimitRadio* m_pRepeatTimes = nullptr;
    CLimitRadio* m_pRepeatUntil = nullptr;
    CLimitStatic* m_pRepeatUntilLabel = nullptr;
    CNumComboBox* m_pRepeatNum = nullptr;
    QDateEdit* m_pRepeatUntilDate = nullptr;
    CLimitStatic* m_pTitleLabel = nullptr;
    CSpecCharEdit* m_pTitle = nullptr;
    CLimitStatic* m_pDetailLabel = nullptr;
    CSpecCharEdit* m_pDetail = nullptr;
    CLimitStatic* m_pLocationLabel = nullptr;
    QLineEdit* m_pLocation = nullptr;
    CLimitStatic* m_pTelNoLabel = nullptr;
    QLineEdit* m_pTelNo = nullptr;
    CLimitStatic* m_pUrlLabel = nullptr;
    QLineEdit* m_pUrl = nullptr;
};

class CItemAlarmPage : public CItemPageBase {
public:
    enum : int {
        IDD = 214,
        IDC_ALARM = 1030,
        IDC_VIBRATION = 1066,
        IDC_ALARM_DEFAULT = 1036,
        IDC_ALARM_SET = 1035,
        IDC_ALARM_RELATIVE = 1037,
        IDC_ALARM_DATE = 1028,
        IDC_ALARM_TIME = 1034,
        IDC_LEAD_HOURS = 1032,
        IDC_LEAD_MINUTES = 1033,
        IDC_ALARM_TYPE = 1038,
        IDC_ALARM_VOLUME = 1039,
        IDC_HOLIDAY = 1055,
        IDC_SECRET = 1061,
        IDC_PROTECT = 1058,
        IDC_ICON_SETTING = 1062,
        IDC_ICON_TYPE = 1056,
    };

    CItemAlarmPage(const CScheduleCapability* cap, CScheduleItem* item, const QFont* font, bool editing,
                   QWidget* parent = nullptr);

    void ApplyCapability() override;
    void ItemToControls() override;
    bool ControlsToItem() override;
    void OnAlarmKind();
    // 3 "Default", 1 "Set Date/Time", 2 "Set Relative Time", 0 none chosen.
    int GetAlarmKind() const;
    // The begin less the lead time in the two fields (minutes above 59 count as 59; empty or
    // negative fields as 0).
    ScheduleDateTime RelativeAlarm(ScheduleDateTime begin) const;

    QCheckBox* Alarm() const { return m_pAlarm; }
    QRadioButton* KindButton(int kind) const;
    QLineEdit* LeadHours() const { return m_pLeadHours; }
    QLineEdit* LeadMinutes() const { return m_pLeadMinutes; }
    QDateEdit* AlarmDate() const { return m_pAlarmDate; }
    QTimeEdit* AlarmTime() const { return m_pAlarmTime; }
    int LeadHoursMember() const { return m_nLeadHours; }
    int LeadMinutesMember() const { return m_nLeadMinutes; }

private:
    int m_nLeadHours = -1;
    int m_nLeadMinutes = -1;
    CLimitButton* m_pAlarm = nullptr;
    CLimitButton* m_pVibration = nullptr;
    CLimitStatic* m_pAlarmTimeLabel = nullptr;
    CLimitRadio* m_pDefault = nullptr;
    CLimitRadio* m_pSet = nullptr;
    CLimitRadio* m_pRelative = nullptr;
    QDateEdit* m_pAlarmDate = nullptr;
    QTimeEdit* m_pAlarmTime = nullptr;
    QLineEdit* m_pLeadHours = nullptr;
    QLineEdit* m_pLeadMinutes = nullptr;
    CNumComboBox* m_pAlarmType = nullptr;
    CNumComboBox* m_pAlarmVolume = nullptr;
    CLimitButton* m_pHoliday = nullptr;
    CLimitButton* m_pSecret = nullptr;
    CLimitButton* m_pProtect = nullptr;
    CLimitButton* m_pIconSetting = nullptr;
    CNumComboBox* m_pIconType = nullptr;
};

class CEditItemSheet : public QDialog {
public:
    static constexpr const char* kSection = "EditItemSheet";

    // titleId 10053 "Edit" (an existing item: the pages' editing flag) or 10054 "New".
    // item null: a new default item. cap: the phone's current capability record (may be null).
    CEditItemSheet(unsigned titleId, const CScheduleItem* item, const CScheduleCapability* cap, int specCharType,
                   const QFont* font, QWidget* parent = nullptr);
    ~CEditItemSheet() override;

    const CScheduleItem& GetItem() const { return m_item; }
    CItemDatePage* DatePage() const { return m_pDatePage; }
    CItemAlarmPage* AlarmPage() const { return m_pAlarmPage; }
    QTabWidget* Tabs() const { return m_pTabs; }

    void accept() override;
    void done(int result) override;

private:
    // Stores the active page and makes the alarm follow the begin.
    void OnDestroy();

    CScheduleItem m_item;
    QTabWidget* m_pTabs = nullptr;
    CItemDatePage* m_pDatePage = nullptr;
    CItemAlarmPage* m_pAlarmPage = nullptr;
    int m_nShownPage = 0;
    bool m_bAlarmShown = false;  // the alarm page has been on top
    bool m_bTurningBack = false;  // back to a page whose data was refused
    bool m_bDestroyed = false;
};

// Runs the sheet over values; true on OK (values then hold the sheet's item).
bool RunEditItemSheet(CScheduleItem& values, const std::string& caption, const QFont& font,
                      const CScheduleCapability* cap, int specCharType, QWidget* parent);
