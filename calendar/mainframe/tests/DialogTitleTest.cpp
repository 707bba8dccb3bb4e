// Every dialog of the calendar shows its whole title under a window manager.
#include "vxtest/DialogTitles.h"

#include "calendar/ScheduleItem.h"
#include "calendaroutlook/OutlookExchange.h"
#include "calendaroutlook/OutlookFolderDlgs.h"
#include "calendarphone/DateRangeDlg.h"
#include "calendarphone/ScheduleCapability.h"
#include "calendarviews/BackgroundColorDlg.h"
#include "calendarviews/ColumnSelectDlg.h"
#include "calendarviews/EditItemSheet.h"
#include "calendarviews/PrintSetupDlg.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "calendarviews/VxxCalendar.h"
#include "calendarviews/WallpaperSettings.h"

#include <QtPrintSupport/QPrinter>

#include <string>

namespace {

// What the dialogs of one row read: a phone that stores every field, an item, a printer.
struct CalendarDialogModels {
    // Must stay declared before columns, which is given its address: members are built in the
    // order of declaration and destroyed in reverse.
    CScheduleCapability capability{0};
    CScheduleItem item;
    CScheduleColumnSet columns{&capability, true};
    QPrinter printer;
    CVxxCalendar control;
    CWallpaperSet wallpapers;
};

using CM = CalendarDialogModels;

// Each row pairs a name with a function that makes the dialog. The table is set up before main
// runs, when no Qt application exists yet, so it may hold only functions and never a finished
// dialog. Rows whose dialog needs an item, a capability, a printer or the like go through
// WithModels, the others through MakeTitled. A dialog whose caption depends on an argument has a
// row for each caption, such as EditItem and NewItem.
const vxtest::DialogTitleRow kCalendarDialogs[] = {
    {"WriteScheduleDataToMobilePhone", [] { return vxtest::WithModels<CalendarDialogModels, CConfirmCommPutDlg>([](CM& m) { return std::make_shared<CConfirmCommPutDlg>(&m.capability); }); }},
    {"ImportOutlook", [] { return vxtest::WithModels<CalendarDialogModels, CImportOutlookDlg>([](CM& m) { return std::make_shared<CImportOutlookDlg>(&m.capability); }); }},
    {"ExportOutlook", [] { return vxtest::WithModels<CalendarDialogModels, CExportOutlookDlg>([](CM& m) { return std::make_shared<CExportOutlookDlg>(&m.capability); }); }},
    {"OutlookNewFolder", [] { return vxtest::MakeTitled<CNewFolderDlg>(std::string("\x97\x5c\x92\xe8")); }},
    {"OutlookFolderImport", [] { return vxtest::MakeTitled<COutlookFolderDlg>(true); }},
    {"OutlookFolderExport", [] { return vxtest::MakeTitled<COutlookFolderDlg>(false); }},
    {"OutlookProgress", [] { return vxtest::MakeTitled<COutlookProgressDlg>(); }},
    {"BackgroundColor", [] { return vxtest::MakeTitled<CBackgroundColorDlg>(nullptr, CBackgroundColorDlg::IDS_COLOR_PALETTE, 1033); }},
    {"BackgroundColour", [] { return vxtest::MakeTitled<CBackgroundColorDlg>(nullptr, CBackgroundColorDlg::IDS_COLOUR_PALETTE, 3081); }},
    {"ColumnSelect", [] { return vxtest::WithModels<CalendarDialogModels, CColumnSelectDlg>([](CM& m) { return std::make_shared<CColumnSelectDlg>(&m.columns); }); }},
    {"EditItem", [] { return vxtest::WithModels<CalendarDialogModels, CEditItemSheet>([](CM& m) { return std::make_shared<CEditItemSheet>(IDS_VIEW_EDIT_CAPTION, &m.item, &m.capability, 0, nullptr); }); }},
    {"NewItem", [] { return vxtest::WithModels<CalendarDialogModels, CEditItemSheet>([](CM& m) { return std::make_shared<CEditItemSheet>(IDS_VIEW_NEW_CAPTION, &m.item, &m.capability, 0, nullptr); }); }},
    {"PrintSetup", [] { return vxtest::WithModels<CalendarDialogModels, CPrintSetupDlg>([](CM& m) { return std::make_shared<CPrintSetupDlg>(m.printer); }); }},
    {"ResetHoliday", [] { return vxtest::MakeTitled<CResetHolidayDlg>(); }},
    {"Wallpaper", [] { return vxtest::WithModels<CalendarDialogModels, CWallpaperDlg>([](CM& m) { return std::make_shared<CWallpaperDlg>(&m.control, m.wallpapers, 1033); }); }},
};

// Adds nothing to the base; it gives these rows a suite name of their own, which TEST_P and the
// instantiation below must both use.
class CalendarDialogTitles : public vxtest::DialogTitleTest {};

// Runs once for each row, with GetParam returning that row, so one cut-off title fails its own
// test and leaves the others to run.
TEST_P(CalendarDialogTitles, ShowTheirWholeTitle) { vxtest::ExpectRowShowsWholeTitle(GetParam()); }

// A new row in the table becomes a test without further changes. Its full name is
// Dialogs/CalendarDialogTitles.ShowTheirWholeTitle/ followed by what DialogTitleRowName returns;
// googletest requires that part to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Dialogs, CalendarDialogTitles, testing::ValuesIn(kCalendarDialogs), vxtest::DialogTitleRowName);

}  // namespace
