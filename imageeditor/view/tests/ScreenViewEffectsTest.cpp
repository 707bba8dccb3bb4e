// Modify Image commands of the view: tones under both ids, cancelled dialogs, effects, turns and
// the colour count, read back as pixels and undo history.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendoc/ScreenChildFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/VxScreenView.h"

#include "imaging/ImagingError.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QSpinBox>

using namespace screencmd;
using namespace screentest;

namespace screeneffectstest {

// Runs the view's image commands through its command router and compares the resulting bitmap, the
// number of dialogs and the undo history with fixed expectations. A test opens a document, a view
// and a child frame, installs a scripted answer for the imaging dialogs, executes command ids and
// reads the frame back through Lead(). The last test uses a document that throws during its update
// and watches the error reach a reporting hook. View settings, the dialog runner and the imaging
// host are static, so they outlive a view and have to be put back.
constexpr COLORREF kRed = RGB(200, 0, 0);

class EffectsTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        m_area.resize(900, 700);
        m_area.show();
    }
    void TearDown() override
    {
        // The runner holds a pointer to this fixture, so it is removed before the fixture dies.
        CMyLeadDlg::SetRunner(nullptr);
        // The windows go before the document because their views were built on a raw pointer to
        // it. subWindowList() returns a copy, so deleting does not disturb the loop.
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
        m_doc.reset();
        ScreenFolders::TearDown();
    }
    // A 20 x 10 red image with a white pixel at (1, 2).
    CVxScreenView* Open(int edition = 0)
    {
        m_doc = std::make_unique<CScreenDocument>();
        EXPECT_TRUE(m_doc->OnNewDocument(20, 10));
        auto* view = new CVxScreenView(m_doc.get(), edition);
        auto* child = new CChildFrame(view, nullptr);
        m_area.addSubWindow(child);
        child->show();
        view->OnInitialUpdate();
        CLeadBitmap bmp(20, 10, 24, kRed);
        bmp.SetPixel(1, 2, RGB(255, 255, 255));
        EXPECT_EQ(view->Lead().SetBitmap(&bmp), 0);
        return view;
    }
    // Answers every imaging dialog: OK with value (when not null) or Cancel.
    void Answer(bool ok, std::optional<double> value = std::nullopt)
    {
        // Controls are found by object name, so one runner serves the different dialogs and skips
        // a control a dialog lacks. The value is entered before a Cancel too, which gives a
        // cancelled dialog something it must discard.
        CMyLeadDlg::SetRunner([ok, value, this](QDialog& d) {
            ++m_dialogs;
            if (value) {
                if (auto* s = d.findChild<QSpinBox*>(QStringLiteral("value")))
                    s->setValue(int(*value));
                if (auto* a = d.findChild<QDoubleSpinBox*>(QStringLiteral("angle")))
                    a->setValue(*value);
            }
            return ok;
        });
    }

    QMdiArea m_area;
    std::unique_ptr<CScreenDocument> m_doc;
    int m_dialogs = 0;
};

TEST_F(EffectsTest, CancelledToneLeavesImageAndHistory)
{
    CVxScreenView* v = Open();
    const CLeadBitmap before = v->Lead().GetBitmap();
    Answer(false, 500);
    // Execute still returns true when the dialog is cancelled: it tells that the id was handled,
    // not that the image changed. Eight ids give eight dialogs.
    for (unsigned id : {ID_BRIGHTNESS, ID_CONTRAST_AU, ID_HUE, ID_SATURATION_AU, ID_MOSAIC, ID_ROTATE,
                        ID_ROTATE_DIAGONAL, ID_GRADATION})
        ASSERT_TRUE(v->Router()->Execute(id)) << id;
    EXPECT_EQ(m_dialogs, 8);
    EXPECT_EQ(v->Lead().GetBitmap(), before);
    EXPECT_FALSE(m_doc->CanUndo());
    EXPECT_FALSE(m_doc->IsModified());
}

