/*
 * Runs the Outlook import and export from dialog to engine, and converts between the engine's
 * records and the program's schedule items. An import does its work inside the dialog's OK
 * handler, so the caller finds the finished items and notice in the dialog afterwards. An export
 * uses its dialog just for the dates, then filters and converts the list and hands the records to
 * the engine. Both give the engine a UI object that must outlive it, through which it asks for
 * folders and shows progress.
 */
#include "calendaroutlook/OutlookExchange.h"

#include "calendaroutlook/OutlookFolderDlgs.h"
#include "calendaroutlook/OutlookStrings.h"

#include "calendarphone/SchedulePhone.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/OutlookAutomation.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono;

// ---- conversions ----

namespace {

OlDateTime OlFromSchedule(ScheduleDateTime t) { return {t, true}; }

// Dates and times are packed as decimal digits: 7 March 2025 becomes 20250307, and 09:05:30
// becomes 90530, without a leading zero.
int32_t OlDatePart(const OlDateTime& t) { return t.Year() * 10000 + t.Month() * 100 + t.Day(); }
int32_t OlTimePart(const OlDateTime& t) { return t.Hour() * 10000 + t.Minute() * 100 + t.Second(); }

} // namespace

// Undoes OlDatePart: 20250307 gives 2025, then 202503 % 100 = 3, then 7. The time is left at
// midnight.
OlDateTime OlDateOfValue(int32_t v) { return OlDateTime::Make(v / 10000, v / 100 % 100, v % 100); }

std::unique_ptr<CScheduleItem> ConvertOutlookAppointment(const COutlookAppointment& r, int32_t alarmTimeFmt)
{
    auto item = std::make_unique<CScheduleItem>();
    item->m_nBeginDate = OlDatePart(r.m_start);
    item->m_nBeginTime = OlTimePart(r.m_start);
    item->m_nEndDate = OlDatePart(r.m_end);
    item->m_nEndTime = OlTimePart(r.m_end);
    item->m_strTitle = r.m_strSubject;
    item->m_strContents = r.m_strBody;
    item->m_strLocation = r.m_strLocation;
    item->m_bAllDay = r.m_nAllDay;
    item->m_nAlarmSound = r.m_nReminderSet ? 1 : 0;
    item->m_bAlarm = r.m_nReminderSet ? 1 : 0;
    // Subtracting on the time point carries over midnight: 15 minutes before 1 March 00:10 is
    // 23:55 on the last day of February, so the alarm needs its own date. The alarm time is filled
    // in even without a reminder; m_bAlarm tells whether it counts.
    const OlDateTime alarm{r.m_start.value - minutes(r.m_nReminderMinutesBeforeStart), r.m_start.valid};
    item->m_nAlarmDate = OlDatePart(alarm);
    item->m_nAlarmTime = OlTimePart(alarm);
    item->m_nAlarmTimeFmt = alarmTimeFmt;
    return item;
}

// Categories and the recurring flag keep the record's defaults, as nothing is taken from the item
// for them.
COutlookAppointment ConvertScheduleItem(const CScheduleItem& item)
{
    COutlookAppointment r;
    r.m_strSubject = item.m_strTitle;
    r.m_strBody = item.m_strContents;
    r.m_strLocation = item.m_strLocation;
    r.m_nAllDay = item.m_bAllDay ? 1 : 0;
    r.m_start = OlFromSchedule(item.GetBegin());
    r.m_end = OlFromSchedule(item.GetEnd());
    r.m_nReminderSet = item.m_bAlarm ? 1 : 0;
    // Whole minutes, cut towards zero: an alarm 90 seconds ahead gives 1. An alarm after the begin
    // gives a negative number. Without an alarm the value is 0, not the record's default of -1,
    // and SameAs compares it.
    r.m_nReminderMinutesBeforeStart = item.m_bAlarm ? int(duration_cast<minutes>(item.GetBegin() - item.GetAlarm()).count()) : 0;
    r.m_nMeetingStatus = 0;
    return r;
}

// ---- the program's dialogs as the engine's UI ----

namespace {

// Lends the program's windows to the engine. The parent is not owned; the progress window is, and
// exists only between ProgressOpen and ProgressClose.
class COutlookExchangeUiImpl : public IOutlookExchangeUi {
public:
    explicit COutlookExchangeUiImpl(QWidget* parent) : m_pParent(parent) {}
    int ChooseFolders(bool importMode, std::vector<OL8_MAPIFolder>& chosen) override
    {
        COutlookFolderDlg dlg(importMode, m_pParent);
        const int result = dlg.DoModal();
        // Copied whatever the result, so the caller must check the result before using the
        // folders.
        chosen = dlg.ChosenFolders();
        return result;
    }
    void ProgressOpen(const std::string& text) override
    {
        m_pProgress = std::make_unique<COutlookProgressDlg>(m_pParent);
        m_pProgress->Open(text);
        if (m_pParent)
            m_pParent->setEnabled(false);
        // Disabling a widget disables its children too, so this has to come after the parent is
        // disabled, or Cancel in a child progress window could not be pressed.
        m_pProgress->setEnabled(true);
    }
    bool ProgressStep(const std::string& text, int position, int range) override
    {
        // With no window open there is nobody to cancel, so the work goes on.
        return !m_pProgress || m_pProgress->Step(text, position, range);
    }
    // Needed after each ProgressOpen, otherwise the parent stays disabled.
    void ProgressClose() override
    {
        m_pProgress.reset();
        if (m_pParent)
            m_pParent->setEnabled(true);
    }

private:
    QWidget* m_pParent;
    std::unique_ptr<COutlookProgressDlg> m_pProgress;
};

} // namespace

