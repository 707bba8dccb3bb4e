// The main frame: commands per edition and spelling against the withheld tables, keys, the
// device menu, status panes, placement and screenshots.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screenmain/MainFrame.h"
#include "screenview/ScreenCommands.h"

#include "vxtest/Screenshot.h"

#include "imagephone/ImagePhoneInfo.h"

#include "core/IniFile.h"
#include "core/Profile.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QStatusBar>

using namespace screencmd;
using namespace screentest;

namespace {

// One row of the edition test: what the frame is built from (edition, language, spelling) and what
// its menus must then show.
struct EditionCase {
    // Becomes the last part of the test's name through the lambda at the instantiation, so it must
    // be unique and made of characters a test name may hold.
    const char* name;
    int edition;
    unsigned langId;
    bool australian;
    bool helpLinks;  // Homepage, Online Tech Support stay
};

class FrameEditionTest : public ScreenFolders, public testing::WithParamInterface<EditionCase> {};

// Collects a command table into a set for lookups. The table must end with -1: the loop has no
// other stop and would run past the array without it. An empty table gives an empty set, and then
// the loops over it below check nothing.
std::set<int> TableIds(const int* table)
{
    std::set<int> ids;
    for (; *table != -1; ++table)
        ids.insert(*table);
    return ids;
}

TEST_P(FrameEditionTest, MenusToolbarsAndKeysFollowTheTables)
{
    // The expectations come from the same tables that the program's headers declare, so a command
    // added to a table is checked here without editing the test. The literal IDs below guard the
    // other direction: commands that must still be there.
    const EditionCase c = GetParam();
    CMainFrame frame(c.edition, c.australian, c.langId, ProgramFolder());
    ASSERT_TRUE(frame.OnCreate());
    // Index 0 is the frame's own menu bar, index 1 the one for an open document; the checks below
    // use these positions.
    const std::set<int> menus[] = {IdsOf(frame.FrameMenu()), IdsOf(frame.DocumentMenu())};
    std::set<int> bars;
    for (QToolBar* bar : {frame.MainToolBar(), frame.EditToolBar(), frame.DrawToolBar(), frame.ViewToolBar()})
        for (int id : IdsOf(bar))
            bars.insert(id);
    // Keys are looked up among the frame's own actions, apart from menus and bars, because a
    // command may lose its menu item and keep its shortcut.
    std::set<int> keys;
    for (QAction* a : frame.actions())
        if (!a->shortcut().isEmpty())
            keys.insert(GetControlId(a));

    // These IDs are withheld whatever the edition, so the check runs for all rows, before the
    // branch on the edition.
    for (int id : TableIds(kWithheldAll)) {
        EXPECT_FALSE(menus[0].count(id) || menus[1].count(id)) << "A in a menu: " << id;
        EXPECT_FALSE(bars.count(id)) << "A on a toolbar: " << id;
    }
    // The keys keep what table A takes out of the menus.
    for (int id : {ID_INVERSE_SELECTION, ID_PREV_FRAME, ID_NEXT_FRAME, ID_GRID, ID_PREVIEW, ID_COMM_SETTING})
        EXPECT_TRUE(keys.count(int(id))) << id;

    // Edition 10 has separate tables for menus and toolbars, so each is checked against its own
    // place. Open and Zoom In must survive, which shows that the filter has not simply emptied
    // everything.
    if (c.edition == 10) {
        for (int id : TableIds(kViewOnlyMenus))
            EXPECT_FALSE(menus[0].count(id) || menus[1].count(id)) << "B in a menu: " << id;
        for (int id : TableIds(kViewOnlyToolbars))
            EXPECT_FALSE(bars.count(id)) << "C on a toolbar: " << id;
        EXPECT_TRUE(menus[1].count(ID_FILE_OPEN));
        EXPECT_TRUE(bars.count(ID_ZOOM_IN));
        // isHidden() asks about the bar itself. isVisible() would also depend on the frame being
        // shown, which this test does not do.
        EXPECT_TRUE(frame.EditToolBar()->isHidden());
        EXPECT_TRUE(frame.DrawToolBar()->isHidden());
        EXPECT_TRUE(frame.ColorOptionBar()->isHidden());
    } else {
        EXPECT_TRUE(menus[1].count(ID_FILE_SAVE));
        EXPECT_TRUE(menus[1].count(ID_EDIT_UNDO));
        EXPECT_TRUE(bars.count(ID_FILE_NEW));
        EXPECT_TRUE(bars.count(ID_DRAW_TOOL));
        EXPECT_FALSE(frame.EditToolBar()->isHidden());
    }

    // Comparing count() == 1 with the flag tests both directions: a row with helpLinks false fails
    // if a link is present, not just the other way round. Edition 4 appears with both values, true
    // in US English and false in Japanese.
    for (const std::set<int>& m : menus) {
        EXPECT_EQ(m.count(ID_HELP_HOMEPAGE) == 1, c.helpLinks);
        EXPECT_EQ(m.count(ID_HELP_TECH_SUPPORT) == 1, c.helpLinks);
        EXPECT_TRUE(m.count(ID_APP_ABOUT));
    }

    // Spelling: one set of the two in menus, one Pick button on the drawing toolbar.
    const std::set<int> au = TableIds(kAustralianOnly), us = TableIds(kUnitedStatesOnly);
    // The set to look for is the opposite one: a row with australian false must have none of the
    // Australian IDs in either menu bar, and the reverse.
    for (const std::set<int>& m : menus) {
        for (int id : c.australian ? us : au)
            EXPECT_FALSE(m.count(id)) << "other spelling: " << id;
    }
    // The positive half of the spelling check. It is limited to the editions other than 10, while
    // the absence check above also covers edition 10.
    if (c.edition != 10) {
        EXPECT_TRUE(menus[1].count(c.australian ? ID_COLOUR_DEPTH : ID_COLOR_DEPTH));
        EXPECT_TRUE(menus[1].count(c.australian ? ID_SELECT_SAME_COLOUR : ID_SELECT_SAME_COLOR));
        EXPECT_TRUE(menus[1].count(c.australian ? ID_BRIGHTNESS_AU : ID_BRIGHTNESS));
        EXPECT_TRUE(IdsOf(frame.DrawToolBar()).count(c.australian ? ID_PICK_COLOUR : ID_PICK_COLOR));
        EXPECT_FALSE(IdsOf(frame.DrawToolBar()).count(c.australian ? ID_PICK_COLOR : ID_PICK_COLOUR));
    }
    // The bar's control ID follows the spelling too. This holds for edition 10 as well, although
    // its bar is hidden there.
    EXPECT_EQ(GetControlId(frame.ColorOptionBar()), int(c.australian ? ID_VIEW_COLOUR_PALETTE : ID_VIEW_COLOR_PALETTE));

    // Both menu bars' language menus offer only the languages whose strings exist.
    int languageMenus = 0;
    for (QMenuBar* bar : {frame.FrameMenu(), frame.DocumentMenu()})
        for (QAction* a : bar->actions()) {
            // The match is on the exact text, ampersand included, so a renamed menu would not be
            // found and the count below would fail for editions 0 and 7.
            if (a->text() != QStringLiteral("&Language"))
                continue;
            ++languageMenus;
            QStringList offered;
            for (QAction* item : a->menu()->actions())
                offered << item->text();
            // The lists are compared in order, so an extra language or a changed order fails too.
            EXPECT_EQ(offered,
                      (QStringList{QStringLiteral("English (United States)"), QStringLiteral("English (Australia)")}));
        }
    // The comparison binds before the conditional: editions 0 and 7 expect 2, one language menu in
    // each of the two bars, and the others expect 0.
    EXPECT_EQ(languageMenus, c.edition == 0 || c.edition == 7 ? 2 : 0);
}

// Each row gives one test. Editions 0, 4 and 10 come twice, to vary spelling or language while the
// edition stays the same.
INSTANTIATE_TEST_SUITE_P(
    Editions, FrameEditionTest,
    testing::Values(EditionCase{"Standard", 0, CUiLanguage::EnglishUS, false, true},
                    EditionCase{"StandardAustralia", 0, CUiLanguage::EnglishAustralia, true, true},
                    EditionCase{"Zandor", 4, CUiLanguage::EnglishUS, false, true},
                    EditionCase{"ZandorJapanese", 4, CUiLanguage::Japanese, false, false},
                    EditionCase{"Glimmora", 7, CUiLanguage::EnglishUS, false, true},
                    EditionCase{"Edition8", 8, CUiLanguage::EnglishUS, false, false},
                    EditionCase{"ViewOnly", 10, CUiLanguage::EnglishUS, false, true},
                    EditionCase{"ViewOnlyAustralia", 10, CUiLanguage::EnglishAustralia, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

class MainFrameTest : public ScreenFolders {};

TEST_F(MainFrameTest, DeviceMenuOffersCableAndIrdaOnly)
{
    CMainFrame frame(0, false, CUiLanguage::EnglishUS, ProgramFolder());
    ASSERT_TRUE(frame.OnCreate());
    EXPECT_EQ(frame.DeviceMenuCommands(), (std::vector<unsigned>{ID_COMM_CABLE, ID_COMM_IRDA}));
    // Next steps through the offered devices and wraps round: cable gives IrDA and IrDA gives
    // cable. Bluetooth is not in the menu, so it has no place in the cycle and gets IrDA.
    EXPECT_EQ(frame.NextDeviceCommand(CE_DEVICE_CABLE), unsigned(ID_COMM_IRDA));
    EXPECT_EQ(frame.NextDeviceCommand(CE_DEVICE_IRDA), unsigned(ID_COMM_CABLE));
    EXPECT_EQ(frame.NextDeviceCommand(CE_DEVICE_BLUETOOTH), unsigned(ID_COMM_IRDA));
    // Pairs of device and button image. The devices from 0 to 6 listed here map to device + 6, for
    // example 2 to 8 and 6 to 12; 7 and -1 lie outside and fall back to image 0.
    const std::pair<int, int> images[] = {{0, 6}, {1, 7}, {2, 8}, {5, 11}, {6, 12}, {7, 0}, {-1, 0}};
    for (const auto& [device, image] : images) {
        frame.UpdateDeviceButton(device);
        EXPECT_EQ(frame.DeviceImage(), image) << device;
    }
}

TEST_F(MainFrameTest, StatusPaneTexts)
{
    struct PhoneCase {
        const char* model;
        // A port of -1 means none. Device 0 looks at com and device 6 at bt: with device 6, com 2
        // and bt -1 the text is still "Not Connected". Device 1 shows "IrDA" whatever the ports
        // hold, and device 4 leaves the part after the slash empty.
        int device, com, bt;
        const char* text;
    } phones[] = {{"Zandor ZX-142", 0, 3, -1, "Zandor ZX-142 / COM3"},
                  {"Zandor ZX-142", 0, -1, -1, "Zandor ZX-142 / Not Connected"},
                  {"", 1, 3, -1, "Unknown Phone Model / IrDA"},
                  {"\x83\x5a\x83\x8b", 6, -1, 4, "\x83\x5a\x83\x8b / Bluetooth"},  // CP932 name
                  {"X", 6, 2, -1, "X / Not Connected"},
                  {"X", 4, 2, -1, "X / "}};
    for (const PhoneCase& p : phones)
        EXPECT_EQ(CMainFrame::PhonePaneText(p.model, p.device, p.com, p.bt), p.text);

    CImagePhoneInfo info(0);
    info.MakeDeviceSupported(false);
    // The second argument decides whether missing support is reported: the same unsupported phone
    // gives "(Not Support)" with true and the normal text with false.
    EXPECT_EQ(CMainFrame::ImagePaneText(&info, true, false), "(Not Support)");
    EXPECT_EQ(CMainFrame::ImagePaneText(&info, false, false), "Hor/Vert:200/200 True Color");
    info.MakeDeviceSupported(true);
    // The 16/24 row shows that the display's depth limits the text to High Color even for a 24-bit
    // image. At 8 bits the palette entries matter: 16 gives "32-Color", 0 gives "256-Colour".
    struct DepthCase {
        int display, image, pal;
        bool australian;
        const char* text;
    } depths[] = {{24, 24, 0, false, "Hor/Vert:200/200 True Color"},
                  {24, 24, 0, true, "Hor/Vert:200/200 True Colour"},
                  {16, 24, 0, false, "Hor/Vert:200/200 High Color"},
                  {16, 16, 0, true, "Hor/Vert:200/200 High Colour"},
                  {8, 8, 16, false, "Hor/Vert:200/200 32-Color"},
                  {8, 8, 0, true, "Hor/Vert:200/200 256-Colour"},
                  {1, 1, 0, false, "Hor/Vert:200/200 2-Color"}};
    for (const DepthCase& d : depths) {
        // One info object serves all rows, so all three fields are set each time and nothing
        // carries over from the row before.
        info.BitsPixelDisplay = d.display;
        info.BitsPixelImage = d.image;
        info.NumPalEntries = d.pal;
        EXPECT_EQ(CMainFrame::ImagePaneText(&info, true, d.australian), d.text);
    }
    // The leading blank is part of the text, and a ratio of 0 gives an empty pane.
    EXPECT_EQ(CMainFrame::ZoomPaneText(3), " Zoom Ratio:3 Times");
    EXPECT_EQ(CMainFrame::ZoomPaneText(0), "");
}

TEST_F(MainFrameTest, MinimisedFrameKeepsTheStoredPlacement)
{
    CProfile profile(CMainFrame::kProfileName);
    // A window of 800 by 600 at (40, 30), stored as edges. It must be in the profile before the
    // first frame is created.
    const std::pair<const char*, int> stored[] = {{"Left", 40}, {"Top", 30}, {"Right", 840}, {"Bottom", 630}};
    for (const auto& [name, value] : stored)
        profile.WriteProfileInt(CMainFrame::kSection, name, value);
    {
        CMainFrame frame(0, false, CUiLanguage::EnglishUS, ProgramFolder());
        ASSERT_TRUE(frame.OnCreate());
        frame.InitLayout();
        // Moves the frame off the stored position, so that a placement written while it is
        // minimised would differ from the stored values and be noticed.
        frame.move(100, 100);
        frame.showMinimized();
        // Without this check, a platform that ignores showMinimized() would leave the test
        // examining an ordinary window.
        ASSERT_TRUE(frame.isMinimized());
    }
    // The block above has ended the frame's life, so whatever it stores on closing is already in
    // the profile when this reads it.
    const CProfile after(CMainFrame::kProfileName);
    for (const auto& [name, value] : stored)
        EXPECT_EQ(after.GetProfileInt(CMainFrame::kSection, name, -1), value) << name;
    {
        CMainFrame frame(0, false, CUiLanguage::EnglishUS, ProgramFolder());
        ASSERT_TRUE(frame.OnCreate());
        frame.InitLayout();
        // The counterpart: a frame that is not minimised does store its placement. Right is left
        // plus width, 50 + 700 = 750, where QRect::right() would give 749.
        frame.setGeometry(50, 60, 700, 500);
    }
    EXPECT_EQ(CProfile(CMainFrame::kProfileName).GetProfileInt(CMainFrame::kSection, "Right", -1), 750);
}

TEST_F(MainFrameTest, BackgroundFromMiscInf)
{
    {
        // The settings are saved before the client is built on the same folder. The logo's path is
        // relative to the program folder, and no wallpaper is named, so HasWallpaper() must be
        // false.
        CIniFile ini;
        ini.SetString("Background", "Gradation", "1");
        ini.SetString("Background", "Logo", "Screen/ToolbarViewNormal.bmp");
        ASSERT_TRUE(ini.SaveAs(ProgramFolder() + "/miscinf.ini"));
    }
    CScreenMdiClient client(ProgramFolder());
    EXPECT_TRUE(client.IsGradationEnabled());
    EXPECT_TRUE(client.HasLogo());
    EXPECT_FALSE(client.HasWallpaper());
}

} // namespace
