// Pictures of both pages of the item edit sheet, for a phone that stores every field and for
// one that stores only the begin (its fields greyed).
#include "ViewTestSupport.h"

#include "vxtest/Screenshot.h"

#include "calendar/ScheduleText.h"
#include "calendarviews/EditItemSheet.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "core/CodePage.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

namespace {

// Each case pairs a reference image with a capability and a page index, and a single test body
// serves them all. It pins the locale, the application font and the item's values, then builds the
// sheet, selects the page, lets Qt lay it out and compares a grab with the named image.
struct SheetShotCase {
    const char* file;
    bool fullPhone;
    int page;
};

class SheetShot : public schedviewtest::ConfigFolder, public testing::WithParamInterface<SheetShotCase> {};

// Starts from the same bare capability the minimal cases use and switches fields on over it, so
// the two sets of pictures differ only by what is set here.
std::unique_ptr<CScheduleCapability> FullCapability()
{
    auto cap = schedviewtest::BareCapability();
    CScheduleCapability& c = *cap;
    c.m_dateEnd.EnableDate = c.m_dateEnd.EnableTime = true;
    c.m_title.MaxLen = 64;
    c.m_memo.MaxLen = 256;
    c.m_place.MaxLen = c.m_telNo.MaxLen = c.m_url.MaxLen = 64;
    c.m_bEnableAllDay = c.m_bEnableAlarm = c.m_bEnableVibrator = true;
    c.m_nAlarmTimeFmt = CE_SD_ALARM_TIME_RELATIVE;
    for (CPhoneInfoBase::CItemInt* item : {&c.m_alarmSound, &c.m_alarmVolume, &c.m_repeatRule, &c.m_repeatNum,
                                            &c.m_alarmIcon, &c.m_eventType}) {
        item->SetEnabled(true);
        item->SetDispFormat("Value %d");
        item->SetRange(1, 5);
    }
    c.m_repeatUntilDate.EnableDate = true;
    c.m_bEnableRepeatWday = c.m_bEnableHoliday = c.m_bEnableSecret = true;
    c.m_bEnableProtect = c.m_bEnableIconDisp = true;
    return cap;
}

TEST_P(SheetShot, Page)
{
    // Text drawn in another font would not match the stored pictures, so the test skips instead of
    // failing.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    CScheduleLocale::Current() = CScheduleLocale{"%Y/%m/%d", false};
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        // The inner scope destroys the sheet before the old font is put back. The capability and
        // item are declared ahead of the sheet because it receives raw pointers to them.
        auto cap = GetParam().fullPhone ? FullCapability() : schedviewtest::BareCapability();
        CScheduleItem item;
        item.m_nBeginDate = item.m_nEndDate = item.m_nAlarmDate = 20070115;
        item.m_nBeginTime = 93000;
        item.m_nEndTime = 103000;
        // The title is converted from UTF-8 to code page 932; the plain ASCII contents below have
        // the same bytes in both.
        item.m_strTitle = cp932::FromUtf8("定例会議");
        item.m_strContents = "Room 4, bring the minutes";
        item.m_bAlarm = 1;
        item.m_nAlarmTimeFmt = CE_SD_ALARM_TIME_RELATIVE;
        item.m_nAlarmTime = 90000;
        item.m_nRepeatRule = 2;
        // 0x22 sets bits 1 and 5.
        item.m_nRepeatWdays = 0x22;
        const QFont font = vxtest::FixedFont();
        CEditItemSheet sheet(IDS_VIEW_EDIT_CAPTION, &item, cap.get(), 0, &font);
        sheet.Tabs()->setCurrentIndex(GetParam().page);
        sheet.resize(sheet.sizeHint());
        sheet.show();
        // Runs pending layout and paint events before the grab.
        QApplication::processEvents();
        vxtest::ExpectMatchesReference(sheet.grab().toImage(), GetParam().file);
    }
    QApplication::setFont(old);
}

INSTANTIATE_TEST_SUITE_P(Phones, SheetShot,
                         testing::Values(SheetShotCase{"sheet_date_full.png", true, 0},
                                         SheetShotCase{"sheet_alarm_full.png", true, 1},
                                         SheetShotCase{"sheet_date_minimal.png", false, 0},
                                         SheetShotCase{"sheet_alarm_minimal.png", false, 1}),
                         [](const auto& info) {
                             // Gives names such as FullDatePage. Names must be unique, and every
                             // nonzero page becomes AlarmPage, so a third page would need its own.
                             return std::string(info.param.fullPhone ? "Full" : "Minimal") +
                                    (info.param.page == 0 ? "DatePage" : "AlarmPage");
                         });

} // namespace
