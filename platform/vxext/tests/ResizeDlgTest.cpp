/*
 * Tests the dialog helpers with real Qt widgets: anchored resizing and saved window placement,
 * file dialogs, toolbars built from bitmap strips, the picture view and the drop-menu button.
 * Geometry is checked with fixed pixel numbers, so expected values follow from the sizes set in
 * the same test. File dialog tests mostly install a script that answers in place of the dialog and
 * put the former one back at the end; one opens the real dialog and works it from a timer.
 * Controls and actions are looked up by numeric id.
 */
#include "vxext/ButtonCtrls.h"
#include "vxext/MyFileDialog.h"
#include "vxext/PhotoViewCtrl.h"
#include "vxext/ResizeDlgBase.h"
#include "vxext/ResizeToolbarDlg.h"

#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxtest/WindowManager.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace {

// Creates the application once and returns the existing one afterwards, as Qt allows a single
// instance per process. It is not deleted here, so it outlives the tests.
QApplication& ResizeTestApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

struct AnchorCase {
    const char* name;
    unsigned code;
    QRect expected;  // control at 10,20 80x30 in a 200x100 dialog grown to 260x140
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class ResizeAnchor : public testing::TestWithParam<AnchorCase> {};

TEST_P(ResizeAnchor, EdgesFollowTheirSides)
{
    // The dialog grows by 60 and 40. The low half of the code moves the left and right edges, the
    // high half the top and bottom ones, by all or half of the growth. For 0x6 the right edge goes
    // from 90 to 150 and the left by half, from 10 to 40, which leaves a width of 110.
    const QRect r = CResizeDlgBase::AnchoredRect(QRect(10, 20, 80, 30), GetParam().code, QSize(200, 100), QSize(260, 140));
    EXPECT_EQ(r, GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Codes, ResizeAnchor, testing::Values(
    AnchorCase{"fixed", 0, QRect(10, 20, 80, 30)},
    AnchorCase{"moves right", 0x3, QRect(70, 20, 80, 30)},
    AnchorCase{"widens", 0x2, QRect(10, 20, 140, 30)},
    AnchorCase{"stays centred", 0xC, QRect(40, 20, 80, 30)},
    AnchorCase{"widens, left half", 0x6, QRect(40, 20, 110, 30)},
    AnchorCase{"grows taller", 0x20000, QRect(10, 20, 80, 70)},
    AnchorCase{"grows both ways", 0x20002, QRect(10, 20, 140, 70)},
    AnchorCase{"moves down and right", 0x30003, QRect(70, 60, 80, 30)},
    AnchorCase{"moves down, centred", 0x3000C, QRect(40, 60, 80, 30)},
    AnchorCase{"right column grows taller", 0x20003, QRect(70, 20, 80, 70)}));

TEST(ResizeAnchor, ShrinkingNeverGivesNegativeSize)
{
    // The dialog shrinks by 150 and 60, which would give 80 - 150 = -70 and 30 - 60 = -30. Both
    // sizes stop at 0 while the corner stays in place.
    const QRect r = CResizeDlgBase::AnchoredRect(QRect(10, 20, 80, 30), 0x20002, QSize(200, 100), QSize(50, 40));
    EXPECT_EQ(r, QRect(10, 20, 0, 0));
}

TEST(ResizeDlgBase, RegisteredControlsFollowAndPlacementRoundTrips)
{
    ResizeTestApp();
    CResizeDlgBase dlg;
    dlg.resize(200, 100);
    auto* ok = new QLabel(QStringLiteral("OK"), &dlg);
    ok->setGeometry(150, 70, 40, 20);
    SetControlId(ok, 1);
    auto* list = new QLabel(&dlg);
    list->setGeometry(10, 10, 100, 50);
    SetControlId(list, 2010);
    EXPECT_TRUE(dlg.AddCtrl(1, 0x30003));
    EXPECT_TRUE(dlg.AddCtrl(2010, 0x20002));
    // No child has this id, so there is nothing to register.
    EXPECT_FALSE(dlg.AddCtrl(9999, 0x3));
    // Shown before the resize, because Qt holds back resize events of a hidden widget; the
    // geometry is checked right after.
    dlg.show();
    dlg.resize(300, 160);
    // Growth is 100 by 60: the button moves from 150, 70 to 250, 130 at the same size, while the
    // list keeps its corner and grows from 100x50 to 200x110.
    EXPECT_EQ(ok->geometry(), QRect(250, 130, 40, 20));
    EXPECT_EQ(list->geometry(), QRect(10, 10, 200, 110));

    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("p.ini")).toStdString());
    dlg.move(30, 40);
    EXPECT_TRUE(dlg.SaveProfileWindowPlacement(profile, "SpecCharWindow"));
    CResizeDlgBase other;
    // A section that was not saved is reported as false, so a caller can keep its own default
    // placement.
    EXPECT_FALSE(other.LoadProfileWindowPlacement(profile, "Nothing"));
    EXPECT_TRUE(other.LoadProfileWindowPlacement(profile, "SpecCharWindow"));
    EXPECT_EQ(other.size(), QSize(300, 160));
}

