// Thumbnails of the frame and stamp data, the frame and stamp selection dialogs and the Frame
// command. Fixture pictures are written with Qt's own image writer, pixel by pixel.
#include "ScreenFixture.h"
#include "screendialogs/FrameStampDlgs.h"
#include "screendialogs/ThumbnailListBox.h"

#include "vxtest/Screenshot.h"
#include "core/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <filesystem>
#include <fstream>

namespace framestamptest {

using screentest::ScreenFolders;
namespace fs = std::filesystem;

// QRgb is laid out as 0xAARRGGBB. The alpha byte is FF because QImage::pixel() returns opaque
// pixels that way, so thumbnail pixels compare directly with these constants.
constexpr QRgb kMag = 0xFFFF00FF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrn = 0xFF00FF00;
constexpr QRgb kBlu = 0xFF0000FF;
constexpr QRgb kBlk = 0xFF000000;
constexpr QRgb kWht = 0xFFFFFFFF;

// Writes a PNG of the rows (each a row of pixels, top first).
void WritePicture(const fs::path& path, const std::vector<std::vector<QRgb>>& rows)
{
    // Creates the missing parents and does nothing for a folder that exists, so tests can write
    // straight into "frame" or "frame_mask" without preparing them.
    fs::create_directories(path.parent_path());
    // The width comes from the first row alone: rows must not be empty, and each row must be at
    // least that long. Format_RGB32 stores no transparency, so magenta reaches the file as a plain
    // colour.
    QImage img(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, rows[size_t(y)][size_t(x)]);
    // A failed ASSERT returns from this helper only and the calling test runs on, so look for this
    // failure first when later ones puzzle.
    ASSERT_TRUE(img.save(QString::fromStdString(path.string()), "PNG"));
}

// Writes the bytes as they are. The tests use it to put a file with a picture's name in place that
// no image reader can decode.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Turns a region into rows of 1 (kept) and 0, indexed [y][x] like the rows given to WritePicture,
// so expected patterns can be written as they look. A 2 x 2 region without its top left pixel
// gives {{0, 1}, {1, 1}}.
std::vector<std::vector<int>> KeptPattern(const CLeadRegion& rgn)
{
    std::vector<std::vector<int>> out(size_t(rgn.ImageHeight()), std::vector<int>(size_t(rgn.ImageWidth())));
    for (int y = 0; y < rgn.ImageHeight(); ++y)
        for (int x = 0; x < rgn.ImageWidth(); ++x)
            out[size_t(y)][size_t(x)] = rgn.Contains(x, y) ? 1 : 0;
    return out;
}

class ThumbnailTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        // Must come first: the base creates the m_root that m_dir is built from.
        ScreenFolders::SetUp();
        m_dir = fs::path(m_root) / "pairs";
        fs::create_directories(m_dir);
    }
    fs::path m_dir;
};

// 3 x 2 picture: magenta, red, magenta / green, magenta, blue.
const std::vector<std::vector<QRgb>> kPicture = {{kMag, kRed, kMag}, {kGrn, kMag, kBlu}};

// One picture and mask combination. maskFile tells the two meanings of an empty mask apart: false
// passes an empty mask path, true passes a path to a file of junk. kept is compared only when
// loads is true.
struct PairCase {
    const char* name;
    bool maskFile;                          // a mask path is given
    std::vector<std::vector<QRgb>> mask;    // empty: the mask file holds junk bytes
    bool loads;
    std::vector<std::vector<int>> kept;
};

