// "Mobile Phone Information": the single row without a synchronised record, and the rows of
// a record filled from an engine record.
#include "SchedulePhoneFixture.h"

#include "calendarphone/PhoneCalendarInfoDlg.h"

#include "vxtest/Screenshot.h"

#include "ui/ControlId.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidget>

namespace {

class PhoneCalendarInfoDlgTest : public SchedulePhoneFixture {
protected:
    // Synchronised over the cable with event types 0-2, alarm sounds 1-3, relative alarms
    // and the default limits elsewhere.
    std::unique_ptr<CSchedulePhone> Synced(int alarmFmt)
    {
        // The alarm format is left to the caller, so a test can pass one that has a name or one
        // that has none.
        CSimPhoneConfig cfg(kKey);
        SetCaps(cfg, CE_DEVICE_CABLE, 1, 1, 0, alarmFmt);
        // The number after "Sd" is a byte offset in the capability record and the values fill
        // consecutive 4-byte fields from there. Offset 48 thus takes the event memory flag and its
        // 500 records, then the task memory flag and count, both 0.
        cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 48, {1, 500, 0, 0});
        // The lowest date is YYYYMMDD with a three-digit year: 1000101 is 1 January of the year
        // 100, shown as 1/1/100.
        cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 64, {1, 1000101, 99991231});
        cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 144, {1, 20000101, 20371231, 1, 0, 235900});
        cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 168, {1, 1, 3});
        cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 264, {1, 0, 2});
        // Saved before the phone object synchronises, as the sync has to find these values.
        EXPECT_TRUE(cfg.Save());
        auto phone = std::make_unique<CSchedulePhone>();
        phone->SyncAllPhoneInfo(true);
        return phone;
    }
    // Copies the list's texts row by row. If the list control is missing the result is empty, so a
    // comparison fails instead of crashing.
    static std::vector<QStringList> Rows(const CPhoneCalendarInfoDlg& dlg)
    {
        auto* list = FindControl<QTreeWidget>(dlg.GetDialog(), CPhoneCalendarInfoDlg::IDC_LIST);
        std::vector<QStringList> rows;
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c)
                row << list->topLevelItem(i)->text(c);
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(PhoneCalendarInfoDlgTest, SingleRowWithoutARecordOrASynchronisedOne)
{
    const CPhoneCalendarInfoDlg none(nullptr);
    EXPECT_EQ(Rows(none), (std::vector<QStringList>{{"Mobile Phone Information is not available."}}));

    // A record that exists but was never synchronised has its own text, distinct from the one for
    // a null pointer.
    CScheduleCapability unsynced(CE_DEVICE_CABLE);
    const CPhoneCalendarInfoDlg notSet(&unsynced);
    EXPECT_EQ(Rows(notSet), (std::vector<QStringList>{{"Mobile Phone Information is not set."}}));
}

TEST_F(PhoneCalendarInfoDlgTest, RowsOfASynchronisedRecord)
{
    // Format 7 lies outside the four named alarm formats, which is what brings up "(Unknown)" in
    // row 29.
    auto phone = Synced(7);
    const CPhoneCalendarInfoDlg dlg(phone->GetCurCapability());
    const std::vector<QStringList> rows = Rows(dlg);
    // Must stop the test on a mismatch, since the rows are indexed up to 36 below.
    ASSERT_EQ(rows.size(), 37u);
    // Only selected rows are listed, each with its index, so inserting a row in the dialog shifts
    // every later number here.
    const std::vector<std::pair<int, QStringList>> expected = {
        {0, {"Mobile Phone", "Zandor ZX-100"}},
        {1, {"Device Type", "USB/Serial Cable"}},
        {6, {"Can Write", "TRUE"}},
        {8, {"Can Erase", "FALSE"}},
        {9, {"Event Memory", "500 (1-500)"}},
        {10, {"Task Memory", "0"}},
        {11, {"Begin Date Limits", "1/1/100-12/31/9999"}},
        {15, {"Event Types", "0-2:  { Event Type 0, Event Type 1, Event Type 2 }"}},
        {16, {"Repeat Rule", "FALSE"}},
        {20, {"Title Max Length", "320"}},
        {25, {"Alarm Enabled", "FALSE"}},
        {27, {"Alarm Date Limits", "20000101-20371231"}},
        {28, {"Alarm Time Limits", "0-235900"}},
        {29, {"Alarm Time Format", "(Unknown)"}},
        {30, {"Alarm Sound", "1-3:  { Alarm 1, Alarm 2, Alarm 3 }"}},
        {36, {"Icon Types", "FALSE"}},
    };
    for (const auto& [index, row] : expected)
        EXPECT_EQ(rows[size_t(index)], row) << index;
}

struct DeviceCase {
    int device;
    const char* text;
};

class PhoneCalendarInfoDevice : public SchedulePhoneFixture, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(PhoneCalendarInfoDevice, DeviceAndAlarmFormatTexts)
{
    CScheduleCapability cap(GetParam().device);
    // Borrows the device number to vary the alarm format as well: device 5 gives format 1 and
    // device 6 gives format 2.
    cap.m_nAlarmTimeFmt = GetParam().device % 4;
    // BuildRows works from the record alone, so no dialog or synchronised phone is needed.
    const auto rows = CPhoneCalendarInfoDlg::BuildRows(cap);
    EXPECT_EQ(rows[1].second, GetParam().text);
    static const char* const kFormats[] = {"CE_SD_ALARM_TIME_NONE", "CE_SD_ALARM_TIME_ABSOLUTE",
                                           "CE_SD_ALARM_TIME_RELATIVE", "CE_SD_ALARM_TIME_SAME_AS_BEGIN"};
    EXPECT_EQ(rows[29].second, kFormats[GetParam().device % 4]);
}

// Includes two numbers without a device name, 2 between the known ones and 5 just below Bluetooth.
INSTANTIATE_TEST_SUITE_P(Table, PhoneCalendarInfoDevice,
                         ::testing::Values(DeviceCase{0, "USB/Serial Cable"}, DeviceCase{1, "IrDA"},
                                           DeviceCase{2, "Unknown Device"}, DeviceCase{5, "Unknown Device"},
                                           DeviceCase{6, "Bluetooth"}));

TEST_F(PhoneCalendarInfoDlgTest, Screenshots)
{
    // The reference images depend on the exact glyphs, so without the font the test is skipped and
    // not failed.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont saved = QApplication::font();
    // Set before the dialogs are built so that they are laid out with it. It applies to the whole
    // application, hence the restore at the end.
    QApplication::setFont(vxtest::FixedFont());
    {
        CScheduleCapability unsynced(CE_DEVICE_CABLE);
        CPhoneCalendarInfoDlg dlg(&unsynced);
        // A fixed size keeps the grabbed image the same as the reference whatever layout the
        // dialog would choose itself.
        dlg.GetDialog()->setFixedSize(460, 520);
        dlg.GetDialog()->show();
        vxtest::ExpectMatchesReference(dlg.GetDialog()->grab().toImage(), "phoneinfo_notset.png");
    }
    {
        // Format 2 is the relative alarm, so this picture shows a named format, unlike the row
        // test above.
        auto phone = Synced(2);
        CPhoneCalendarInfoDlg dlg(phone->GetCurCapability());
        dlg.GetDialog()->setFixedSize(460, 520);
        dlg.GetDialog()->show();
        vxtest::ExpectMatchesReference(dlg.GetDialog()->grab().toImage(), "phoneinfo_synced.png");
    }
    QApplication::setFont(saved);
}

} // namespace