// Under a window manager that draws a title bar and borders, a window opened ten times from the
// placement it saved at each close comes back at the same place and size every time.
TEST(ResizeDlgBase, PlacementBringsTheWindowBackWhereItWasLeftUnderAWindowManager)
{
    if (vxtest::RanUnderWindowManager())
        return;
    ResizeTestApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Waits inside an event loop, so window system events are still handled; a plain sleep would
    // hold them back.
    const auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("p.ini")).toStdString());
    ASSERT_TRUE(profile.WriteWindowPlacement("DetailWindow", {200, 150, 420, 300, false}));
    std::vector<QRect> frames, clients;
    // Each round loads what the round before saved. An error of one title bar height would
    // therefore add up over the ten starts instead of hiding in a single one.
    for (int start = 0; start < 10; ++start) {
        CResizeDlgBase dlg;
        ASSERT_TRUE(dlg.LoadProfileWindowPlacement(profile, "DetailWindow"));
        dlg.show();
        // Frame and client geometry are read after the window manager has taken the window, since
        // the frame margins are not known earlier.
        ASSERT_FALSE(vxtest::StackingOnceManaged({dlg.winId()}, wait).empty()) << "not managed";
        frames.push_back(dlg.frameGeometry());
        clients.push_back(dlg.geometry());
        ASSERT_TRUE(dlg.SaveProfileWindowPlacement(profile, "DetailWindow"));
        dlg.close();
    }
    // The window manager's frame lies around the client area.
    EXPECT_GT(clients[0].top(), frames[0].top());
    // The stored rectangle describes the client area, not the outer frame.
    EXPECT_EQ(clients[0], QRect(200, 150, 420, 300));
    for (int start = 1; start < 10; ++start) {
        EXPECT_EQ(frames[size_t(start)], frames[0]) << "start " << start + 1;
        EXPECT_EQ(clients[size_t(start)], clients[0]) << "start " << start + 1;
    }
}

// Answers with a fixed path and keeps what it was asked.
class RecordingFileScript : public IFileDialogScript {
public:
    // Both no value and an empty string make DoModal return IDCANCEL.
    std::optional<std::string> answer;
    CMyFileDialog::Request asked;
    std::optional<std::string> Answer(const CMyFileDialog::Request& r) override
    {
        asked = r;
        return answer;
    }
};

