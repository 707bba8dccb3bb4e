/*
 * Shows a schedule document in a month calendar control and turns the control's events and the
 * menu commands into document, list view and settings changes. OnInitialUpdate sets up the control
 * and loads the items; later document changes arrive through OnUpdate, which reloads them. The
 * control knows an item by its position in the document list, so positions coming back in events
 * are checked before use. Date moves are passed on to the list view when there is one, and
 * view-only mode blocks the edit, add, drag, drop, paste and transfer paths.
 */
#include "calendarviews/VxScheduleCalView.h"

#include "calendarviews/BackgroundColorDlg.h"
#include "calendarviews/PrintSetupDlg.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "calendarviews/VxxCalendar.h"
#include "core/Profile.h"
#include "ui/Clipboard.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingsSave.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QVBoxLayout>

namespace {

// Splits packed decimal numbers: 20240315 becomes 15 March 2024 and 93000 becomes 09:30:00. A date
// of 0 gives month 0 and day 0, hence an invalid QDate.
QDateTime CalViewDateTime(int32_t date, int32_t time)
{
    return QDateTime(QDate(date / 10000, date / 100 % 100, date % 100),
                     QTime(time / 10000, time / 100 % 100, time % 100));
}

// The reverse packing for the date part; an invalid date becomes 0.
int32_t CalViewDate(const QDate& d)
{
    return d.isValid() ? d.year() * 10000 + d.month() * 100 + d.day() : 0;
}

} // namespace

CVxScheduleCalView::CVxScheduleCalView(CVxScheduleDoc* doc, int appType, int lcid, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_bViewOnly(appType == kViewOnlyEdition), m_nLcid(lcid),
      m_pPrinter(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("ScheduleCalView"));
    SetControlId(this, IDD);
    m_wallpaper.Load();
    m_bShowTime = CProfile(CScheduleColumnSet::kProfileName).GetProfileInt("Option", "ShowScheduelTime", 1) != 0;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pControl = new CVxxCalendar(this);
    layout->addWidget(m_pControl);
    setFocusProxy(m_pControl);
    connect(m_pControl, &CVxxCalendar::DateChanged, this, [this] { OnDateChanged(); });
    connect(m_pControl, &CVxxCalendar::EditRequest, this, [this](int index) { OnEditRequest(index); });
    connect(m_pControl, &CVxxCalendar::AddRequest, this, [this] { OnAddRequest(); });
    connect(m_pControl, &CVxxCalendar::AddRequestByKey, this, [this] { OnAddRequest(); });
    connect(m_pControl, &CVxxCalendar::ItemsDropped, this,
            [this](const QDateTime& s, const QDateTime& t, int n, const std::vector<int>& i, int16_t copy) {
                OnItemsDropped(s, t, n, i, copy);
            });
    connect(m_pControl, &CVxxCalendar::PasteRequest, this, [this](const QDateTime& day) { OnPasteRequest(day); });
    connect(m_pControl, &CVxxCalendar::TransferRequest, this,
            [this](int n, const std::vector<int>& i, int16_t copy, int16_t remove) { OnTransferRequest(n, i, copy, remove); });
    m_pRouter = new CCommandRouter(this);
    RegisterCommands();
    // Registration is undone in the destructor, so the document does not keep a pointer to a view
    // that is gone.
    if (m_pDoc)
        m_pDoc->AddView(this);
}

CVxScheduleCalView::~CVxScheduleCalView()
{
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_wallpaper.Store();
    CProfile(CScheduleColumnSet::kProfileName).WriteProfileInt("Option", "ShowScheduelTime", m_bShowTime ? 1 : 0);
}

void CVxScheduleCalView::RegisterCommands()
{
    CCommandRouter* r = m_pRouter;
    const struct {
        unsigned id;
        int months;
    } moves[] = {{ID_PREV_MONTH, -1}, {ID_NEXT_MONTH, 1}, {ID_PREV_YEAR, -12}, {ID_NEXT_YEAR, 12}};
    for (const auto& m : moves) {
        // Copied into a local so that the lambdas hold their own value; the moves array ends with
        // this function, long before the commands run.
        const int months = m.months;
        r->OnCommand(m.id, [this, months] { MoveMonths(months); });
        r->OnUpdate(m.id, [this, months](CMyCmdUI& ui) { ui.Enable(CanMoveMonths(months)); });
    }
    r->OnCommand(ID_TODAY, [this] { OnToday(); });
    r->OnCommand(ID_SET_HOLIDAY, [this] { OnSetHoliday(1); });
    r->OnCommand(ID_SET_WEEKDAY, [this] { OnSetHoliday(-1); });
    r->OnCommand(ID_RESET_HOLIDAYS, [this] { OnResetHolidays(); });
    r->OnCommand(ID_WALL_PAPER, [this] { OnWallPaper(); });
    r->OnCommand(ID_BACKGROUND_COLOR, [this] { OnBackgroundColor(); });
    r->OnCommand(ID_BACKGROUND_COLOUR, [this] { OnBackgroundColor(); });
    r->OnCommand(ID_TIME_ON_CALENDAR, [this] { OnTimeOnCalendar(); });
    r->OnUpdate(ID_TIME_ON_CALENDAR, [this](CMyCmdUI& ui) { ui.SetCheck(m_bShowTime ? 1 : 0); });
    r->OnCommand(ID_FILE_PRINT, [this] { OnPrint(false); });
    r->OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnPrint(true); });
    r->OnCommand(ID_FILE_PRINT_SETUP, [this] { OnPrintSetup(); });
}

