// The main window: editions, busy flag, refresh, options in the profile, folder access.
#include "MailMainFixture.h"

#include "mailwindow/DetailMailDlg.h"
#include "mailwindow/MailFilterDlgs.h"
#include "mailwindow/MailListFont.h"

#include "core/CodePage.h"
#include "mailstore/FolderTree.h"
#include "mailtools/AddressBook.h"
#include "mailtools/SpecCharPicker.h"
#include "ui/ControlId.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <cstdlib>
#include <fstream>

#include "vxtest/DataDir.h"

using namespace mailmaintest;

namespace {

using MainDlgT = CMailMainDlg;

// Flattens the menu tree depth first. An action that holds a submenu contributes its children and
// not its own id, and actions with id 0 are dropped, so the result is a plain list of the commands
// a user can reach from the menu.
std::vector<int> MainMenuIds(const QWidget* menu)
{
    std::vector<int> out;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            const std::vector<int> sub = MainMenuIds(a->menu());
            out.insert(out.end(), sub.begin(), sub.end());
        } else if (GetControlId(a) != 0) {
            out.push_back(GetControlId(a));
        }
    }
    return out;
}

// Ids come back in bar order, because the edition test compares them as an exact sequence. The
// home page button is filtered out here, so its presence on the bar is not covered by that
// comparison.
std::vector<int> ToolbarIds(const QToolBar* bar)
{
    std::vector<int> out;
    for (QAction* a : bar->actions())
        if (GetControlId(a) != 0 && GetControlId(a) != int(MainDlgT::ID_HOMEPAGE))
            out.push_back(GetControlId(a));
    return out;
}

bool Has(const std::vector<int>& ids, unsigned id) { return std::find(ids.begin(), ids.end(), int(id)) != ids.end(); }

// One row of the edition table: the three values passed to Open, and the exact toolbar ids
// expected, in order.
struct EditionCase {
    int edition;
    bool viewOnly, linksRemoved;
    std::vector<int> toolbar;
};

class MailMainEditionTest : public MailMainTest, public testing::WithParamInterface<EditionCase> {};

TEST_P(MailMainEditionTest, MenuAndToolbarFollowTheEdition)
{
    const EditionCase& c = GetParam();
    MainDlgT& dlg = Open(c.viewOnly, c.linksRemoved, c.edition);
    const std::vector<int> menu = MainMenuIds(dlg.MenuBar());
    for (unsigned id : MainDlgT::WithheldCommands())
        EXPECT_FALSE(Has(menu, id)) << id;
    // One comparison covers both directions: these commands must be present in an ordinary edition
    // and absent in a view-only one. For edition 10, viewOnly is true, so Has must return false.
    for (unsigned id : MainDlgT::ViewOnlyMenuCommands())
        EXPECT_EQ(Has(menu, id), !c.viewOnly) << id;
    for (unsigned id : {MainDlgT::ID_HOMEPAGE, MainDlgT::ID_ONLINE_SUPPORT})
        EXPECT_EQ(Has(menu, id), !c.linksRemoved) << id;
    // Always there.
    for (unsigned id : {MainDlgT::ID_OPEN, MainDlgT::ID_FIND, MainDlgT::ID_READ, MainDlgT::ID_ADJUST_COLUMNS, MainDlgT::ID_FONT, MainDlgT::ID_ABOUT,
                        MainDlgT::ID_HELP_TOPICS, MainDlgT::ID_APP_EXIT, MainDlgT::ID_COMM_SETTING})
        EXPECT_TRUE(Has(menu, id)) << id;
    EXPECT_EQ(ToolbarIds(dlg.ToolBar()), c.toolbar);
    // The language menu only in edition 0, offering only the languages with strings.
    bool language = false;
    // The offered languages are compared only if the menu turns up, so the flag checked after the
    // loop is what catches a menu that is missing in edition 0 or present in another edition.
    for (QAction* a : dlg.MenuBar()->actions()) {
        if (a->text() != QStringLiteral("&Language"))
            continue;
        language = true;
        QStringList offered;
        for (QAction* item : a->menu()->actions())
            offered << item->text();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("English (United States)"), QStringLiteral("English (Australia)")}));
    }
    EXPECT_EQ(language, c.edition == 0);
}