TEST(MyFileDialog, ScriptAnswersInPlaceOfTheDialog)
{
    RecordingFileScript script;
    // Install returns the script that was active. It has to be put back before the local one goes
    // out of scope, or later dialogs would use a dead pointer.
    IFileDialogScript* previous = IFileDialogScript::Install(&script);
    struct Case {
        std::optional<std::string> answer;
        int result;
        std::string name, ext;
    };
    // The extension is the part after the last dot of the file name, so tar.gz gives gz. The dot
    // in the folder x.y does not count, so noext still receives the default txt. The bytes of a
    // non-ASCII name come back unchanged.
    const Case cases[] = {
        {std::nullopt, IDCANCEL, "", ""},
        {std::string(), IDCANCEL, "", ""},
        {"/tmp/x/\xE6\x9B\xB2.tar.gz", IDOK, "\xE6\x9B\xB2.tar.gz", "gz"},
        {"/tmp/x.y/noext", IDOK, "noext.txt", "txt"},
    };
    for (const Case& c : cases) {
        script.answer = c.answer;
        CMyFileDialog dlg(false, "txt", "Mail Data.txt", CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_OVERWRITEPROMPT,
                          "Text file(*.txt)|*.txt||");
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.GetFileName(), c.name);
        EXPECT_EQ(dlg.GetFileExt(), c.ext);
        // The first constructor argument, false, asks for a save dialog.
        EXPECT_FALSE(script.asked.open);
        EXPECT_EQ(script.asked.defExt, "txt");
        EXPECT_EQ(script.asked.fileName, "Mail Data.txt");
        EXPECT_EQ(script.asked.filter, "Text file(*.txt)|*.txt||");
        EXPECT_EQ(script.asked.flags, unsigned(CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_OVERWRITEPROMPT));
    }
    IFileDialogScript::Install(previous);
}

// A save dialog names the file by the chosen filter; an open dialog takes the name as typed.
// A typed name longer than the folders take greys out Save (Qt's rule); the dialog says why, by
// the name's length in bytes, and says nothing once the name fits again.
TEST(MyFileDialog, ATooLongNameIsToldInTheDialog)
{
    struct Row {
        QString name;
        // Whether the dialog is expected to explain that the name is too long.
        bool told;
    };
    const QString japanese = QString::fromUtf8("\xE4\xBA\x88");  // 3 bytes in UTF-8
    const Row rows[] = {
        {QString(300, QLatin1Char('a')), true},
        {QString(255, QLatin1Char('a')), false},
        {QString(256, QLatin1Char('a')), true},
        {japanese.repeated(85), false},  // 255 bytes
        {japanese.repeated(86), true},   // 258 bytes, 86 characters: Qt lets it through, the disk does not
        {QStringLiteral("song.txt"), false},
    };
    std::vector<std::pair<QString, bool>> seen;
    // Queued before DoModal, which blocks: the timer fires inside the dialog's own event loop. The
    // captured locals stay alive because DoModal returns before they go out of scope.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* label = dlg->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        ASSERT_TRUE(edit && label);
        for (const Row& row : rows) {
            // The label is read directly after the text is set, so the message has to be updated
            // synchronously. Short names between the long ones check that it is taken back.
            edit->setText(row.name);
            seen.emplace_back(label->text(), row.told);
        }
        // Ends the modal loop, which gives the IDCANCEL expected below.
        dlg->reject();
    });
    CMyFileDialog dlg(false, "txt", {}, CMyFileDialog::OFN_HIDEREADONLY, "Text (*.txt)|*.txt||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Proves that the timer ran through all rows, and keeps the indexes into rows below valid.
    ASSERT_EQ(seen.size(), std::size(rows));
    for (size_t i = 0; i < seen.size(); ++i) {
        // Counted in UTF-8 bytes, so the 86 Japanese characters are reported as 258.
        const size_t bytes = size_t(rows[i].name.toUtf8().size());
        if (seen[i].second)
            EXPECT_EQ(seen[i].first, QStringLiteral("The name is too long (%1 bytes, at most 255):").arg(bytes)) << i;
        else
            EXPECT_FALSE(seen[i].first.contains(QStringLiteral("too long"))) << i << " " << seen[i].first.toStdString();
    }
}

