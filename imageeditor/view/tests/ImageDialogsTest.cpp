// The colour depth and image size dialogs, and the Colour Depth command around them.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendialogs/ImageDialogs.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/VxScreenView.h"

#include "vxtest/Screenshot.h"

#include "ui/CommandRouter.h"
#include "ui/ControlId.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>

using namespace screentest;

namespace {

// The checked radio is the one whose bits equal the smaller of depth and maximum. Depth 24 with
// maximum 8 checks the 8-bit radio, while depth 5 with maximum 24 checks none because no radio
// stands for 5 bits.
TEST(ColorDepthDlg, RadiosFollowTheMaximum)
{
    struct Case {
        int depth, maximum;
        int checkedId;   // 0: none
        int lastEnabled;  // bits of the highest enabled radio
    } cases[] = {{24, 8, 2115, 8}, {8, 8, 2115, 8}, {24, 24, 2109, 24}, {4, 5, 2111, 4}, {16, 16, 2107, 16},
                 {24, 1, 2105, 1}, {5, 24, 0, 24}};
    for (const Case& c : cases) {
        CColorDepthDlg dlg(c.depth, c.maximum, true, false);
        // Keeps the bits of the last enabled radio in list order, which is the highest one as long
        // as kRadios runs upward. A maximum of 5 therefore ends at 4.
        int lastEnabled = 0;
        for (const auto& r : CColorDepthDlg::kRadios) {
            QRadioButton* radio = dlg.Radio(r.id);
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ(radio->isChecked(), r.id == c.checkedId) << c.depth << "/" << c.maximum << " " << r.id;
            if (radio->isEnabled())
                lastEnabled = r.bits;
            EXPECT_EQ(radio->isEnabled(), r.bits <= c.maximum);
        }
        EXPECT_EQ(lastEnabled, c.lastEnabled);
    }
}

TEST(ColorDepthDlg, OkReadsTheRadiosAndRefusesWithoutOne)
{
    // Depth 5 matches no radio, so the dialog opens with none checked and OK has nothing to
    // return.
    CColorDepthDlg dlg(5, 24, true, true);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Colour Depth"));
    EXPECT_EQ(dlg.Radio(2111)->text(), QStringLiteral("16 Colours"));
    EXPECT_TRUE(dlg.DitherRadio(true)->isChecked());
    dlg.show();
    dlg.accept();  // no depth checked: stays open
    EXPECT_TRUE(dlg.isVisible());
    dlg.Radio(2106)->setChecked(true);
    dlg.DitherRadio(false)->setChecked(true);
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The radio with id 2106 stands for 12 bits, and Depth is read from it rather than from the
    // depth passed in.
    EXPECT_EQ(dlg.Depth(), 12);
    EXPECT_FALSE(dlg.Dither());
    CColorDepthDlg us(8, 24, false, false);
    EXPECT_EQ(us.Radio(2115)->text(), QStringLiteral("256 Colors"));
    EXPECT_TRUE(us.DitherRadio(false)->isChecked());
}

// The note beside the radios shows whole, in both spellings, with the buttons below it and
// everything inside the dialog.
TEST(ColorDepthDlg, TheNoteShowsWhole)
{
    for (const bool australian : {false, true}) {
        CColorDepthDlg dlg(8, 24, true, australian);
        dlg.show();
        // Pending layout events have to run before the geometry below can be measured.
        QApplication::processEvents();
        auto* note = dlg.findChild<QLabel*>(QStringLiteral("DepthNote"));
        ASSERT_NE(note, nullptr);
        // The height the wrapped text needs depends on the width the note really got, so it is
        // asked for at that width.
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << australian;
        EXPECT_TRUE(dlg.rect().contains(note->geometry())) << australian;
        for (const int id : {1, 2}) {
            QWidget* button = FindControl(&dlg, id);
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->geometry().intersects(note->geometry())) << id;
            EXPECT_TRUE(dlg.rect().contains(button->geometry())) << id;
        }
    }
}

// The steps build on each other, and the ratio stays that of the original 120 x 160. After 3000 x
// 3000, typing a height of 30 gives 30 * 120 / 160 = 22.5, rounded to 23, and not 30. Clearing the
// width leaves the height as it was.
TEST(ImageSizeDlg, TypingKeepsTheRatioAndClamps)
{
    CImageSizeDlg dlg(120, 160);
    dlg.show();
    struct Step {
        bool width;
        const char* typed;
        const char* widthText;
        const char* heightText;
    } steps[] = {{true, "240", "240", "320"},
                 {true, "9999", "3000", "3000"},  // the height's own edit clamps 4000
                 {false, "30", "23", "30"},
                 {true, "", "", "30"}};
    for (const Step& s : steps) {
        QLineEdit* edit = s.width ? dlg.WidthEdit() : dlg.HeightEdit();
        // With the whole text selected, the first key replaces the old number, and Backspace alone
        // empties the field.
        edit->selectAll();
        if (*s.typed)
            QTest::keyClicks(edit, QString::fromLatin1(s.typed));
        else
            QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(dlg.WidthEdit()->text(), QString::fromLatin1(s.widthText)) << s.typed;
        EXPECT_EQ(dlg.HeightEdit()->text(), QString::fromLatin1(s.heightText)) << s.typed;
    }
    // The bar follows a height that was typed, and keeps it when the width is emptied.
    EXPECT_EQ(dlg.HeightBar()->value(), 30);
}

