// The character map: cells and text, drawing lines with the mouse, drops, the user's letters
// and the Create Map dialog.
#include "mailtools/CharMap.h"
#include "mailtools/SpecCharPicker.h"
#include "mailtools/ToolStrings.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/DragDrop.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"
#include "vxtest/DataDir.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include "vxtest/StoredAsChecked.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

const std::string kHiraganaA = "\x82\xA0";  // CP932

// Joins n copies of s. A count of zero or less skips the loop and gives an empty string.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Cells to set in a 10 x 20 grid and the text the whole grid must then give.
struct GridTextCase {
    const char* name;
    std::vector<std::tuple<int, int, std::string>> cells;  // column, row, text
    std::string text;
};

class CharGridText : public ::testing::TestWithParam<GridTextCase> {};

TEST_P(CharGridText, JoinsRowsAsTheMapShows)
{
    CCharGrid grid(10, 20);
    for (const auto& [c, r, t] : GetParam().cells)
        grid.SetCell(c, r, t.c_str());
    EXPECT_EQ(grid.GetText(), GetParam().text);
}

// A row ends with CR LF after its last marked cell, and empty rows before the first marked one are
// left out, so a cell in row 3 still gives a single line. An unmarked column before a cell counts
// as two blanks, but a one-byte cell is not padded: "A" in column 0 and "B" in column 4 have three
// empty columns between them, hence six blanks. For the last column, nine empty columns give 18
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, CharGridText,
    ::testing::Values(GridTextCase{"OneCell", {{1, 3, "AB"}}, "  AB\r\n"},
                      GridTextCase{"Empty", {}, ""},
                      GridTextCase{"EmptyRowsBetweenStay", {{0, 2, "X"}, {0, 5, kHiraganaA}}, "X\r\n\r\n\r\n" + kHiraganaA + "\r\n"},
                      GridTextCase{"BlanksOnlyBeforeACell", {{0, 0, "A"}, {4, 0, "B"}, {0, 19, "z"}},
                                   "A      B\r\n" + Repeat("\r\n", 18) + "z\r\n"},
                      GridTextCase{"LastColumn", {{9, 0, "yz"}}, std::string(18, ' ') + "yz\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharGrid, CellsOutsideAndMarks)
{
    CCharGrid grid(10, 20);
    // An unmarked cell inside the grid reads as two blanks, while a cell outside it reads as an
    // empty string. That lets a caller tell the two apart by the text alone.
    EXPECT_EQ(grid.GetCellText(0, 0), "  ");
    EXPECT_FALSE(grid.IsCellMarked(0, 0));
    // Column 10 and row 20 are one past the end of a 10 x 20 grid. Writes there, or at a negative
    // column, are dropped and leave the text empty.
    grid.SetCell(10, 0, "x");
    grid.SetCell(-1, 0, "x");
    grid.SetCell(0, 20, "x");
    EXPECT_EQ(grid.GetCellText(10, 0), "");
    EXPECT_EQ(grid.GetText(), "");
    grid.SetCell(2, 2, "ab");
    EXPECT_TRUE(grid.IsCellMarked(2, 2));
    CCharGrid map(10, 20);
    map.SetCell(3, 3, "cd");
    // Cells that are unmarked in the source leave the target as it was, so "cd" at (3, 3) survives
    // while "ab" arrives at (2, 2).
    map.CopyMarkedFrom(grid);
    EXPECT_EQ(map.GetCellText(2, 2), "ab");
    EXPECT_EQ(map.GetCellText(3, 3), "cd");
    // A null text unmarks the cell, after which it reads as blanks again.
    grid.SetCell(2, 2, nullptr);
    EXPECT_FALSE(grid.IsCellMarked(2, 2));
    EXPECT_EQ(grid.GetCellText(2, 2), "  ");
}

// A map cell takes two bytes of CP932, and a two-byte letter must not be torn across cells. In "a"
// followed by a Hiragana letter, "a" therefore gets a cell of its own. A lead byte at the end of
// the text with no second byte is kept as a one-byte cell.
TEST(CharGrid, TextSplitsIntoCells)
{
    struct Case { std::string text; std::vector<std::string> cells; };
    const Case cases[] = {{"abc", {"ab", "c"}},
                          {"", {}},
                          {"a" + kHiraganaA, {"a", kHiraganaA}},
                          {kHiraganaA + "ab", {kHiraganaA, "ab"}},
                          {"ab\x82", {"ab", "\x82"}},
                          {"abcd" + kHiraganaA + "e", {"ab", "cd", kHiraganaA, "e"}}};
    for (const Case& c : cases)
        EXPECT_EQ(SplitMapCells(c.text), c.cells) << c.text;
}

TEST(CharGrid, WriteStopsAtTheLastColumnAndNeedsACell)
{
    struct Case { int column, row; std::string text; int written; std::string out; };
    // The result counts the cells written, not the bytes. "abcdef" makes three cells; from column
    // 8 there is room for "ab" and "cd", so the count is 2 and "ef" is lost instead of wrapping to
    // the next row. A start outside the grid writes nothing, even when later cells would have
    // fallen inside, as with column -1.
    const Case cases[] = {{8, 0, "abcdef", 2, std::string(16, ' ') + "abcd\r\n"},
                          {0, 1, kHiraganaA + "x", 2, kHiraganaA + "x\r\n"},
                          {-1, 0, "abcdef", 0, ""},
                          {10, 0, "ab", 0, ""},
                          {0, 20, "ab", 0, ""}};
    for (const Case& c : cases) {
        CCharGrid grid(10, 20);
        EXPECT_EQ(WriteMapText(grid, c.column, c.row, c.text), c.written) << c.column << "," << c.row;
        EXPECT_EQ(grid.GetText(), c.out) << c.column << "," << c.row;
    }
}

TEST(CharGrid, LineSymbolsAreBoxDrawing)
{
    struct Case { int style; const char* vertical; const char* horizontal; const char* crossing; };
    const Case cases[] = {{0, "\u2502", "\u2500", "\u253C"}, {1, "\u2503", "\u2501", "\u254B"}};
    for (const Case& c : cases) {
        // The symbols are held as CP932 bytes, so they are converted to UTF-8 before being
        // compared with the literals.
        const CharMapLineSymbols& s = GetCharMapLineSymbols(c.style);
        EXPECT_EQ(cp932::ToUtf8(s.vertical), c.vertical);
        EXPECT_EQ(cp932::ToUtf8(s.horizontal), c.horizontal);
        EXPECT_EQ(cp932::ToUtf8(s.crossing), c.crossing);
    }
}

// Gives each test a map control of a known size backed by a profile in a temporary directory, and
// sends it mouse events by cell instead of by pixel. Tests that open the Create Map dialog share
// the same profile, which is how settings pass from one to the other.
class CharMapFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mailtools::AddToolStrings(CStringTable::Current());
        map = std::make_unique<CCharMapCtrl>(&profile);
        map->CreateInPlaceOf(nullptr);
        map->resize(500, 600);
        // Sent by hand because Qt holds back the resize event of a hidden widget until it is
        // shown. The cell positions used by the tests are asked for after this.
        QResizeEvent e(map->size(), map->size());
        QApplication::sendEvent(map.get(), &e);
    }
    // Several tests install a runner, and some runners capture locals by reference. Clearing it
    // here keeps a later test from calling into a test that has ended.
    void TearDown() override { mailtools::SetDialogRunner(nullptr); }

    // Sends one mouse event at the centre of a cell. For a release the set of buttons still held
    // is empty, as Qt reports it when the last button goes up.
    void Mouse(QEvent::Type type, int column, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF p = map->CellCentre(column, row);
        QMouseEvent e(type, p, map->mapToGlobal(p), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
        QApplication::sendEvent(map.get(), &e);
    }
    // Draws with a full press, move and release. The start cell is covered and the end cell is
    // not: from (0, 3) to (5, 3) columns 0 to 4 are drawn.
    void Line(int c0, int r0, int c1, int r1)
    {
        Mouse(QEvent::MouseButtonPress, c0, r0);
        Mouse(QEvent::MouseMove, c1, r1);
        Mouse(QEvent::MouseButtonRelease, c1, r1);
    }
    // Packs CP932 text with VxSetDropText, the program's own form, in contrast to the plain
    // setText used where text comes from elsewhere.
    static std::unique_ptr<QMimeData> Text(const std::string& t)
    {
        auto mime = std::make_unique<QMimeData>();
        VxSetDropText(*mime, t);
        return mime;
    }

    // The order of these members matters. The profile's path is built from dir, and the map writes
    // its draw mode to the profile when it is destroyed, so the map must go first and the
    // directory last.
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("mail.ini")).toStdString());
    std::unique_ptr<CCharMapCtrl> map;
};

