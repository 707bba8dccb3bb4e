// The editing view: start zoom, zoom limits, grid dots, pan window, frame switches, settings
// across views and the printed size read back from a PDF.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendoc/ScreenChildFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/VxScreenView.h"

#include "vxtest/Screenshot.h"

#include "core/Profile.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QScrollBar>

#include <vector>

using namespace screentest;

namespace {

// Fixture for the editing view. Documents come from NewDoc and views from Open, which may put
// several views on one document. Beeps are collected in m_beeps instead of sounding, so tests can
// compare their number and kind. The settings are shared by all views and start from their
// defaults in each test.
class ScreenViewTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        // The hook captures this fixture, so TearDown must remove it before the fixture is
        // destroyed.
        CVxScreenView::SetBeepHook([this](int type) { m_beeps.push_back(type); });
        m_area.resize(900, 700);
        m_area.show();
    }
    void TearDown() override
    {
        // The views point to the documents in m_docs, so they are closed first.
        CloseAll();
        m_docs.clear();
        CVxScreenView::SetBeepHook(nullptr);
        // A print asker may capture locals of its test. Clearing it here also covers a test that
        // left early through a failed ASSERT.
        CVxScreenView::SetPrintAsker(nullptr);
        ScreenFolders::TearDown();
    }
    // A child frame in the MDI area around a new view of doc, initialised.
    CVxScreenView* Open(CScreenDocument& doc, int edition = 0)
    {
        auto* view = new CVxScreenView(&doc, edition);
        auto* child = new CChildFrame(view, nullptr);
        m_area.addSubWindow(child);
        child->show();
        view->OnInitialUpdate();
        view->OnFrameActivate(true);
        return view;
    }
    // Documents outlive their views: the fixture owns them.
    CScreenDocument& NewDoc()
    {
        // The vector holds pointers, so when it grows only these move. References returned earlier
        // stay valid.
        m_docs.push_back(std::make_unique<CScreenDocument>());
        return *m_docs.back();
    }
    void CloseAll()
    {
        for (QMdiSubWindow* w : m_area.subWindowList())
            delete w;
    }
    static int GreyDots(const QImage& image)
    {
        int n = 0;
        // Counts pixels of exactly this grey, so an image under test must not contain the colour
        // itself.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(127, 127, 127);
        return n;
    }

    QMdiArea m_area;
    std::vector<std::unique_ptr<CScreenDocument>> m_docs;
    std::vector<int> m_beeps;
};

TEST_F(ScreenViewTest, StartZoomBySize)
{
    // The longer side decides: below 100 gives zoom 5, from 100 to 249 zoom 3, from 250 zoom 1. So
    // 100 x 20 starts at 3 and 250 x 10 at 1, however small the other side is.
    struct Case {
        int w, h, zoom;
    } cases[] = {{96, 96, 5}, {99, 99, 5}, {120, 160, 3}, {100, 20, 3}, {249, 249, 3}, {240, 320, 1}, {250, 10, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CVxScreenView::StartZoom(c.w, c.h), c.zoom) << c.w << "x" << c.h;
        CScreenDocument& doc = NewDoc();
        ASSERT_TRUE(doc.OnNewDocument(c.w, c.h));
        CVxScreenView* view = Open(doc);
        EXPECT_EQ(view->Zoom(), c.zoom);
        EXPECT_EQ(view->LeadWnd()->DstWidth(), c.w * c.zoom);
        CloseAll();
    }
}

TEST_F(ScreenViewTest, ZoomStopsAtItsLimitsWithABeep)
{
    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(40, 30));
    CVxScreenView* view = Open(doc);
    ASSERT_EQ(view->Zoom(), 5);
    // Five steps lead from 5 to 10 without a beep. Only the sixth, which changes nothing, may
    // sound.
    for (int i = 0; i < 5; ++i)
        view->OnViewZoomIn();
    EXPECT_EQ(view->Zoom(), 10);
    EXPECT_TRUE(m_beeps.empty());
    view->OnViewZoomIn();
    EXPECT_EQ(view->Zoom(), 10);
    EXPECT_EQ(m_beeps, std::vector<int>{-1});
    for (int i = 0; i < 9; ++i)
        view->OnViewZoomOut();
    EXPECT_EQ(view->Zoom(), 1);
    view->OnViewZoomOut();
    EXPECT_EQ(view->Zoom(), 1);
    EXPECT_EQ(m_beeps, (std::vector<int>{-1, -1}));

    // Both are disabled while a pasted image floats.
    view->OnViewZoomIn();
    // The view has just gone from 1 to 2, away from both limits, so only the floating tool set
    // below can be the reason for a disabled command.
    CMyCmdUI in(screencmd::ID_ZOOM_IN), out(screencmd::ID_ZOOM_OUT);
    ASSERT_TRUE(view->Router()->QueryState(in));
    ASSERT_TRUE(view->Router()->QueryState(out));
    EXPECT_TRUE(*in.enabled());
    EXPECT_TRUE(*out.enabled());
    view->SetTool(CVxScreenView::kFloatingTool);
    // New objects are used for the second query, so the enabled state of the first cannot be
    // mistaken for an answer.
    CMyCmdUI in9(screencmd::ID_ZOOM_IN), out9(screencmd::ID_ZOOM_OUT);
    view->Router()->QueryState(in9);
    view->Router()->QueryState(out9);
    EXPECT_FALSE(*in9.enabled());
    EXPECT_FALSE(*out9.enabled());
}