TEST_F(ThumbnailTest, KeptPixelsComeFromTheMaskOrFromMagenta)
{
    const std::vector<PairCase> cases = {
        {"no mask: every pixel but magenta", false, {}, true, {{0, 1, 0}, {1, 0, 1}}},
        {"mask: its black pixels, magenta or not", true, {{kBlk, kWht, kBlk}, {kWht, kWht, kBlk}}, true,
         {{1, 0, 1}, {0, 0, 1}}},
        {"mask without black keeps nothing", true, {{kWht, kWht, kWht}, {kWht, kWht, kWht}}, true,
         {{0, 0, 0}, {0, 0, 0}}},
        {"mask of another size is stretched", true, {{kBlk}}, true, {{1, 1, 1}, {1, 1, 1}}},
        {"unloadable mask: no picture", true, {}, false, {}},
    };
    // The picture is shared by the cases, while mask.png is written anew for each case that passes
    // a mask path, so no case sees the mask of the one before.
    WritePicture(m_dir / "pic.png", kPicture);
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path mask = m_dir / "mask.png";
        if (c.maskFile && c.mask.empty())
            WriteBytes(mask, "not a picture at all");
        else if (c.maskFile)
            WritePicture(mask, c.mask);
        CMaskedPicture out;
        // A recognisable 1 x 1 picture is put into the destination beforehand; finding it
        // unchanged after a failed load shows that LoadPair() did not write a partial result.
        out.bitmap = CLeadBitmap(1, 1, 24, RGB(1, 2, 3));
        const bool ok = CThumbnailListBox::LoadPair({(m_dir / "pic.png").string(), c.maskFile ? mask.string() : ""}, out);
        ASSERT_EQ(ok, c.loads);
        if (!ok) {
            EXPECT_EQ(out.bitmap.GetPixel(0, 0), RGB(1, 2, 3)) << "destination kept on failure";
            continue;
        }
        // Pixel (1, 0) is red even in the second case, where the white mask pixel excludes it: the
        // mask decides the region and leaves the bitmap's colours alone.
        EXPECT_EQ(out.bitmap.GetPixel(1, 0), RGB(255, 0, 0));
        EXPECT_EQ(KeptPattern(out.kept), c.kept);
    }
    // With no mask path involved, the missing picture file alone must make the load fail.
    CMaskedPicture out;
    EXPECT_FALSE(CThumbnailListBox::LoadPair({(m_dir / "missing.png").string(), ""}, out));
}

TEST_F(ThumbnailTest, ThumbnailShowsTransparentPixelsInTheBackground)
{
    // 20 x 20: left half magenta, right half red; drawn into 32 x 32 (picture inset by 6).
    std::vector<std::vector<QRgb>> rows(20, std::vector<QRgb>(20, kRed));
    for (auto& row : rows)
        std::fill(row.begin(), row.begin() + 10, kMag);
    WritePicture(m_dir / "half.png", rows);
    CMaskedPicture pic;
    ASSERT_TRUE(CThumbnailListBox::LoadPair({(m_dir / "half.png").string(), ""}, pic));
    // The 20 pixel picture covers 6 to 25 in both directions. So (2, 2) lies outside it, (9, 16)
    // is picture pixel (3, 10) in the magenta half, and (22, 16) is picture pixel (16, 10) in the
    // red half.
    const QImage thumb = CThumbnailListBox::RenderThumbnail(pic, QSize(32, 32), QColor(kBlu));
    ASSERT_EQ(thumb.size(), QSize(32, 32));
    EXPECT_EQ(thumb.pixel(2, 2), kBlu);    // outside the inset picture
    EXPECT_EQ(thumb.pixel(9, 16), kBlu);   // a magenta pixel
    EXPECT_EQ(thumb.pixel(22, 16), kRed);  // a kept pixel
}