TEST_F(CharMapFixture, DropsSplitIntoCellsAndLongTextsAreRefused)
{
    CCharMapDropTarget& target = *map->GetDropTarget();
    const QPoint cell0 = map->CellCentre(0, 4);
    auto abc = Text("abc");
    EXPECT_EQ(target.OnDragOver(*abc, cell0, Qt::NoModifier), Qt::CopyAction);
    // Hovering has a side effect: the cursor cell follows the pointer before anything is dropped.
    EXPECT_EQ(map->CursorCell(), QPoint(0, 4));
    // Shift asks for a move, but Ctrl held together with Shift turns it back into a copy.
    EXPECT_EQ(target.OnDragOver(*abc, cell0, Qt::ShiftModifier), Qt::MoveAction);
    EXPECT_EQ(target.OnDragOver(*abc, cell0, Qt::ShiftModifier | Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(target.OnDragOver(*abc, QPoint(0, 0), Qt::NoModifier), Qt::IgnoreAction);
    ASSERT_TRUE(target.OnDrop(*abc, cell0));
    EXPECT_EQ(map->MapGrid().GetCellText(0, 4), "ab");
    EXPECT_EQ(map->MapGrid().GetCellText(1, 4), "c");
    EXPECT_EQ(map->GetText(), "abc\r\n");

    // Ten one-byte letters are taken and eleven are refused, both while hovering and on the drop
    // itself, so OnDrop does not rely on an earlier OnDragOver. The ten fill columns 0 to 4 of row
    // 6, and the untouched row 5 shows as an empty line.
    auto eleven = Text("0123456789A");
    EXPECT_EQ(target.OnDragOver(*eleven, map->CellCentre(0, 6), Qt::NoModifier), Qt::IgnoreAction);
    EXPECT_FALSE(target.OnDrop(*eleven, map->CellCentre(0, 6)));
    auto ten = Text("0123456789");
    EXPECT_TRUE(target.OnDrop(*ten, map->CellCentre(0, 6)));
    EXPECT_EQ(map->GetText(), "abc\r\n\r\n0123456789\r\n");
    QMimeData none;
    EXPECT_FALSE(target.OnDrop(none, cell0));

    // Another program's text: what folding changed is told once; Japanese text is not changed.
    CMessageBoxScript boxes;
    QMimeData japanese;
    japanese.setText(QString::fromUtf8("写真"));
    ASSERT_TRUE(target.OnDrop(japanese, map->CellCentre(0, 8)));
    EXPECT_TRUE(boxes.Texts().empty());
    // The accented letter is folded to a plain "e" and counted as one replaced character. The text
    // is split after folding, so "Cafe" fills two cells, "Ca" and "fe".
    QMimeData accented;
    accented.setText(QString::fromUtf8("Caf\u00E9"));
    ASSERT_TRUE(target.OnDrop(accented, map->CellCentre(0, 9)));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"1 character that cannot be stored was replaced:\nDropped text: 1"});
    EXPECT_EQ(map->MapGrid().GetCellText(0, 9), "Ca");
    EXPECT_EQ(map->MapGrid().GetCellText(1, 9), "fe");
}