// A single step adds 10 to the width, and a page step takes 100 from the height, giving 160 - 100
// = 60. With the ratio box off, neither change moves the other side.
TEST(ImageSizeDlg, ScrollBarsStepAndKeepRatioRecomputesTheHeight)
{
    CImageSizeDlg dlg(120, 160);
    dlg.show();
    dlg.KeepRatioBox()->setChecked(false);
    dlg.WidthBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("130"));
    EXPECT_EQ(dlg.HeightEdit()->text(), QStringLiteral("160"));
    dlg.HeightBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(dlg.Height(), 60);
    dlg.HeightBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(dlg.HeightEdit()->text(), QStringLiteral("3000"));
    // On again: the height follows the width, never the other way.
    dlg.KeepRatioBox()->setChecked(true);
    EXPECT_EQ(dlg.Width(), 130);
    // 130 * 160 / 120 is 173.3, so the height becomes 173 by the original ratio, and the 3000 set
    // before is dropped.
    EXPECT_EQ(dlg.Height(), 173);
    EXPECT_EQ(dlg.HeightEdit()->text(), QStringLiteral("173"));
}

TEST(ImageSizeDlg, OkGivesTheSize)
{
    CImageSizeDlg dlg(120, 160);
    dlg.show();
    // Text set by code emits textChanged but not textEdited, so this also shows that the other
    // side follows without real typing: 90 * 160 / 120 = 120.
    dlg.WidthEdit()->setText(QStringLiteral("90"));
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Width(), 90);
    EXPECT_EQ(dlg.Height(), 120);
}

// Adds nothing to ScreenFolders and only gives the tests of this command their own suite name.
class ColorDepthCommandTest : public ScreenFolders {};

TEST_F(ColorDepthCommandTest, ReducesOnOkOnly)
{
    CScreenDocument doc;
    ASSERT_TRUE(doc.OnNewDocument(8, 8));
    std::vector<std::pair<bool, int>> reductions;
    // The recorder stands in for the real reduction and returns true, so the test sees what was
    // asked for without any pixels being changed by it.
    doc.SetColorReduction([&reductions](CMyLead&, bool dither, int depth) {
        reductions.emplace_back(dither, depth);
        return true;
    });
    std::vector<std::pair<int, int>> asked;
    std::optional<std::pair<int, bool>> answer;
    CVxScreenView::SetUsableDepthSource([] { return 5; });
    // The asker reads answer by reference: while it is empty the command counts as cancelled, and
    // filling it later changes the reply without setting a new hook.
    CVxScreenView::SetDepthAsker([&](int depth, int maximum, bool) {
        asked.emplace_back(depth, maximum);
        return answer;
    });
    {
        // The view lives in an inner block so that it is gone before the hooks are cleared and
        // before the document it belongs to is destroyed.
        CVxScreenView view(&doc, 0);
        view.OnInitialUpdate();
        view.Router()->Execute(screencmd::ID_COLOR_DEPTH);  // cancelled
        EXPECT_TRUE(reductions.empty());
        answer = std::make_pair(4, false);
        view.Router()->Execute(screencmd::ID_COLOUR_DEPTH);
    }
    // The hooks are static and this one refers to local variables, so leaving it set would give
    // later tests dangling references.
    CVxScreenView::SetDepthAsker(nullptr);
    CVxScreenView::SetUsableDepthSource(nullptr);
    // Both command ids reach the asker with the document's depth of 24 and the maximum of 5 from
    // the source above.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{24, 5}, {24, 5}}));
    // Only the accepted choice arrives, with dither first as the reduction callback takes it,
    // though the answer was given as depth and then dither.
    EXPECT_EQ(reductions, (std::vector<std::pair<bool, int>>{{false, 4}}));
}

TEST(ImageDialogScreenshots, DepthAndSize)
{
    // The reference pictures depend on how the text is drawn, so without the fixed font a
    // comparison would mean nothing and the test is skipped.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    // The font is set before the dialogs are built so that they are laid out with it, and the old
    // one is put back at the end for the tests that follow.
    QApplication::setFont(vxtest::FixedFont());
    {
        CColorDepthDlg depth(24, 8, true, false);
        vxtest::ExpectMatchesReference(depth.grab().toImage(), "dialog_501.png");
        CImageSizeDlg size(120, 160);
        vxtest::ExpectMatchesReference(size.grab().toImage(), "dialog_533.png");
    }
    QApplication::setFont(old);
}

} // namespace
