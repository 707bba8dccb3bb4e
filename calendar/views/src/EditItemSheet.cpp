/*
 * Edits one schedule item in a dialog with a date page and an alarm page. The sheet works on its
 * own copy of the item, and both pages point to that copy. Each page first adapts its controls to
 * the phone's capability, then loads the item, and writes back when the user leaves its tab or
 * presses OK. A text that cannot be taken keeps the user on the page. When the sheet ends, the
 * alarm is worked out again from the final begin time, and RunEditItemSheet hands the copy to the
 * caller only after OK.
 */
#include "calendarviews/EditItemSheet.h"

#include "calendar/ScheduleText.h"
#include "calendarphone/ScheduleCapability.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/QtText.h"
#include "ui/Cp932Text.h"
#include "vxext/SpecCharEdit.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace {

const char* const kNotSupportedTip = "Not supported by the current phone";

// Splits a yyyymmdd number: 20240315 gives 2024, 3 and 15. Anything that is no real date, such as
// 0, becomes 1 January 1900, the earliest day the date fields accept.
QDate SheetDate(int32_t date)
{
    const QDate d(date / 10000, date / 100 % 100, date % 100);
    return d.isValid() ? d : QDate(1900, 1, 1);
}

// Splits an hhmmss number: 93005 gives 9, 30 and 5. An impossible time becomes midnight.
QTime SheetTime(int32_t time)
{
    const QTime t(time / 10000, time / 100 % 100, time % 100);
    return t.isValid() ? t : QTime(0, 0);
}

// The reverse of SheetDate: 15 March 2024 gives 20240315.
int32_t SheetDateValue(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// The reverse of SheetTime: 09:30:05 gives 93005.
int32_t SheetTimeValue(const QTime& t)
{
    return t.hour() * 10000 + t.minute() * 100 + t.second();
}

QDateEdit* MakeDateEdit(QWidget* parent, int id)
{
    auto* edit = new QDateEdit(parent);
    SetControlId(edit, id);
    edit->setDateRange(QDate(1900, 1, 1), QDate(2999, 12, 31));
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edit->setCalendarPopup(true);
    return edit;
}

// The display format is left to FormatTime, because the 12 or 24 hour choice is known only in
// OnInitDialog.
QTimeEdit* MakeTimeEdit(QWidget* parent, int id)
{
    auto* edit = new QTimeEdit(parent);
    SetControlId(edit, id);
    return edit;
}

// Returns the pointer with its own type, so a control can be created, numbered and assigned in one
// expression.
template <class T>
T* WithId(T* control, int id)
{
    SetControlId(control, id);
    return control;
}

void SetDateTime(QDateEdit& date, QTimeEdit& time, ScheduleDateTime at)
{
    date.setDate(SheetDate(ScheduleDatePart(at)));
    time.setTime(SheetTime(ScheduleTimePart(at)));
}

// A lead-time field as a number: empty or not a number counts as 0.
int LeadField(const QLineEdit& edit)
{
    bool ok = false;
    // A sign is accepted, so "-5" gives -5; RelativeAlarm deals with negative values.
    const int value = edit.text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// ---- limit controls ----

void SetFieldSupported(QWidget& control, bool supported)
{
    // This mark is what IsFieldMarkedSupported reads back. The control is not disabled here: an
    // unsupported field looks greyed but can still be edited.
    control.setProperty("vxSupported", supported);
    control.setToolTip(supported ? QString() : QString::fromLatin1(kNotSupportedTip));
    QPalette pal = control.palette();
    // Colours come from the parent's palette, so marking a field supported again brings back the
    // normal look instead of keeping its grey.
    const QPalette base = control.parentWidget() ? control.parentWidget()->palette() : QPalette();
    // An unsupported control gets the Disabled colours in its Active group, and below in its
    // Inactive group, so it looks grey with and without the window being active.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Active, role, supported ? base.color(QPalette::Active, role)
                                                        : base.color(QPalette::Disabled, role));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Inactive, role, supported ? base.color(QPalette::Inactive, role)
                                                          : base.color(QPalette::Disabled, role));
    control.setPalette(pal);
}

// A control that was never marked counts as supported.
bool IsFieldMarkedSupported(const QWidget& control)
{
    const QVariant v = control.property("vxSupported");
    return !v.isValid() || v.toBool();
}

// Entry i stands for the value MinValue + i: a MinValue of 1 with three names gives 1, 2 and 3.
// The sum is done in 64 bits and narrowed afterwards. Earlier entries are cleared, so a refill
// does not pile up.
void CNumComboBox::Fill(const CPhoneInfoBase::CItemInt& item)
{
    clear();
    for (size_t i = 0; i < item.DispNames.size(); ++i)
        addItem(Cp932ToQString(item.DispNames[i]), int(item.MinValue + int64_t(i)));
}

// Selects by stored value, not by position. A value the list lacks selects the first entry, and
// GetValue then returns that one; an empty list has no selection.
void CNumComboBox::SetValue(int value)
{
    const int at = findData(value);
    setCurrentIndex(at >= 0 ? at : (count() > 0 ? 0 : -1));
}

// An empty list, as when there is no capability, gives 0. Without a selection the first entry
// counts.
int CNumComboBox::GetValue() const
{
    if (count() == 0)
        return 0;
    return itemData(currentIndex() >= 0 ? currentIndex() : 0).toInt();
}

// ---- page base ----