// Each "Colour" id gives exactly what its "Color" id gives.
TEST_F(EffectsTest, ColourIdsActAsColorIds)
{
    const struct {
        unsigned us, au;
        int value;
    } pairs[] = {{ID_BRIGHTNESS, ID_BRIGHTNESS_AU, -300}, {ID_CONTRAST, ID_CONTRAST_AU, 400},
                 {ID_HUE, ID_HUE_AU, 120}, {ID_SATURATION, ID_SATURATION_AU, -500}, {ID_INVERT, ID_INVERT_AU, 0}};
    for (const auto& p : pairs) {
        CLeadBitmap results[2];
        for (int i = 0; i < 2; ++i) {
            // Both ids start from a fresh image; a second run on the same one would add to the
            // first.
            CVxScreenView* v = Open();
            Answer(true, p.value);
            ASSERT_TRUE(v->Router()->Execute(i == 0 ? p.us : p.au));
            results[i] = v->Lead().GetBitmap();
            EXPECT_TRUE(m_doc->CanUndo());
            // Without this, two ids that both do nothing would pass the comparison below.
            EXPECT_NE(results[i].GetPixel(5, 5), kRed) << p.us;
            for (QMdiSubWindow* w : m_area.subWindowList())
                delete w;
        }
        EXPECT_EQ(results[0], results[1]) << p.us;
    }
}

TEST_F(EffectsTest, EffectsAndTurnsChangeTheFrameWithOneSnapshot)
{
    // Positions follow from the start at (1, 2) in 20 x 10: a horizontal flip gives x = 19 - 1 =
    // 18, a vertical one y = 9 - 2 = 7. The 45 degree slant moves column x down by 19 - x rows, so
    // column 1 goes down 18, from row 2 to 20, and the height grows by 19 to 29.
    const struct {
        unsigned id;
        std::optional<double> value;
        int w, h;
        int wx, wy;  // where the white pixel went
    } cases[] = {
        {ID_FLIP_VERTICAL, {}, 20, 10, 1, 7},
        {ID_FLIP_HORIZONTAL, {}, 20, 10, 18, 2},
        {ID_ROTATE, 180.0, 20, 10, 18, 7},
        {ID_ROTATE_DIAGONAL, 45.0, 20, 29, 1, 20},  // columns slide down
    };
    for (const auto& c : cases) {
        CVxScreenView* v = Open();
        Answer(true, c.value);
        ASSERT_TRUE(v->Router()->Execute(c.id));
        EXPECT_EQ(v->Lead().GetBitmapWidth(), c.w) << c.id;
        EXPECT_EQ(v->Lead().GetBitmapHeight(), c.h) << c.id;
        EXPECT_EQ(v->Lead().GetPixel(c.wx, c.wy), RGB(255, 255, 255)) << c.id;
        // One undo must empty the history, which shows that the command took a single snapshot.
        ASSERT_TRUE(m_doc->Undo());
        EXPECT_FALSE(m_doc->CanUndo()) << c.id;
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
    }
}

TEST_F(EffectsTest, CancelNoiseOnlyAtFourBitsOrFewer)
{
    CVxScreenView* v = Open();
    for (int bits : {1, 4, 8, 24}) {
        m_doc->SetBitsPixel(bits);
        CMyCmdUI ui(ID_CANCEL_NOISE);
        ASSERT_TRUE(v->Router()->QueryState(ui));
        EXPECT_EQ(ui.enabled(), bits <= 4) << bits;
    }
}

TEST_F(EffectsTest, ColourCountAndSpelling)
{
    CVxScreenView* v = Open();
    EXPECT_EQ(v->OnCountColors(), 2);
    CLeadBitmap one(20, 10, 24, kRed);
    ASSERT_EQ(v->Lead().SetBitmap(&one), 0);
    ASSERT_TRUE(v->Router()->Execute(ID_COLOR_COUNT));
    EXPECT_EQ(m_boxes->Texts().back(), "1 colors are used.");
    CUiLanguage::Instance().OverrideAustralianSpelling(true);
    ASSERT_TRUE(v->Router()->Execute(ID_COLOR_COUNT));
    EXPECT_EQ(m_boxes->Texts().back(), "1 colours are used.");
}