std::unique_ptr<IOutlookExchangeUi> MakeOutlookExchangeUi(QWidget* parent)
{
    return std::make_unique<COutlookExchangeUiImpl>(parent);
}

// ---- import dialog ----

CImportOutlookDlg::CImportOutlookDlg(const CScheduleCapability* pCapability, QWidget* parent, OutlookUiFactory ui)
    : CDlgOutlookImpExpBase(IDD, "Import Outlook Calendar", kSection, IDC_PICKER, IDC_SPAN, pCapability, parent),
      m_uiFactory(std::move(ui))
{
    QDialog* dlg = GetDialog();
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(new QLabel(QStringLiteral("The title, location and content of imported calendar item may be "
                                                "limited to certain length. \n\nDuring the Outlook initial setting, "
                                                "the importing from Outlook Calendar may take longer then one minute.  "),
                                 dlg));
    layout->addWidget(new QLabel(QStringLiteral("Please select the period that the calendar data will be imported."), dlg));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("From"), dlg), 0, 0);
    grid->addWidget(Picker(), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), dlg), 0, 2);
    grid->addWidget(SpanBox(), 0, 3);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Please select the data type to import (Optional)"), dlg));
    m_pAppointment = new QCheckBox(QStringLiteral("Appointment"), dlg);
    SetControlId(m_pAppointment, IDC_APPOINTMENT);
    m_pMeeting = new QCheckBox(QStringLiteral("Meeting"), dlg);
    SetControlId(m_pMeeting, IDC_MEETING);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_pAppointment);
    kinds->addWidget(m_pMeeting);
    layout->addLayout(kinds);
    // Both kinds are ticked when the profile holds no value yet.
    const CProfile profile(kProfileName);
    m_pAppointment->setChecked(profile.GetProfileInt(kSection, "Schedule", 1) != 0);
    m_pMeeting->setChecked(profile.GetProfileInt(kSection, "Meeting", 1) != 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [this] { OnImportOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    layout->addWidget(buttons);
}

// The ticks are remembered however the dialog was closed, Cancel included.
CImportOutlookDlg::~CImportOutlookDlg()
{
    CProfile profile(kProfileName);
    profile.WriteProfileInt(kSection, "Schedule", m_pAppointment->isChecked() ? 1 : 0);
    profile.WriteProfileInt(kSection, "Meeting", m_pMeeting->isChecked() ? 1 : 0);
}

// Checks the choices while the dialog is still open, then hides it and runs the whole import
// before closing it with accept or reject. The early returns leave the dialog up for another try.
void CImportOutlookDlg::OnImportOK()
{
    if (!m_pAppointment->isChecked() && !m_pMeeting->isChecked()) {
        VxMessageBox(OutlookString(IDS_OL_SELECT_IMPORT_TYPE), MB_OK | MB_ICONEXCLAMATION, GetDialog());
        return;
    }
    if (!SaveValues())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    GetDialog()->hide();
    // The dialog is hidden by now, so the progress window and the failure message belong to its
    // parent instead.
    QWidget* parent = GetDialog()->parentWidget();
    // Declared before the engine, which keeps just a raw pointer to it: locals are destroyed in
    // reverse order, so the engine goes first.
    const std::unique_ptr<IOutlookExchangeUi> ui = m_uiFactory(parent);
    COutlookSchedules engine(OlDateOfValue(RangeStart()), OlDateOfValue(RangeEnd()), m_pAppointment->isChecked(),
                             m_pMeeting->isChecked(), ui.get());
    const bool ok = engine.Import();
    // Override cursors stack, so each set needs one restore; it is done here, ahead of the failure
    // message and both ways out.
    QGuiApplication::restoreOverrideCursor();
    m_foldNotice = engine.GetFoldNotice().Text().toStdString();
    // Losses follow the folded characters after a blank line, or stand alone when nothing was
    // folded.
    if (const std::string losses = engine.GetLossNotice(); !losses.empty())
        m_foldNotice += (m_foldNotice.empty() ? "" : "\n\n") + losses;
    // An incomplete import brings in nothing: records the engine already holds are not converted.
    if (!ok) {
        VxMessageBox(OutlookString(IDS_OL_IMPORT_FAILED), MB_OK | MB_ICONEXCLAMATION, parent);
        GetDialog()->reject();
        return;
    }
    const int32_t alarmFmt = Capability() ? Capability()->m_nAlarmTimeFmt : 0;
    // Added in one go: adding one at a time renumbers the whole list each time.
    std::vector<std::unique_ptr<CScheduleItem>> items;
    items.reserve(size_t(engine.GetCount()));
    for (int i = 0; i < engine.GetCount(); ++i)
        items.push_back(ConvertOutlookAppointment(engine.GetAt(i), alarmFmt));
    m_items.AddAll(items);
    GetDialog()->accept();
}

// ---- export dialog ----

CExportOutlookDlg::CExportOutlookDlg(const CScheduleCapability* pCapability, QWidget* parent)
    : CDlgOutlookImpExpBase(IDD, "Export Outlook Calendar", kSection, IDC_PICKER, IDC_SPAN, pCapability, parent)
{
    QDialog* dlg = GetDialog();
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(new QLabel(
        QStringLiteral("During the Outlook initial setting, the exporting to Outlook Calendar may take longer then one minute. "),
        dlg));
    layout->addWidget(new QLabel(QStringLiteral("Please select the period that the calendar data will be exported."), dlg));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("From"), dlg), 0, 0);
    grid->addWidget(Picker(), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), dlg), 0, 2);
    grid->addWidget(SpanBox(), 0, 3);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    // OK goes to the base class handler here; the export itself starts in ExportOutlook once the
    // dialog has closed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    layout->addWidget(buttons);
}