CItemPageBase::CItemPageBase(const CScheduleCapability* cap, CScheduleItem* item, int dialogId, const QFont* font,
                             bool editing, QWidget* parent)
    : QWidget(parent), m_pCap(cap), m_pItem(item), m_bEditing(editing)
{
    // The font is copied, but the capability and the item are kept as pointers and must outlive
    // the page's use of them.
    SetControlId(this, dialogId);
    if (font)
        m_font = *font;
}

// Must be called once the derived page is fully built, as it runs that page's overrides. The clock
// format is settled first because FormatTime needs it, and capabilities come before the item
// because they fill the lists in which SetValue looks up values. The font goes last and reaches
// the child controls too.
void CItemPageBase::OnInitDialog()
{
    m_b24Hour = !CScheduleLocale::Current().twelveHour;
    ApplyCapability();
    ItemToControls();
    if (m_font) {
        setFont(*m_font);
        for (QWidget* child : findChildren<QWidget*>())
            child->setFont(*m_font);
    }
}

// Both parts pass through their number form, yyyymmdd and hhmmss, which MakeScheduleDateTime
// takes.
ScheduleDateTime CItemPageBase::Combine(const QDateEdit& date, const QTimeEdit& time)
{
    return MakeScheduleDateTime(SheetDateValue(date.date()), SheetTimeValue(time.time()));
}

void CItemPageBase::FormatTime(QTimeEdit& time) const
{
    if (m_b24Hour) {
        time.setDisplayFormat(QStringLiteral("HH:mm"));
    } else {
        time.setDisplayFormat(QStringLiteral("hh:mm AP"));
        time.setMinimumWidth(time.sizeHint().width() + 22);
    }
}

// ---- date page ----

CItemDatePage::CItemDatePage(const CScheduleCapability* cap, CScheduleItem* item, const QFont* font, bool editing,
                             int specCharType, QWidget* parent)
    : CItemPageBase(cap, item, IDD, font, editing, parent)
{
    // The sheet uses this title as the text of the tab.
    setWindowTitle(QStringLiteral("Date/Time/Details"));
    auto* layout = new QGridLayout(this);
    // Current grid row; the last widget placed in a row moves it on.
    int row = 0;
    layout->addWidget(new QLabel(QStringLiteral("Event Type"), this), row, 0);
    m_pEventType = WithId(new CNumComboBox(this), IDC_EVENT_TYPE);
    layout->addWidget(m_pEventType, row++, 1, 1, 3);

    layout->addWidget(new QLabel(QStringLiteral("Begin"), this), row, 0);
    m_pBeginDate = MakeDateEdit(this, IDC_BEGIN_DATE);
    m_pBeginTime = MakeTimeEdit(this, IDC_BEGIN_TIME);
    layout->addWidget(m_pBeginDate, row, 1);
    layout->addWidget(m_pBeginTime, row, 2);
    m_pAllDay = WithId(new CLimitButton(QStringLiteral("All Day"), this), IDC_ALL_DAY);
    layout->addWidget(m_pAllDay, row++, 3);

    m_pEndLabel = new CLimitStatic(QStringLiteral("End"), this);
    layout->addWidget(m_pEndLabel, row, 0);
    m_pEndDate = MakeDateEdit(this, IDC_END_DATE);
    m_pEndTime = MakeTimeEdit(this, IDC_END_TIME);
    layout->addWidget(m_pEndDate, row, 1);
    layout->addWidget(m_pEndTime, row++, 2);
    m_pSetEndDate = WithId(new CLimitButton(QStringLiteral("Set End Date"), this), IDC_SET_END_DATE);
    m_pSetEndTime = WithId(new CLimitButton(QStringLiteral("Set End Time"), this), IDC_SET_END_TIME);
    layout->addWidget(m_pSetEndDate, row, 1);
    layout->addWidget(m_pSetEndTime, row++, 2);

    auto* repeat = new QGroupBox(QStringLiteral("Repeat"), this);
    auto* repeatLayout = new QGridLayout(repeat);
    m_pRepeatRule = WithId(new CNumComboBox(repeat), IDC_REPEAT_RULE);
    repeatLayout->addWidget(m_pRepeatRule, 0, 0, 1, 7);
    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Index 0 is Sunday, the same order as the bits of m_nRepeatWdays, so captions, ids and bits
    // must be kept in step.
    for (int d = 0; d < 7; ++d) {
        m_weekdays[size_t(d)] = WithId(new CLimitButton(QString::fromLatin1(days[d]), repeat), kWeekdayIds[size_t(d)]);
        repeatLayout->addWidget(m_weekdays[size_t(d)], 1, d);
    }
    // Both radio buttons have the group box as parent, which makes them exclude each other.
    m_pRepeatTimes = WithId(new CLimitRadio(QStringLiteral("Repeat Times"), repeat), IDC_REPEAT_TIMES);
    m_pRepeatNum = WithId(new CNumComboBox(repeat), IDC_REPEAT_NUM);
    m_pRepeatUntil = WithId(new CLimitRadio(QStringLiteral("Repeat Until"), repeat), IDC_REPEAT_UNTIL);
    m_pRepeatUntilLabel = new CLimitStatic(QStringLiteral("Until"), repeat);
    m_pRepeatUntilDate = MakeDateEdit(repeat, IDC_REPEAT_UNTIL_DATE);
    repeatLayout->addWidget(m_pRepeatTimes, 2, 0, 1, 2);
    repeatLayout->addWidget(m_pRepeatNum, 2, 2, 1, 5);
    repeatLayout->addWidget(m_pRepeatUntil, 3, 0, 1, 2);
    repeatLayout->addWidget(m_pRepeatUntilLabel, 3, 2);
    repeatLayout->addWidget(m_pRepeatUntilDate, 3, 3, 1, 4);
    layout->addWidget(repeat, row++, 0, 1, 4);

    // Adds one labelled text row. The label is handed back so ApplyCapability can mark it.
    const auto addText = [&](const char* label, QWidget* edit, CLimitStatic** labelOut) {
        *labelOut = new CLimitStatic(QString::fromLatin1(label), this);
        layout->addWidget(*labelOut, row, 0);
        layout->addWidget(edit, row++, 1, 1, 3);
    };
    m_pTitle = WithId(new CSpecCharEdit(specCharType, this), IDC_TITLE);
    // The length limits are fixed here and do not follow the phone; its MaxLen serves only to mark
    // a field as supported or not.
    m_pTitle->SetLimitText(256);
    addText("Title", m_pTitle, &m_pTitleLabel);
    m_pDetail = WithId(new CSpecCharEdit(specCharType, this), IDC_DETAIL);
    m_pDetail->SetLimitText(600);
    addText("Detail", m_pDetail, &m_pDetailLabel);
    m_pLocation = WithId(new QLineEdit(this), IDC_LOCATION);
    m_pLocation->setMaxLength(256);
    addText("Location", m_pLocation, &m_pLocationLabel);
    m_pTelNo = WithId(new QLineEdit(this), IDC_TEL_NO);
    m_pTelNo->setMaxLength(64);
    m_pTelNo->setInputMethodHints(Qt::ImhLatinOnly);  // alphanumeric mode; filters nothing
    addText("Phone No.", m_pTelNo, &m_pTelNoLabel);
    m_pUrl = WithId(new QLineEdit(this), IDC_URL);
    m_pUrl->setMaxLength(256);
    addText("URL", m_pUrl, &m_pUrlLabel);
    layout->setRowStretch(row, 1);

    // clicked fires for the user's action and not for setChecked, so ItemToControls has to call
    // the handlers itself.
    connect(m_pSetEndDate, &QCheckBox::clicked, this, [this] { OnSetEndDate(); });
    connect(m_pSetEndTime, &QCheckBox::clicked, this, [this] { OnSetEndTime(); });
    connect(m_pAllDay, &QCheckBox::clicked, this, [this] { OnAllDay(); });
    connect(m_pRepeatTimes, &QRadioButton::clicked, this, [this] { OnRepeatKind(); });
    connect(m_pRepeatUntil, &QRadioButton::clicked, this, [this] { OnRepeatKind(); });
}

