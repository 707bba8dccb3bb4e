// The text tool through the view's mouse entry points: dialog answers scripted, the preview read
// from the control's picture, the placed text read back as pixels of the frame.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendialogs/CustomFontDlg.h"
#include "screendoc/ScreenChildFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/VxScreenView.h"

#include "vxtest/Screenshot.h"

#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>

#include <climits>

using namespace screencmd;
using namespace screentest;

namespace screentexttest {

// Follows text from the tool's first click to pixels in the frame. That click opens the font
// dialog, OK leaves the text pending, mouse moves preview it at screen scale, and a second left
// click draws it into the frame as one undo step. The dialog is answered by a static runner that
// works on its controls, and the resolution and colours are static too, so the fixture sets them
// for each test. Further tests call the clipped text drawing directly and check the font dialog
// alone: its enabled states and its CP932 text.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Bounds of a set of pixels (right and bottom inclusive); left INT_MAX when empty.
struct Extent {
    // The inverted start lets the first Add set all four sides. As right and bottom are inclusive,
    // right - left is the width less 1.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int count = 0;
    void Add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++count;
    }
};

class TextToolTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        CVxScreenView::ForeColor() = kBlue;
        CVxScreenView::BackColor() = kWhite;
        // Fixes the resolution so that point sizes give the same pixel heights on any display: 10
        // points are 10 * 96 / 72 = 13.33 pixels.
        CVxScreenView::SetLogPixelsYForTest(96);
        m_area.resize(900, 700);
        m_area.show();
    }
    void TearDown() override
    {
        CVxScreenView::SetTextDialogRunner(nullptr);
        CVxScreenView::SetLogPixelsYForTest(0);
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
        m_doc.reset();
        ScreenFolders::TearDown();
    }
    CVxScreenView* Open(int width, int height, int zoom, int edition = 0)
    {
        m_doc = std::make_unique<CScreenDocument>();
        EXPECT_TRUE(m_doc->OnNewDocument(width, height));
        auto* view = new CVxScreenView(m_doc.get(), edition);
        auto* child = new CChildFrame(view, nullptr);
        m_area.addSubWindow(child);
        child->resize(700, 500);
        child->show();
        view->OnInitialUpdate();
        view->OnFrameActivate(true);
        // The view picks its own first zoom, so it is stepped down and then up to the wanted one.
        while (view->Zoom() > zoom)
            view->OnViewZoomOut();
        while (view->Zoom() < zoom)
            view->OnViewZoomIn();
        return view;
    }
    // The dialog answers OK with text, effect, wrap and size (points), or Cancel.
    static void Answer(const std::string& text, int effect = 0, bool wrap = true, int points = 10, bool ok = true)
    {
        // Captures copies, because the runner is called after this function has returned.
        CVxScreenView::SetTextDialogRunner([=](CCustomFontDlg& dlg) {
            // The runner stands in for running the dialog, so it has to fill the controls itself
            // before it can set them.
            dlg.OnInitDialog();
            // A face with the Japanese glyphs, not whichever face the machine lists first.
            const int face = dlg.FaceCombo()->findText(QStringLiteral("IPAGothic"));
            // A fatal assertion cannot be used here: it returns nothing, while the lambda returns
            // an int.
            EXPECT_GE(face, 0) << "IPAGothic is not installed";
            dlg.FaceCombo()->setCurrentIndex(face);
            dlg.TextEdit()->setPlainText(QString::fromStdString(text));
            dlg.EffectCombo()->setCurrentIndex(effect);
            dlg.WrapBox()->setChecked(wrap);
            dlg.SizeCombo()->setCurrentIndex(dlg.SizeCombo()->findData(points));
            // Cancel comes after the controls were changed and without accept(), so the changes
            // must have no effect.
            if (!ok)
                return 0;
            dlg.accept();
            return 1;
        });
    }
    // Control point of image pixel (px, py).
    static QPoint At(CVxScreenView* v, int px, int py)
    {
        // The exact corner of the pixel, so that tests can compare preview edges with the cursor
        // directly. At zoom 5, pixel 30 starts 150 control pixels right of the image's left edge.
        return {v->LeadWnd()->DstLeft() + px * v->Zoom(), v->LeadWnd()->DstTop() + py * v->Zoom()};
    }
    static void Click(CVxScreenView* v, QPoint p, int button = CMyLeadWnd::BUTTON_LEFT, int shift = 0)
    {
        v->OnMouseDown(button, shift, p.x(), p.y());
        v->OnMouseUp(button, shift, p.x(), p.y());
    }
    // Frame pixels of colour c.
    static Extent FramePixels(CVxScreenView* v, COLORREF c)
    {
        Extent e;
        for (int y = 0; y < v->Lead().GetBitmapHeight(); ++y)
            for (int x = 0; x < v->Lead().GetBitmapWidth(); ++x)
                if (v->Lead().GetPixel(x, y) == c)
                    e.Add(x, y);
        return e;
    }
    // Control pixels that differ from before and have colour c.
    static Extent ScreenChange(const QImage& before, const QImage& after, QRgb c)
    {
        // Comparing with the earlier picture keeps out pixels that had the colour already, and the
        // mask ignores alpha. Both pictures must have the same size, since before is read at every
        // position of after.
        Extent e;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y) && (after.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF))
                    e.Add(x, y);
        return e;
    }

    QMdiArea m_area;
    std::unique_ptr<CScreenDocument> m_doc;
};

