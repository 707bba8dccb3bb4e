/*
 * Checks the pictograph picker dialog, its list and the docked palette. Dialog tests can hand in a
 * synthetic frame source in which each frame has its own colour, so the centre pixel of a drawn
 * entry tells which animation frame is showing. Timer ticks are fed by hand, and posted commands
 * are delivered with processEvents. The last chosen code outlives a dialog and is shared by later
 * ones, which is why the fixture resets it before each test; settings go to an ini file in a
 * temporary directory.
 */
#include "mailtools/SpecCharPicker.h"
#include "mailtools/ToolStrings.h"

#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DragDrop.h"
#include "vxtest/DataDir.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr QRgb kMask = 0xFF00FF;
const QRgb kFrameColour[3] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};

// A set of three pictographs with 1, 2 and 3 frames; frame j paints a pictograph's cell in
// kFrameColour[j], the rest of the image in the mask colour.
class ThreeFrameSet final : public ISpecCharFrames {
public:
    explicit ThreeFrameSet(std::vector<int> frames = {1, 2, 3}) : m_counts(std::move(frames))
    {
        // The set has as many images as its longest animation: {1, 2, 3} gives three. The count
        // list must not be empty, as the result of max_element is dereferenced, and no count may
        // exceed the three entries of kFrameColour.
        const int total = *std::max_element(m_counts.begin(), m_counts.end());
        for (int j = 0; j < total; ++j) {
            // Cells are 17 pixels apart with a one-pixel border, room for eight in one row.
            // Pictograph 2 fills x from 35 to 49 and y from 1 to 15.
            QImage img(8 * 17 + 1, 17 + 1, QImage::Format_RGB32);
            img.fill(kMask);
            for (int k = 0; k < int(m_counts.size()); ++k)
                if (m_counts[size_t(k)] > j)
                    for (int y = 0; y < 15; ++y)
                        for (int x = 0; x < 15; ++x)
                            img.setPixel(k * 17 + 1 + x, 1 + y, kFrameColour[j]);
            m_images.push_back(img);
        }
    }
    int GetSpecCharType() const override { return CSpecChar::Au; }
    int NumSpecChars() const override { return int(m_counts.size()); }
    // Codes run on from 0xF660, so index 2 is 0xF662; an index outside the set gives 0.
    unsigned IndexToShiftJis(int index) const override { return index >= 0 && index < NumSpecChars() ? 0xF660u + unsigned(index) : 0; }
    int GetCurrentDibNum() const override { return int(m_images.size()); }
    int GetCurrentAnimationSize(int index) const override { return m_counts[size_t(index)]; }
    const QImage* GetCurrentDib(int j) const override { return j >= 0 && j < int(m_images.size()) ? &m_images[size_t(j)] : nullptr; }
    const QImage* GetDefaultDib() const override { return &m_images[0]; }
    QRgb GetCurrentMaskColor() const override { return kMask; }
    void SetAnimation(int step) override { m_step = step; }
    void DrawSpecialCharByIndex(QPainter& painter, const QRect& rect, int index, int frame) const override
    {
        painter.fillRect(rect, QColor(kFrameColour[frame]));
    }
    int m_step = 0;

private:
    std::vector<int> m_counts;
    std::vector<QImage> m_images;
};

// Centre colour of entry index as the list draws it (not selected).
QRgb EntryColour(const CSpecCharListBox& list, int index)
{
    QImage img(23, 23, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    list.DrawEntry(p, img.rect(), index, false, false);
    p.end();
    // qRgb sets the alpha byte, so both sides of a comparison are cut to the low 24 bits.
    return img.pixel(11, 11) & 0xFFFFFF;
}

int g_beeps = 0;
// Counts beeps for as long as it lives: the constructor zeroes the counter and swaps the hook, the
// destructor puts the earlier hook back, even when an ASSERT leaves the test early.
struct BeepCounter {
    mailtools::BeepHook old;
    BeepCounter() { g_beeps = 0; old = mailtools::SetBeepHook([] { ++g_beeps; }); }
    ~BeepCounter() { mailtools::SetBeepHook(old); }
};

// The directory is declared before the profile because the profile's path is built from it;
// members are destroyed in reverse, so the directory goes after the profile.
struct PickerFixture : ::testing::Test {
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("mail.ini")).toStdString());
    void SetUp() override
    {
        mailtools::AddToolStrings(CStringTable::Current());
        CSpecCharDlg::ResetLastChosenCode();
        CSpecCharPopup::ResetLastChosenCode();
    }
};