TEST_F(CharMapFixture, InsertWritesOnlyToTheLastColumn)
{
    EXPECT_FALSE(map->InsertText("ab"));  // no cursor cell yet
    EXPECT_EQ(map->GetText(), "");
    ASSERT_TRUE(map->SetCursorCellAt(map->CellCentre(8, 0)));
    // Returns true although "ef" does not fit behind column 9: success means there was a cursor
    // cell to write at, not that the whole text was stored.
    EXPECT_TRUE(map->InsertText("abcdef"));
    EXPECT_EQ(map->MapGrid().GetCellText(8, 0), "ab");
    EXPECT_EQ(map->MapGrid().GetCellText(9, 0), "cd");
    EXPECT_EQ(map->GetText(), std::string(16, ' ') + "abcd\r\n");
}

// A point left of or above the grid gives -1, and one right of or below it gives 10 or 20, however
// far away it is. These results lie one step outside the valid cells 0 to 9 and 0 to 19, so
// callers must check the range before using them as a cell. SetCursorCellAt does so and returns
// false.
TEST_F(CharMapFixture, HitTestClampsOutsideTheGrid)
{
    const QPoint o = map->Offset();
    const QSize c = map->CellSize();
    EXPECT_EQ(map->HitTest(o), QPoint(0, 0));
    EXPECT_EQ(map->HitTest(o - QPoint(1, 1)), QPoint(-1, -1));
    EXPECT_EQ(map->HitTest(o - QPoint(500, 500)), QPoint(-1, -1));
    EXPECT_EQ(map->HitTest(o + QPoint(c.width() * 10, c.height() * 20)), QPoint(10, 20));
    EXPECT_EQ(map->HitTest(o + QPoint(c.width() * 50, c.height() * 50)), QPoint(10, 20));
    EXPECT_FALSE(map->SetCursorCellAt(o - QPoint(1, 1)));
}

