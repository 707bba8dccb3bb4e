// The period dialogs: the span table's end dates and the span kept in the profile.
#include "calendarphone/DateRangeDlg.h"

#include "core/Profile.h"
#include "ui/ControlId.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One row of the span table check; span is the index in the dialog's list, not a number of days.
struct RangeEndCase {
    int32_t start;
    int span;
    int32_t end;  // 0: refused
};

class RangeEndTest : public testing::TestWithParam<RangeEndCase> {};

TEST_P(RangeEndTest, EndDateFollowsTheSpanTable)
{
    const RangeEndCase& c = GetParam();
    // The result is optional, so a refused start or span is told apart from a real date. Reading
    // it with value_or(-1) turns an unexpected refusal into a plain mismatch.
    const auto end = CDlgOutlookImpExpBase::ComputeRangeEnd(c.start, c.span);
    if (c.end == 0)
        EXPECT_FALSE(end.has_value());
    else
        EXPECT_EQ(end.value_or(-1), c.end);
}

// Indexes 0-5 are days, 6-9 weeks and 10-15 months. Months add the length of each calendar month
// passed through, then one day: from 31 January 2007, 31 days lead to 3 March, March's 31 to 3
// April, and one more to 4 April. The last two rows step just past either end of the list.
INSTANTIATE_TEST_SUITE_P(
    Spans, RangeEndTest,
    testing::Values(RangeEndCase{20070115, 0, 20070116},   // "1 Day": two calendar days
                    RangeEndCase{20071231, 5, 20080106},   // "6 Days" over the year's end
                    RangeEndCase{20070115, 6, 20070122},   // "1 Week"
                    RangeEndCase{20080201, 9, 20080229},   // "4 Weeks" in a leap February
                    RangeEndCase{20070115, 10, 20070216},  // "1 Month": 31 days, then one more
                    RangeEndCase{20070131, 11, 20070404},  // "2 Months": January, then March
                    RangeEndCase{20070301, 15, 20070902},  // "6 Months"
                    RangeEndCase{20070230, 0, 0},          // no such day
                    RangeEndCase{20070115, 16, 0}, RangeEndCase{20070115, -1, 0}));

// Every test gets its own temporary configuration directory, so a span stored by one test cannot
// become the starting span of another.
class ConfirmCommPutDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setenv("XDG_CONFIG_HOME", m_dir.path().toUtf8().constData(), 1);
    }
    static int StoredSpan()
    {
        // The fallback of -1 is no valid index, so a missing entry cannot pass for the first span,
        // 0.
        return CProfile(CDlgOutlookImpExpBase::kProfileName).GetProfileInt(CConfirmCommPutDlg::kSection, "DateSpan", -1);
    }
    QTemporaryDir m_dir;
};

TEST_F(ConfirmCommPutDlgTest, OkGivesTheRangeAndKeepsTheSpan)
{
    CConfirmCommPutDlg dlg(nullptr);
    EXPECT_EQ(GetControlId(dlg.GetDialog()), 221);
    EXPECT_EQ(dlg.GetDialog()->windowTitle(), QStringLiteral("Write Schedule Data to Mobile Phone"));
    // Set before OnInitDialog; the start date checked at the end shows that the preset survived
    // it. The day is the 31st so that the month arithmetic crosses the short February.
    dlg.SetPresetStartDate(QDate(2007, 1, 31));
    dlg.OnInitDialog();
    auto* span = FindControl<QComboBox>(dlg.GetDialog(), CConfirmCommPutDlg::IDC_SPAN);
    auto* picker = FindControl<QDateEdit>(dlg.GetDialog(), CConfirmCommPutDlg::IDC_PICKER);
    // Asserted, not merely expected, because the lines below use both pointers.
    ASSERT_TRUE(span && picker);
    ASSERT_EQ(span->count(), 16);
    EXPECT_EQ(span->itemText(0), QStringLiteral("1 Day"));
    EXPECT_EQ(span->itemText(15), QStringLiteral("6 Months"));
    EXPECT_EQ(span->currentIndex(), 0);
    EXPECT_EQ(picker->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(picker->maximumDate(), QDate(2999, 12, 31));
    // Index 11 is "2 Months", the same case as in the span table above.
    span->setCurrentIndex(11);
    dlg.OnOK();
    EXPECT_EQ(dlg.GetDialog()->result(), QDialog::Accepted);
    EXPECT_EQ(dlg.RangeStart(), 20070131);
    EXPECT_EQ(dlg.RangeEnd(), 20070404);
}

TEST_F(ConfirmCommPutDlgTest, SpanIsStoredOnCloseAndCancelKeepsTheEarlierOne)
{
    {
        // The inner scope destroys the dialog before the profile is read, so the check sees what
        // was left behind after closing.
        CConfirmCommPutDlg dlg(nullptr);
        dlg.OnInitDialog();
        FindControl<QComboBox>(dlg.GetDialog(), CConfirmCommPutDlg::IDC_SPAN)->setCurrentIndex(7);
        dlg.OnOK();
    }
    EXPECT_EQ(StoredSpan(), 7);
    {
        CConfirmCommPutDlg dlg(nullptr);
        dlg.OnInitDialog();
        EXPECT_EQ(FindControl<QComboBox>(dlg.GetDialog(), CConfirmCommPutDlg::IDC_SPAN)->currentIndex(), 7);
        FindControl<QComboBox>(dlg.GetDialog(), CConfirmCommPutDlg::IDC_SPAN)->setCurrentIndex(3);
        // The selection was moved to 3, but rejecting must leave the stored 7 as it was.
        dlg.GetDialog()->reject();
    }
    EXPECT_EQ(StoredSpan(), 7);
    // A stored value outside the list starts from the first span.
    CProfile(CDlgOutlookImpExpBase::kProfileName).WriteProfileInt(CConfirmCommPutDlg::kSection, "DateSpan", 99);
    CConfirmCommPutDlg dlg(nullptr);
    // OnInitDialog has not run here, so the out-of-range 99 is already replaced during
    // construction.
    EXPECT_EQ(dlg.GetSpanIndex(), 0);
}

} // namespace
