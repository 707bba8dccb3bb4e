/*
 * Checks RemoveCommands on menu bars and toolbars that are both written and compared as text.
 * Build turns a string into real actions and submenus, RemoveCommands trims them by a table of ids
 * ended by -1, and Dump writes what is left in the same notation, so a case is a before string,
 * the ids and an after string. The tests at the end cover pointers into shared tables, null
 * arguments and an action that sits in two widgets at once.
 */
#include "ui/MenuTrim.h"

#include "ui/ControlId.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Menus written as text: a number is a command with that id, "-" a separator,
// "Name{ ... }" a submenu.
void Build(QWidget* w, std::istringstream& in)
{
    // Tokens are split at white space alone, so "File{" must be one word and each "}" must stand
    // apart from its neighbours.
    std::string tok;
    while (in >> tok) {
        if (tok == "}")
            return;
        if (tok == "-") {
            auto* sep = new QAction(w);
            sep->setSeparator(true);
            w->addAction(sep);
        } else if (tok.back() == '{') {
            auto* menu = new QMenu(QString::fromStdString(tok.substr(0, tok.size() - 1)), w);
            w->addAction(menu->menuAction());
            // The nested call reads on from the same stream and returns at its own "}", so this
            // loop goes on with the token after the submenu.
            Build(menu, in);
        } else {
            auto* a = new QAction(QString::fromStdString(tok), w);
            // The number serves as both text and id, which lets Dump show which ids are left.
            // std::stoi throws on a word that doesn't start with a number.
            SetControlId(a, std::stoi(tok));
            w->addAction(a);
        }
    }
}

void Build(QWidget* w, const std::string& text)
{
    std::istringstream in(text);
    Build(w, in);
}

// Must give exactly the spacing of the case strings: one space between items, and "Recent{ }" for
// a submenu with no actions.
std::string Dump(const QWidget* w)
{
    std::string out;
    for (const QAction* a : w->actions()) {
        if (!out.empty())
            out += ' ';
        if (a->isSeparator())
            out += '-';
        else if (a->menu())
            out += a->menu()->title().toStdString() + "{ " + Dump(a->menu()) + (a->menu()->actions().isEmpty() ? "}" : " }");
        else
            out += a->text().toStdString();
    }
    return out;
}

struct TrimCase {
    const char* name;
    const char* menu;
    std::vector<int> ids;  // without the closing -1
    const char* expected;
    // Counts removed command actions, not popups or separators: taking 5 out of "A{ B{ C{ 5 } - }
    // 6 }" also drops C, B and a separator, yet gives 1. An id found in three places gives 3, even
    // if the table lists it twice.
    int removed;
    friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }
};

class MenuTrim : public testing::TestWithParam<TrimCase> {};