// Edition 10 is the view-only row, and its toolbar shrinks to two ids. Editions 4 and 8 are the
// ones that lose the web links.
const EditionCase kEditions[] = {
    {0, false, false, {32845, 32846, 32829, 32783, 32786}},
    {4, false, true, {32845, 32846, 32829, 32783, 32786}},
    {8, false, true, {32845, 32846, 32829, 32783, 32786}},
    {10, true, false, {32846, 32783}},
};
// The edition number becomes part of the test name, as in "edition10". GoogleTest needs unique
// names within a suite, so a second row for the same edition needs a different naming scheme.
INSTANTIATE_TEST_SUITE_P(Editions, MailMainEditionTest, testing::ValuesIn(kEditions),
                         [](const testing::TestParamInfo<EditionCase>& i) { return "edition" + std::to_string(i.param.edition); });

// Leaving a command out of the menu does not disable it. Three commands are dispatched but only
// two titles are expected, since ID_SELECT_BOXES opens no dialog and shows its effect as a check
// mark.
TEST_F(MailMainTest, WithheldCommandsStillRunWhenDispatched)
{
    MainDlgT& dlg = Open();
    std::vector<std::string> shown;
    m_onDialog = [&](QDialog& d) {
        shown.push_back(d.windowTitle().toStdString());
        return int(QDialog::Rejected);
    };
    EXPECT_TRUE(dlg.ExecuteCommand(MainDlgT::ID_VIEW_ALL));
    EXPECT_TRUE(dlg.ExecuteCommand(MainDlgT::ID_DATE_FORMAT));
    EXPECT_TRUE(dlg.ExecuteCommand(MainDlgT::ID_SELECT_BOXES));
    EXPECT_EQ(shown, (std::vector<std::string>{"Display List", "Display Format for Date and Time"}));
    EXPECT_TRUE(dlg.IsCommandChecked(MainDlgT::ID_SELECT_BOXES));
}

// Escape, which closes an ordinary dialog, leaves the main window open.
TEST_F(MailMainTest, EscapeKeepsTheWindowOpen)
{
    MainDlgT& dlg = Open();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &press);
    // Lets work queued by the key press run first, so that a delayed close would be seen by the
    // checks below.
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
}