// A line leaves out its end cell, so one that ends where it starts has no cells at all.
TEST_F(CharMapFixture, ClickWithoutMovingOnlyMovesTheCursor)
{
    map->m_nDrawMode = CCharMapCtrl::SingleLine;
    Mouse(QEvent::MouseButtonPress, 3, 3);
    EXPECT_TRUE(map->IsDragging());
    Mouse(QEvent::MouseButtonRelease, 3, 3);
    EXPECT_FALSE(map->IsDragging());
    EXPECT_EQ(map->GetText(), "");
    EXPECT_EQ(map->CursorCell(), QPoint(3, 3));
}

TEST_F(CharMapFixture, DragDownOneColumnCoversStartToBeforeTheEnd)
{
    const CharMapLineSymbols& single = GetCharMapLineSymbols(0);
    Mouse(QEvent::MouseButtonPress, 4, 2);
    Mouse(QEvent::MouseMove, 4, 5);
    ASSERT_TRUE(map->PreviewGrid());
    // The drag runs from row 2 to row 5 and marks rows 2, 3 and 4. The symbols sit in the preview
    // grid and reach the map grid on release.
    for (int row = 0; row < 20; ++row)
        EXPECT_EQ(map->PreviewGrid()->IsCellMarked(4, row), row >= 2 && row <= 4) << row;
    EXPECT_EQ(map->PreviewGrid()->GetCellText(4, 3), single.vertical);
    EXPECT_EQ(map->MapGrid().GetCellText(4, 3), "  ");  // not committed yet
    Mouse(QEvent::MouseMove, 6, 5);                    // diagonal: nothing
    // A diagonal drag empties the preview but does not end the drag; moving back into the start
    // column brings the line back.
    EXPECT_EQ(map->PreviewGrid()->GetText(), "");
    Mouse(QEvent::MouseMove, 4, 5);
    Mouse(QEvent::MouseButtonRelease, 4, 5);
    EXPECT_FALSE(map->PreviewGrid());
    // The cursor goes to the cell of the release, which the line itself does not cover.
    EXPECT_EQ(map->CursorCell(), QPoint(4, 5));
    const std::string v = single.vertical;
    EXPECT_EQ(map->GetText(), "        " + v + "\r\n        " + v + "\r\n        " + v + "\r\n");
    // Upwards and leftwards too.
    Line(9, 19, 9, 17);
    EXPECT_EQ(map->MapGrid().GetCellText(9, 19), v);
    EXPECT_EQ(map->MapGrid().GetCellText(9, 18), v);
    EXPECT_EQ(map->MapGrid().GetCellText(9, 17), "  ");
}

