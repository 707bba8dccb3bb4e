// Pictures of the item list over a fixture document: an in-range row in bold, a title beyond
// the phone's 32 bytes partly red, a double-byte title cut with "...", a holiday column the
// phone lacks wholly red; the same list in the view-only edition.
#include "ViewTestSupport.h"

#include "vxtest/Screenshot.h"

#include "calendar/ScheduleText.h"
#include "calendar/VxScheduleDoc.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/VxScheduleListView.h"
#include "core/CodePage.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

namespace {

struct ListShotCase {
    const char* file;
    int edition;
};

class ListViewShot : public schedviewtest::ConfigFolder, public testing::WithParamInterface<ListShotCase> {};

CScheduleItem* ShotItem(int32_t date, int32_t time, const std::string& title, bool holiday)
{
    auto* item = new CScheduleItem;
    item->m_nBeginDate = item->m_nEndDate = date;
    item->m_nBeginTime = time;
    item->m_nEndTime = time + 10000;
    item->m_strTitle = title;
    item->m_bHoliday = holiday;
    return item;
}

TEST_P(ListViewShot, FixtureDocument)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    CScheduleLocale::Current() = CScheduleLocale{"%Y/%m/%d", false};
    auto cap = schedviewtest::BareCapability();
    cap->m_title.MaxLen = 32;
    cap->m_dateEnd.EnableDate = cap->m_dateEnd.EnableTime = true;
    CVxScheduleDoc doc(GetParam().edition == 10);
    // A meeting in Tokyo, in Japanese: 60 bytes, wider than its cell.
    const std::string japanese = cp932::FromUtf8("東京本社での定例会議と新製品の打ち合わせの予定についての連絡事項");
    doc.GetList().Add(ShotItem(20070115, 90000, "Weekly meeting", false));
    doc.GetList().Add(ShotItem(20070116, 93000, "Quarterly planning review with sales", true));
    doc.GetList().Add(ShotItem(20070117, 140000, japanese, false));
    doc.GetList().Add(ShotItem(20070118, 160000, "Dentist", false));
    CVxScheduleListView view(&doc, GetParam().edition);
    view.SetPhoneSource([&] { return CVxScheduleListView::PhoneState{cap.get(), 0}; });
    view.OnInitialUpdate();
    view.setFont(vxtest::FixedFont());
    view.header()->setFont(vxtest::FixedFont());
    view.GetColumnSet()->SetVisible(16, true);  // Holiday Setting, which the phone lacks
    view.FillList();
    view.header()->resizeSection(2, 300);
    view.resize(660, 130);
    view.SetDateRange(20070115, 20070115);
    view.clearSelection();
    view.show();
    QApplication::processEvents();
    vxtest::ExpectMatchesReference(view.grab().toImage(), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Editions, ListViewShot,
                         testing::Values(ListShotCase{"list_view.png", 0}, ListShotCase{"list_view_view_only.png", 10}),
                         [](const auto& info) { return std::string(info.param.edition == 10 ? "ViewOnly" : "Full"); });

} // namespace