TEST_F(EffectsTest, ViewOnlyEditionLeavesEffectsAlone)
{
    CVxScreenView* v = Open(10);
    const CLeadBitmap before = v->Lead().GetBitmap();
    // The answer is OK with a real value, so a dialog that did open would show in the count.
    Answer(true, 30);
    for (unsigned id : {ID_SOFTEN, ID_FLIP_VERTICAL, ID_MOSAIC, ID_ROTATE, ID_GRADATION})
        v->Router()->Execute(id);
    EXPECT_EQ(v->Lead().GetBitmap(), before);
    EXPECT_EQ(m_dialogs, 0);
}

// A document whose next update fails as a frame that cannot be composed fails.
class FailingDocument : public CScreenDocument {
public:
    // Zero means no failure; another value is the imaging code thrown by the next update only.
    short failWith = 0;
    void UpdateAllViews(int hint) override
    {
        if (const short code = failWith) {
            // Cleared before the throw, since nothing after it runs; later updates then go
            // through.
            failWith = 0;
            ThrowImaging(code, "no memory for the frame");
        }
        CScreenDocument::UpdateAllViews(hint);
    }
};

// An imaging error within a command ends the command, not the program: the view shows the
// document's current frame again and the error is reported; the next command works.
TEST_F(EffectsTest, ImagingErrorEndsOnlyTheCommand)
{
    auto doc = std::make_unique<FailingDocument>();
    // Taken before the move, because m_doc's type does not show failWith. Moving the pointer
    // leaves the object where it is.
    FailingDocument& failing = *doc;
    ASSERT_TRUE(doc->OnNewDocument(20, 10));
    doc->GetLead().InsertBitmapListItem(-1, CLeadBitmap(20, 10, 24, RGB(0, 0, 200)), 100);
    m_doc = std::move(doc);
    auto* view = new CVxScreenView(m_doc.get(), 0);
    auto* child = new CChildFrame(view, nullptr);
    m_area.addSubWindow(child);
    child->show();
    view->OnInitialUpdate();
    std::vector<int> reports;
    CVxScreenView::SetImagingHost({nullptr, nullptr, [&reports](int code) {
                                       reports.push_back(code);
                                       return true;
                                   }});
    for (const short code : {IMG_ERROR_NO_MEMORY, IMG_ERROR_TOO_LARGE}) {
        SCOPED_TRACE(code);
        reports.clear();
        failing.failWith = code;
        // Steps to whichever of the two frames is not current. Whether or not a failed step keeps
        // its new frame number, two of them end at frame 0 (0, 1, 0 or 0, 0, 0), so the later
        // next-frame command lands on frame 1.
        const unsigned step = m_doc->GetCurrentFrame() == 0 ? ID_NEXT_FRAME : ID_PREV_FRAME;
        EXPECT_NO_THROW(view->Router()->Execute(step));
        EXPECT_EQ(reports, std::vector<int>{code});
        ASSERT_NE(view->Lead().Bitmap(), nullptr);
        EXPECT_EQ(view->Lead().GetPixel(0, 0), m_doc->GetLead().GetPixel(0, 0));
    }
    reports.clear();
    ASSERT_TRUE(view->Router()->Execute(ID_NEXT_FRAME));
    EXPECT_EQ(m_doc->GetCurrentFrame(), 1);
    EXPECT_EQ(view->Lead().GetPixel(0, 0), RGB(0, 0, 200));
    EXPECT_TRUE(reports.empty());
    // The hook refers to the local reports vector, so it must not outlast this test.
    CVxScreenView::SetImagingHost({});
}

}  // namespace screeneffectstest