TEST_F(CharMapFixture, CrossingLinesShowTheCrossingSymbolOfTheirStyle)
{
    struct Case { int mode; };
    for (const Case c : {Case{0}, Case{1}}) {
        // Cleared so that the lines of the previous style cannot take part in this round's
        // crossing.
        map->MapGrid().Clear();
        map->m_nDrawMode = c.mode;
        const CharMapLineSymbols& s = GetCharMapLineSymbols(c.mode);
        // This covers columns 0 to 4 of row 3, and the next line covers rows 1 to 5 of column 2.
        // They share cell (2, 3), which must become the crossing symbol.
        Line(0, 3, 5, 3);
        Line(2, 1, 2, 6);
        EXPECT_EQ(map->MapGrid().GetCellText(2, 3), s.crossing) << c.mode;
        EXPECT_EQ(map->MapGrid().GetCellText(1, 3), s.horizontal);
        EXPECT_EQ(map->MapGrid().GetCellText(2, 2), s.vertical);
        EXPECT_EQ(map->MapGrid().GetCellText(5, 3), "  ");
    }
    // A line of the other style does not cross: it overwrites.
    map->m_nDrawMode = 0;
    Line(0, 10, 4, 10);
    map->m_nDrawMode = 1;
    Line(1, 9, 1, 12);
    EXPECT_EQ(map->MapGrid().GetCellText(1, 10), GetCharMapLineSymbols(1).vertical);
}

// The eraser works on the map grid at once, while a line stays in the preview until release, so
// cancelling can undo the line but not the erasing. The eraser also takes the cell under the
// pointer: both (1, 1) and (2, 1) are gone. Either way of cancelling, a right press or CancelDrag,
// puts the cursor back on the start cell.
TEST_F(CharMapFixture, CancellingADragKeepsErasedCellsAndDropsTheLine)
{
    map->MapGrid().SetCell(1, 1, "ab");
    map->MapGrid().SetCell(2, 1, "cd");
    map->m_nDrawMode = CCharMapCtrl::Eraser;
    Mouse(QEvent::MouseButtonPress, 1, 1);
    Mouse(QEvent::MouseMove, 2, 1);
    Mouse(QEvent::MouseButtonPress, 2, 1, Qt::RightButton);
    EXPECT_FALSE(map->IsDragging());
    EXPECT_EQ(map->CursorCell(), QPoint(1, 1));
    EXPECT_EQ(map->GetText(), "");
    map->m_nDrawMode = CCharMapCtrl::SingleLine;
    Mouse(QEvent::MouseButtonPress, 0, 0);
    Mouse(QEvent::MouseMove, 0, 4);
    map->CancelDrag();
    EXPECT_EQ(map->GetText(), "");
    EXPECT_EQ(map->CursorCell(), QPoint(0, 0));
}

// Compares rendered pictures, since the grid text alone cannot show how a cell is painted. One
// letter must look different both from the same letter twice and from a blank cell.
TEST_F(CharMapFixture, AOneByteCellShowsOneCharacter)
{
    auto shot = [&](const char* text) {
        map->MapGrid().Clear();
        map->MapGrid().SetCell(0, 0, text);
        return map->grab().toImage();
    };
    const QImage one = shot("a");
    const QImage two = shot("aa");
    EXPECT_NE(one, two);
    EXPECT_NE(one, shot("  "));
}