TEST_F(PickerFixture, SingleImageStartsNoTimerAndAnimatedSetsCycleBackAfterSixTicks)
{
    CSpecCharDlg still(std::make_unique<ThreeFrameSet>(std::vector<int>{1, 1, 1}), &profile);
    EXPECT_FALSE(still.IsTimerStarted());

    auto owned = std::make_unique<ThreeFrameSet>();
    // The raw pointer is taken before ownership moves to the dialog and is valid only while dlg
    // lives.
    ThreeFrameSet* set = owned.get();
    CSpecCharDlg dlg(std::move(owned), &profile);
    ASSERT_TRUE(dlg.IsTimerStarted());
    CSpecCharListBox& list = *dlg.List();
    EXPECT_EQ(list.GetFrameTotal(), 3);
    // Frame of each pictograph after each tick: 1, 2 and 3 frames.
    const int expected[7][3] = {{0, 0, 0}, {0, 1, 1}, {0, 0, 2}, {0, 1, 0}, {0, 0, 1}, {0, 1, 2}, {0, 0, 0}};
    // Each pass compares first and ticks afterwards, so row t of the table is the state after t
    // ticks. The frame is t modulo the pictograph's frame count: at tick 5 that is 0, 5 % 2 = 1
    // and 5 % 3 = 2. All three meet at frame 0 after 6 ticks, the least common multiple; the
    // seventh pass leaves the counter at 7.
    for (int tick = 0; tick <= 6; ++tick) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(EntryColour(list, k), kFrameColour[expected[tick][k]] & 0xFFFFFF) << "tick " << tick << " entry " << k;
        dlg.OnTimer(CSpecCharDlg::kTimerId);
    }
    EXPECT_EQ(set->m_step, 7);
    dlg.OnTimer(99);  // another timer id is no animation step
    EXPECT_EQ(list.GetAnimationCounter(), 7);
}

TEST_F(PickerFixture, CounterWrapsAfter719)
{
    CSpecCharDlg dlg(std::make_unique<ThreeFrameSet>(), &profile);
    // 719 steps leave the counter at 719 and one more takes it to 0. 720 is a multiple of 2 and 3,
    // so animations of these lengths run on without a jump at the wrap.
    for (int i = 0; i < 719; ++i)
        dlg.List()->NextAnimationStep();
    EXPECT_EQ(dlg.List()->GetAnimationCounter(), 719);
    dlg.List()->NextAnimationStep();
    EXPECT_EQ(dlg.List()->GetAnimationCounter(), 0);
}

TEST_F(PickerFixture, SecondOpeningPreselectsLastChoiceAndTargetIsKept)
{
    {
        CSpecCharDlg dlg(std::make_unique<ThreeFrameSet>(), &profile);
        EXPECT_EQ(dlg.List()->GetSelectedIndex(), 0);
        EXPECT_TRUE(FindControl<QRadioButton>(&dlg, CSpecCharDlg::IDC_BODY)->isChecked());
        dlg.List()->setCurrentRow(2);
        FindControl<QRadioButton>(&dlg, CSpecCharDlg::IDC_SUBJECT)->setChecked(true);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.GetChosenCode(), 0xF662u);
        EXPECT_EQ(dlg.GetTarget(), 0);
    }
    // The default of -1 tells a missing entry from a stored 0, the value for the subject.
    EXPECT_EQ(profile.GetProfileInt("DlgSpecChar", "ReflectType", -1), 0);
    CSpecCharDlg again(std::make_unique<ThreeFrameSet>(), &profile);
    EXPECT_EQ(again.List()->GetSelectedIndex(), 2);
    EXPECT_TRUE(FindControl<QRadioButton>(&again, CSpecCharDlg::IDC_SUBJECT)->isChecked());
    // The palette keeps its own last choice.
    CSpecCharPopup popup(CSpecChar::Au, nullptr, &profile);
    EXPECT_EQ(CSpecCharPopup::LastChosenCode(), 0u);
}