TEST_F(ThumbnailTest, FolderListsFilesOnlyWithTheirMasksInLocaleOrder)
{
    // A default constructed QLocale is a copy of the current default. The default is shared by the
    // whole process, so it has to be put back for later tests.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<std::vector<QRgb>> one = {{kRed}};
    // Byte order would be B2, a, b, Äpfel, 桜; the locale's is a, Äpfel, b, B2, 桜.
    for (const char* name : {"b.png", "B2.png", "a.png", "\xC3\x84pfel.png", "\xE6\xA1\x9C.png"})
        WritePicture(m_dir / "frame" / fs::path(name), one);
    // A folder that bears a picture's name and holds a picture: neither it nor its content may
    // appear in the list.
    fs::create_directories(m_dir / "frame" / "sub.png");
    WritePicture(m_dir / "frame" / "sub.png" / "inner.png", one);
    // A mask belongs to the picture of the same file name in the sibling folder. Only b.png and
    // the Japanese name get one here.
    WritePicture(m_dir / "frame_mask" / "b.png", one);
    WritePicture(m_dir / "frame_mask" / fs::path("\xE6\xA1\x9C.png"), one);
    fs::create_directories(m_dir / "frame_mask" / "a.png");  // a folder is no mask

    CThumbnailListBox list(true);
    ASSERT_TRUE(list.FillFromFolder(m_dir.string(), "frame", "frame_mask"));
    // The order is fixed once the list is filled, so the old locale can return before the results
    // are examined.
    QLocale::setDefault(old);
    std::vector<std::string> names, masks;
    // Only file names are compared, because the folder in front of them belongs to this run. An
    // absent mask is recorded as an empty string, which keeps both vectors in step: masks[i]
    // belongs to names[i].
    for (const CImageMaskPair& p : list.Pairs()) {
        names.push_back(fs::path(p.picture).filename().string());
        masks.push_back(p.mask.empty() ? "" : fs::path(p.mask).filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "\xC3\x84pfel.png", "b.png", "B2.png", "\xE6\xA1\x9C.png"}));
    EXPECT_EQ(masks, (std::vector<std::string>{"", "", "b.png", "", "\xE6\xA1\x9C.png"}));
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.currentRow(), 0);

    // Two ways to have nothing to show, a folder that holds only a folder and a folder that does
    // not exist, must both return false.
    CThumbnailListBox empty(false);
    fs::create_directories(m_dir / "stamp" / "folder_only");
    EXPECT_FALSE(empty.FillFromFolder(m_dir.string(), "stamp", "stamp_mask"));
    EXPECT_FALSE(empty.FillFromFolder(m_dir.string(), "missing", "missing_mask"));
}

// A 4 x 4 frame: a red border around magenta (or, with its mask, around white).
class FrameDialogTest : public ScreenFolders {
protected:
    // Clears the frame and stamp folders, so that each test sees just the pictures it writes.
    // remove_all() accepts a path that does not exist.
    void SetUp() override
    {
        ScreenFolders::SetUp();
        m_screen = fs::path(ProgramFolder()) / "Screen";
        fs::remove_all(m_screen / "frame");
        fs::remove_all(m_screen / "frame_mask");
        fs::remove_all(m_screen / "stamp");
        fs::remove_all(m_screen / "stamp_mask");
    }
    // Writes a frame with a red border one pixel wide around a 2 x 2 centre of the given colour.
    // The optional mask has the same file name, which pairs the two, and is black (kept) on the
    // border and white in the centre.
    void WriteFrame(const char* name, QRgb inner, bool withMask)
    {
        std::vector<std::vector<QRgb>> rows(4, std::vector<QRgb>(4, kRed));
        rows[1][1] = rows[1][2] = rows[2][1] = rows[2][2] = inner;
        WritePicture(m_screen / "frame" / name, rows);
        if (withMask) {
            std::vector<std::vector<QRgb>> mask(4, std::vector<QRgb>(4, kBlk));
            mask[1][1] = mask[1][2] = mask[2][1] = mask[2][2] = kWht;
            WritePicture(m_screen / "frame_mask" / name, mask);
        }
    }
    fs::path m_screen;
};

