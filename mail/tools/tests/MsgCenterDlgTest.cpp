// The centre-text rules and the Edit Mail Center dialog.
#include "mailtools/MsgCenterDlg.h"

#include "mailtools/AddressDialogs.h"
#include "mailtools/MsgCenterList.h"
#include "mailtools/SpecCharPicker.h"

#include "core/CodePage.h"
#include "core/StringTable.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace msgcenterdlgtest {

// Raised by the hook that CenterBeeps installs. The tests read it as the number of refused
// actions.
int g_centerBeeps = 0;
// Counts beeps for as long as it lives and then puts the previous hook back. The counter restarts
// at 0 with each object, so a test sees just its own beeps.
struct CenterBeeps {
    mailtools::BeepHook old;
    CenterBeeps() { g_centerBeeps = 0; old = mailtools::SetBeepHook([] { ++g_centerBeeps; }); }
    ~CenterBeeps() { mailtools::SetBeepHook(old); }
};

// Centre texts are held in CP932, while the literal here is UTF-8.
const std::string kTokyo = cp932::FromUtf8("東京センター (0312345678)");

TEST(CenterText, ValidityAndNumber)
{
    // In these rows the number runs from the first opening parenthesis to the next parenthesis of
    // either kind, or to the end of the text, and the text is valid when that part is digits and
    // not empty. So "(12(34)" gives 12, an unclosed "(1234" is still valid, and a hyphen or a
    // leading space is returned but makes the text invalid.
    struct Case {
        std::string text;
        bool valid;
        const char* number;
    } cases[] = {
        {"NTT DoCoMo Short Mail (1655)", true, "1655"},
        {"Mine (090-1234)", false, "090-1234"},
        {"Mine (0901234) later (abc)", true, "0901234"},
        {"Mine (12(34)", true, "12"},
        {"Mine ()", false, ""},
        {"Mine (1234", true, "1234"},
        {"No number", false, ""},
        {"Mine ( 1234)", false, " 1234"},
        {kTokyo, true, "0312345678"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidCenter(c.text), c.valid) << c.text;
        EXPECT_EQ(ExtractCenterNumber(c.text), c.number) << c.text;
    }
}

struct CenterDlgFixture : ::testing::Test {
    CMsgCenterList list{0};
    CenterBeeps beeps;
    void SetUp() override
    {
        mailtools::AddMsgCenterStrings(CStringTable::Current());
        // No centres given means the 25 built-in ones, here with row 3 selected.
        list.SetCenters({}, 3);
    }
};

TEST_F(CenterDlgFixture, OpensOnTheListWithItsSelection)
{
    CMsgCenterDlg dlg(list);
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 25);
    EXPECT_EQ(dlg.SelectedRow(), 3);
    EXPECT_EQ(dlg.RowText(24), "Tuka Cellular Kansai Sky Message (09012225000)");
    EXPECT_EQ(dlg.List()->headerItem()->text(0), QStringLiteral("List of Centers"));
}

TEST_F(CenterDlgFixture, ButtonRulesAtBuiltInAndAddedRows)
{
    // The list has 25 built-in rows, 0 to 24; rows from 25 on are added ones. A refused button
    // beeps and leaves the rows as they are.
    CMsgCenterDlg dlg(list);
    // Delete refused on a built-in row, Reset restores its text.
    dlg.OnEndLabelEdit(3, kTokyo);
    EXPECT_EQ(dlg.RowText(3), kTokyo);
    dlg.OnDelete();
    EXPECT_EQ(g_centerBeeps, 1);
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 25);
    dlg.OnReset();
    EXPECT_EQ(dlg.RowText(3), "J-Phone Tohoku Skywalker (09029777000)");
    // Added rows: Reset refused, Delete selects the row now at the same place, or the last.
    dlg.OnAdd();
    dlg.OnAdd();
    EXPECT_EQ(dlg.RowText(26), "New center (0000)");
    EXPECT_EQ(dlg.SelectedRow(), 26);
    dlg.OnReset();
    EXPECT_EQ(g_centerBeeps, 2);
    // Rows 25 and 26 are the added ones. Deleting 25 moves the last row up into its place, and
    // that row is selected.
    SelectListItem(dlg.List(), 25);
    dlg.OnDelete();
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 26);
    EXPECT_EQ(dlg.SelectedRow(), 25);
    // Now 25 is the last row, so after the delete nothing stands at its place and the selection
    // falls back to 24.
    dlg.OnDelete();
    EXPECT_EQ(dlg.SelectedRow(), 24);
    EXPECT_EQ(g_centerBeeps, 2);
}

TEST_F(CenterDlgFixture, TheFiftyFirstAddBeeps)
{
    CMsgCenterDlg dlg(list);
    // Twenty-five adds on top of the built-in rows reach the limit of 50 without a beep; the next
    // one is refused.
    for (int i = 25; i < 50; ++i)
        dlg.OnAdd();
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 50);
    EXPECT_EQ(g_centerBeeps, 0);
    dlg.OnAdd();
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 50);
    EXPECT_EQ(g_centerBeeps, 1);
}

