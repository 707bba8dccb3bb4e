/*
 * Shows what a phone's calendar can do as a read-only list of properties and values. BuildRows
 * turns a capability object into pairs of label and text with the small formatting helpers, and
 * OnInitDialog converts these from code page 932 and puts them into the tree. The list is filled
 * once in the constructor and again on each show event of the dialog, so filling has to start from
 * an empty list. Without a capability, or with one whose device is not supported, a single message
 * line takes the place of the table.
 */
#include "calendarphone/PhoneCalendarInfoDlg.h"

#include "calendarphone/CalendarPhoneStrings.h"
#include "calendarphone/ScheduleCapability.h"

#include "common/PhoneTables.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtCore/QEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// The cast to unsigned char in the lambda matters: toupper is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string InfoBool(bool value)
{
    std::string text = CalendarPhoneString(value ? IDS_SCHED_TRUE : IDS_SCHED_FALSE);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// A count below one gives just "0". Otherwise the range follows the count: 100 values from 1 to
// 100 read "100 (1-100)".
std::string InfoRecords(const CPhoneInfoBase::CRecStd& rec)
{
    const int n = rec.NumValues();
    if (n < 1)
        return "0";
    return std::to_string(n) + " (" + std::to_string(rec.MinNo) + "-" + std::to_string(rec.MaxNo) + ")";
}

// YYYYMMDD as month/day/year.
std::string InfoDate(int date)
{
    // 20240305 becomes "3/5/2024"; month and day are not padded with zeros.
    return std::to_string(date / 100 % 100) + "/" + std::to_string(date % 100) + "/" + std::to_string(date / 10000);
}

// A disabled item shows the FALSE text instead of a range. An enabled one from 1 to 3 with the
// names A, B and C reads "1-3:  { A, B, C }".
std::string InfoList(const CPhoneInfoBase::CItemInt& item)
{
    if (!item.IsEnabled())
        return InfoBool(false);
    std::string text = std::to_string(item.MinValue) + "-" + std::to_string(item.MaxValue) + ":  { ";
    for (size_t i = 0; i < item.DispNames.size(); ++i)
        text += (i ? ", " : "") + item.DispNames[i];
    return text + " }";
}

std::string InfoDevice(int device)
{
    switch (device) {
    case CE_DEVICE_CABLE: return CalendarPhoneString(10113);
    case CE_DEVICE_IRDA: return CalendarPhoneString(10115);
    case CE_DEVICE_BLUETOOTH: return CalendarPhoneString(10114);
    default: return CalendarPhoneString(10116);
    }
}

// The format is used directly as an index, so the names must stay in the order of the engine's
// values. The bound 3 is written out and has to grow with the array.
std::string InfoAlarmFormat(int fmt)
{
    static const char* const kNames[] = {"CE_SD_ALARM_TIME_NONE", "CE_SD_ALARM_TIME_ABSOLUTE",
                                         "CE_SD_ALARM_TIME_RELATIVE", "CE_SD_ALARM_TIME_SAME_AS_BEGIN"};
    return fmt >= 0 && fmt <= 3 ? kNames[fmt] : CalendarPhoneString(IDS_SCHED_UNKNOWN);
}

// Runs a call when the watched dialog is shown (its list has its final width then).
class PhoneInfoShowFilter : public QObject {
public:
    // The parent is both the owner of the filter and the one object it reacts to, so the filter
    // must be installed on the object passed here.
    PhoneInfoShowFilter(QObject* parent, std::function<void()> onShow) : QObject(parent), m_onShow(std::move(onShow)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            m_onShow();
        // False lets the dialog go on to handle the event itself.
        return false;
    }

private:
    std::function<void()> m_onShow;
};

} // namespace

// The dialog is a direct member, so it is destroyed with Impl, and the list, being a child widget,
// goes with the dialog.
struct CPhoneCalendarInfoDlg::Impl {
    QDialog dialog;
    QTreeWidget* list = nullptr;

    explicit Impl(QWidget* parent) : dialog(parent) {}
};