TEST_P(MenuTrim, RemovesListedCommandsEmptiedPopupsAndStraySeparators)
{
    const TrimCase& c = GetParam();
    QMenuBar bar;
    Build(&bar, c.menu);
    // The parameter is const, so the end mark goes onto a copy; a case without ids passes a table
    // of just -1.
    std::vector<int> table = c.ids;
    table.push_back(-1);
    EXPECT_EQ(RemoveCommands(&bar, table.data()), c.removed);
    EXPECT_EQ(Dump(&bar), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MenuTrim,
    testing::Values(
        TrimCase{"EmptiedPopupGoesAndSeparatorsCollapse", "File{ 1 2 - Import{ 10 11 } - 3 } Edit{ 20 }", {10, 11},
                 "File{ 1 2 - 3 } Edit{ 20 }", 2},
        TrimCase{"EmptiedTopLevelMenuGoes", "File{ 1 } Edit{ 20 21 }", {20, 21}, "File{ 1 }", 2},
        TrimCase{"EmptiedThroughSeveralLevels", "A{ B{ C{ 5 } - } 6 }", {5}, "A{ 6 }", 1},
        TrimCase{"WholeMenuEmptiedThroughLevels", "A{ B{ 5 } - C{ 6 } }", {5, 6}, "", 2},
        TrimCase{"LeadingSeparatorRemoved", "File{ 1 2 - 3 }", {1, 2}, "File{ 3 }", 2},
        TrimCase{"TrailingSeparatorRemoved", "File{ 1 - 2 3 }", {2, 3}, "File{ 1 }", 2},
        TrimCase{"PopupThatKeepsAnItemStays", "File{ Import{ 10 11 } 1 }", {10}, "File{ Import{ 11 } 1 }", 1},
        TrimCase{"PopupEmptyBeforeIsKept", "File{ 1 Recent{ } 2 }", {1}, "File{ Recent{ } 2 }", 1},
        TrimCase{"NothingListedChangesNothing", "File{ - 1 - - 2 }", {99}, "File{ - 1 - - 2 }", 0},
        TrimCase{"EmptyTable", "File{ 1 }", {}, "File{ 1 }", 0},
        TrimCase{"RepeatedIdsAndSameIdTwice", "File{ 7 1 7 } Tools{ 7 }", {7, 7}, "File{ 1 }", 3}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST(MenuTrimTable, PointerIntoBackToBackTablesRunsToTheEnd)
{
    // toolbar list, menu list, fixed list, one -1 after the last
    const int tables[] = {1, 2, 3, 4, -1};
    QMenuBar bar;
    Build(&bar, "M{ 1 2 3 4 5 }");
    // Reading starts at the third entry, so 3 and 4 go, while 1 and 2 lie before the pointer and
    // stay.
    EXPECT_EQ(RemoveCommands(&bar, tables + 2), 2);
    EXPECT_EQ(Dump(&bar), "M{ 1 2 5 }");
}

TEST(MenuTrimTable, NullArgumentsDoNothing)
{
    QMenuBar bar;
    Build(&bar, "M{ 1 }");
    EXPECT_EQ(RemoveCommands(&bar, nullptr), 0);
    const int ids[] = {1, -1};
    EXPECT_EQ(RemoveCommands(nullptr, ids), 0);
    EXPECT_EQ(Dump(&bar), "M{ 1 }");
}

struct ToolBarCase {
    const char* bar;
    std::vector<int> ids;
    const char* expected;
    friend void PrintTo(const ToolBarCase& c, std::ostream* os) { *os << c.bar << " -> " << c.expected; }
};

class ToolBarTrim : public testing::TestWithParam<ToolBarCase> {};

// Taking 2 out of "1 - 2 - 3" makes two separators meet and one must remain; taking 3 leaves a
// separator at the end, which must go.
TEST_P(ToolBarTrim, RemovesButtonsAndStraySeparators)
{
    QToolBar bar;
    Build(&bar, GetParam().bar);
    std::vector<int> table = GetParam().ids;
    table.push_back(-1);
    RemoveCommands(&bar, table.data());
    EXPECT_EQ(Dump(&bar), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, ToolBarTrim,
                         testing::Values(ToolBarCase{"1 - 2 - 3", {2}, "1 - 3"},
                                         ToolBarCase{"1 - 2 - 3", {3}, "1 - 2"},
                                         ToolBarCase{"1 - 2 - 3", {1, 2}, "3"},
                                         ToolBarCase{"1 - 2 - 3", {1, 2, 3}, ""}));

TEST(MenuTrimShared, ActionRemovedFromMenuStaysOnTheToolbar)
{
    QMenuBar bar;
    QToolBar tools;
    Build(&bar, "File{ 1 2 }");
    // One QAction object is now in both widgets. Deleting it would take it off the toolbar too, so
    // the last check fails unless RemoveCommands merely detaches it from the menu.
    QAction* shared = bar.actions()[0]->menu()->actions()[1];
    tools.addAction(shared);
    const int ids[] = {2, -1};
    RemoveCommands(&bar, ids);
    EXPECT_EQ(Dump(&bar), "File{ 1 }");
    EXPECT_EQ(Dump(&tools), "2");
}

} // namespace