// A repeat count needs both a repeat rule and a count list; without a capability the answer is
// false.
bool CItemDatePage::RepeatTimesSupported() const
{
    return m_pCap && m_pCap->m_repeatRule.IsEnabled() && m_pCap->m_repeatNum.IsEnabled();
}

// An until date likewise depends on the repeat rule, since there is nothing to end without one.
bool CItemDatePage::RepeatUntilSupported() const
{
    return m_pCap && m_pCap->m_repeatRule.IsEnabled() && m_pCap->m_repeatUntilDate.EnableDate;
}

// Marks fields the phone lacks, mostly without disabling them. Without a capability the fields
// judged here count as unsupported and the three lists stay empty.
void CItemDatePage::ApplyCapability()
{
    const CScheduleCapability* c = m_pCap;
    m_pEventType->SetSupported(c && c->m_eventType.IsEnabled());
    if (c) {
        m_pEventType->Fill(c->m_eventType);
        m_pRepeatRule->Fill(c->m_repeatRule);
        m_pRepeatNum->Fill(c->m_repeatNum);
    }
    FormatTime(*m_pBeginTime);
    FormatTime(*m_pEndTime);
    const bool endDate = c && c->m_dateEnd.EnableDate;
    const bool endTime = c && c->m_dateEnd.EnableTime;
    m_pEndLabel->SetSupported(endDate || endTime);
    m_pAllDay->SetSupported(c && c->m_bEnableAllDay);
    m_pSetEndDate->SetSupported(endDate);
    m_pSetEndTime->SetSupported(endTime);
    const bool rule = c && c->m_repeatRule.IsEnabled();
    m_pRepeatRule->SetSupported(rule);
    // rule is true only with a capability, so c can be used freely in this branch.
    if (rule) {
        for (CLimitButton* day : m_weekdays) {
            day->SetSupported(c->m_bEnableRepeatWday);
            // The weekday buttons are really disabled, not just greyed.
            day->setEnabled(c->m_bEnableRepeatWday);
        }
        m_pRepeatTimes->SetSupported(c->m_repeatNum.IsEnabled());
        m_pRepeatUntil->SetSupported(c->m_repeatUntilDate.EnableDate);
        m_pRepeatUntilLabel->SetSupported(c->m_repeatUntilDate.EnableDate);
        m_pRepeatNum->SetSupported(c->m_repeatNum.IsEnabled());
    } else {
        // Without a rule the repeat controls are marked and disabled. ItemToControls keeps them
        // so, because RepeatTimesSupported and RepeatUntilSupported are then both false.
        for (QWidget* w : std::initializer_list<QWidget*>{m_pRepeatTimes, m_pRepeatUntil, m_pRepeatNum,
                                                         m_pRepeatUntilDate, m_pRepeatUntilLabel}) {
            SetFieldSupported(*w, false);
            w->setEnabled(false);
        }
        for (CLimitButton* day : m_weekdays) {
            day->SetSupported(false);
            day->setEnabled(false);
        }
    }
    const bool title = c && c->m_title.MaxLen > 0;
    const bool memo = c && c->m_memo.MaxLen > 0;
    m_pTitleLabel->SetSupported(title);
    m_pDetailLabel->SetSupported(memo);
    for (auto [edit, supported] : {std::pair<QWidget*, bool>{m_pTitle, title}, {m_pDetail, memo}}) {
        SetFieldSupported(*edit, supported);
        // A text the phone cannot hold at all is typed in red.
        if (!supported) {
            // Has to follow SetFieldSupported, which sets the text colour to grey. Without a
            // colour group, setColor applies red to all of them.
            QPalette red = edit->palette();
            red.setColor(QPalette::Text, QColor(255, 0, 0));
            edit->setPalette(red);
        }
    }
    // For these three only the label is marked; the edit field keeps its normal look.
    m_pLocationLabel->SetSupported(c && c->m_place.MaxLen > 0);
    m_pTelNoLabel->SetSupported(c && c->m_telNo.MaxLen > 0);
    m_pUrlLabel->SetSupported(c && c->m_url.MaxLen > 0);
}