TEST_F(ScreenViewTest, GridDotsOnlyFromZoomThreeAndNotWhileBusy)
{
    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(20, 10));
    CVxScreenView* view = Open(doc);
    // With the grid visible there is one dot for each image pixel: 20 x 10 gives 200 at any zoom
    // from 3 up. Busy or a switched off grid must bring this to 0.
    struct Case {
        int zoom;
        bool busy;
        int grid;
        int dots;
    } cases[] = {{1, false, 1, 0}, {2, false, 1, 0}, {3, false, 1, 200}, {5, false, 1, 200},
                 {3, true, 1, 0},  {5, false, 0, 0}};
    for (const Case& c : cases) {
        // The rows go up and down in zoom, so at most one of the two loops runs. Both rely on the
        // zoom lying within 1 to 10, where each step has an effect.
        while (view->Zoom() > c.zoom)
            view->OnViewZoomOut();
        while (view->Zoom() < c.zoom)
            view->OnViewZoomIn();
        view->SetBusy(c.busy);
        CVxScreenView::SharedSettings().Grid = c.grid;
        const QImage image = view->LeadWnd()->RenderedImage();
        EXPECT_EQ(GreyDots(image), c.dots) << "zoom " << c.zoom << " busy " << c.busy << " grid " << c.grid;
        if (c.dots) {
            // The dot sits in the middle of the pixel's block: 3 / 2 = 1 at zoom 3 and 5 / 2 = 2
            // at zoom 5. The block's corner still shows the white image.
            EXPECT_EQ(image.pixelColor(c.zoom / 2, c.zoom / 2), QColor(127, 127, 127));
            EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
        }
    }
}

TEST_F(ScreenViewTest, PanWindowSizesAndTitles)
{
    // A side above 150 gives a 150 x 150 window that fits the image, as 10 x 151 shows. Narrow
    // images get at least 110 in width: 60 becomes 110 and still counts as full scale. A height of
    // 20 is raised to 30, and there the title says that the image is fitted.
    struct Case {
        int w, h, panW, panH;
        const char* title;
    } cases[] = {{100, 20, 110, 30, "Fit Preview"},      {120, 120, 120, 120, "Full Scale Preview"},
                 {200, 100, 150, 150, "Fit Preview"},    {150, 150, 150, 150, "Full Scale Preview"},
                 {60, 40, 110, 40, "Full Scale Preview"}, {10, 151, 150, 150, "Fit Preview"}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::string title;
        CVxScreenView::PanWindowLayout(c.w, c.h, w, h, title);
        EXPECT_EQ(w, c.panW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.panH) << c.w << "x" << c.h;
        EXPECT_EQ(title, c.title) << c.w << "x" << c.h;
    }
    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(100, 20));
    CVxScreenView* view = Open(doc);
    ASSERT_TRUE(view->LeadWnd()->IsPanWindowVisible());
    // The first row of the table again, this time on a real window, to show that the view uses the
    // layout.
    EXPECT_EQ(view->LeadWnd()->PanWindow()->size(), QSize(110, 30));
    EXPECT_EQ(view->LeadWnd()->PanWindow()->windowTitle(), QStringLiteral("Fit Preview"));
}