// The modal dialogs of this view go through here, so setting m_runDialog replaces exec() and
// decides the result without user input.
int CVxScheduleCalView::RunDialog(QDialog& dialog)
{
    return m_runDialog ? m_runDialog(dialog) : dialog.exec();
}

int32_t CVxScheduleCalView::CurrentDate() const
{
    return CalViewDate(m_pControl->GetDate().date());
}

// ---- document ----

void CVxScheduleCalView::OnInitialUpdate()
{
    m_pControl->SetReadOnly(m_bViewOnly);
    m_pControl->SetLcid(m_nLcid);
    // Redrawing stays off until the settings below are in place, so the control need not repaint
    // after each one.
    m_pControl->SetRedraw(0);
    // CanMoveMonths tests against the same years, 1900 and 2999; change both together.
    m_pControl->SetFirstYear(1900);
    m_pControl->SetLastYear(2999);
    m_pControl->SetDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
    m_pControl->SetShowTime(m_bShowTime);
    m_pControl->SetClipboardFormat(VxClipboardMimeType(CVxScheduleListView::kClipboardFormat));
    const CProfile profile(CScheduleColumnSet::kProfileName);
    m_pControl->SetSundayColor(profile.GetProfileInt("ColorSelection", "Sun", 46186751));
    m_pControl->SetSaturdayColor(profile.GetProfileInt("ColorSelection", "Sat", 50315456));
    m_pControl->SetHolidayColor(profile.GetProfileInt("ColorSelection", "Holiday", 46186751));
    m_pControl->SetNormalColor(profile.GetProfileInt("ColorSelection", "Normal", 50331647));
    m_wallpaper.ApplyTo(*m_pControl);
    m_pControl->SetRedraw(1);
    // A null sender and a hint other than hintDeviceChanged get past both tests in OnUpdate, so
    // this call does the first load of the items.
    OnUpdate(nullptr, hintOpenFailed);
}

void CVxScheduleCalView::OnUpdate(CScheduleDocObserver* sender, int hint)
{
    // A change this view announced itself as sender is not loaded again.
    if (sender == this)
        return;
    m_pControl->SetRedraw(0);
    m_pControl->SetSpecCharType(m_phoneSource ? m_phoneSource().specCharType : 0);
    // A device change affects only the character type set above, so the items already in the
    // control are kept. Other hints rebuild them all.
    if (hint != hintDeviceChanged && m_pDoc) {
        m_pControl->RemoveAllItems();
        const auto& items = m_pDoc->GetList().Items();
        for (size_t i = 0; i < items.size(); ++i) {
            const CScheduleItem& item = *items[i];
            // The list position is handed over as the item's number and is what later events refer
            // to. It holds only until the list changes order or length, which is why the items are
            // reloaded in full.
            m_pControl->AddItem(int(i), CalViewDateTime(item.m_nBeginDate, item.m_nBeginTime),
                                CalViewDateTime(item.m_nEndDate, item.m_nEndTime), Cp932ToQString(item.m_strTitle),
                                Cp932ToQString(item.m_strContents), item.m_bAllDay != 0);
        }
    }
    m_pControl->SetRedraw(1);
}

// ---- for the list view and the frame ----

void CVxScheduleCalView::GoToDate(int32_t date)
{
    // The date is in packed form, such as 20240315, and time 0 selects midnight. The list view is
    // narrowed to that single day.
    m_pControl->SetDate(CalViewDateTime(date, 0));
    if (m_pList)
        m_pList->SetDateRange(date, date);
}

bool CVxScheduleCalView::DragItems(const std::vector<int>& indexes)
{
    if (m_bViewOnly)
        return false;
    return m_pControl->StartDrag(indexes) != 0;
}