TEST_F(CenterDlgFixture, AnInvalidLabelIsTakenOnlyAfterYes)
{
    CMsgCenterDlg dlg(list);
    CMessageBoxScript script;
    // The answers are used in the order queued: No keeps the old text, Yes takes the invalid one.
    script.Queue(IDNO);
    script.Queue(IDYES);
    dlg.OnEndLabelEdit(0, "Mine (12-34)");
    EXPECT_EQ(dlg.RowText(0), "NTT DoCoMo Short Mail (1655)");
    dlg.OnEndLabelEdit(0, "Mine (12-34)");
    EXPECT_EQ(dlg.RowText(0), "Mine (12-34)");
    dlg.OnEndLabelEdit(1, "Valid (1234)");
    EXPECT_EQ(dlg.RowText(1), "Valid (1234)");
    // Two questions for three edits, because the valid label is taken without asking.
    ASSERT_EQ(script.Texts().size(), 2u);
    EXPECT_EQ(script.Texts()[0], "Center phone number is not in parentheses.  Register now?");
}

// A label typed in the list's editor that CP932 cannot hold is refused naming the characters;
// the row keeps its text. Japanese is taken.
TEST_F(CenterDlgFixture, ALabelTheCodePageCannotHoldIsRefused)
{
    const struct {
        const char* typed;
        std::string row;      // CP932 afterwards
        const char* message;  // null: none
    } cases[] = {
        {"東京 (0312345678)", "\x93\x8C\x8B\x9E (0312345678)", nullptr},
        {"Café (1234)", "NTT DoCoMo Short Mail (1655)", "é cannot be stored in this file."},
        {"Müller – € (1234)", "NTT DoCoMo Short Mail (1655)", "ü – € cannot be stored in this file."},
        {"😀 (1234)", "NTT DoCoMo Short Mail (1655)", "😀 cannot be stored in this file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case has its own dialog. None is accepted, so the list stays unchanged and row 0
        // starts with the built-in text every time.
        CMsgCenterDlg dlg(list);
        dlg.show();
        CMessageBoxScript script;
        QTreeWidget* tree = dlg.List();
        tree->editItem(tree->topLevelItem(0), 0);
        // The editor normally has the focus once the edit starts. Where the window is not active
        // there may be no focus widget, so the tree's children are searched as well.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            editor = tree->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromUtf8(c.typed));
        // Commits the text through the delegate directly, so no key press or change of focus has
        // to be simulated.
        tree->itemDelegate()->setModelData(editor, tree->model(), tree->model()->index(0, 0));
        EXPECT_EQ(dlg.RowText(0), c.row);
        // One message names all the characters that do not fit, with spaces between them: the ü,
        // the dash and the euro sign come in a single box.
        ASSERT_EQ(script.asked().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(script.asked()[0].text, c.message);
        }
    }
}

TEST_F(CenterDlgFixture, OnlyOkWithASelectionWritesTheList)
{
    {
        // The dialog edits its own rows, so an added and renamed centre is gone after reject and
        // the list still has 25.
        CMsgCenterDlg dlg(list);
        dlg.OnAdd();
        dlg.OnEndLabelEdit(25, kTokyo);
        dlg.reject();
    }
    EXPECT_EQ(list.GetCenterCount(), 25);
    CMsgCenterDlg dlg(list);
    dlg.OnAdd();
    dlg.OnEndLabelEdit(25, kTokyo);
    // Without a selected row accept beeps and writes nothing, and the added row stays in the
    // dialog for the second try.
    dlg.List()->clearSelection();
    dlg.accept();
    EXPECT_EQ(g_centerBeeps, 1);
    EXPECT_EQ(list.GetCenterCount(), 25);
    SelectListItem(dlg.List(), 25);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(list.GetCenterCount(), 26);
    EXPECT_EQ(list.GetSelIndex(), 25);
    // Index -1 stands for the selected centre, here the added row 25.
    EXPECT_EQ(list.GetCenter(-1), kTokyo);
}

TEST_F(CenterDlgFixture, EditCentersRunsTheDialog)
{
    // The cast to a reference throws if some other dialog is run, so the test cannot pass on the
    // wrong one.
    const mailtools::DialogRunner old = mailtools::SetDialogRunner([](QDialog& d) {
        auto& dlg = dynamic_cast<CMsgCenterDlg&>(d);
        SelectListItem(dlg.List(), 7);
        dlg.accept();
        return d.result();
    });
    EXPECT_TRUE(list.EditCenters(nullptr));
    // Put back before the last check, so that the hook does not stay installed for later tests.
    mailtools::SetDialogRunner(old);
    EXPECT_EQ(list.GetSelIndex(), 7);
}

TEST_F(CenterDlgFixture, Screenshot)
{
    CMsgCenterDlg dlg(list);
    dlg.OnAdd();
    dlg.OnEndLabelEdit(25, kTokyo);
    dlg.show();
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/msgcenter.png");
}

} // namespace msgcenterdlgtest