TEST_F(CharMapFixture, DrawModeLivesInTheProfile)
{
    map->m_nDrawMode = 2;
    // Destroying the control is what stores the mode, so the profile is read after this. The
    // fixture's map is null from here on and the rest of the test uses the dialog's own.
    map.reset();
    EXPECT_EQ(profile.GetProfileInt("CharMapCtrl", "DrawMode", -1), 2);
    CCreateMapDlg dlg(&profile);
    EXPECT_EQ(dlg.Map()->m_nDrawMode, 2);
    EXPECT_TRUE(FindControl<QPushButton>(&dlg, CCreateMapDlg::IDC_ERASER)->isChecked());
    EXPECT_FALSE(FindControl<QPushButton>(&dlg, CCreateMapDlg::IDC_SINGLE)->isChecked());
    // The three mode buttons must stay in step with the map's mode: choosing one changes
    // m_nDrawMode and releases the button that was down.
    FindControl<QPushButton>(&dlg, CCreateMapDlg::IDC_DOUBLE)->click();
    EXPECT_EQ(dlg.Map()->m_nDrawMode, 1);
    EXPECT_FALSE(FindControl<QPushButton>(&dlg, CCreateMapDlg::IDC_ERASER)->isChecked());
    EXPECT_TRUE(FindControl<QPushButton>(&dlg, CCreateMapDlg::IDC_DOUBLE)->isChecked());
}

// ---- the user's letters and symbols

std::vector<std::string> Entries(const CUserCharListBox& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.GetEntryText(i));
    return out;
}