TEST(MyFileDialog, SaveNameFollowsTheChosenFilter)
{
    // Answers through Choose, which gives a filter index along with the path, where the script
    // above gives a path alone.
    struct ChoiceScript final : IFileDialogScript {
        Choice choice;
        std::optional<Choice> Choose(const CMyFileDialog::Request&) override { return choice; }
    } script;
    IFileDialogScript* previous = IFileDialogScript::Install(&script);
    // Pairs of a label and its patterns, closed by a double bar. The indexes used in the cases
    // count from 0, so 2 is PNG and 4 is "*.*".
    const std::string filter = "Bitmap File(*.bmp)|*.bmp|JPEG File(*.jpg)|*.jpg|PNG File(*.png)|*.png|"
                               "Pictures(*.gif;*.jpeg)|*.gif;*.jpeg|All Files(*.*)|*.*||";
    struct Case {
        bool open;
        int filter;
        const char* typed;
        const char* path;
        // Filter index expected after the dialog; it differs from the chosen one when the typed
        // extension belongs to another filter.
        int type;
        const char* ownFilter = nullptr;  // another program's filter instead of the pictures'
    };
    const char* const calendar = "Velantrix Scheduler File (*.vxs)|*.vxs||";
    // A typed extension known to a filter wins over the chosen filter, an unknown one is left
    // alone, and a missing one is added from the chosen filter's pattern. For p2 with filter 2
    // that gives p2.png. Open dialogs return the name as typed.
    const Case cases[] = {
        {false, 2, "/d/p2", "/d/p2.png", 2},
        {false, 0, "/d/p2", "/d/p2.bmp", 0},
        {false, 0, "/d/p2.png", "/d/p2.png", 2},       // another filter's extension selects it
        {false, 2, "/d/p2.JPG", "/d/p2.JPG", 1},       // without case
        {false, 0, "/d/p2.jpeg", "/d/p2.jpeg", 3},     // a later pattern of a filter
        {false, 4, "/d/p2.png", "/d/p2.png", 2},       // "*.*" chosen: the filter naming it
        {false, 2, "/d/p2.tar.gz", "/d/p2.tar.gz", 2}, // no filter's extension: the chosen type
        {false, 2, "/d/p2.", "/d/p2.png", 2},
        {false, 4, "/d/p2", "/d/p2.dat", 4},           // "*.*" names none: the default extension
        {false, 9, "/d/p2", "/d/p2.bmp", 0},           // out of range: the first
        {false, 2, "/d.x/\xe7\x94\xbb", "/d.x/\xe7\x94\xbb.png", 2},
        {true, 2, "/d/p2", "/d/p2", 2},
        {false, 0, "/d/cal1", "/d/cal1.vxs", 0, calendar},
        {false, 0, "/d.x/\xe4\xba\x88\xe5\xae\x9a", "/d.x/\xe4\xba\x88\xe5\xae\x9a.vxs", 0, calendar},
        {false, 0, "/d/cal1.VXS", "/d/cal1.VXS", 0, calendar},
        {true, 0, "/d/cal1", "/d/cal1", 0, calendar},
    };
    for (const Case& c : cases) {
        // Adds the typed name to failure messages, as the checks in the loop look alike for each
        // row.
        SCOPED_TRACE(c.typed);
        script.choice = {c.typed, c.filter};
        // The default extension differs from those of the filters, so a result of .dat shows that
        // the default was used.
        CMyFileDialog dlg(c.open, "dat", {}, CMyFileDialog::OFN_OVERWRITEPROMPT, c.ownFilter ? c.ownFilter : filter);
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetPathName(), c.path);
        EXPECT_EQ(dlg.GetFilterIndex(), c.type);
    }
    IFileDialogScript::Install(previous);
}

// A strip is one row of square cells side by side, so its height gives the cell size.
QPixmap SolidStrip(int cells, int size, QColor colour)
{
    QPixmap pm(cells * size, size);
    pm.fill(colour);
    return pm;
}