// Standard formats are in no menu; the dispatched id opens the tool's dialog.
TEST_F(MailMainTest, UserFormatsCommandOpensItsDialog)
{
    MainDlgT& dlg = Open();
    std::vector<std::string> shown;
    // This dialog goes through the runner of mailtools rather than the fixture's m_onDialog. The
    // lambda refers to the local list of titles, so the previous runner has to be put back before
    // the test returns.
    const mailtools::DialogRunner old = mailtools::SetDialogRunner([&](QDialog& d) {
        shown.push_back(d.windowTitle().toStdString());
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(dlg.ExecuteCommand(MainDlgT::ID_USER_FORMATS));
    mailtools::SetDialogRunner(old);
    EXPECT_EQ(shown, (std::vector<std::string>{"Edit User Standard Format"}));
}

TEST_F(MailMainTest, CommandsWhileBusyDoNothing)
{
    MainDlgT& dlg = Open();
    AddMails(*dlg.Inbox(), {"a"});
    // Starts at -1 so that the later comparison with 0 also proves the search dialog was opened
    // and the nested commands were tried.
    int inner = -1;
    // The handler runs while ExecuteCommand(ID_FIND) is still on the stack, which is how the
    // nested commands arrive during the busy state. If ID_CREATE_FOLDER did open a dialog, this
    // handler would be entered again, match no title and reject it, leaving a count above 0.
    m_onDialog = [&](QDialog& d) {
        if (d.windowTitle() == QStringLiteral("Search Mail Data")) {
            EXPECT_TRUE(dlg.IsBusy());
            const int before = m_dialogs;
            dlg.ExecuteCommand(MainDlgT::ID_CREATE_FOLDER);  // would open a dialog
            dlg.ExecuteCommand(MainDlgT::ID_CONFIRM_DELETE);  // would flip the option
            inner = m_dialogs - before;
        }
        return int(QDialog::Rejected);
    };
    dlg.ExecuteCommand(MainDlgT::ID_FIND);
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(dlg.ConfirmDelete());
    EXPECT_FALSE(dlg.IsBusy());
    // The same command now flips the option, which shows that the earlier call was ignored because
    // of the busy state and that the state ended with the dialog.
    dlg.ExecuteCommand(MainDlgT::ID_CONFIRM_DELETE);
    EXPECT_FALSE(dlg.ConfirmDelete());
}

TEST_F(MailMainTest, BurstOfSelectionChangesRefreshesOnce)
{
    MainDlgT& dlg = Open();
    AddMails(*dlg.Inbox(), {"a", "b", "c", "d"});
    // Drains the refresh work left over from opening the window and adding mails; otherwise it
    // could be counted with the burst below.
    QApplication::processEvents();
    EXPECT_FALSE(dlg.IsCommandEnabled(MainDlgT::ID_DELETE));  // nothing selected yet
    for (QAction* a : dlg.ToolBar()->actions()) {
        if (GetControlId(a) == int(MainDlgT::ID_DELETE) || GetControlId(a) == int(MainDlgT::ID_OPEN)) {
            EXPECT_FALSE(a->isEnabled()) << GetControlId(a);
        }
    }
    const int before = dlg.RefreshCount();
    // Five calls on four rows, row 0 twice. The count must not move until the event loop runs,
    // because the refresh is deferred and the calls are merged into one.
    for (int row : {0, 1, 2, 3, 0})
        ListSelectItem(*dlg.Inbox(), row, true);
    EXPECT_EQ(dlg.RefreshCount(), before);
    QApplication::processEvents();
    // A second pass gives a surplus refresh, queued during the first, the chance to show up in the
    // count.
    QApplication::processEvents();
    EXPECT_EQ(dlg.RefreshCount(), before + 1);
    EXPECT_TRUE(dlg.IsCommandEnabled(MainDlgT::ID_DELETE));
    EXPECT_FALSE(dlg.IsCommandEnabled(MainDlgT::ID_OPEN));  // several rows selected
}

// Bold is expected in every case, even though the record stores weight 400. Italic and the 17
// pixel size appear only if the stored record was accepted, so they tell it apart from the
// fallback font.
TEST_F(MailMainTest, StoredFontOfTheRightLengthIsTakenAndMadeBold)
{
    mailwindow::MailListFontRecord r;
    r.height = -17;
    r.weight = 400;
    r.italic = 1;
    r.faceName = "DejaVu Serif";
    const std::vector<uint8_t> good = r.Serialize();
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> unended = good;
    // The face name begins at byte 28 of the 60-byte record. Filling from there to the end keeps
    // the length right but leaves no terminating zero, so length alone cannot be the test for a
    // good record.
    std::fill(unended.begin() + 28, unended.end(), uint8_t('A'));  // face name runs past its field
    const struct {
        const char* name;
        std::vector<uint8_t> stored;
        bool taken;
    } cases[] = {{"exact", good, true}, {"59", shorter, false}, {"61", longer, false}, {"unended", unended, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before Open, since the window picks up its font when it opens. Each pass closes
        // its window so that the next one reads the new bytes.
        ASSERT_TRUE(Profile().WriteProfileBinary("Option", "Font", c.stored));
        MainDlgT& dlg = Open();
        EXPECT_TRUE(dlg.ListFont().bold());
        EXPECT_TRUE(dlg.Inbox()->font().bold());
        EXPECT_EQ(dlg.ListFont().italic(), c.taken);
        EXPECT_EQ(dlg.ListFont().pixelSize() == 17, c.taken);
        Close();
    }
}

// Any stored height, to the extremes of its field, gives a size between 1 and 400 pixels.
TEST(MailListFont, StoredHeightsGiveSizesWithinBounds)
{
    // The sign is ignored, so -17 and 17 both give 17, and large values stop at 400. INT32_MIN has
    // no positive counterpart in 32 bits, so a plain negation would overflow; INT32_MIN + 1 is the
    // lowest value that can be negated.
    const struct {
        int32_t height;
        int pixels;
    } cases[] = {{-17, 17}, {17, 17}, {-1, 1}, {1000, 400}, {INT32_MAX, 400}, {INT32_MIN, 400}, {INT32_MIN + 1, 400}};
    for (const auto& c : cases) {
        mailwindow::MailListFontRecord r;
        r.height = c.height;
        EXPECT_EQ(r.ToFont().pixelSize(), c.pixels) << c.height;
    }
}

TEST_F(MailMainTest, CurFolderChoosesTheFolderAndUnknownNamesFallBackToInbox)
{
    const std::string kanji = "\x8E\x52\x93\x63";  // a Japanese folder name, CP932
    {
        // The file name on disk is UTF-8, while the folder tree and the profile keep the CP932
        // bytes. The unnamed stream creates an empty file and closes it at the end of the
        // statement.
        std::ofstream(m_data + "/" + cp932::ToUtf8(kanji) + ".zml");
        // The tree lives only in this block, so it is saved and gone before a window loads the
        // same folder list.
        CMailFolderTree tree(m_data + "/MailData.ini");
        tree.Initialize();
        tree.TreeAddItem(kanji);
        ASSERT_TRUE(tree.Save());
    }
    const struct {
        std::string stored, selected;
    } cases[] = {{"Outbox", "Outbox"}, {"NoSuchFolder", "Inbox"}, {kanji, kanji}, {"", "Inbox"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(Profile().WriteProfileString("Settings", "CurFolder", c.stored));
        MainDlgT& dlg = Open();
        EXPECT_EQ(dlg.FolderTree()->TreeGetSelText(), c.selected);
        EXPECT_EQ(dlg.CurrentList(), dlg.ListOfFolder(c.selected));
        EXPECT_TRUE(dlg.CurrentList()->isVisible());
        Close();
    }
}

// Changes are made in one window, which is then closed; the profile is read directly, and a second
// window shows that the saved state loads again.
TEST_F(MailMainTest, DestroyWritesOptionsFolderListMailsAndAddressBook)
{
    {
        MainDlgT& dlg = Open();
        dlg.ExecuteCommand(MainDlgT::ID_CONFIRM_DELETE);
        dlg.AddressBook()->AddNew("Yamada", "1", "y@x.jp", "");
        AddMails(*dlg.Inbox(), {"kept in the inbox"});
        m_onDialog = [](QDialog& d) {
            // A cast to a reference throws if some other dialog arrives, so the test fails instead
            // of filling in the wrong one. The handler returns the result that accept() set.
            auto& name = dynamic_cast<CFolderNameDlg&>(d);
            name.NameEdit()->setText(QStringLiteral("Work"));
            name.accept();
            return name.result();
        };
        dlg.ExecuteCommand(MainDlgT::ID_CREATE_FOLDER);
        Close();
    }
    const CProfile p = Profile();
    // The default of -1 separates a missing entry from a stored 0.
    EXPECT_EQ(p.GetProfileInt("Option", "ConfirmDelete", -1), 0);
    EXPECT_EQ(p.GetProfileInt("Option", "SelInOutBox", -1), 0);
    EXPECT_EQ(p.GetProfileInt("Option", "DateTimeFormat", -1), 2);
    EXPECT_EQ(p.GetProfileBinary("Option", "Font").value_or(std::vector<uint8_t>()).size(), 60u);
    // CurFolder was never set by hand: creating the folder also made it the current one.
    EXPECT_EQ(p.GetProfileString("Settings", "CurFolder"), "Work");
    EXPECT_EQ(p.GetProfileInt("Settings", "DockFolders", -1), 2);
    // The folder list and the book are found again.
    MainDlgT& again = Open();
    EXPECT_EQ(again.FolderTree()->TreeGetSelText(), "Work");
    EXPECT_EQ(again.AddressBook()->GetCount(), 1);
    EXPECT_FALSE(again.ConfirmDelete());
    // Each list saved its folder as the window went.
    EXPECT_EQ(Subjects(*again.Inbox()), (std::vector<std::string>{"kept in the inbox"}));
}

TEST_F(MailMainTest, FolderPaneDocksLeftOrRightAndTheListsTakeTheRest)
{
    for (int slot : {2, 4}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(Profile().WriteProfileInt("Settings", "DockFolders", slot));
        MainDlgT& dlg = Open();
        // A fixed size keeps the geometry and the saved pictures comparable between runs.
        dlg.resize(760, 420);
        AddMails(*dlg.Inbox(), {"Meeting at ten", "Re: photos", "Lunch?"});
        QApplication::processEvents();
        const QRect pane = dlg.FolderPane()->geometry(), list = dlg.Inbox()->geometry();
        EXPECT_EQ(dlg.FolderPane()->GetCurrentSlot(), slot);
        EXPECT_FALSE(pane.intersects(list));
        // Slot 2 puts the pane left of the list and slot 4 puts it right, so the comparison must
        // be true for 2 and false for 4.
        EXPECT_EQ(pane.center().x() < list.center().x(), slot == 2);
        EXPECT_GT(list.width(), pane.width());
        // The window is rendered on each pass, but the picture is written to the data directory
        // only when the environment variable is set; it is not compared with a stored one.
        const QImage shot = dlg.grab().toImage();
        if (std::getenv("VX_UPDATE_SCREENSHOTS"))
            shot.save(QString::fromUtf8(vxtest::DataDir()) +
                      (slot == 2 ? "/data/mailmain-left.png" : "/data/mailmain-right.png"));
        Close();
    }
}

} // namespace