TEST_F(CharMapFixture, UserListEdgeCases)
{
    struct Case {
        const char* name;
        std::vector<std::string> start;
        std::string add;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ReAddingMovesToTop", {"a", "b", "c", kHiraganaA, "e"}, kHiraganaA, {kHiraganaA, "a", "b", "c", "e"}},
        {"EleventhDropsOldest", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "x",
         {"x", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {"NewOnTop", {"a"}, "b", {"b", "a"}},
    };
    for (const Case& c : cases) {
        CUserCharListBox list(nullptr);
        // AddText puts each entry on top, so the start list is fed in from its end to stand in the
        // written order. The ASSERT after it makes sure the case begins from the intended state.
        for (auto it = c.start.rbegin(); it != c.start.rend(); ++it)
            list.AddText(*it);
        ASSERT_EQ(Entries(list), c.start) << c.name;
        // Adding an entry the list already has moves it up without a duplicate. With ten entries
        // present, a new one pushes out the bottom one, here "9".
        list.AddText(c.add);
        EXPECT_EQ(Entries(list), c.expected) << c.name;
    }
}

// Loading stops at the first empty entry, whatever NumUserChars says: of the five announced,
// entries 1 and 2 are taken and 4 and 5 are not. Closing the dialog stores the shortened list even
// when it is rejected, with the count set to 2 and the left-over keys removed.
TEST_F(CharMapFixture, ProfileWithAGapLoadsUpToItAndIsRewritten)
{
    profile.WriteProfileInt("CharMapList", "NumUserChars", 5);
    profile.WriteProfileString("CharMapList", "UserChar001", kHiraganaA);
    profile.WriteProfileString("CharMapList", "UserChar002", "xy");
    profile.WriteProfileString("CharMapList", "UserChar003", "");
    profile.WriteProfileString("CharMapList", "UserChar004", "lost");
    profile.WriteProfileString("CharMapList", "UserChar005", "lost");
    {
        CCreateMapDlg dlg(&profile);
        EXPECT_EQ(Entries(*dlg.List()), (std::vector<std::string>{kHiraganaA, "xy"}));
        dlg.reject();
    }
    // Opened anew from the path after the dialog's scope has ended, so the checks read what was
    // stored. The default "none" tells a removed key from one with an empty value.
    const CProfile reread = CProfile::AtPath(profile.Path());
    EXPECT_EQ(reread.GetProfileInt("CharMapList", "NumUserChars", -1), 2);
    EXPECT_EQ(reread.GetProfileString("CharMapList", "UserChar001"), kHiraganaA);
    EXPECT_EQ(reread.GetProfileString("CharMapList", "UserChar002"), "xy");
    EXPECT_EQ(reread.GetProfileString("CharMapList", "UserChar003", "none"), "none");
    EXPECT_EQ(reread.GetProfileString("CharMapList", "UserChar004", "none"), "none");
}

TEST_F(CharMapFixture, DoubleClickInsertsOnlyAtACursorCell)
{
    profile.WriteProfileInt("CharMapList", "NumUserChars", 1);
    profile.WriteProfileString("CharMapList", "UserChar001", "AB");
    CCreateMapDlg dlg(&profile);
    dlg.List()->setCurrentRow(0);
    // The map has no cursor cell yet, so the double click leaves it empty; the same call succeeds
    // once a cell is set.
    dlg.OnDblclkList();
    EXPECT_EQ(dlg.Map()->GetText(), "");
    dlg.Map()->SetCursorCellAt(dlg.Map()->CellCentre(1, 3));
    dlg.OnDblclkList();
    EXPECT_EQ(dlg.Map()->GetText(), "  AB\r\n");
    std::unique_ptr<QMimeData> drag = dlg.List()->CreateDragData();
    ASSERT_TRUE(drag);
    EXPECT_EQ(VxGetDropText(*drag).value_or(""), "AB");
}

TEST_F(CharMapFixture, AddDialogKeysAndDelete)
{
    CUserCharListBox list(nullptr);
    list.AddText("a");
    list.AddText("b");
    int runs = 0;
    // Stands in for the user on each run of the dialog: the first run is rejected, later ones are
    // accepted. The cast holds because the list opens no other kind of dialog in this test.
    mailtools::SetDialogRunner([&](QDialog& d) {
        ++runs;
        auto& add = static_cast<CAddCharDlg&>(d);
        QPushButton* ok = FindControl<QPushButton>(&add, 1);
        EXPECT_FALSE(ok->isEnabled());
        // Twelve characters are typed and ten are kept, the Hiragana letter and "bcdefghij". The
        // limit counts characters, not bytes, as the kept text is 11 bytes long in CP932. OK is
        // disabled while the field is empty.
        add.Edit()->setText(QString::fromUtf8("\u3042bcdefghijkl"));
        EXPECT_TRUE(ok->isEnabled());
        return runs == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    EXPECT_FALSE(list.AddEntry());
    EXPECT_TRUE(list.AddEntry());
    EXPECT_EQ(Entries(list), (std::vector<std::string>{kHiraganaA + "bcdefghij", "b", "a"}));
    // Space with entry 0 selected adds; Delete removes and selects the same position.
    list.setCurrentRow(0);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&list, &space);
    // The third run adds the same text again. It is already on top, so the list keeps its three
    // entries, and row 1 below is still "b".
    EXPECT_EQ(runs, 3);
    list.setCurrentRow(1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&list, &del);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{kHiraganaA + "bcdefghij", "a"}));
    EXPECT_EQ(list.GetSelectedText(), "a");
}

// A letter the map cannot hold in CP932 is refused naming it; Japanese is taken, and what was
// checked is what the map gets (vxtest::kStoredAsChecked).
TEST_F(CharMapFixture, AddDialogRefusesWhatTheCodePageCannotHold)
{
    struct Case {
        const char* typed;
        std::string taken;    // CP932, when accepted
        const char* message;  // null: accepted
    };
    std::vector<Case> cases = {{"写", "\x8E\xCA", nullptr},
                               {"é€", "", "é € cannot be stored in this file."},
                               {"ü–", "", "ü – cannot be stored in this file."},
                               {"😀", "", "😀 cannot be stored in this file."}};
    // The shared samples join the accepted cases, each with the CP932 bytes it must be stored as.
    for (const auto& r : vxtest::kStoredAsChecked)
        cases.push_back({r.typed, r.cp932, nullptr});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Made anew for each case, so that the count of message boxes starts at zero.
        CMessageBoxScript boxes;
        CAddCharDlg add;
        add.Edit()->setText(QString::fromUtf8(c.typed));
        // Called directly instead of through a button. A refusal leaves the result at something
        // other than Accepted and shows one message naming the letters; an accepted text shows
        // none.
        add.accept();
        EXPECT_EQ(add.result() == QDialog::Accepted, c.message == nullptr);
        ASSERT_EQ(boxes.asked().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.asked()[0].text, c.message);
        } else {
            EXPECT_EQ(add.GetText(), c.taken);
        }
    }
}

