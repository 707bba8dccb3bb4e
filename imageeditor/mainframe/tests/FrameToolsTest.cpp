// The main frame's side of the drawing tools, read back as pixels of the frame.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screenview/ColorOptionBar.h"
#include "screenmain/MainFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/VxScreenView.h"

#include "ui/CommandRouter.h"

#include <QtTest/QTest>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

using namespace screencmd;
using namespace screentest;

namespace screentoolstest {

// Expected colour of an untouched pixel in a new document. It differs from kRed, so the pick
// colour check can tell a picked colour from the one set before.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The main frame's side of the tools: drop-down button images, option inputs, colour holder.
class FrameToolsTest : public ScreenFolders {
protected:
    // A failed ASSERT here leaves SetUp early, and GoogleTest then skips the test body but still
    // runs TearDown, so m_view is not used while null.
    void SetUp() override
    {
        ScreenFolders::SetUp();
        // The settings are static and outlive each test. Without this reset, a pen size of 19 left
        // by the up-down test could reach a test that expects to start at 1. It comes before the
        // frame is created so that the option inputs start from the defaults.
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        m_frame = std::make_unique<CMainFrame>(0, false, CUiLanguage::EnglishUS, ProgramFolder());
        ASSERT_TRUE(m_frame->OnCreate());
        m_frame->show();
        m_doc = std::make_unique<CScreenDocument>();
        ASSERT_TRUE(m_doc->OnNewDocument(20, 20));
        ASSERT_TRUE(m_frame->AddChild(m_doc.get(), nullptr));
        m_view = m_frame->ActiveView();
        ASSERT_NE(m_view, nullptr);
    }
    void TearDown() override
    {
        // The frame was given a raw pointer to the document, so it must go first, while the
        // document still exists.
        m_frame.reset();
        m_doc.reset();
        ScreenFolders::TearDown();
    }
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CScreenDocument> m_doc;
    // Not owned: it comes from the frame's ActiveView() and must not be used once the frame is
    // reset.
    CVxScreenView* m_view = nullptr;
};

TEST_F(FrameToolsTest, DropDownButtonsShowTheLastToolAndSelectionType)
{
    EXPECT_EQ(m_frame->ButtonImage(ID_DRAW_TOOL), 0) << "the pen of the initial update";
    EXPECT_EQ(m_frame->ButtonImage(ID_SELECT_TOOL), 5);
    // The rows end with the pen and the rectangle selection, the two starting states, so going
    // back to the first image (0 and 5) is checked as well as leaving it. Image numbers belong to
    // one button: 9 is the line on one and the same-colour selection on the other.
    const struct {
        unsigned command, button;
        int image;
    } rows[] = {{ID_TOOL_LINE, ID_DRAW_TOOL, 9},         {ID_TOOL_RECT, ID_DRAW_TOOL, 10},
                {ID_TOOL_ELLIPSE, ID_DRAW_TOOL, 11},     {ID_TOOL_PEN, ID_DRAW_TOOL, 0},
                {ID_SELECT_ELLIPSE, ID_SELECT_TOOL, 7},  {ID_SELECT_FREE, ID_SELECT_TOOL, 8},
                {ID_SELECT_SAME_COLOR, ID_SELECT_TOOL, 9}, {ID_SELECT_RECT, ID_SELECT_TOOL, 5}};
    // Each tool and each selection type shows a picture of its own.
    std::map<unsigned, std::vector<QImage>> pictures;
    for (const auto& r : rows) {
        m_view->Router()->Execute(r.command);
        EXPECT_EQ(m_frame->ButtonImage(r.button), r.image) << r.command;
        QToolBar* bar = r.button == ID_DRAW_TOOL ? m_frame->DrawToolBar() : m_frame->EditToolBar();
        for (QAction* a : bar->actions())
            if (GetControlId(a) == int(r.button)) {
                // Turned into a QImage because its comparison looks at the pixels. Pictures are
                // collected per button, so a tool is compared only with the earlier tools of the
                // same button.
                const QImage picture = a->icon().pixmap(24, 24).toImage();
                for (const QImage& other : pictures[r.button])
                    EXPECT_NE(picture, other) << r.command;
                pictures[r.button].push_back(picture);
            }
    }
    // Guards the loop above: if no action carried the button's id, the picture comparisons would
    // never run and would pass unnoticed.
    EXPECT_EQ(pictures[ID_DRAW_TOOL].size(), 4u);
    // -1 is the answer for a tool or selection type that has no picture on the drop-down button.
    EXPECT_EQ(CVxScreenView::DrawToolImage(CVxScreenView::TOOL_FILL), -1);
    EXPECT_EQ(CVxScreenView::SelectTypeImage(3), -1);
}

TEST_F(FrameToolsTest, OptionInputsReachTheView)
{
    QLineEdit* pen = m_frame->PenSizeEdit();
    QAbstractButton* fill = m_frame->FillCheck();
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(GetControlId(pen), 2134);
    EXPECT_EQ(GetControlId(fill), 2160);
    EXPECT_EQ(pen->text(), QStringLiteral("1"));
    EXPECT_FALSE(fill->isChecked());
    pen->selectAll();
    // The keys arrive one at a time, replacing the selected 1: "2" is within range, then "25"
    // exceeds 20, so both the edit and the stored size are cut to 20 and the range message
    // appears.
    QTest::keyClicks(pen, QStringLiteral("25"));
    EXPECT_EQ(CVxScreenView::SharedSettings().PenSize, 20);
    EXPECT_EQ(pen->text(), QStringLiteral("20"));
    ASSERT_FALSE(m_boxes->asked().empty());
    EXPECT_EQ(m_boxes->asked().back().text, "Valid number is 1 ~ 20");
    // Clearing the edit to type anew leaves it empty (0 is stored until a number comes).
    pen->selectAll();
    QTest::keyClick(pen, Qt::Key_Backspace);
    EXPECT_EQ(pen->text(), QString());
    EXPECT_EQ(CVxScreenView::SharedSettings().PenSize, 0);
    QTest::keyClicks(pen, QStringLiteral("7"));
    EXPECT_EQ(pen->text(), QStringLiteral("7"));
    EXPECT_EQ(CVxScreenView::SharedSettings().PenSize, 7);
    // Fill is offered for rectangles and ellipses only.
    for (unsigned tool : {ID_TOOL_RECT, ID_TOOL_PEN, ID_TOOL_ELLIPSE}) {
        m_view->Router()->Execute(tool);
        // No event loop runs between the command and the check, so the test queries the draw
        // tool's state itself before reading whether the fill check is enabled.
        CMyCmdUI ui(ID_DRAW_TOOL);
        m_view->Router()->QueryState(ui);
        EXPECT_EQ(fill->isEnabled(), tool != ID_TOOL_PEN) << tool;
    }
    // Relies on the loop ending with the ellipse tool: click() does nothing on a disabled button,
    // so ending on the pen would leave SolidBrush unchanged.
    fill->click();
    EXPECT_EQ(CVxScreenView::SharedSettings().SolidBrush, 1);
}

TEST_F(FrameToolsTest, DocumentColoursLiveInThePane)
{
    CColorSelectionPane* pane = m_frame->ColorPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetForeColor(), CColorSelectionPane::kForeDefault);
    EXPECT_EQ(pane->GetBackColor(), CColorSelectionPane::kBackDefault);
    // The setters reach the swatches, which show the new colour.
    m_doc->SetForeColor(kRed);
    m_doc->SetBackColor(RGB(1, 2, 3));
    EXPECT_EQ(pane->ForeSwatch()->GetColor(), kRed);
    EXPECT_EQ(pane->BackSwatch()->GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(m_doc->GetForeColor(), kRed);
    EXPECT_EQ(COLORREF(CVxScreenView::BackColor()), RGB(1, 2, 3));
    // The pick colour tool stores into the pane.
    m_view->Router()->Execute(ID_PICK_COLOR);
    // Mouse positions are relative to the control, so the picture's displayed origin is added to
    // land inside the image.
    const QPoint p(m_view->LeadWnd()->DstLeft() + 2, m_view->LeadWnd()->DstTop() + 2);
    m_view->OnMouseDown(CMyLeadWnd::BUTTON_LEFT, 0, p.x(), p.y());
    m_view->OnMouseUp(CMyLeadWnd::BUTTON_LEFT, 0, p.x(), p.y());
    // The foreground was red until now, so white can only have come from the picked pixel.
    EXPECT_EQ(pane->ForeSwatch()->GetColor(), kWhite);
}

// Colours chosen in the pane (the standard colour dialog, or the list's palette-relative
// colours) are what the pen and the fill tool paint with.
TEST_F(FrameToolsTest, ToolsPaintWithTheColourChosenInThePane)
{
    // Answers the colour dialog in code, choosing a colour and accepting. The runner is cleared
    // right after the click so that it does not stay in place for later dialogs.
    SetColorDialogRunner([](QColorDialog& dlg) {
        dlg.setCurrentColor(QColor(10, 200, 30));
        return int(QDialog::Accepted);
    });
    m_frame->ColorPane()->ForeSwatch()->click();
    SetColorDialogRunner(nullptr);
    EXPECT_EQ(m_doc->GetForeColor(), RGB(10, 200, 30));
    m_view->Router()->Execute(ID_TOOL_PEN);
    const QPoint p(m_view->LeadWnd()->DstLeft() + 1, m_view->LeadWnd()->DstTop() + 1);
    m_view->OnMouseDown(CMyLeadWnd::BUTTON_LEFT, 0, p.x(), p.y());
    m_view->OnMouseUp(CMyLeadWnd::BUTTON_LEFT, 0, p.x(), p.y());
    EXPECT_EQ(m_view->Lead().GetPixel(0, 0), RGB(10, 200, 30));
    // A palette-relative Back colour fills the white image (the fill ends).
    m_frame->ColorPane()->SetBackColor(vxcolor::PaletteRgb(0, 0, 128));
    m_view->Router()->Execute(ID_FILL_WITH);
    // An offset of 50 lies inside the 20-pixel picture only if it is shown at more than 2.5 times
    // its size, so this point depends on the view's enlargement.
    const QPoint q(m_view->LeadWnd()->DstLeft() + 50, m_view->LeadWnd()->DstTop() + 50);
    // The right button paints with the Back colour, where the pen's left click above used the Fore
    // colour.
    m_view->OnMouseDown(CMyLeadWnd::BUTTON_RIGHT, 0, q.x(), q.y());
    m_view->OnMouseUp(CMyLeadWnd::BUTTON_RIGHT, 0, q.x(), q.y());
    // The far corner shows that the fill spread from the clicked point, and the plain RGB value
    // that no palette marker stayed in the pixel. The pen's dot at (0, 0) has another colour, so
    // the fill leaves it alone.
    EXPECT_EQ(m_view->Lead().GetPixel(19, 19), RGB(0, 0, 128));
    EXPECT_EQ(m_view->Lead().GetPixel(0, 0), RGB(10, 200, 30));
    m_doc->SetModifiedFlag(false);
}

// The up-down control beside the pen size steps the edit's number and reaches the view.
TEST_F(FrameToolsTest, PenSizeUpDownStepsTheEdit)
{
    QLineEdit* pen = m_frame->PenSizeEdit();
    QSpinBox* spin = m_frame->OptionBar()->PenSizeSpin();
    EXPECT_EQ(GetControlId(spin), 2135);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 20);
    // The key goes to the edit, not the spin box, so this checks that the edit passes the arrows
    // on: 1 becomes 2, and stepBy(3) then gives 5.
    QTest::keyClick(pen, Qt::Key_Up);
    EXPECT_EQ(pen->text(), QStringLiteral("2"));
    EXPECT_EQ(CVxScreenView::SharedSettings().PenSize, 2);
    spin->stepBy(3);
    EXPECT_EQ(pen->text(), QStringLiteral("5"));
    EXPECT_EQ(CVxScreenView::SharedSettings().PenSize, 5);
    // Starts at the upper limit: Up must stay at 20 without wrapping to 1, and Down must still
    // work from there, giving 19.
    pen->setText(QStringLiteral("20"));
    QTest::keyClick(pen, Qt::Key_Up);
    EXPECT_EQ(pen->text(), QStringLiteral("20"));
    QTest::keyClick(pen, Qt::Key_Down);
    EXPECT_EQ(pen->text(), QStringLiteral("19"));
    EXPECT_EQ(CVxScreenView::SharedSettings().PenSize, 19);
}

}  // namespace screentoolstest
