/*
 * Checks which list columns a phone supports, which are shown, and how the column dialog changes
 * that choice. CScheduleColumnSet turns a capability record into supported and visible flags for
 * 24 columns and keeps the visible ones in the profile. Its second argument, when true, puts the
 * phone's defaults in place of the stored flags. CColumnSelectDlg works on such a set and changes
 * it only at OK. Tests of the stored flags end the set's scope before they read the profile.
 */
#include "ViewTestSupport.h"

#include "calendarviews/ColumnSelectDlg.h"
#include "calendarviews/ScheduleColumnSet.h"
#include "core/Profile.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTreeWidget>

#include <functional>

namespace {

using schedviewtest::BareCapability;

// One rule of the column table: what a phone must offer for column index to be supported.
struct SupportRule {
    const char* name;
    int index;
    unsigned id;
    // True for columns that are shown even when the phone does not support them, unless a stored
    // flag hides them.
    bool always;
    // Null for StartTime only: the bare record already supports column 0.
    std::function<void(CScheduleCapability&)> offer;
    // A near miss that must not count; null when the rule has none.
    std::function<void(CScheduleCapability&)> nearMiss;
};

// Both parts matter for the repeat count: enabled with 1 to 2 counts as support, while enabled
// with 3 to 3, a single value, does not.
void EnableRange(CPhoneInfoBase::CItemInt& item, int lo, int hi)
{
    item.SetEnabled(true);
    item.SetRange(lo, hi);
}

const std::vector<SupportRule>& SupportRules()
{
    using C = CScheduleCapability;
    // The near misses pin down which field decides. Texts count by MaxLen and not by their enabled
    // flag, the event type by its flag and not by its range, and the until date by EnableDate and
    // not by EnableTime. End time has two rows because date or time alone is enough.
    static const std::vector<SupportRule> rules = {
        {"StartTime", 0, 10006, true, nullptr, nullptr},
        {"EndTimeByDate", 1, 10008, true, [](C& c) { c.m_dateEnd.EnableDate = true; }, nullptr},
        {"EndTimeByTime", 1, 10008, true, [](C& c) { c.m_dateEnd.EnableTime = true; },
         [](C& c) { c.m_dateEnd.SetEnabled(true); }},
        {"Title", 2, 10021, true, [](C& c) { c.m_title.MaxLen = 1; }, [](C& c) { c.m_title.SetEnabled(true); }},
        {"Contents", 3, 10007, false, [](C& c) { c.m_memo.MaxLen = 1; }, [](C& c) { c.m_memo.SetEnabled(true); }},
        {"LocationInformation", 4, 10013, false, [](C& c) { c.m_place.MaxLen = 5; }, nullptr},
        {"TelephoneNumber", 5, 10020, false, [](C& c) { c.m_telNo.MaxLen = 5; }, nullptr},
        {"EventType", 6, 10092, false, [](C& c) { c.m_eventType.SetEnabled(true); },
         [](C& c) { c.m_eventType.SetRange(0, 9); }},
        {"AllDay", 7, 10005, false, [](C& c) { c.m_bEnableAllDay = true; }, nullptr},
        {"AlarmSetting", 8, 10001, false, [](C& c) { c.m_bEnableAlarm = true; }, nullptr},
        {"Vibrator", 9, 10023, false, [](C& c) { c.m_bEnableVibrator = true; }, nullptr},
        {"AlarmTime", 10, 10002, false, [](C& c) { c.m_nAlarmTimeFmt = 2; }, nullptr},
        {"AlarmType", 11, 10003, false, [](C& c) { c.m_alarmSound.SetEnabled(true); }, nullptr},
        {"AlarmVolume", 12, 10004, false, [](C& c) { c.m_alarmVolume.SetEnabled(true); }, nullptr},
        {"RepeatRule", 13, 10017, false, [](C& c) { c.m_repeatRule.SetEnabled(true); }, nullptr},
        {"RepeatTime", 14, 10016, false, [](C& c) { EnableRange(c.m_repeatNum, 1, 2); },
         [](C& c) { EnableRange(c.m_repeatNum, 3, 3); }},
        {"RepeatUntil", 15, 10093, false, [](C& c) { c.m_repeatUntilDate.EnableDate = true; },
         [](C& c) { c.m_repeatUntilDate.EnableTime = true; c.m_repeatUntilDate.SetEnabled(true); }},
        {"Holiday", 16, 10010, false, [](C& c) { c.m_bEnableHoliday = true; }, nullptr},
        {"Secret", 17, 10019, false, [](C& c) { c.m_bEnableSecret = true; }, nullptr},
        {"Protect", 18, 10014, false, [](C& c) { c.m_bEnableProtect = true; }, nullptr},
        {"IconType", 19, 10011, false, [](C& c) { c.m_alarmIcon.SetEnabled(true); }, nullptr},
        {"IconSetting", 20, 10012, false, [](C& c) { c.m_bEnableIconDisp = true; }, nullptr},
        {"Url", 21, 10022, false, [](C& c) { c.m_url.MaxLen = 200; }, [](C& c) { c.m_url.SetEnabled(true); }},
        {"GeoPos", 22, 10009, false, [](C& c) { c.m_geoPos.MaxLen = 40; }, nullptr},
        {"SpecifyWeekday", 23, 10018, false, [](C& c) { c.m_bEnableRepeatWday = true; }, nullptr},
    };
    return rules;
}

class ColumnSupport : public schedviewtest::ConfigFolder, public testing::WithParamInterface<SupportRule> {};

TEST_P(ColumnSupport, OnlyTheNamedCapabilityMakesTheColumnSupportedAndVisible)
{
    const SupportRule& rule = GetParam();
    auto cap = BareCapability();
    if (rule.nearMiss) {
        rule.nearMiss(*cap);
        // Built with true, so flags stored by another set cannot affect the result.
        const CScheduleColumnSet set(cap.get(), true);
        EXPECT_FALSE(set.IsSupported(rule.index)) << "near miss";
        cap = BareCapability();
    }
    if (rule.offer)
        rule.offer(*cap);
    const CScheduleColumnSet set(cap.get(), true);
    ASSERT_EQ(set.GetCount(), 24);
    EXPECT_EQ(set.GetAt(rule.index).nStringId, rule.id);
    EXPECT_EQ(set.IsAlwaysShown(rule.index), rule.always);
    for (int i = 0; i < set.GetCount(); ++i) {
        // Column 0 is supported on the bare phone, so it is expected beside the column under test.
        // A capability that also switched on a neighbour would fail here.
        const bool expected = i == rule.index || i == 0;
        EXPECT_EQ(set.IsSupported(i), expected) << "column " << i;
        // Shown can go further than supported: in the Url row the title is unsupported, yet
        // visible because it is always shown.
        EXPECT_EQ(set.IsVisible(i), expected || set.IsAlwaysShown(i)) << "column " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ColumnSupport, testing::ValuesIn(SupportRules()),
                         [](const testing::TestParamInfo<SupportRule>& info) { return std::string(info.param.name); });

class ColumnSetProfile : public schedviewtest::ConfigFolder {
protected:
    // Uses the column set's own profile name, so the tests read and write the same keys as the
    // code. The dialog's check box is kept in this profile too, under another section.
    static CProfile Profile() { return CProfile(CScheduleColumnSet::kProfileName); }
};

TEST_F(ColumnSetProfile, StoredFlagsApplyUnlessTheDeviceChangedAndAreWrittenAtTheEnd)
{
    auto cap = BareCapability();
    cap->m_memo.MaxLen = 100;  // Contents supported
    {
        CScheduleColumnSet set(cap.get(), false);
        // Nothing is stored yet, so even with false the phone's defaults apply.
        EXPECT_TRUE(set.IsVisible(3));
        set.SetVisible(3, false);
        set.SetVisible(17, true);  // unsupported Secret shown by choice
    }
    // Read after the set is gone, by which time its flags must have been written.
    EXPECT_EQ(Profile().GetProfileInt("ScheduleList", "Column3", -1), 0);
    EXPECT_EQ(Profile().GetProfileInt("ScheduleList", "Column17", -1), 1);
    {
        const CScheduleColumnSet kept(cap.get(), false);
        EXPECT_FALSE(kept.IsVisible(3));
        EXPECT_TRUE(kept.IsVisible(17));
    }
    {
        // A phone change (hint 1) shows the phone's defaults and overwrites the stored flags.
        const CScheduleColumnSet reset(cap.get(), true);
        EXPECT_TRUE(reset.IsVisible(3));
        EXPECT_FALSE(reset.IsVisible(17));
    }
    EXPECT_EQ(Profile().GetProfileInt("ScheduleList", "Column3", -1), 1);
    EXPECT_EQ(Profile().GetProfileInt("ScheduleList", "Column17", -1), 0);
}

TEST_F(ColumnSetProfile, AStoredZeroForStartTimeHidesItAndTheDialogNeverOffersIt)
{
    // Written before the set is built, as the set takes its flags from the profile at that point.
    Profile().WriteProfileInt("ScheduleList", "Column0", 0);
    auto cap = BareCapability();
    CScheduleColumnSet set(cap.get(), false);
    EXPECT_FALSE(set.IsVisible(0));
    // With column 0 hidden the first one shown is End Time, column 1, whose string id is 10008.
    EXPECT_EQ(set.GetFirstVisible(), 1);
    EXPECT_EQ(set.GetVisibleStringId(0), 10008);
    CColumnSelectDlg dlg(&set);
    dlg.PhoneDependentBox()->setChecked(false);
    dlg.OnPhoneDependent();
    for (int r = 0; r < dlg.List()->topLevelItemCount(); ++r)
        EXPECT_NE(dlg.List()->topLevelItem(r)->text(0), QStringLiteral("Start Time"));
    // Ticks the listed rows only. Start Time has no row even with the phone filter off, so OK
    // leaves it hidden.
    dlg.OnSelectAll();
    dlg.accept();
    EXPECT_FALSE(set.IsVisible(0));
}

TEST_F(ColumnSetProfile, VisibleColumnsAreCountedAmongTheShownOnly)
{
    auto cap = BareCapability();
    CScheduleColumnSet set(cap.get(), true);
    // Columns 0, 1 and 2 are shown to begin with; these two calls leave 0, 2 and 22.
    set.SetVisible(1, false);
    set.SetVisible(22, true);
    EXPECT_EQ(set.GetVisibleStringId(0), 10006);
    EXPECT_EQ(set.GetVisibleStringId(1), 10021);
    EXPECT_EQ(set.GetVisibleStringId(2), 10009);
    // GetVisibleStringId takes a position among the shown columns, here 0 to 2, and gives -1 past
    // the last. GetNextVisible below takes a column index instead, and also ends with -1.
    EXPECT_EQ(set.GetVisibleStringId(3), -1);
    EXPECT_EQ(set.GetNextVisible(2), 22);
    EXPECT_EQ(set.GetNextVisible(22), -1);
}

class ColumnDialog : public ColumnSetProfile {
protected:
    // Contents and Alarm Setting supported; Secret unsupported but visible.
    void SetUp() override
    {
        ColumnSetProfile::SetUp();
        m_cap = BareCapability();
        m_cap->m_memo.MaxLen = 10;
        m_cap->m_bEnableAlarm = true;
        m_set = std::make_unique<CScheduleColumnSet>(m_cap.get(), true);
        m_set->SetVisible(17, true);
    }
    void TearDown() override
    {
        // Released before the base class restores XDG_CONFIG_HOME, so that whatever the set writes
        // at its end goes to the test's own folder.
        m_set.reset();
        ColumnSetProfile::TearDown();
    }
    static QStringList Rows(const CColumnSelectDlg& dlg)
    {
        QStringList rows;
        for (int r = 0; r < dlg.List()->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = dlg.List()->topLevelItem(r);
            // One string per row, as "name|note|tick": a supported, ticked column reads
            // "Contents||x".
            rows << item->text(0) + "|" + item->text(1) + "|" + (item->checkState(0) == Qt::Checked ? "x" : "");
        }
        return rows;
    }

    std::unique_ptr<CScheduleCapability> m_cap;
    std::unique_ptr<CScheduleColumnSet> m_set;
};

TEST_F(ColumnDialog, PhoneDependentListsOnlySupportedColumnsOtherwiseNotesTheRest)
{
    CColumnSelectDlg dlg(m_set.get());
    EXPECT_TRUE(dlg.IsPhoneDependent());
    // Start Time is supported too but gets no row, since the always shown columns are not offered.
    EXPECT_EQ(Rows(dlg), QStringList({"Contents||x", "Alarm Setting||x"}));
    dlg.PhoneDependentBox()->setChecked(false);
    dlg.OnPhoneDependent();
    const QStringList rows = Rows(dlg);
    // 24 columns less the three always shown. Row r is therefore column r + 3, which makes row 14
    // Secret, column 17.
    ASSERT_EQ(rows.size(), 21);
    EXPECT_EQ(rows[0], "Contents||x");
    EXPECT_EQ(rows[1], "Location Information|Not Supported by Current Connected Phone|");
    EXPECT_EQ(rows[14], "Secret|Not Supported by Current Connected Phone|x");
}

TEST_F(ColumnDialog, AClickOnTheCheckBoxLosesUnsavedTicks)
{
    CColumnSelectDlg dlg(m_set.get());
    dlg.OnUnselectAll();
    dlg.PhoneDependentBox()->setChecked(false);
    // Called by hand, since setChecked does not emit clicked. The list is filled again from the
    // set, which still has both columns visible, so the cleared ticks come back.
    dlg.OnPhoneDependent();
    dlg.PhoneDependentBox()->setChecked(true);
    dlg.OnPhoneDependent();
    EXPECT_EQ(Rows(dlg), QStringList({"Contents||x", "Alarm Setting||x"}));
    dlg.accept();
    EXPECT_TRUE(m_set->IsVisible(3));
    EXPECT_TRUE(m_set->IsVisible(8));
}

TEST_F(ColumnDialog, OkWithPhoneDependentHidesUnsupportedColumnsItDidNotList)
{
    CColumnSelectDlg dlg(m_set.get());
    dlg.List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    dlg.accept();
    EXPECT_TRUE(m_set->IsVisible(3));
    EXPECT_FALSE(m_set->IsVisible(8));
    // Secret was visible and had no row to untick, but OK in this mode hides unsupported columns
    // as well.
    EXPECT_FALSE(m_set->IsVisible(17));
    EXPECT_TRUE(m_set->IsVisible(0));
}

TEST_F(ColumnDialog, CancelKeepsTheSetButTheCheckBoxIsStoredEitherWay)
{
    {
        CColumnSelectDlg dlg(m_set.get());
        dlg.OnUnselectAll();
        dlg.PhoneDependentBox()->setChecked(false);
        dlg.OnPhoneDependent();
        dlg.reject();
    }
    EXPECT_TRUE(m_set->IsVisible(3));
    EXPECT_TRUE(m_set->IsVisible(17));
    // The filter choice is saved although the dialog was cancelled, and the next dialog starts
    // from it.
    EXPECT_EQ(Profile().GetProfileInt("ColumnDlg", "PhoneDependent", -1), 0);
    const CColumnSelectDlg again(m_set.get());
    EXPECT_FALSE(again.IsPhoneDependent());
}

} // namespace
