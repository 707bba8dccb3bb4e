#pragma once
// The calendar program's month pane: the calendar control (id 1016) fed with the document's
// items, colours, wallpapers and options; the control's events become document operations,
// and the list view beside it follows the control's current day.

#include "calendar/VxScheduleDoc.h"
#include "calendarviews/VxScheduleListView.h"
#include "calendarviews/WallpaperSettings.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCommandRouter;
class CVxxCalendar;
class QDialog;
class QPrinter;

class CVxScheduleCalView : public QWidget, public CScheduleDocObserver, public CScheduleCalendarLink {
public:
    static constexpr int IDD = 211;
    static constexpr int kViewOnlyEdition = 10;
    static constexpr const char* kAskResetAll =
        "All holiday settings and weekday settings will be reset to standard\nAre you sure?";
    enum : unsigned {
        ID_PREV_MONTH = 32786,
        ID_NEXT_MONTH = 32784,
        ID_PREV_YEAR = 32787,
        ID_NEXT_YEAR = 32785,
        ID_TODAY = 32813,
        ID_SET_HOLIDAY = 32798,
        ID_SET_WEEKDAY = 32799,
        ID_RESET_HOLIDAYS = 32797,
        ID_WALL_PAPER = 32802,
        ID_BACKGROUND_COLOR = 32811,
        ID_BACKGROUND_COLOUR = 32818,
        ID_TIME_ON_CALENDAR = 32800,
        ID_FILE_PRINT_SETUP = 57606,
        ID_FILE_PRINT = 57607,
        ID_FILE_PRINT_PREVIEW = 57609,
        ID_ADD_NEW = 32783,
    };

    using PhoneSource = CVxScheduleListView::PhoneSource;
    using ItemEditor = CVxScheduleListView::ItemEditor;
    // Runs a modal dialog; QDialog::Accepted or Rejected. Tests answer instead.
    using DialogRunner = std::function<int(QDialog&)>;

    // doc is not owned and outlives the view. appType: the edition (10 is view-only).
    // lcid: the program locale (3081 spells "Colour").
    CVxScheduleCalView(CVxScheduleDoc* doc, int appType, int lcid = 1033, QWidget* parent = nullptr);
    ~CVxScheduleCalView() override;

    void SetListView(CVxScheduleListView* list) { m_pList = list; }
    void SetPhoneSource(PhoneSource source) { m_phoneSource = std::move(source); }
    void SetItemEditor(ItemEditor editor) { m_editor = std::move(editor); }
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    CCommandRouter* Router() const { return m_pRouter; }
    CVxxCalendar* Control() const { return m_pControl; }
    CWallpaperSet& Wallpapers() { return m_wallpaper; }
    bool IsViewOnly() const { return m_bViewOnly; }

    // ---- document ----
    void OnInitialUpdate() override;
    void OnUpdate(CScheduleDocObserver* sender, int hint) override;

    // ---- for the list view and the frame ----
    void GoToDate(int32_t date) override;
    void StartItemDrag(const std::vector<int>& indexes) override { DragItems(indexes); }
    bool DragItems(const std::vector<int>& indexes);
    // Image files dropped on the pane: to the months from the current one on, twelve at most.
    void ApplyDroppedWallpapers(const std::vector<std::string>& paths);

    // ---- commands ----
    // Moves the current day by months; false (nothing done) outside 1900..2999.
    bool MoveMonths(int months);
    bool CanMoveMonths(int months) const;
    void OnToday();
    void OnSetHoliday(int16_t kind);
    void OnResetHolidays();
    void OnWallPaper();
    // The "Background Color" dialog; OK hands its four day colours to the control.
    void OnBackgroundColor();
    void OnTimeOnCalendar();
    void OnPrint(bool preview);
    // Page and printer setup of the printer that Print and Print Preview use.
    void OnPrintSetup();
    QPrinter* Printer() const { return m_pPrinter.get(); }

    // ---- control events ----
    void OnDateChanged();                                              // 1
    void OnEditRequest(int index);                                     // 2
    void OnAddRequest();                                               // 3, 4
    void OnItemsDropped(const QDateTime& source, const QDateTime& target, int count, const std::vector<int>& indexes,
                        int16_t copy);                                 // 5
    void OnPasteRequest(const QDateTime& day);                         // 6
    void OnTransferRequest(int count, const std::vector<int>& indexes, int16_t copy, int16_t remove);  // 7

private:
    void StoreWallpapers();
    void RegisterCommands();
    int RunDialog(QDialog& dialog);
    int32_t CurrentDate() const;
    bool IndexesValid(int count, const std::vector<int>& indexes) const;

    CVxScheduleDoc* m_pDoc;
    CVxxCalendar* m_pControl = nullptr;
    CVxScheduleListView* m_pList = nullptr;
    CCommandRouter* m_pRouter = nullptr;
    CWallpaperSet m_wallpaper;
    PhoneSource m_phoneSource;
    ItemEditor m_editor;
    DialogRunner m_runDialog;
    bool m_bShowTime = true;
    bool m_bViewOnly = false;
    int m_nLcid = 1033;
    std::unique_ptr<QPrinter> m_pPrinter;  // kept for the program's run, as chosen in Print Setup
};