TEST_F(FrameDialogTest, FrameIsStretchedOverTheImageThroughItsKeptPixels)
{
    struct Case {
        const char* file;
        QRgb inner;
        bool mask;
    };
    // Without a mask magenta is transparent; with one its white pixels are, whatever colour.
    for (const Case& c : {Case{"a_magenta.png", kMag, false}, Case{"b_masked.png", kWht, true}}) {
        SCOPED_TRACE(c.file);
        // Empties both folders so that the frame of this round is the only one the dialog can
        // offer; otherwise the second round would also list the first frame.
        fs::remove_all(m_screen / "frame");
        fs::remove_all(m_screen / "frame_mask");
        WriteFrame(c.file, c.inner, c.mask);
        const CLeadBitmap image(8, 12, 24, RGB(0, 255, 0));  // other proportions than the frame
        CFrameSelectDlg dlg(image);
        // Called directly instead of DoModal(), so the test keeps control and can drive the filled
        // dialog step by step.
        ASSERT_TRUE(dlg.OnInitDialog());
        CLeadBitmap framed;
        ASSERT_TRUE(dlg.ComposeFrame(&framed));
        ASSERT_EQ(framed.Width(), 8);
        ASSERT_EQ(framed.Height(), 12);
        // Frame pixel (x * 4 / 8, y * 4 / 12): the border's rows 0-2 and 9-11, columns 0-1 and 6-7.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) {
                // The frame grows by 2 across and 3 down. Column 1 maps to 1 * 4 / 8 = 0, a border
                // column, and column 2 to 1, the centre; row 8 maps to 8 * 4 / 12 = 2, still the
                // centre, and row 9 to 3, the border.
                const bool border = x < 2 || x >= 6 || y < 3 || y >= 9;
                ASSERT_EQ(framed.GetPixel(x, y), border ? RGB(255, 0, 0) : RGB(0, 255, 0)) << x << "," << y;
            }
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.TakeResult(), framed);
    }
}

TEST_F(FrameDialogTest, UnloadableFrameKeepsTheDialogOpen)
{
    // The dialog still opens with this file: what the start requires is a file in the folder, and
    // decoding fails only when OK needs the picture.
    WriteBytes(m_screen / "frame" / "broken.png", "junk");
    CFrameSelectDlg dlg(CLeadBitmap(4, 4));
    ASSERT_TRUE(dlg.OnInitDialog());
    // A new QDialog already has the result Rejected (0). The value -1 is neither outcome, so
    // finding it afterwards proves that OnOK() did not close the dialog.
    dlg.setResult(-1);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_TRUE(dlg.TakeResult().IsEmpty());
}

TEST_F(FrameDialogTest, EmptyDataFolderShowsItsMessageAndCancels)
{
    // The frame folder holds only a folder, while the stamp folder is absent after SetUp(). Both
    // count as no data.
    fs::create_directories(m_screen / "frame" / "only_a_folder");
    CLeadBitmap stamp, untouched(2, 2);
    CLeadRegion shape;
    CFrameSelectDlg frame(CLeadBitmap(4, 4));
    CStampSelectDlg stampDlg(stamp, shape);
    EXPECT_EQ(frame.DoModal(), IDCANCEL);
    EXPECT_EQ(stampDlg.DoModal(), IDCANCEL);
    // The scripted box records texts in the order shown, so this also checks that each dialog
    // reports its own kind of data, once.
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{framestampstr::kNoFrameData, framestampstr::kNoStampData}));
}

TEST_F(FrameDialogTest, PlacementIsRestored)
{
    WriteFrame("a.png", kMag, false);
    WritePicture(m_screen / "stamp" / "s.png", {{kRed}});
    CLeadBitmap stamp;
    CLeadRegion shape;
    const QRect placed(40, 50, 700, 600);
    {
        // The first pair of dialogs lives in its own block and is destroyed before the second pair
        // is built, so the size can only come from what was stored. Both are closed with reject():
        // cancelling must keep the placement too.
        CFrameSelectDlg frame(CLeadBitmap(4, 4));
        ASSERT_TRUE(frame.OnInitDialog());
        frame.setGeometry(placed);
        frame.reject();
        CStampSelectDlg stampDlg(stamp, shape);
        ASSERT_TRUE(stampDlg.OnInitDialog());
        // Moved by 10 pixels but equal in size; only sizes are compared below, so both dialogs
        // expect placed.size().
        stampDlg.setGeometry(placed.translated(10, 10));
        stampDlg.reject();
    }
    CFrameSelectDlg frame(CLeadBitmap(4, 4));
    ASSERT_TRUE(frame.OnInitDialog());
    frame.show();  // a hidden window takes its new size when shown
    EXPECT_EQ(frame.geometry().size(), placed.size());
    CStampSelectDlg stampDlg(stamp, shape);
    ASSERT_TRUE(stampDlg.OnInitDialog());
    EXPECT_EQ(stampDlg.geometry().size(), placed.size());
    // The list grows with the dialog, OK and Cancel stay in the lower right corner.
    const QWidget* ok = FindControl(&frame, IDOK);
    EXPECT_GT(frame.List()->height(), 300);
    EXPECT_GT(ok->geometry().bottom(), placed.height() - 40);
    EXPECT_GT(ok->geometry().left(), placed.width() - 200);
}