TEST_F(CharMapFixture, CommandInsertsTheMapIntoTheBody)
{
    CSpecCharMultiEdit body;
    body.SetWindowText("Map:\r\n");
    body.moveCursor(QTextCursor::End);
    // Plays the user in the Create Map dialog: one letter in the first cell, then "x" one column
    // in on the next row. Accepting makes the command insert the map's text at the body's cursor,
    // which was moved to the end above.
    mailtools::SetDialogRunner([](QDialog& d) {
        auto& dlg = static_cast<CCreateMapDlg&>(d);
        dlg.Map()->SetCursorCellAt(dlg.Map()->CellCentre(0, 0));
        dlg.Map()->InsertText(kHiraganaA);
        dlg.Map()->SetCursorCellAt(dlg.Map()->CellCentre(1, 1));
        dlg.Map()->InsertText("x");
        return int(QDialog::Accepted);
    });
    mailtools::RunCreateMapCommand(&body, &profile);
    EXPECT_EQ(body.GetWindowText(), "Map:\r\n" + kHiraganaA + "\r\n  x\r\n");
    // A rejected dialog must leave the body as the first run left it.
    mailtools::SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    mailtools::RunCreateMapCommand(&body, &profile);
    EXPECT_EQ(body.GetWindowText(), "Map:\r\n" + kHiraganaA + "\r\n  x\r\n");
}

TEST_F(CharMapFixture, CreateMapScreenshot)
{
    profile.WriteProfileInt("CharMapList", "NumUserChars", 3);
    profile.WriteProfileString("CharMapList", "UserChar001", "\x81\x9A");  // black star
    profile.WriteProfileString("CharMapList", "UserChar002", "Station");
    profile.WriteProfileString("CharMapList", "UserChar003", "\x89\x77");  // "eki"
    CCreateMapDlg dlg(&profile);
    // Sets the mode outright, so the picture does not depend on what the profile holds.
    dlg.SetDrawMode(0);
    dlg.show();
    QApplication::processEvents();
    CCharMapCtrl& m = *dlg.Map();
    // Does the same as the fixture's Line, but for the dialog's map; the fixture's helper sends
    // its events to the fixture's own control.
    auto line = [&](int c0, int r0, int c1, int r1) {
        for (auto [type, c, r] : {std::tuple{QEvent::MouseButtonPress, c0, r0}, std::tuple{QEvent::MouseMove, c1, r1},
                                  std::tuple{QEvent::MouseButtonRelease, c1, r1}}) {
            const QPointF p = m.CellCentre(c, r);
            QMouseEvent e(type, p, m.mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&m, &e);
        }
    };
    // Column 10 and row 20 lie just outside the grid. As the end cell is left out, ending there is
    // what lets these lines reach the last column and the last row.
    line(0, 8, 10, 8);
    line(4, 0, 4, 20);
    dlg.SetDrawMode(1);
    line(7, 3, 7, 14);
    m.SetCursorCellAt(m.CellCentre(5, 7));
    m.InsertText("\x89\x77");
    m.SetCursorCellAt(m.CellCentre(0, 7));
    m.InsertText("Home");
    // The lines in row 8 and column 4 meet here, and both are of style 0.
    EXPECT_EQ(m.MapGrid().GetCellText(4, 8), GetCharMapLineSymbols(0).crossing);
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    // The picture is written out when this variable is set in the environment. Other runs still
    // draw the dialog and check the crossing, but compare no image.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/createmap.png");
}

} // namespace