TEST(ResizeToolbarDlg, ReadsFolderBitmapsAndDrawsMissingStrips)
{
    ResizeTestApp();
    QTemporaryDir dir;
    // A 24-pixel normal strip of 3 images and a logo on disk; hot and disabled are missing.
    ASSERT_TRUE(SolidStrip(3, 24, QColor(0, 0, 255)).save(dir.filePath(QStringLiteral("BtnNormal.bmp")), "BMP"));
    ASSERT_TRUE(SolidStrip(1, 30, QColor(0, 128, 0)).save(dir.filePath(QStringLiteral("LogoNormal.bmp")), "BMP"));

    CToolbarCreate create;
    // An id and a file name. When the file is missing, the id is handed to drawFallback; the
    // entries with -1 stay empty instead, as the checks on background and logoHot show.
    create.normal = {209, "BtnNormal.bmp"};
    create.hot = {208, "BtnHot.bmp"};
    create.disabled = {207, "BtnDisable.bmp"};
    create.background = {-1, "Bkgnd.bmp"};
    create.logoNormal = {-1, "LogoNormal.bmp"};
    create.logoHot = {-1, "LogoHot.bmp"};
    create.logoPushed = {-1, "LogoPushed.bmp"};
    create.logoCommand = 32824;
    std::vector<int> drawn;
    // Records which strips had to be drawn, and paints them red to set them apart from the blue
    // one on disk.
    create.drawFallback = [&](int id, int size) {
        drawn.push_back(id);
        return SolidStrip(3, size, QColor(255, 0, 0));
    };

    CResizeToolbarDlg dlg;
    dlg.resize(300, 200);
    auto* placeholder = new QLabel(&dlg);
    placeholder->setGeometry(0, 0, 300, 36);
    SetControlId(placeholder, 2153);
    // No control has this id, so there is no place for a toolbar. The list of drawn ids further
    // down also shows that this call drew nothing.
    EXPECT_EQ(dlg.CreateToolbar(4242, dir.path().toStdString(), create, {}), nullptr);
    QToolBar* bar = dlg.CreateToolbar(2153, dir.path().toStdString(), create,
                                      {{32771, 0, "Save"}, {0, -1, nullptr}, {32772, 2, "Send"}});
    ASSERT_NE(bar, nullptr);
    // The bar takes over both the id and the rectangle of the placeholder.
    EXPECT_EQ(FindControl(&dlg, 2153), bar);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 300, 36));

    const CToolbarImages& img = dlg.ToolbarImages();
    // Taken from the strip on disk, which is 72x24: three cells of 24.
    EXPECT_EQ(img.imageSize, 24);
    // With cells of 24 pixels, x = 30 lies in the second one, so this samples beyond the first
    // image.
    EXPECT_EQ(img.normal.toImage().pixelColor(30, 5), QColor(0, 0, 255));
    EXPECT_EQ(img.hot.toImage().pixelColor(30, 5), QColor(255, 0, 0));
    EXPECT_EQ(drawn, (std::vector<int>{207, 208}));
    EXPECT_TRUE(img.background.isNull());
    EXPECT_TRUE(img.logoHot.isNull());
    EXPECT_EQ(img.logoNormal.size(), QSize(30, 30));
    EXPECT_EQ(FindActions(&dlg, 32771).size(), 1u);
    EXPECT_EQ(FindActions(&dlg, 32772).size(), 1u);
    // The logo is reachable as a command like the buttons.
    EXPECT_EQ(FindActions(&dlg, 32824).size(), 1u);
    // Cell 3 would start at 3 * 24 = 72, which is the strip's width, so the result is a null
    // pixmap. Cell 2 covers 48 to 71 and is the last.
    EXPECT_TRUE(ToolbarImage(img.normal, 3, 24).isNull());
    EXPECT_FALSE(ToolbarImage(img.normal, 2, 24).isNull());
}