// Loads the controls and leaves the item unchanged. ApplyCapability must have run, or the lists
// would have no entries to select.
void CItemDatePage::ItemToControls()
{
    const CScheduleItem& item = *m_pItem;
    m_pEventType->SetValue(item.m_nEventType);
    SetDateTime(*m_pBeginDate, *m_pBeginTime, item.GetBegin());
    SetDateTime(*m_pEndDate, *m_pEndTime, item.GetEnd());
    const bool endDate = m_pCap && m_pCap->m_dateEnd.EnableDate;
    const bool endTime = m_pCap && m_pCap->m_dateEnd.EnableTime;
    // An existing item brings its own end flags, while a new one starts with what the phone
    // offers: with an end date but no end time, only the date is ticked.
    m_pSetEndDate->setChecked(m_bEditing ? item.m_bEndDateSet != 0 : endDate);
    m_pSetEndTime->setChecked(m_bEditing ? item.m_bEndTimeSet != 0 : endTime);
    m_pAllDay->setChecked(item.m_bAllDay != 0);
    m_pRepeatRule->SetValue(item.m_nRepeatRule);
    m_pRepeatNum->SetValue(item.m_nRepeatNum);

    const bool times = RepeatTimesSupported();
    const bool until = RepeatUntilSupported();
    // With both kinds available the item decides which one is checked.
    if (times && until) {
        m_pRepeatTimes->setEnabled(true);
        m_pRepeatUntil->setEnabled(true);
        (item.m_bRepeatUntil ? m_pRepeatUntil : m_pRepeatTimes)->setChecked(true);
    } else if (times || until) {
        // With one kind available it is checked whatever the item says, and the other is disabled.
        CLimitRadio* on = times ? m_pRepeatTimes : m_pRepeatUntil;
        CLimitRadio* off = times ? m_pRepeatUntil : m_pRepeatTimes;
        on->setEnabled(true);
        on->setChecked(true);
        off->setEnabled(false);
    } else {
        // With neither, one button is still checked, so the pair has a defined state, but both are
        // disabled.
        m_pRepeatTimes->setChecked(true);
        m_pRepeatTimes->setEnabled(false);
        m_pRepeatUntil->setEnabled(false);
    }
    m_pRepeatNum->setEnabled(times && m_pRepeatTimes->isChecked());
    m_pRepeatUntilDate->setEnabled(until && m_pRepeatUntil->isChecked());
    // Fallback handed to GetRepeatUntil: the MinDate of m_dateBegin, or 0 without a capability.
    const int32_t fallback = m_pCap ? m_pCap->m_dateBegin.MinDate : 0;
    m_pRepeatUntilDate->setDate(SheetDate(ScheduleDatePart(item.GetRepeatUntil(fallback))));
    // Bit d stands for weekday d. A value of 34 is 2 + 32, bits 1 and 5, so Mon and Fri are
    // checked.
    if (m_pCap && m_pCap->m_repeatRule.IsEnabled())
        for (int d = 0; d < 7; ++d)
            m_weekdays[size_t(d)]->setChecked((item.m_nRepeatWdays >> d) & 1);
    m_pTitle->SetWindowText(item.m_strTitle);
    m_pDetail->SetWindowText(item.m_strContents);
    m_pLocation->setText(Cp932ToQString(item.m_strLocation));
    m_pTelNo->setText(Cp932ToQString(item.m_strTelNo));
    m_pUrl->setText(Cp932ToQString(item.m_strUrl));
    // Brings the enabled states in line with the ticks just set. OnAllDay comes last because it
    // also overwrites the two times.
    OnSetEndDate();
    OnSetEndTime();
    OnAllDay();
}

// Only enables or disables the field. The date in it stays and is still saved; m_bEndDateSet tells
// whether it was set.
void CItemDatePage::OnSetEndDate()
{
    m_pEndDate->setEnabled(m_pSetEndDate->isChecked());
}

// All Day wins over the tick: its end time is fixed and stays locked.
void CItemDatePage::OnSetEndTime()
{
    m_pEndTime->setEnabled(m_pSetEndTime->isChecked() && !m_pAllDay->isChecked());
}