TEST_F(TextToolTest, PreviewCellAndPlacedHeightFollowZoomAndResolution)
{
    CVxScreenView* v = Open(60, 40, 3);
    ASSERT_EQ(v->Zoom(), 3);
    Answer("Text");
    v->Router()->Execute(ID_TOOL_TEXT);
    ASSERT_EQ(v->Tool(), CVxScreenView::TOOL_TEXT);
    const QPoint p = At(v, 5, 10);
    Click(v, p);
    ASSERT_TRUE(v->IsTextPending());
    EXPECT_TRUE(v->IsBusy());
    EXPECT_EQ(v->Text().pointSize, 10);
    // The preview is drawn when the control renders, so a move and a rendering both come before
    // the font height is read.
    v->OnMouseMove(0, 0, p.x() + 1, p.y());
    (void)v->LeadWnd()->RenderedImage();
    // 13.33 pixels times zoom 3 is 40. The scaling comes before the rounding; a rounded 13 would
    // give 39.
    EXPECT_EQ(v->LastTextFontHeight(), 40);
    // A positive height is the cell: the font made from it is 40 pixels from ascent to descent.
    VxLogFont lf;
    lf.lfFaceName = "DejaVu Sans";
    lf.lfHeight = 40;
    QFont font;
    ASSERT_TRUE(CVxScreenView::CreateTextFont(false, lf, font));
    EXPECT_NEAR(QFontMetrics(font).height(), 40, 1);
    const int undo = m_doc->GetHistory().GetCount();
    Click(v, p);
    EXPECT_FALSE(v->IsTextPending());
    EXPECT_FALSE(v->IsBusy());
    // The frame has no zoom, so the same 10 points come to 13 pixels.
    EXPECT_EQ(v->LastTextFontHeight(), 13);
    EXPECT_EQ(m_doc->GetHistory().GetCount(), undo + 1);
    const Extent placed = FramePixels(v, kBlue);
    ASSERT_GT(placed.count, 0);
    // Top-left 9 control pixels above the cursor (3 image pixels), plus h = 1 pixel.
    EXPECT_GE(placed.left, 5);
    EXPECT_GE(placed.top, 10 - 3);
    // The cell starts at row 10 - 3 = 7 and is 13 high, so the text must end by row 20.
    EXPECT_LE(placed.bottom, 10 - 3 + 13);
}

TEST_F(TextToolTest, DialogHeightsKeepTheirPointSizes)
{
    CVxScreenView* v = Open(60, 40, 1);
    // Each size loses a third of a pixel on the way to a whole height and must still come back: 16
    // points are 21.33 pixels, kept as 21, which is 15.75 points, and rounding to the nearest
    // gives 16 again. Cutting off the fraction would give 15.
    for (int points : {10, 16, 22, 28}) {
        Answer("x", 0, true, points);
        ASSERT_EQ(v->EditTextSettings(), 1);
        EXPECT_EQ(v->Text().pointSize, points);
    }
}