void CVxScheduleCalView::ApplyDroppedWallpapers(const std::vector<std::string>& paths)
{
    // Files are assigned from the shown month onward and wrap at the year's end: in November the
    // index is 10, so three files go to months 10, 11 and 0. Files after the twelfth are ignored.
    const int month = m_pControl->GetDate().date().month() - 1;
    for (size_t i = 0; i < paths.size() && i < 12; ++i)
        m_wallpaper.SetFile((month + int(i)) % 12, paths[i]);
    m_wallpaper.ApplyTo(*m_pControl);
    StoreWallpapers();
}

// The wallpapers the user chose are on disk at once, not only when the view ends.
void CVxScheduleCalView::StoreWallpapers()
{
    m_wallpaper.Store();
    VxSaveSettings(this);
}

// ---- commands ----

bool CVxScheduleCalView::CanMoveMonths(int months) const
{
    // Only the resulting year counts: from December 2999 one month forward gives 3000 and is
    // refused.
    const int year = m_pControl->GetDate().date().addMonths(months).year();
    return year >= 1900 && year <= 2999;
}

bool CVxScheduleCalView::MoveMonths(int months)
{
    if (!CanMoveMonths(months))
        return false;
    // QDate::addMonths shortens the day where needed, so 31 January plus one month is the last day
    // of February. The clamped day is also what the list view gets.
    const QDate day = m_pControl->GetDate().date().addMonths(months);
    m_pControl->SetDate(QDateTime(day, QTime(0, 0)));
    if (m_pList)
        m_pList->SetDateRange(CalViewDate(day), CalViewDate(day));
    // Paints at once instead of waiting for the event loop.
    m_pControl->repaint();
    return true;
}

void CVxScheduleCalView::OnToday()
{
    GoToDate(CalViewDate(QDate::currentDate()));
}

void CVxScheduleCalView::OnSetHoliday(int16_t kind)
{
    m_pControl->MarkSelectedDays(kind);
}

void CVxScheduleCalView::OnResetHolidays()
{
    // Resetting everything needs a second confirmation, and answering no leaves the holidays
    // alone. The other reset type runs straight after the dialog.
    CResetHolidayDlg dlg(this);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    if (dlg.GetResetType() == CResetHolidayDlg::resetAll) {
        if (VxMessageBox(kAskResetAll, MB_YESNO | MB_ICONQUESTION, this) == IDYES)
            m_pControl->ResetHolidays(1);
    } else {
        m_pControl->ResetHolidays(0);
    }
}

void CVxScheduleCalView::OnWallPaper()
{
    CWallpaperDlg dlg(m_pControl, m_wallpaper, m_nLcid, this);
    if (RunDialog(dlg) == QDialog::Accepted) {
        m_wallpaper.CopyFrom(dlg.GetSettings());
        StoreWallpapers();
    } else {
        // On cancel the view's own settings are applied to the control again, because the dialog
        // was given that control to work with.
        m_wallpaper.ApplyTo(*m_pControl);
    }
}

void CVxScheduleCalView::OnBackgroundColor()
{
    const unsigned title = m_nLcid == CDayColorPanel::kAustralianLcid ? CBackgroundColorDlg::IDS_COLOUR_PALETTE
                                                                      : CBackgroundColorDlg::IDS_COLOR_PALETTE;
    CBackgroundColorDlg dlg(this, title, m_nLcid);
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    const CDayColorPanel& panel = dlg.Panel();
    // The four colours are changed with redrawing off, so they appear together.
    m_pControl->SetRedraw(0);
    m_pControl->SetSundayColor(static_cast<int>(panel.GetSundayColor()));
    m_pControl->SetSaturdayColor(static_cast<int>(panel.GetSaturdayColor()));
    m_pControl->SetHolidayColor(static_cast<int>(panel.GetHolidayColor()));
    m_pControl->SetNormalColor(static_cast<int>(panel.GetWeekdaysColor()));
    m_pControl->SetRedraw(1);
}

void CVxScheduleCalView::OnTimeOnCalendar()
{
    m_bShowTime = !m_bShowTime;
    m_pControl->SetShowTime(m_bShowTime);
    CProfile profile(CScheduleColumnSet::kProfileName);
    profile.WriteProfileInt("Option", "ShowScheduelTime", m_bShowTime ? 1 : 0);
    VxSaveSettings(this);
}

void CVxScheduleCalView::OnPrintSetup()
{
    CPrintSetupDlg dlg(*m_pPrinter, this);
    // The choice lives on in m_pPrinter, which both printing and preview use, so it stays in force
    // for as long as the view exists.
    if (RunDialog(dlg) == QDialog::Accepted)
        dlg.ApplyTo(*m_pPrinter);
}