CPhoneCalendarInfoDlg::CPhoneCalendarInfoDlg(const CScheduleCapability* pCapability, QWidget* parent)
    : m(std::make_unique<Impl>(parent)), m_pCapability(pCapability)
{
    QDialog& dlg = m->dialog;
    SetControlId(&dlg, IDD);
    dlg.setWindowTitle(QStringLiteral("Mobile Phone Information"));
    auto* layout = new QVBoxLayout(&dlg);
    m->list = new QTreeWidget(&dlg);
    SetControlId(m->list, IDC_LIST);
    m->list->setRootIsDecorated(false);
    m->list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m->list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m->list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With a stretched last section Qt would widen the value column by itself and override the
    // widths set in OnInitDialog.
    m->list->header()->setStretchLastSection(false);
    layout->addWidget(m->list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    SetControlId(buttons->button(QDialogButtonBox::Close), IDCANCEL);
    layout->addWidget(buttons);
    // The Close button has the reject role, so pressing it arrives as rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    dlg.resize(460, 520);
    // The lambda keeps a plain this, so the object must stay at its address as long as the dialog
    // exists.
    dlg.installEventFilter(new PhoneInfoShowFilter(&dlg, [this] { OnInitDialog(); }));
    // Filled here as well, so the rows are there for a caller that uses GetDialog without showing
    // it.
    OnInitDialog();
}

// Defined here because the unique_ptr can delete Impl only where its full definition is known.
CPhoneCalendarInfoDlg::~CPhoneCalendarInfoDlg() = default;

QDialog* CPhoneCalendarInfoDlg::GetDialog() const
{
    return &m->dialog;
}

int CPhoneCalendarInfoDlg::DoModal()
{
    // Close is the only button, so the result of exec carries no information and is dropped.
    m->dialog.exec();
    return IDCANCEL;
}

std::vector<std::pair<std::string, std::string>> CPhoneCalendarInfoDlg::BuildRows(const CScheduleCapability& cap)
{
    // The model name may be null for an unknown phone id. The first row then shows an empty text,
    // since a std::string must not be built from a null pointer.
    const char* model = GetPhoneModelName(GetCalendarPhoneModelTable(), cap.GetPhoneId());
    const auto len = [](const CPhoneInfoBase::CItemStr& s) { return std::to_string(s.MaxLen); };
    // Each row pairs the string id of its label with the finished value text. The order here is
    // the order on screen, and a new property needs one more line with its label id.
    const std::pair<unsigned, std::string> rows[] = {
        {10111, model ? model : ""},
        {10112, InfoDevice(cap.DeviceType())},
        {10117, cap.MsgBeforeWriting()},
        {10118, cap.MsgAfterWriting()},
        {10119, cap.MsgBeforeReading()},
        {10120, cap.MsgAfterReading()},
        {10121, InfoBool(cap.m_bCanSet)},
        {10122, InfoBool(cap.m_bCanGet)},
        {10123, InfoBool(cap.m_bCanErase)},
        {10124, InfoRecords(cap.m_record)},
        {10125, InfoRecords(cap.m_recordTasks)},
        {10126, InfoDate(cap.m_dateBegin.MinDate) + "-" + InfoDate(cap.m_dateBegin.MaxDate)},
        {10127, InfoBool(cap.m_bEnableAllDay)},
        {10128, InfoBool(cap.m_dateEnd.EnableDate)},
        {10129, InfoBool(cap.m_dateEnd.EnableTime)},
        {10130, InfoList(cap.m_eventType)},
        {10131, InfoList(cap.m_repeatRule)},
        {10132, InfoBool(cap.m_bEnableRepeatWday)},
        {10133, InfoList(cap.m_repeatNum)},
        {10134, InfoBool(cap.m_repeatUntilDate.EnableDate)},
        {10135, len(cap.m_title)},
        {10136, len(cap.m_memo)},
        {10137, len(cap.m_place)},
        {10138, len(cap.m_telNo)},
        {10139, len(cap.m_url)},
        {10141, InfoBool(cap.m_bEnableAlarm)},
        {10142, InfoBool(cap.m_bEnableVibrator)},
        {10143, std::to_string(cap.m_alarmDate.MinDate) + "-" + std::to_string(cap.m_alarmDate.MaxDate)},
        {10144, std::to_string(cap.m_alarmTime.MinTime) + "-" + std::to_string(cap.m_alarmTime.MaxTime)},
        {10145, InfoAlarmFormat(cap.m_nAlarmTimeFmt)},
        {10146, InfoList(cap.m_alarmSound)},
        {10147, InfoList(cap.m_alarmVolume)},
        {10148, InfoBool(cap.m_bEnableHoliday)},
        {10149, InfoBool(cap.m_bEnableSecret)},
        {10150, InfoBool(cap.m_bEnableProtect)},
        {10151, InfoBool(cap.m_bEnableIconDisp)},
        {10152, InfoList(cap.m_alarmIcon)},
    };
    std::vector<std::pair<std::string, std::string>> out;
    // The labels are looked up only here, so both halves of a pair leave in the encoding that
    // OnInitDialog converts from.
    for (const auto& [id, value] : rows)
        out.emplace_back(CalendarPhoneString(id), value);
    return out;
}

void CPhoneCalendarInfoDlg::OnInitDialog()
{
    QTreeWidget* list = m->list;
    // Deletes the items of the earlier fill; the tree owns every item created with it as parent.
    list->clear();
    const int client = list->viewport()->width();
    if (!m_pCapability || !m_pCapability->IsDeviceSupported()) {
        list->setColumnCount(1);
        list->setHeaderHidden(true);
        list->setColumnWidth(0, client - 4);
        // No capability object at all gives the "not available" text, while an object whose device
        // is not supported gives the "not set" text.
        const unsigned id = m_pCapability ? IDS_SCHED_INFO_NOT_SET : IDS_SCHED_INFO_NOT_AVAILABLE;
        new QTreeWidgetItem(list, QStringList{Cp932ToQString(CalendarPhoneString(id))});
        return;
    }
    // Both settings are made again on each fill, because an earlier one may have left the
    // single-column message layout with its hidden header.
    list->setColumnCount(2);
    list->setHeaderHidden(false);
    list->setHeaderLabels({Cp932ToQString(CalendarPhoneString(IDS_SCHED_INFO_PROPERTY)),
                           Cp932ToQString(CalendarPhoneString(IDS_SCHED_INFO_VALUE))});
    // Starting widths, 40 and 60 percent of the view less 2 pixels each: a view of 400 gives 158
    // and 238. The loop at the end replaces them once the texts are measured.
    list->setColumnWidth(0, int(client * 0.4) - 2);
    list->setColumnWidth(1, int(client * 0.6) - 2);
    const QFontMetrics metrics(list->font());
    int widest[2] = {0, 0};
    for (const auto& [label, value] : BuildRows(*m_pCapability)) {
        const QString texts[2] = {Cp932ToQString(label), Cp932ToQString(value)};
        new QTreeWidgetItem(list, QStringList{texts[0], texts[1]});
        for (int c = 0; c < 2; ++c)
            widest[c] = std::max(widest[c], metrics.horizontalAdvance(texts[c]));
    }
    // The 10 extra pixels leave room for the cell margins, so that the widest text is not cut off.
    for (int c = 0; c < 2; ++c)
        list->setColumnWidth(c, widest[c] + 10);
}