TEST_F(TextToolTest, ShiftPreviewsVerticalAndPlacesHorizontal)
{
    CVxScreenView* v = Open(60, 40, 5);
    // Unwrapped: the three characters stay on one line whatever the face's widths.
    Answer("\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d", 0, false);  // "縦書き"
    v->OnToolText();
    const QPoint p = At(v, 30, 4);
    Click(v, p);
    ASSERT_TRUE(v->IsTextPending());
    // Taken with the text pending but before a move, so the later differences come from the
    // preview.
    const QImage before = v->LeadWnd()->RenderedImage();
    const QRgb blue = qRgb(0, 0, 255);
    // Shift goes on, off and on again to show that each move reads the key afresh, instead of the
    // first one fixing the direction.
    struct {
        int shift;
        bool left;
    } rows[] = {{CMyLeadWnd::SHIFT_SHIFT, true}, {0, false}, {CMyLeadWnd::SHIFT_SHIFT, true}};
    // Grows with each row so that no move repeats the cursor position before it.
    int dx = 1;
    for (const auto& r : rows) {
        v->OnMouseMove(0, r.shift, p.x() + dx, p.y());
        const Extent e = ScreenChange(before, v->LeadWnd()->RenderedImage(), blue);
        ASSERT_GT(e.count, 0) << r.shift;
        if (r.left) {
            EXPECT_LT(e.right, p.x() + dx) << "columns run leftwards from the cursor";
            // Three characters one above the other: taller than wide.
            EXPECT_GT(e.bottom - e.top, e.right - e.left);
        } else {
            EXPECT_GE(e.left, p.x() + dx);
            EXPECT_GT(e.right - e.left, e.bottom - e.top);
        }
        ++dx;
    }
    // The press alone places the text, so no release is needed before the frame is read. Shift is
    // held, yet the result is horizontal: it turns the preview only.
    v->OnMouseDown(CMyLeadWnd::BUTTON_LEFT, CMyLeadWnd::SHIFT_SHIFT, p.x(), p.y());
    const Extent placed = FramePixels(v, kBlue);
    ASSERT_GT(placed.count, 0);
    EXPECT_GE(placed.left, 30);
    EXPECT_GT(placed.right - placed.left, placed.bottom - placed.top) << "placed text is horizontal";
}

TEST_F(TextToolTest, WrapBreaksInsideTheImageAndNoWrapClipsAtItsEdge)
{
    Extent placed[2];
    for (bool wrap : {false, true}) {
        CVxScreenView* v = Open(100, 80, 1);
        Answer("wwww wwww wwww wwww wwww", 0, wrap);
        v->OnToolText();
        Click(v, At(v, 2, 20));
        Click(v, At(v, 2, 20));
        placed[wrap] = FramePixels(v, kBlue);
        ASSERT_GT(placed[wrap].count, 0) << wrap;
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
    }
    EXPECT_EQ(placed[false].right, 99) << "without wrap the line runs to the right edge";
    EXPECT_LT(placed[true].right, 99) << "with wrap it breaks at a space inside the image";
    EXPECT_GT(placed[true].bottom - placed[true].top, 2 * (placed[false].bottom - placed[false].top))
        << "with wrap it takes more lines";
}

TEST_F(TextToolTest, ShadowDepthIsTwiceTheZoom)
{
    CVxScreenView* v = Open(60, 40, 5);
    // The shadow takes the background colour; red sets it apart from the blue text and the white
    // image.
    CVxScreenView::BackColor() = kRed;
    Answer("I", 1);
    v->OnToolText();
    const QPoint p = At(v, 10, 10);
    Click(v, p);
    const QImage before = v->LeadWnd()->RenderedImage();
    v->OnMouseMove(0, 0, p.x() + 1, p.y());
    const QImage after = v->LeadWnd()->RenderedImage();
    const Extent fore = ScreenChange(before, after, qRgb(0, 0, 255));
    const Extent shadow = ScreenChange(before, after, qRgb(255, 0, 0));
    ASSERT_GT(fore.count, 0);
    ASSERT_GT(shadow.count, 0);
    // Right and bottom edges are compared because the shadow sticks out there, while the text can
    // cover part of its left and top. Depth 2 x zoom 5 = 10 control pixels.
    EXPECT_EQ(shadow.right - fore.right, 10);
    EXPECT_EQ(shadow.bottom - fore.bottom, 10);
    // Placed: two image pixels.
    Click(v, p);
    const Extent placedFore = FramePixels(v, kBlue), placedShadow = FramePixels(v, kRed);
    ASSERT_GT(placedShadow.count, 0);
    EXPECT_EQ(placedShadow.right - placedFore.right, 2);
    EXPECT_EQ(placedShadow.bottom - placedFore.bottom, 2);
}