// ---- exchange ----

COutlookScheduleExchange::COutlookScheduleExchange(PhoneGetter phone, RangePrompt range, QWidget* parent)
    : CSchedulePhoneExchange(phone, std::move(range)), m_phoneGetter(std::move(phone)), m_pParent(parent),
      m_uiFactory(MakeOutlookExchangeUi), m_runDialog([](CDlgOutlookImpExpBase& dlg) { return dlg.DoModal(); })
{
}

// Null when there is no getter, no phone or no current capability; the import then uses alarm time
// kind 0.
const CScheduleCapability* COutlookScheduleExchange::Capability() const
{
    CSchedulePhone* phone = m_phoneGetter ? m_phoneGetter() : nullptr;
    return phone ? phone->GetCurCapability() : nullptr;
}

bool COutlookScheduleExchange::ImportOutlook(CScheduleList& result)
{
    // Cleared first, so that a cancelled or failed import does not leave the notice of an earlier
    // one.
    m_importNotice.clear();
    CImportOutlookDlg dlg(Capability(), m_pParent, m_uiFactory);
    if (m_runDialog(dlg) != 1)
        return false;
    m_importNotice = dlg.FoldNotice();
    // The dialog owns the list, so the items must be taken before it goes out of scope. The
    // caller's list is untouched unless the dialog ended with OK.
    result.AppendFrom(dlg.Items());
    return true;
}

void COutlookScheduleExchange::ExportOutlook(CScheduleList& list)
{
    // Without a store there is nothing to export to: say so before asking for the dates.
    if (OL8_DApplication outlook; !outlook.CreateDispatch("Outlook.Application")) {
        VxFileErrorBox(OutlookString(IDS_OL_EXPORT_FAILED), OL8_DApplication::DefaultStoreRoot(),
                       "no Outlook store was found; it is looked for in this folder", MB_OK | MB_ICONEXCLAMATION,
                       m_pParent);
        return;
    }
    CExportOutlookDlg dlg(Capability(), m_pParent);
    if (m_runDialog(dlg) != 1)
        return;
    // Both bounds are inclusive and only the begin counts. For 1 to 31 March, an item beginning on
    // 31 March at 23:59:59 is exported, but one that began on 28 February and runs into March is
    // not.
    const ScheduleDateTime first = MakeScheduleDateTime(dlg.RangeStart(), 0);
    const ScheduleDateTime last = MakeScheduleDateTime(dlg.RangeEnd(), 235959);
    const std::unique_ptr<IOutlookExchangeUi> ui = m_uiFactory(m_pParent);
    COutlookSchedules engine(OlDateOfValue(dlg.RangeStart()), OlDateOfValue(dlg.RangeEnd()), true, true, ui.get());
    for (const CScheduleItem* item : list.Items())
        if (item->GetBegin() >= first && item->GetBegin() <= last)
            engine.AddRecord(ConvertScheduleItem(*item));
    // Checked before the engine runs, so an empty range never opens the folder choice.
    if (engine.GetCount() == 0) {
        VxMessageBox(OutlookString(IDS_OL_NO_DATA_IN_RANGE), MB_OK | MB_ICONINFORMATION, m_pParent);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    engine.Export();
    QGuiApplication::restoreOverrideCursor();
}