TEST_F(ScreenViewTest, PanWindowPositionIsSharedAndKeptAcrossRuns)
{
    {
        CScreenDocument& doc = NewDoc();
        ASSERT_TRUE(doc.OnNewDocument(60, 60));
        CVxScreenView* view = Open(doc);
        // With no stored position the pan window starts at the view's top right corner, in screen
        // coordinates.
        const QPoint corner = view->mapToGlobal(QPoint(view->width(), 0));
        EXPECT_EQ(CVxScreenView::SharedSettings().PanWindowPosX, corner.x());
        EXPECT_EQ(CVxScreenView::SharedSettings().PanWindowPosY, corner.y());
        view->LeadWnd()->PanWindow()->move(321, 123);
        // The move must be delivered as an event before the shared settings can be expected to
        // hold it.
        QCoreApplication::processEvents();
        EXPECT_EQ(CVxScreenView::SharedSettings().PanWindowPosX, 321);
        // Closing it while the view is active turns the preview off.
        view->LeadWnd()->PanWindow()->close();
        EXPECT_EQ(CVxScreenView::SharedSettings().PanWindowShow, 0);
        CloseAll();
    }
    const CProfile profile("VxScreen");
    // The default passed here differs from the expected value, as it does in the two reads below,
    // so a missing entry cannot pass as a stored one.
    EXPECT_EQ(profile.GetProfileInt(CVxScreenView::kSettingSection, "PanWindowPosX", 0), 321);
    EXPECT_EQ(profile.GetProfileInt(CVxScreenView::kSettingSection, "PanWindowPosY", 0), 123);
    EXPECT_EQ(profile.GetProfileInt(CVxScreenView::kSettingSection, "PanWindowShow", 1), 0);

    // The values in memory are dropped, so 321 can come back only from the profile when the next
    // view opens.
    CVxScreenView::SharedSettings() = CVxScreenView::Settings{};  // a new process
    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(60, 60));
    CVxScreenView* view = Open(doc);
    EXPECT_EQ(CVxScreenView::SharedSettings().PanWindowPosX, 321);
    EXPECT_EQ(CVxScreenView::SharedSettings().PanWindowShow, 0);
    EXPECT_FALSE(view->LeadWnd()->IsPanWindowVisible());
    // The preview was stored as off, so this call turns it on, and the window must appear where
    // the first run left it.
    view->OnViewPreview();
    EXPECT_TRUE(view->LeadWnd()->IsPanWindowVisible());
    EXPECT_EQ(view->LeadWnd()->PanWindow()->pos(), QPoint(321, 123));
}