TEST_F(TextToolTest, PendingTextIsDroppedWithoutDrawing)
{
    // act is what the user does after the first click; dialogOk is the answer that click's dialog
    // gets.
    struct {
        const char* name;
        std::function<void(CVxScreenView*, QPoint)> act;
        bool dialogOk;
    } rows[] = {
        {"cancel", [](CVxScreenView*, QPoint) {}, false},
        {"right_button", [](CVxScreenView* v, QPoint p) { Click(v, p, CMyLeadWnd::BUTTON_RIGHT); }, true},
        {"other_tool",
         [](CVxScreenView* v, QPoint p) {
             v->OnToolLine();
             v->OnMouseMove(0, 0, p.x() + 3, p.y());
             v->OnToolText();
             Click(v, p);  // opens the dialog again: no text placed
         },
         false},
    };
    for (const auto& r : rows) {
        CVxScreenView* v = Open(60, 40, 1);
        Answer("Text", 0, true, 10, r.dialogOk);
        v->OnToolText();
        const QPoint p = At(v, 5, 20);
        Click(v, p);
        EXPECT_EQ(v->IsTextPending(), r.dialogOk) << r.name;
        // From here a dialog is cancelled, so one opened by act cannot leave new text pending.
        Answer("Text", 0, true, 10, false);
        r.act(v, p);
        EXPECT_FALSE(v->IsTextPending()) << r.name;
        EXPECT_FALSE(v->IsBusy()) << r.name;
        EXPECT_EQ(FramePixels(v, kBlue).count, 0) << r.name;
        EXPECT_FALSE(m_doc->GetHistory().CanUndo()) << r.name;
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
    }
}

TEST_F(TextToolTest, ViewOnlyEditionHasNoTextTool)
{
    CVxScreenView* v = Open(60, 40, 1, 10);
    bool asked = false;
    CVxScreenView::SetTextDialogRunner([&asked](CCustomFontDlg&) {
        asked = true;
        return 1;
    });
    // Called directly and not through the router, so the refusal has to come from the handler
    // itself.
    v->OnToolText();
    Click(v, At(v, 5, 20));
    EXPECT_EQ(v->Tool(), CVxScreenView::TOOL_NONE);
    EXPECT_FALSE(asked);
}

// DrawClippedText's result and what it draws.
TEST_F(TextToolTest, ClippedTextResults)
{
    using vxtextlayout::Box;
    VxLogFont lf;
    lf.lfFaceName = "DejaVu Sans";
    lf.lfHeight = 20;
    // layout is the box the text is arranged in and clip the part that may be painted; result is 1
    // when something is drawn and 0 when nothing is. Vertical columns start at the right: the only
    // column of hidden_columns lies near x = 200, while clip ends at 150. The last row ends in a
    // CP932 lead byte without its second byte, and the a before it must still be drawn.
    struct {
        const char* name;
        Box layout, clip;
        std::string text;
        bool vertical, wrap;
        std::string face;
        int result;
        bool drawn;
    } rows[] = {
        {"horizontal", {0, 0, 200, 100}, {0, 0, 200, 100}, "ab", false, false, "DejaVu Sans", 1, true},
        {"apart", {0, 0, 50, 50}, {60, 60, 100, 100}, "ab", false, false, "DejaVu Sans", 0, false},
        {"no_face", {0, 0, 200, 100}, {0, 0, 200, 100}, "ab", false, false, "", 0, false},
        {"vertical", {0, 0, 200, 100}, {0, 0, 200, 100}, "ab", true, false, "DejaVu Sans", 1, true},
        // Two hidden columns on the right, one line: nothing to draw.
        {"hidden_columns", {0, 0, 200, 100}, {0, 0, 150, 100}, "ab", true, false, "DejaVu Sans", 0, false},
        {"lead_byte_end", {0, 0, 200, 100}, {0, 0, 200, 100}, "a\x82", true, true, "DejaVu Sans", 1, true},
    };
    for (const auto& r : rows) {
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        lf.lfFaceName = r.face;
        int result = 0;
        {
            // The painter has to end before the image is read, hence the inner block.
            QPainter p(&img);
            result = CVxScreenView::DrawClippedText(p, r.layout, r.clip, r.text, lf, kBlue, r.wrap, r.vertical);
        }
        EXPECT_EQ(result, r.result) << r.name;
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    drawn = true;
                    // The scan stops at the first coloured pixel, going row by row, and that one
                    // must lie inside clip, whose right and bottom are exclusive.
                    EXPECT_TRUE(x >= r.clip.left && x < r.clip.right && y >= r.clip.top && y < r.clip.bottom) << r.name;
                    break;
                }
        EXPECT_EQ(drawn, r.drawn) << r.name;
    }
}