TEST_F(PickerFixture, OkWithoutSelectionBeepsAndStays)
{
    BeepCounter beeps;
    CSpecCharDlg dlg(std::make_unique<ThreeFrameSet>(), &profile);
    dlg.show();
    // A new dialog preselects a row, so the selection has to be removed to reach the refusal.
    dlg.List()->clearSelection();
    FindControl<QPushButton>(&dlg, 1)->click();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.GetChosenCode(), 0u);
}

TEST_F(PickerFixture, TitleNamesTheCarrier)
{
    CSpecCharDlg dlg(std::make_unique<ThreeFrameSet>(), &profile);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pictograph(au)"));
    EXPECT_EQ(SpecCharCarrierName(CSpecChar::DoCoMo), "DoCoMo");
    EXPECT_EQ(SpecCharCarrierName(0), "");
}

TEST_F(PickerFixture, DragCarriesTheTwoBytesOfTheCode)
{
    // Row 1 is code 0xF661; its high byte goes first in the dropped bytes. For the text form, lead
    // byte F6 is 6 rows above F0 and trail byte 61 is 33 above 40, which gives U+E489.
    CSpecCharDlg dlg(std::make_unique<ThreeFrameSet>(), &profile);
    dlg.List()->setCurrentRow(1);
    std::unique_ptr<QMimeData> mime = dlg.List()->CreateDragData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(VxGetDropText(*mime).value_or(""), std::string("\xF6\x61", 2));
    // Other programs read UTF-8: F661 is the user-defined row's 6 * 188 + 33rd character.
    EXPECT_EQ(mime->text(), QString(QChar(0xE000 + 6 * 188 + 33)));
    dlg.List()->clearSelection();
    EXPECT_FALSE(dlg.List()->CreateDragData());
}

TEST_F(PickerFixture, PaletteApplyAndCloseButtonPostToOwner)
{
    QWidget owner;
    CCommandRouter router(&owner);
    std::vector<unsigned> got;
    router.OnCommand(CSpecCharPopup::kInsertCommand, [&] { got.push_back(CSpecCharPopup::kInsertCommand); });
    router.OnCommand(CSpecCharPopup::kToggleCommand, [&] { got.push_back(CSpecCharPopup::kToggleCommand); });
    CSpecCharPopup popup(CSpecChar::DoCoMo, &owner, &profile);
    ASSERT_GT(popup.List()->count(), 10);
    EXPECT_EQ(popup.List()->GetFrameTotal(), 1);
    popup.List()->setCurrentRow(5);
    FindControl<QPushButton>(&popup, CSpecCharPopup::IDC_APPLY)->click();
    EXPECT_EQ(popup.GetChosenCode(), CSpecChar(CSpecChar::DoCoMo).IndexToShiftJis(5));
    FindControl<QAbstractButton>(&popup, CDockableSideDlg::IDC_CLOSE)->click();
    // Apply and the close button only post their commands, so the owner's router sees them, in
    // order, once events are processed.
    QApplication::processEvents();
    EXPECT_EQ(got, (std::vector<unsigned>{CSpecCharPopup::kInsertCommand, CSpecCharPopup::kToggleCommand}));
    // Nothing selected: a beep and nothing posted.
    BeepCounter beeps;
    popup.List()->clearSelection();
    EXPECT_FALSE(popup.Apply());
    QApplication::processEvents();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(PickerFixture, PaletteStaysOpenOnEnterAndEscape)
{
    QWidget owner;
    CSpecCharPopup popup(CSpecChar::JPhone, &owner, &profile);
    popup.show();
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&popup, &press);
        EXPECT_TRUE(popup.isVisible()) << key;
    }
}

TEST_F(PickerFixture, ShippedSetHasOneImageAndNoTimer)
{
    CSpecCharDlg dlg(CSpecChar::Au, &profile);
    EXPECT_FALSE(dlg.IsTimerStarted());
    EXPECT_EQ(dlg.List()->count(), CSpecChar(CSpecChar::Au).NumSpecChars());
    dlg.resize(360, 300);
    dlg.show();
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/pictograph.png");
}

} // namespace