TEST_F(FrameDialogTest, StampOkLoadsTheChoiceOrLeavesTheDestination)
{
    // s1 has a magenta corner; s2 cannot be loaded.
    WritePicture(m_screen / "stamp" / "s1.png", {{kMag, kRed}, {kRed, kRed}});
    WriteBytes(m_screen / "stamp" / "s2.png", "junk");
    const CLeadBitmap before(3, 3, 24, RGB(9, 9, 9));
    struct Case {
        int row;
        int result;  // -1: the dialog stays open
        bool changed;
        int beeps;
    };
    // Row 0 loads and replaces the destination. Row 1 is listed but cannot be decoded: the dialog
    // still closes as accepted and leaves the destination alone. Row -1 means no selection, which
    // beeps and keeps the dialog open.
    for (const Case& c : {Case{0, QDialog::Accepted, true, 0}, Case{1, QDialog::Accepted, false, 0},
                          Case{-1, -1, false, 1}}) {
        SCOPED_TRACE(c.row);
        int beeps = 0;
        // The hook is static and refers to the local counter, so it must be removed before the
        // counter goes out of scope.
        CThumbnailSelectDlg::SetBeepHook([&beeps] { ++beeps; });
        CLeadBitmap stamp = before;
        CLeadRegion shape(3, 3);
        CStampSelectDlg dlg(stamp, shape);
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.List()->setCurrentRow(c.row);
        dlg.setResult(-1);
        dlg.OnOK();
        CThumbnailSelectDlg::SetBeepHook(nullptr);
        EXPECT_EQ(dlg.result(), c.result);
        EXPECT_EQ(beeps, c.beeps);
        if (c.changed) {
            ASSERT_EQ(stamp.Width(), 2);
            // The magenta pixel at (0, 0) is dropped and the three red ones are kept.
            EXPECT_EQ(KeptPattern(shape), (std::vector<std::vector<int>>{{0, 1}, {1, 1}}));
        } else {
            EXPECT_EQ(stamp, before);
            EXPECT_EQ(shape, CLeadRegion(3, 3));
        }
    }
}

TEST_F(FrameDialogTest, Screenshots)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // The shipped data.
    fs::remove_all(m_screen);
    // Needs the empty place made above: without an overwrite option, copy() fails on a file that
    // already exists. The recursive option brings the picture subfolders along.
    fs::copy(fs::path(vxtest::DataDir()) / "../../../data/Screen", m_screen, fs::copy_options::recursive);
    const QFont old = QApplication::font();
    // The font applies to the whole application, so it is set before the dialogs are built and
    // restored after the block has destroyed them.
    QApplication::setFont(vxtest::FixedFont());
    {
        CLeadBitmap image(120, 160, 24, RGB(120, 180, 255));
        for (int y = 60; y < 130; ++y)
            for (int x = 20; x < 100; ++x)
                image.SetPixel(x, y, RGB(40, 160, 60));
        CFrameSelectDlg frame(image);
        ASSERT_TRUE(frame.OnInitDialog());
        vxtest::ExpectMatchesReference(frame.grab().toImage(), "dialog_534.png");
        CLeadBitmap stamp;
        CLeadRegion shape;
        CStampSelectDlg stampDlg(stamp, shape);
        ASSERT_TRUE(stampDlg.OnInitDialog());
        vxtest::ExpectMatchesReference(stampDlg.grab().toImage(), "dialog_535.png");
    }
    QApplication::setFont(old);
}

} // namespace framestamptest