TEST_F(TextToolTest, VerticalPreviewScreenshot)
{
    // The picture depends on the glyphs of this face, so without it the test is skipped and not
    // failed.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    CVxScreenView* v = Open(40, 30, 5);
    CVxScreenView::SetTextDialogRunner([](CCustomFontDlg& dlg) {
        dlg.OnInitDialog();
        dlg.FaceCombo()->setCurrentIndex(dlg.FaceCombo()->findText(QStringLiteral("DejaVu Sans")));
        dlg.SizeCombo()->setCurrentIndex(dlg.SizeCombo()->findData(8));
        // Two lines become two columns, and mix Japanese, Latin letters and a tab.
        dlg.TextEdit()->setPlainText(QString::fromUtf8("\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d\nAb\tc"));
        dlg.accept();
        return 1;
    });
    v->OnToolText();
    const QPoint p = At(v, 30, 3);
    Click(v, p);
    v->OnMouseMove(0, CMyLeadWnd::SHIFT_SHIFT, p.x() + 1, p.y() + 9);
    const QImage shot = v->LeadWnd()->RenderedImage().copy(0, 0, 200, 150);
    vxtest::ExpectMatchesReference(shot, "view_text_vertical_preview.png");
}

TEST(CustomFontDlgTest, EffectAndRotationStates)
{
    VxLogFont lf;
    lf.lfFaceName = "DejaVu Sans";
    lf.lfHeight = 13;
    CCustomFontDlg dlg(lf, 0x1040103, 96);
    // The dialog adds bit 0x10 to the flags it was given.
    EXPECT_EQ(dlg.Flags(), 0x1040113u);
    dlg.m_bWrap = true;
    dlg.OnInitDialog();
    // A height of 13 at 96 per inch is 13 * 72 / 96 = 9.75 points, shown as 10.
    EXPECT_EQ(dlg.SizeCombo()->currentData().toInt(), 10);
    EXPECT_TRUE(dlg.StrikeOutBox()->isEnabled());
    EXPECT_FALSE(dlg.RotationEdit()->isEnabled());
    // An effect swaps what may be edited: strike-out, underline and style go off, rotation comes
    // on.
    dlg.EffectCombo()->setCurrentIndex(1);
    EXPECT_EQ(dlg.EffectCombo()->currentText(), QStringLiteral("Shadow"));
    EXPECT_FALSE(dlg.StrikeOutBox()->isEnabled());
    EXPECT_FALSE(dlg.UnderlineBox()->isEnabled());
    EXPECT_FALSE(dlg.StyleCombo()->isEnabled());
    EXPECT_TRUE(dlg.RotationEdit()->isEnabled());
    EXPECT_TRUE(dlg.WrapBox()->isEnabled());
    dlg.RotationEdit()->setValue(45);
    // Rotation and wrapping exclude each other: a non-zero angle clears the box as well as
    // disabling it, and going back to zero enables it again.
    EXPECT_FALSE(dlg.WrapBox()->isChecked());
    EXPECT_FALSE(dlg.WrapBox()->isEnabled());
    dlg.RotationEdit()->setValue(0);
    EXPECT_TRUE(dlg.WrapBox()->isEnabled());
    // Japanese text crosses into the dialog and back as CP932 with CR LF.
    dlg.TextEdit()->setPlainText(QString::fromUtf8("\xe6\x96\x87\n2"));
    dlg.accept();
    EXPECT_EQ(dlg.m_strText, "\x95\xb6\r\n2");
    EXPECT_EQ(dlg.m_nEffect, 1);
    // 10 points come back as 13 pixels; the minus sign marks a character height, not a cell
    // height, as in a Windows LOGFONT.
    EXPECT_EQ(dlg.GetLogFont().lfHeight, -13);
}