// Ticking sets the times to 00:00:00 and 23:59:59 and locks them. Unticking unlocks them but does
// not bring the earlier times back; the end time opens only if Set End Time is ticked.
void CItemDatePage::OnAllDay()
{
    if (m_pAllDay->isChecked()) {
        m_pBeginTime->setTime(QTime(0, 0, 0));
        m_pEndTime->setTime(QTime(23, 59, 59));
        m_pBeginTime->setEnabled(false);
        m_pEndTime->setEnabled(false);
    } else {
        m_pBeginTime->setEnabled(true);
        m_pEndTime->setEnabled(m_pSetEndTime->isChecked());
    }
}

// Without support for an until date the radio buttons offer no choice, so the states set by
// ItemToControls stand.
void CItemDatePage::OnRepeatKind()
{
    if (!RepeatUntilSupported())
        return;
    m_pRepeatNum->setEnabled(m_pRepeatTimes->isChecked());
    m_pRepeatUntilDate->setEnabled(m_pRepeatUntil->isChecked());
}

bool CItemDatePage::ControlsToItem()
{
    // Typed texts first: one the file cannot hold keeps the page, and the item, as they were.
    const std::pair<QLineEdit*, CItemText CScheduleItem::*> fields[] = {
        {m_pTitle, &CScheduleItem::m_strTitle},       {m_pDetail, &CScheduleItem::m_strContents},
        {m_pLocation, &CScheduleItem::m_strLocation}, {m_pTelNo, &CScheduleItem::m_strTelNo},
        {m_pUrl, &CScheduleItem::m_strUrl}};
    // Converted texts wait here until all five have passed. If the URL, the last one, is refused,
    // the title has not been written to the item either.
    std::array<std::string, std::size(fields)> texts;
    for (size_t i = 0; i < std::size(fields); ++i) {
        // An empty result means the text was refused; the caller then keeps the user on this page.
        auto text = vxtext::TakeTyped(fields[i].first->text(), *fields[i].first);
        if (!text)
            return false;
        texts[i] = std::move(*text);
    }
    CScheduleItem& item = *m_pItem;
    // The begin is also the base from which the alarm page works out its default and relative
    // alarms.
    item.SetBegin(Combine(*m_pBeginDate, *m_pBeginTime));
    // The end is stored even when its fields are disabled; the two flags below record whether the
    // user set it.
    item.SetEnd(Combine(*m_pEndDate, *m_pEndTime));
    item.m_nRepeatUntilDate = SheetDateValue(m_pRepeatUntilDate->date());
    item.m_bAllDay = m_pAllDay->isChecked();
    item.m_bEndDateSet = m_pSetEndDate->isChecked();
    item.m_bEndTimeSet = m_pSetEndTime->isChecked();
    item.m_nEventType = m_pEventType->GetValue();
    item.m_nRepeatRule = m_pRepeatRule->GetValue();
    item.m_nRepeatNum = m_pRepeatNum->GetValue();
    // The checked button alone is not enough: the phone must support an until date too.
    item.m_bRepeatUntil = (m_pCap && m_pCap->m_repeatUntilDate.EnableDate && m_pRepeatUntil->isChecked()) ? 1 : 0;
    // The reverse of the loop in ItemToControls: Mon and Fri checked give 2 + 32 = 34.
    int wdays = 0;
    for (int d = 0; d < 7; ++d)
        wdays |= m_weekdays[size_t(d)]->isChecked() ? (1 << d) : 0;
    item.m_nRepeatWdays = wdays;
    for (size_t i = 0; i < std::size(fields); ++i)
        item.*fields[i].second = texts[i];
    return true;
}

// ---- alarm page ----