TEST_F(ScreenViewTest, FrameSwitchRefitsOnlyWhenTheSizeDiffers)
{
    CScreenDocument& doc = NewDoc();
    CMyLead& lead = doc.GetLead();
    // The first two frames share a size and the third differs, so one step forward tests each
    // case. The colours tell which frame the view shows.
    lead.InsertBitmapListItem(-1, CLeadBitmap(40, 30, 24, RGB(255, 0, 0)), 100);
    lead.InsertBitmapListItem(-1, CLeadBitmap(40, 30, 24, RGB(0, 255, 0)), 100);
    lead.InsertBitmapListItem(-1, CLeadBitmap(60, 20, 24, RGB(0, 0, 255)), 100);
    lead.SetBitmapListIndex(0);
    doc.ClearUndoMemory();
    CVxScreenView* view = Open(doc);
    QWidget* frame = view->parentWidget();
    // A size that does not fit the image: if the view refitted on the first switch, this
    // difference would be lost and the comparison would fail.
    frame->resize(frame->size() + QSize(37, 11));  // the user's size
    const QSize userSize = frame->size();

    view->OnEditNextFrame();
    EXPECT_EQ(doc.GetCurrentFrame(), 1);
    EXPECT_EQ(view->Lead().GetPixel(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(frame->size(), userSize);

    view->OnEditNextFrame();
    EXPECT_EQ(doc.GetCurrentFrame(), 2);
    // The third frame is 60 x 20, so at zoom 5 the view becomes 300 x 100, whatever size the user
    // had set.
    EXPECT_EQ(view->size(), QSize(60 * 5, 20 * 5));
    EXPECT_TRUE(view->LeadWnd()->IsPanWindowVisible());
}

TEST_F(ScreenViewTest, UndoWithoutEffectBeeps)
{
    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(10, 10));
    CVxScreenView* view = Open(doc);
    view->OnEditUndo();
    view->OnEditRedo();
    // Undo and redo on a new document each beep once, with another value than the -1 of the zoom
    // limits.
    EXPECT_EQ(m_beeps, (std::vector<int>{0x30, 0x30}));
}

// The printed image's box on the rendered page: its red pixels.
QRect RedBox(const QImage& page)
{
    // Starts as a null rectangle, and united with one of these simply returns the other, so the
    // first red pixel sets the box. Without any red the box stays empty, which the caller checks.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Limits instead of an exact colour, so that slight changes from printing and
            // rasterising still count as red, while blended edge pixels that are too pale are left
            // out.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

TEST_F(ScreenViewTest, PrintedTallImageKeepsToHalfThePage)
{
    int w = 0, h = 0;
    // Half of 6600 less six lines of 100 is 2700, and the width follows as 2700 * 50 / 400 = 337,
    // cut to a whole number. The wide image below uses the full width instead: 4800 wide gives
    // 4800 * 50 / 400 = 600 in height.
    CVxScreenView::PrintedSize(50, 400, 4800, 6600, 100, w, h);
    EXPECT_EQ(h, (6600 - 1200) / 2);
    EXPECT_EQ(w, h * 50 / 400);
    CVxScreenView::PrintedSize(400, 50, 4800, 6600, 100, w, h);
    EXPECT_EQ(w, 4800);
    EXPECT_EQ(h, 600);

    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(50, 400));
    doc.GetLead().CreateBitmap(50, 400, 24, RGB(255, 0, 0));
    CVxScreenView* view = Open(doc);
    const std::string pdf = m_root + "/print.pdf";
    // Takes the place of the print dialog: it sends the page to a file and returns true to go on.
    // Page size and margins are fixed here because the limits below depend on the page height.
    CVxScreenView::SetPrintAsker([&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        return true;
    });
    view->OnFilePrint();
    QProcess raster;
    // At 72 dpi one pixel is one point, so an A4 page is about 842 pixels high. The singlefile
    // option keeps a page number out of the name, so the result is page.png.
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                  QString::fromStdString(pdf), QString::fromStdString(m_root + "/page")});
    // waitForFinished also returns false when the program could not be started.
    ASSERT_TRUE(raster.waitForFinished(30000)) << "pdftoppm (poppler-utils) is missing";
    ASSERT_EQ(raster.exitCode(), 0);
    const QImage page(QString::fromStdString(m_root + "/page.png"));
    ASSERT_FALSE(page.isNull());
    const QRect box = RedBox(page);
    ASSERT_FALSE(box.isEmpty());
    // Half the page height less six title lines: well under half, and narrowed to 1:8.
    EXPECT_LT(box.height(), page.height() / 2);
    // Together with the check above this leaves a height between about 336 and 421 pixels, so an
    // image that shrank too far fails as well.
    EXPECT_GT(box.height(), page.height() * 2 / 5);
    // The tolerance is for whole pixels: the box is only some 45 pixels wide, so one pixel more or
    // less already shifts the ratio by about 0.003.
    EXPECT_NEAR(double(box.width()) / box.height(), 50.0 / 400.0, 0.02);
    EXPECT_GT(box.top(), 0);  // below the title line
}

TEST_F(ScreenViewTest, PrintTitle)
{
    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(10, 10));
    // Each Open adds one more view to the same document, and the title depends on that view's
    // edition and on the document's path. Without a path a fixed text stands in for the name.
    EXPECT_EQ(Open(doc)->PrintTitle(), "New Data");
    EXPECT_EQ(Open(doc, 10)->PrintTitle(), "Velantrix Tervaline - New Data");
    // The folder is dropped from the title, and the name's UTF-8 bytes must come through
    // unchanged.
    doc.SetPathName("/p/\xe7\x94\xbb.png");
    EXPECT_EQ(Open(doc)->PrintTitle(), "\xe7\x94\xbb.png");
}

TEST_F(ScreenViewTest, ScreenshotAt500PercentWithGridAndPanWindow)
{
    // The reference pictures depend on the font, so without it the test is skipped rather than
    // failed.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    CScreenDocument& doc = NewDoc();
    ASSERT_TRUE(doc.OnNewDocument(48, 32));
    CMyLead& lead = doc.GetLead();
    // Red grows with x and green with y, so no two pixels are alike and a shifted or mirrored
    // picture cannot match. The largest values, 47 * 5 = 235 and 120 + 31 * 3 = 213, stay within a
    // byte.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            lead.SetPixel(x, y, RGB(x * 5, 120 + y * 3, 255 - x * 4));
    doc.ClearUndoMemory();
    CVxScreenView* view = Open(doc);
    // The reference was taken at this zoom, so another start zoom should fail here and not as a
    // picture mismatch.
    ASSERT_EQ(view->Zoom(), 5);
    vxtest::ExpectMatchesReference(view->LeadWnd()->RenderedImage(), "view_500_grid.png");
    vxtest::ExpectMatchesReference(view->LeadWnd()->PanWindow()->grab().toImage(), "pan_window.png");
}

} // namespace