// The text and the face are kept in CP932: OK refuses a character it cannot hold, naming it
// (the text only becomes pixels: it "cannot be drawn"), keeps the dialog open and leaves the
// text as it was. The face the font then names is the bytes OK checked.
TEST(CustomFontDlgTest, TextCp932CannotHoldIsRefused)
{
    const std::string kBefore = "Please input text.";
    // A row with told expects a refusal with that message; null expects OK. For a refused face,
    // stored shows that the valid text is not kept either, so OK takes both or neither.
    struct Row {
        const char* name;
        const char* typed;   // UTF-8, LF between lines
        const char* face;    // null: DejaVu Sans
        const char* told;    // null: accepted
        std::string stored;  // CP932 after OK
        std::string font;    // the font's face after OK (CP932)
    } rows[] = {
        {"Japanese", "\xe5\x86\x99\xe7\x9c\x9f\nA", nullptr, nullptr, "\x8e\xca\x90\x5e\r\nA", "DejaVu Sans"},
        {"CafeJapanese", "Caf\xc3\xa9 \xe5\x86\x99\xe7\x9c\x9f", nullptr, "\xc3\xa9 cannot be drawn.", kBefore, "DejaVu Sans"},
        {"EAcute", "Caf\xc3\xa9", nullptr, "\xc3\xa9 cannot be drawn.", kBefore, "DejaVu Sans"},
        {"UUmlaut", "F\xc3\xbcr Elise\n\xe5\x86\x99", nullptr, "\xc3\xbc cannot be drawn.", kBefore, "DejaVu Sans"},
        {"Euro", "10 \xe2\x82\xac", nullptr, "\xe2\x82\xac cannot be drawn.", kBefore, "DejaVu Sans"},
        {"EnDash", "a \xe2\x80\x93 b", nullptr, "\xe2\x80\x93 cannot be drawn.", kBefore, "DejaVu Sans"},
        {"NoPlainForm", "\xf0\x9f\x98\x80", nullptr, "\xf0\x9f\x98\x80 cannot be drawn.", kBefore, "DejaVu Sans"},
        {"FaceName", "A", "Caf\xc3\xa9 Sans", "\xc3\xa9 cannot be used here.", kBefore, "DejaVu Sans"},
        // A yen sign keeps as its full-width twin (0x818F); decomposed ガ (カ U+30AB and the
        // voicing mark U+3099) as ガ (0x834B): the bytes the check took, not a second conversion.
        {"FaceYen", "A", "Yen\xc2\xa5 \xe5\x86\x99", nullptr, "A", "Yen\x81\x8f \x8e\xca"},
        {"FaceDecomposed", "A", "\xe3\x82\xab\xe3\x82\x99 Gothic", nullptr, "A", "\x83\x4b Gothic"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        VxLogFont lf;
        lf.lfFaceName = "DejaVu Sans";
        CCustomFontDlg dlg(lf, 0x1040103, 96);
        dlg.m_strText = kBefore;
        dlg.OnInitDialog();
        if (r.face) {
            dlg.FaceCombo()->addItem(QString::fromUtf8(r.face));
            dlg.FaceCombo()->setCurrentIndex(dlg.FaceCombo()->count() - 1);
        }
        dlg.TextEdit()->setPlainText(QString::fromUtf8(r.typed));
        // Collects the message boxes from here on, one script per row.
        CMessageBoxScript boxes;
        dlg.accept();
        // A dialog that was never closed also reports Rejected, since that is the starting value
        // of result().
        EXPECT_EQ(dlg.result(), r.told ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(boxes.Texts(), r.told ? std::vector<std::string>{r.told} : std::vector<std::string>{});
        EXPECT_EQ(dlg.m_strText, r.stored);
        EXPECT_EQ(dlg.GetLogFont().lfFaceName, r.font);
    }
}

TEST(CustomFontDlgScreenshot, Shadow)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // The application font is global; it is restored after the inner block has destroyed the
    // dialog.
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        VxLogFont lf;
        lf.lfFaceName = "DejaVu Sans";
        lf.lfHeight = 13;
        CCustomFontDlg dlg(lf, 0x1040103, 96);
        dlg.m_strText = "Please input text.";
        dlg.OnInitDialog();
        // The face list fits its longest name: only the chosen face, whatever the machine has.
        dlg.FaceCombo()->clear();
        dlg.FaceCombo()->addItem(QStringLiteral("DejaVu Sans"));
        dlg.FaceCombo()->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        dlg.EffectCombo()->setCurrentIndex(1);
        dlg.resize(480, 400);
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "dialog_507_shadow.png");
    }
    QApplication::setFont(old);
}

} // namespace screentexttest