TEST(ResizeToolbarDlg, LogoShowsAtItsOwnSize)
{
    ResizeTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(SolidStrip(1, 16, QColor(0, 0, 255)).save(dir.filePath(QStringLiteral("BtnNormal.bmp")), "BMP"));
    // Wider than high and larger than the 16-pixel button images, so a logo scaled to the icon
    // size would be noticed.
    QPixmap logo(60, 20);
    logo.fill(QColor(0, 128, 0));
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("Logo.bmp")), "BMP"));
    CToolbarCreate create;
    create.normal = {209, "BtnNormal.bmp"};
    create.logoNormal = {-1, "Logo.bmp"};
    create.logoCommand = 32824;
    CResizeToolbarDlg dlg;
    dlg.resize(300, 200);
    auto* placeholder = new QLabel(&dlg);
    placeholder->setGeometry(0, 0, 300, 36);
    SetControlId(placeholder, 2153);
    QToolBar* bar = dlg.CreateToolbar(2153, dir.path().toStdString(), create, {{32771, 0, "Save"}});
    ASSERT_NE(bar, nullptr);
    dlg.show();
    // Lets the pending layout and paint events run before the bar is grabbed.
    QApplication::processEvents();
    // The widest run of logo green on one line is the logo's width, not the bar's icon size.
    const QImage shot = bar->grab().toImage();
    int widest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        // Starts again on each line, so green at the end of one line does not join green at the
        // start of the next.
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = shot.pixelColor(x, y) == QColor(0, 128, 0) ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    EXPECT_EQ(widest, 60);
}

// Counts the failure hooks, which are protected in use here, so the test can see how often and
// which of the two was called.
class HookedPhotoView : public CPhotoViewCtrl {
public:
    using CPhotoViewCtrl::CPhotoViewCtrl;
    int decodeFailures = 0;
    int loadFailures = 0;

protected:
    void OnDecodeFailed() override { ++decodeFailures; }
    void OnLoadFailed() override { ++loadFailures; }
};

// Encodes a plain picture in memory. The buffer writes straight into bytes, so no file is needed.
QByteArray PngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

TEST(PhotoViewCtrl, ShowsDecodedPicturesAndReportsFailures)
{
    ResizeTestApp();
    // The margins are 2 on each side, which leaves 96x96 of a 100x100 view. A 200x100 picture is
    // scaled to 96x48 and centred at y = 2 + (96 - 48) / 2 = 26. In 400x300 it fits unscaled, at
    // (400 - 200) / 2 = 100 and (300 - 100) / 2 = 100.
    HookedPhotoView view(nullptr, 2, 2);
    EXPECT_TRUE(view.SetImage(PngBytes(200, 100)));
    EXPECT_TRUE(view.HasImage());
    // Fitted into 100x100 less the margins, proportions kept, centred.
    EXPECT_EQ(view.ImageRect(QSize(100, 100)), QRect(2, 26, 96, 48));
    // Pictures that fit are not enlarged.
    EXPECT_EQ(view.ImageRect(QSize(400, 300)), QRect(100, 100, 200, 100));

    // Data that cannot be decoded also drops the picture shown before.
    EXPECT_FALSE(view.SetImage(QByteArray("not a picture")));
    EXPECT_FALSE(view.HasImage());
    EXPECT_EQ(view.decodeFailures, 1);
    // Empty data is accepted as having no picture, so the failure count stays at 1.
    EXPECT_TRUE(view.SetImage(QByteArray()));
    EXPECT_EQ(view.decodeFailures, 1);
    // A file that cannot be loaded is reported through OnLoadFailed.
    EXPECT_FALSE(view.SetImageFile("/nonexistent/picture.png"));
    EXPECT_EQ(view.loadFailures, 1);
}

TEST(DropMenuButton, OwnsItsMenuAndShowsItsCommands)
{
    ResizeTestApp();
    CDropMenuButton button(QStringLiteral("Export >>"));
    // Made without a parent; SetDropMenu makes the button the parent, which then deletes the menu
    // with itself.
    auto* menu = new QMenu;
    QAction* a = menu->addAction(QStringLiteral("CSV"));
    SetControlId(a, 32800);
    button.SetDropMenu(menu);
    EXPECT_EQ(button.GetDropMenu(), menu);
    EXPECT_EQ(menu->parent(), &button);
    // Actions of the menu are found through the button, so code that looks up commands by id need
    // not know about the menu.
    EXPECT_EQ(FindActions(&button, 32800).size(), 1u);
    // A QPointer turns null when its object is destroyed, so the replaced menu can be checked
    // without touching freed memory.
    QPointer<QMenu> old(menu);
    button.SetDropMenu(new QMenu);
    // Delivers pending deleteLater requests now; without an event loop running they would stay
    // queued and the old menu would still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

} // namespace