CItemAlarmPage::CItemAlarmPage(const CScheduleCapability* cap, CScheduleItem* item, const QFont* font, bool editing,
                               QWidget* parent)
    : CItemPageBase(cap, item, IDD, font, editing, parent)
{
    setWindowTitle(QStringLiteral("Alarm/Other"));
    // A stored relative alarm is split for the two lead fields, which ItemToControls fills from
    // these members: 90 minutes gives 1 hour and 30 minutes.
    if (item->m_nAlarmTimeFmt == CE_SD_ALARM_TIME_RELATIVE) {
        const int32_t lead = item->GetAlarmLeadMinutes();
        m_nLeadHours = lead / 60;
        m_nLeadMinutes = lead % 60;
    }
    auto* layout = new QGridLayout(this);
    int row = 0;
    m_pAlarm = WithId(new CLimitButton(QStringLiteral("Alarm"), this), IDC_ALARM);
    m_pVibration = WithId(new CLimitButton(QStringLiteral("Vibration"), this), IDC_VIBRATION);
    layout->addWidget(m_pAlarm, row, 0);
    layout->addWidget(m_pVibration, row++, 1);
    auto* when = new QGroupBox(this);
    auto* whenLayout = new QGridLayout(when);
    m_pAlarmTimeLabel = new CLimitStatic(QStringLiteral("Alarm Time"), when);
    whenLayout->addWidget(m_pAlarmTimeLabel, 0, 0, 1, 4);
    // The three kinds share the group box as parent, so checking one unchecks the others.
    m_pDefault = WithId(new CLimitRadio(QStringLiteral("Default (Same as schedule begin time)"), when), IDC_ALARM_DEFAULT);
    m_pSet = WithId(new CLimitRadio(QStringLiteral("Set Date/Time"), when), IDC_ALARM_SET);
    m_pRelative = WithId(new CLimitRadio(QStringLiteral("Set Relative Time"), when), IDC_ALARM_RELATIVE);
    m_pAlarmDate = MakeDateEdit(when, IDC_ALARM_DATE);
    m_pAlarmTime = MakeTimeEdit(when, IDC_ALARM_TIME);
    m_pLeadHours = WithId(new QLineEdit(when), IDC_LEAD_HOURS);
    m_pLeadMinutes = WithId(new QLineEdit(when), IDC_LEAD_MINUTES);
    // Two characters allow up to 99 in each field. RelativeAlarm caps the minutes at 59 when it
    // uses them.
    m_pLeadHours->setMaxLength(2);
    m_pLeadMinutes->setMaxLength(2);
    whenLayout->addWidget(m_pDefault, 1, 0, 1, 4);
    whenLayout->addWidget(m_pSet, 2, 0);
    whenLayout->addWidget(m_pAlarmDate, 2, 1);
    whenLayout->addWidget(m_pAlarmTime, 2, 2);
    whenLayout->addWidget(m_pRelative, 3, 0);
    auto* lead = new QHBoxLayout;
    lead->addWidget(m_pLeadHours);
    lead->addWidget(new QLabel(QStringLiteral("hours"), when));
    lead->addWidget(m_pLeadMinutes);
    lead->addWidget(new QLabel(QStringLiteral("minutes before"), when));
    whenLayout->addLayout(lead, 3, 1, 1, 3);
    layout->addWidget(when, row++, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Alarm Type"), this), row, 0);
    m_pAlarmType = WithId(new CNumComboBox(this), IDC_ALARM_TYPE);
    layout->addWidget(m_pAlarmType, row++, 1);
    layout->addWidget(new QLabel(QStringLiteral("Alarm Volume"), this), row, 0);
    m_pAlarmVolume = WithId(new CNumComboBox(this), IDC_ALARM_VOLUME);
    layout->addWidget(m_pAlarmVolume, row++, 1);
    m_pHoliday = WithId(new CLimitButton(QStringLiteral("Exclude Holiday/Weekend"), this), IDC_HOLIDAY);
    m_pSecret = WithId(new CLimitButton(QStringLiteral("Secret"), this), IDC_SECRET);
    m_pProtect = WithId(new CLimitButton(QStringLiteral("Protect"), this), IDC_PROTECT);
    m_pIconSetting = WithId(new CLimitButton(QStringLiteral("Icon Setting"), this), IDC_ICON_SETTING);
    layout->addWidget(m_pHoliday, row, 0);
    layout->addWidget(m_pSecret, row++, 1);
    layout->addWidget(m_pProtect, row, 0);
    layout->addWidget(m_pIconSetting, row++, 1);
    layout->addWidget(new QLabel(QStringLiteral("Icon Type"), this), row, 0);
    m_pIconType = WithId(new CNumComboBox(this), IDC_ICON_TYPE);
    layout->addWidget(m_pIconType, row++, 1);
    layout->setRowStretch(row, 1);
    // Unlike on the date page, the lists are filled while the page is built. That is still ahead
    // of ItemToControls, which selects in them.
    if (cap) {
        m_pAlarmType->Fill(cap->m_alarmSound);
        m_pAlarmVolume->Fill(cap->m_alarmVolume);
        m_pIconType->Fill(cap->m_alarmIcon);
    }
    for (QRadioButton* r : {static_cast<QRadioButton*>(m_pDefault), static_cast<QRadioButton*>(m_pSet),
                            static_cast<QRadioButton*>(m_pRelative)})
        connect(r, &QRadioButton::clicked, this, [this] { OnAlarmKind(); });
}

// Kinds other than absolute and relative, none included, map to the Default button.
QRadioButton* CItemAlarmPage::KindButton(int kind) const
{
    switch (kind) {
    case CE_SD_ALARM_TIME_ABSOLUTE: return m_pSet;
    case CE_SD_ALARM_TIME_RELATIVE: return m_pRelative;
    default: return m_pDefault;
    }
}

// Only marks the controls; on this page nothing is disabled for lack of support.
void CItemAlarmPage::ApplyCapability()
{
    const CScheduleCapability* c = m_pCap;
    m_pAlarm->SetSupported(c && c->m_bEnableAlarm);
    m_pVibration->SetSupported(c && c->m_bEnableVibrator);
    m_pAlarmTimeLabel->SetSupported(c && c->m_nAlarmTimeFmt != 0);
    // The choice of kind and the lead fields are marked supported for each phone; just the label
    // above them follows m_nAlarmTimeFmt.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pDefault, m_pSet, m_pRelative, m_pLeadHours, m_pLeadMinutes})
        SetFieldSupported(*w, true);
    m_pAlarmType->SetSupported(c && c->m_alarmSound.IsEnabled());
    m_pAlarmVolume->SetSupported(c && c->m_alarmVolume.IsEnabled());
    m_pHoliday->SetSupported(c && c->m_bEnableHoliday);
    m_pSecret->SetSupported(c && c->m_bEnableSecret);
    m_pProtect->SetSupported(c && c->m_bEnableProtect);
    m_pIconSetting->SetSupported(c && c->m_bEnableIconDisp);
    m_pIconType->SetSupported(c && c->m_alarmIcon.IsEnabled());
}

void CItemAlarmPage::ItemToControls()
{
    const CScheduleItem& item = *m_pItem;
    m_pAlarm->setChecked(item.m_bAlarm != 0);
    m_pVibration->setChecked(item.m_bVibrator != 0);
    // Date and time start from the begin, so switching to Set Date/Time starts there. An absolute
    // alarm replaces them below.
    SetDateTime(*m_pAlarmDate, *m_pAlarmTime, item.GetBegin());
    FormatTime(*m_pAlarmTime);
    m_pLeadHours->setText(QStringLiteral("0"));
    m_pLeadMinutes->setText(QStringLiteral("0"));
    // The stored kind counts only while the alarm is on; with the alarm off the page shows
    // Default.
    if (item.m_nAlarmTimeFmt == CE_SD_ALARM_TIME_ABSOLUTE && item.m_bAlarm) {
        m_pSet->setChecked(true);
        SetDateTime(*m_pAlarmDate, *m_pAlarmTime, item.GetAlarm());
    } else if (item.m_nAlarmTimeFmt == CE_SD_ALARM_TIME_RELATIVE && item.m_bAlarm) {
        m_pRelative->setChecked(true);
        int hours = m_nLeadHours, minutes = m_nLeadMinutes;
        // -1 means that no split lead time is held, so it is worked out from the item again.
        if (hours < 0 || minutes < 0) {
            const int32_t lead = item.GetAlarmLeadMinutes();
            hours = lead / 60;
            minutes = lead % 60;
        }
        m_pLeadHours->setText(QString::number(hours));
        m_pLeadMinutes->setText(QString::number(minutes));
    } else {
        m_pDefault->setChecked(true);
    }
    m_pAlarmType->SetValue(item.m_nAlarmSound);
    m_pAlarmVolume->SetValue(item.m_nAlarmVolume);
    m_pHoliday->setChecked(item.m_bHoliday != 0);
    m_pSecret->setChecked(item.m_bSecret != 0);
    m_pProtect->setChecked(item.m_bProtect != 0);
    m_pIconSetting->setChecked(item.m_bIconDisp != 0);
    m_pIconType->SetValue(item.m_nAlarmIcon);
    // setChecked does not emit clicked, so the handler is called here. It reads the lead fields
    // and must follow the setText calls.
    OnAlarmKind();
}

// Enables just the fields of the chosen kind and keeps the lead members in step: the typed values
// for a relative alarm, -1 for the other kinds.
void CItemAlarmPage::OnAlarmKind()
{
    const bool set = m_pSet->isChecked();
    const bool relative = m_pRelative->isChecked();
    m_pAlarmDate->setEnabled(set);
    m_pAlarmTime->setEnabled(set);
    m_pLeadHours->setEnabled(relative);
    m_pLeadMinutes->setEnabled(relative);
    if (relative) {
        m_nLeadHours = LeadField(*m_pLeadHours);
        m_nLeadMinutes = LeadField(*m_pLeadMinutes);
    } else {
        m_nLeadHours = m_nLeadMinutes = -1;
    }
}

// Reads the buttons, not the item, so it reflects choices that have not been saved yet.
int CItemAlarmPage::GetAlarmKind() const
{
    if (m_pDefault->isChecked())
        return CE_SD_ALARM_TIME_SAME_AS_BEGIN;
    if (m_pSet->isChecked())
        return CE_SD_ALARM_TIME_ABSOLUTE;
    if (m_pRelative->isChecked())
        return CE_SD_ALARM_TIME_RELATIVE;
    return CE_SD_ALARM_TIME_NONE;
}

// Counts back from begin and crosses midnight if needed: a begin of 00:30 with a lead of 1 hour
// gives 23:30 on the day before. An empty field counts as 0.
ScheduleDateTime CItemAlarmPage::RelativeAlarm(ScheduleDateTime begin) const
{
    int hours = LeadField(*m_pLeadHours);
    // Minutes stop at 59 and do not carry over into hours: 1 hour and 75 minutes is taken as 1
    // hour and 59 minutes.
    int minutes = std::min(LeadField(*m_pLeadMinutes), 59);
    // One negative field clears both, which puts the alarm at the begin.
    if (hours < 0 || minutes < 0)
        hours = minutes = 0;
    return begin - std::chrono::hours(hours) - std::chrono::minutes(minutes);
}

// Refuses nothing. The default and relative alarms use the item's begin as it is now; OnDestroy
// works them out again in case the begin changes afterwards.
bool CItemAlarmPage::ControlsToItem()
{
    CScheduleItem& item = *m_pItem;
    item.m_bAlarm = m_pAlarm->isChecked();
    item.m_bVibrator = m_pVibration->isChecked();
    // Drops the held lead time, so a later ItemToControls takes it from the alarm saved here.
    m_nLeadHours = m_nLeadMinutes = -1;
    switch (GetAlarmKind()) {
    case CE_SD_ALARM_TIME_ABSOLUTE:
        item.m_nAlarmTimeFmt = CE_SD_ALARM_TIME_ABSOLUTE;
        item.SetAlarm(Combine(*m_pAlarmDate, *m_pAlarmTime));
        break;
    case CE_SD_ALARM_TIME_RELATIVE:
        item.m_nAlarmTimeFmt = CE_SD_ALARM_TIME_RELATIVE;
        item.SetAlarm(RelativeAlarm(item.GetBegin()));
        break;
    // Same as begin, and no kind at all, both store the begin as the alarm.
    default:
        item.m_nAlarmTimeFmt = CE_SD_ALARM_TIME_SAME_AS_BEGIN;
        item.SetAlarm(item.GetBegin());
        break;
    }
    item.m_nAlarmSound = m_pAlarmType->GetValue();
    item.m_nAlarmVolume = m_pAlarmVolume->GetValue();
    item.m_bHoliday = m_pHoliday->isChecked();
    item.m_bSecret = m_pSecret->isChecked();
    item.m_bProtect = m_pProtect->isChecked();
    item.m_bIconDisp = m_pIconSetting->isChecked();
    item.m_nAlarmIcon = m_pIconType->GetValue();
    return true;
}

// ---- sheet ----

CEditItemSheet::CEditItemSheet(unsigned titleId, const CScheduleItem* item, const CScheduleCapability* cap,
                               int specCharType, const QFont* font, QWidget* parent)
    : QDialog(parent), m_item(item ? *item : CScheduleItem())
{
    setObjectName(QStringLiteral("CEditItemSheet"));
    setWindowTitle(Cp932ToQString(ScheduleViewString(titleId)));
    // The title decides between editing and creating. On the date page this picks where the end
    // date and end time ticks come from.
    const bool editing = titleId == IDS_VIEW_EDIT_CAPTION;
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    // Both pages get the address of the sheet's copy, so what one page saves is visible to the
    // other.
    m_pDatePage = new CItemDatePage(cap, &m_item, font, editing, specCharType, m_pTabs);
    m_pAlarmPage = new CItemAlarmPage(cap, &m_item, font, editing, m_pTabs);
    m_pTabs->addTab(m_pDatePage, m_pDatePage->windowTitle());
    m_pTabs->addTab(m_pAlarmPage, m_pAlarmPage->windowTitle());
    layout->addWidget(m_pTabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditItemSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEditItemSheet::reject);
    layout->addWidget(buttons);
    // Called after construction, because it runs overrides of the finished pages.
    m_pDatePage->OnInitDialog();
    m_pAlarmPage->OnInitDialog();
    // A stored index that is negative or beyond the last tab opens the first one.
    const int active = CProfile(CScheduleColumnSet::kProfileName).GetProfileInt(kSection, "ActiveIndex", 0);
    m_pTabs->setCurrentIndex(active >= 0 && active < m_pTabs->count() ? active : 0);
    // As a property sheet does: a page's data is taken when the user leaves it.
    m_nShownPage = m_pTabs->currentIndex();
    // Already true at the start when the stored tab is the alarm page.
    m_bAlarmShown = m_pTabs->currentWidget() == m_pAlarmPage;
    // Connected after the stored tab is restored, so that change saves nothing. When the signal
    // arrives the tab has already turned, which is why m_nShownPage has to remember the page being
    // left.
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int now) {
        if (m_bTurningBack)
            return;
        auto* left = dynamic_cast<CItemPageBase*>(m_pTabs->widget(m_nShownPage));
        if (left && !left->Save()) {
            // A page whose data is refused keeps the user, as a property sheet does.
            m_bTurningBack = true;
            // This emits currentChanged again. With the flag set the nested call returns at once
            // and does not save the refused page a second time.
            m_pTabs->setCurrentIndex(m_nShownPage);
            m_bTurningBack = false;
            return;
        }
        m_nShownPage = now;
        // Stays true once the alarm page has been opened, even after the user goes back to the
        // date page.
        m_bAlarmShown = m_bAlarmShown || m_pTabs->widget(now) == m_pAlarmPage;
    });
    if (font)
        setFont(*font);
}