void CVxScheduleCalView::OnPrint(bool preview)
{
    QPrinter& printer = *m_pPrinter;
    // Shared by both paths. The preview calls it each time it needs the pages, perhaps more than
    // once, so it makes a new painter for the given target and keeps nothing between calls.
    const auto paint = [this](QPrinter* target) {
        QPainter painter(target);
        m_pControl->Print(painter, painter.viewport());
    };
    if (preview) {
        QPrintPreviewDialog dlg(&printer, this);
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this, paint);
        RunDialog(dlg);
        // The preview dialog has its own print button, so no print dialog follows.
        return;
    }
    QPrintDialog dlg(&printer, this);
    if (RunDialog(dlg) == QDialog::Accepted)
        paint(&printer);
}

// ---- control events ----

bool CVxScheduleCalView::IndexesValid(int count, const std::vector<int>& indexes) const
{
    // Events name document positions; one outside the list is ignored.
    if (!m_pDoc || count <= 0 || size_t(count) > indexes.size())
        return false;
    // Only the first count entries are used and checked. One bad position rejects the whole
    // request, so a drop or transfer is not carried out in part.
    for (int i = 0; i < count; ++i)
        if (indexes[size_t(i)] < 0 || indexes[size_t(i)] >= m_pDoc->GetList().GetCount())
            return false;
    return true;
}

void CVxScheduleCalView::OnDateChanged()
{
    const int32_t day = CurrentDate();
    if (m_pList)
        m_pList->SetDateRange(day, day);
}

void CVxScheduleCalView::OnEditRequest(int index)
{
    if (m_bViewOnly || !m_pDoc || !m_editor || index < 0 || index >= m_pDoc->GetList().GetCount())
        return;
    CScheduleItem* item = m_pDoc->GetList().GetAt(index);
    const int32_t day = CurrentDate();
    // The item is edited only if the selected day lies within its dates, both ends included: for
    // 20240310 to 20240312, day 20240312 passes and 20240313 does not.
    if (day < item->m_nBeginDate || day > item->m_nEndDate)
        return;
    // The editor works on a copy, so cancelling leaves the document's item untouched; an accepted
    // copy goes in through ReplaceItem.
    CScheduleItem values = *item;
    const QFont font = m_pList ? m_pList->GetListFont() : this->font();
    if (m_editor(values, ScheduleViewString(IDS_VIEW_EDIT_CAPTION), font))
        m_pDoc->ReplaceItem(nullptr, item, values);
}

void CVxScheduleCalView::OnAddRequest()
{
    if (m_bViewOnly)
        return;
    // Posted: the list view's Add New runs once the control's event has returned.
    QTimer::singleShot(0, this, [this] {
        // When the view is itself the top-level window there is no frame to ask. A frame that has
        // the Add New command is preferred, and the list view is called directly otherwise. With
        // this as the timer's context, the call is dropped if the view is destroyed first.
        CCommandRouter* frame = window() != this ? CCommandRouter::Of(window()) : nullptr;
        if (frame && frame->HasCommand(ID_ADD_NEW))
            frame->Execute(ID_ADD_NEW);
        else if (m_pList)
            m_pList->OnAddNew();
    });
}

void CVxScheduleCalView::OnItemsDropped(const QDateTime& source, const QDateTime& target, int count,
                                        const std::vector<int>& indexes, int16_t copy)
{
    if (m_bViewOnly || !IndexesValid(count, indexes) || !target.date().isValid())
        return;
    const int32_t targetDate = CalViewDate(target.date());
    // The shift is signed: dragging from 10 to 13 March gives 3, and the other way gives -3.
    // Without a valid source day it is 0, and the target date is passed along in either case.
    const int32_t days = source.date().isValid() ? int32_t(source.date().daysTo(target.date())) : 0;
    if (copy)
        m_pDoc->CopyItemsShifted(nullptr, days, targetDate, count, indexes.data());
    else
        m_pDoc->MoveItems(nullptr, days, targetDate, count, indexes.data());
}

void CVxScheduleCalView::OnPasteRequest(const QDateTime& day)
{
    // Pasting is left to the list view, so without one, or with an invalid day, the request does
    // nothing.
    if (!m_bViewOnly && m_pList && day.date().isValid())
        m_pList->PasteAtDate(CalViewDate(day.date()));
}

void CVxScheduleCalView::OnTransferRequest(int count, const std::vector<int>& indexes, int16_t copy, int16_t remove)
{
    // The list view does the transfer too; the two flags arrive as integers, and anything other
    // than zero counts as true.
    if (!m_bViewOnly && m_pList && IndexesValid(count, indexes))
        m_pList->TransferItems(count, indexes.data(), copy != 0, remove != 0);
}