// Covers a sheet destroyed without passing through done; after done, the call has no effect.
CEditItemSheet::~CEditItemSheet()
{
    OnDestroy();
}

void CEditItemSheet::accept()
{
    // The shown page's data; the others were taken when the user left them.
    auto* page = dynamic_cast<CItemPageBase*>(m_pTabs->currentWidget());
    if (page && !page->Save())
        return;
    // Leads to done, and so to OnDestroy, which needs the page data saved just above.
    QDialog::accept();
}

// Both OK and Cancel end here. OnDestroy runs first, so the item is final and the tab index stored
// before exec returns.
void CEditItemSheet::done(int result)
{
    OnDestroy();
    QDialog::done(result);
}

void CEditItemSheet::OnDestroy()
{
    // done and the destructor both come here; the flag lets the work happen once.
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    CProfile(CScheduleColumnSet::kProfileName).WriteProfileInt(kSection, "ActiveIndex", m_pTabs->currentIndex());
    // The begin may have changed after the alarm page was read: the alarm follows it. A page
    // the user never opened counts as not there: the item's own kind applies.
    const int kind = m_bAlarmShown ? m_pAlarmPage->GetAlarmKind() : m_item.m_nAlarmTimeFmt;
    // A relative alarm is counted again from the lead fields: with a lead of 30 minutes and a
    // begin moved from 10:00 to 14:00, the alarm moves to 13:30. An absolute one stays as it is,
    // and the rest take the begin.
    switch (kind) {
    case CE_SD_ALARM_TIME_RELATIVE: m_item.SetAlarm(m_pAlarmPage->RelativeAlarm(m_item.GetBegin())); break;
    case CE_SD_ALARM_TIME_ABSOLUTE: break;
    default: m_item.SetAlarm(m_item.GetBegin()); break;
    }
}

// Returns true only after OK. Otherwise values stays untouched, since the sheet edits a copy.
bool RunEditItemSheet(CScheduleItem& values, const std::string& caption, const QFont& font,
                      const CScheduleCapability* cap, int specCharType, QWidget* parent)
{
    // Finds the title id by comparing the caption text; a caption other than the edit one counts
    // as that of a new item.
    const unsigned titleId =
        caption == ScheduleViewString(IDS_VIEW_EDIT_CAPTION) ? IDS_VIEW_EDIT_CAPTION : IDS_VIEW_NEW_CAPTION;
    CEditItemSheet sheet(titleId, &values, cap, specCharType, &font, parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    values = sheet.GetItem();
    return true;
}
