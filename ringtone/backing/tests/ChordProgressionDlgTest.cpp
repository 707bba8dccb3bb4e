/*
 * Drives the chord progression dialog and the code picker it opens, comparing the rows on screen
 * with the progression held behind them. Each test builds a song and, where it needs stored
 * chords, sets them before constructing the dialog. Some tests only call OnInitDialog and poke the
 * controls; others go through RunModal, whose callback has to close the dialog itself. The picker
 * runs inside the click that opens it, so an EditCodesAnswer is armed first and replies from the
 * event loop.
 */
#include "BackingTestUtil.h"
#include "vxtest/Screenshot.h"

#include "core/StringTable.h"
#include "ringtone/BackingStrings.h"
#include "ringtone/ChordProgressionDlg.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace backingtest;

// gtest finds this through the argument's type when a comparison of entries fails, which is why it
// stands outside the unnamed namespace below.
inline void PrintTo(const CChordEntry& e, std::ostream* os)
{
    *os << "{" << e.m_bUserSet << ", " << e.m_nCode << "}";
}

namespace {

// Four bars in C: whole C (I), F A F A (IV), whole C (I), G B D G (V).
const std::vector<std::pair<int32_t, int32_t>> kFourBars = {
    {1, 60}, {5, 65}, {5, 69}, {5, 65}, {5, 69}, {1, 60}, {5, 67}, {5, 71}, {5, 74}, {5, 67}};

QStringList Column(QTreeWidget* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

QTreeWidget* List(QWidget* dlg)
{
    return FindControl<QTreeWidget>(dlg, CChordProgressionDlg::IDC_LIST);
}

// Replaces the selection instead of adding to it; an empty list leaves nothing selected. The rows
// must exist, since topLevelItem gives null past the end.
void SelectRows(QWidget* dlg, std::initializer_list<int> rows)
{
    List(dlg)->clearSelection();
    for (int r : rows)
        List(dlg)->topLevelItem(r)->setSelected(true);
}

// Answers the Edit Codes dialog: records its items and selection, picks text (or cancels).
struct EditCodesAnswer {
    explicit EditCodesAnswer(QString text = {}) : pick(std::move(text)) {}

    QString pick;  // empty: Cancel
    QStringList items;
    QString selected;
    bool opened = false;

    // The queued callback keeps a pointer to this object, so the object must live until the event
    // loop has run it. One call answers one dialog, and items are appended, so a second Arm on the
    // same object would collect both lists.
    void Arm()
    {
        OnNextModal([this](QWidget* w) {
            opened = GetControlId(w) == CEditCodesDlg::IDD;
            auto* combo = FindControl<QComboBox>(w, CEditCodesDlg::IDC_CODES);
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            // Read before anything is picked, so it is the code the dialog opened on.
            selected = combo->currentText();
            if (pick.isEmpty()) {
                Click(w, IDCANCEL);
                return;
            }
            // findText matches the whole string, so pick has to include the padding spaces of the
            // names, as in "  V  ".
            combo->setCurrentIndex(combo->findText(pick));
            Click(w, IDOK);
        });
    }
};

} // namespace

TEST(ChordProgressionDlg, RowsShowBarsAndChordNames)
{
    auto song = MakeSong(kFourBars, 0, 0);
    // Bar 1 holds code 9 without the user flag, so detection replaces it with 0. Bar 2 is flagged
    // and keeps code 2, although its notes alone would give 5. Bars 3 and 4 have no stored entry
    // and are detected as 0 and 7.
    song->m_chords = {{0, 9}, {1, 2}};
    CChordProgressionDlg dlg(*song);
    dlg.OnInitDialog();
    QTreeWidget* list = List(&dlg);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Bar Number"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Chord Name"));
    EXPECT_EQ(list->columnWidth(0), 80);
    EXPECT_EQ(list->columnWidth(1), 60);
    EXPECT_EQ(Column(list, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"  I  ", "  IIm  ", "  I  ", "  V  "}));
    EXPECT_EQ(dlg.GetProgression(), (CChordProgression{{0, 0}, {1, 2}, {0, 0}, {0, 7}}));
}

TEST(ChordProgressionDlg, KeyText)
{
    struct Case { int32_t key; const char* text; };
    // The major name is padded to two characters, "C  /" against "Db /", which keeps the slash in
    // one column.
    for (const Case& c : {Case{11, "Key=B  /  G#m"}, Case{7, "Key=G  /  Em"}, Case{9, "Key=A  /  F#m"},
                          Case{1, "Key=Db /  Bbm"}, Case{0, "Key=C  /  Am"}}) {
        auto song = MakeSong(kFourBars, c.key, 0);
        CChordProgressionDlg dlg(*song);
        dlg.OnInitDialog();
        EXPECT_EQ(FindControl<QLabel>(&dlg, CChordProgressionDlg::IDC_KEY)->text(), QString::fromLatin1(c.text));
    }
    // One step outside 0..11 on either side falls back to the caption of key 0.
    EXPECT_EQ(KeyCaption(12), "Key=C  /  Am");
    EXPECT_EQ(KeyCaption(-1), "Key=C  /  Am");
}

TEST(ChordProgressionDlg, SeveralRowsBecomeUserSetAndSurviveDetection)
{
    auto song = MakeSong(kFourBars, 0, 0);
    CChordProgressionDlg dlg(*song);
    EditCodesAnswer answer(QStringLiteral("  V  "));
    const int result = RunModal<CChordProgressionDlg>(dlg, [&](CChordProgressionDlg& d) {
        SelectRows(&d, {0, 1, 2});
        // Has to come before the click: the click returns only after the nested dialog has closed,
        // so arming later would leave that dialog without an answer.
        answer.Arm();
        Click(&d, CChordProgressionDlg::IDC_EDIT_CHORD);
        // The first selected row showed "  I  ": the dialog opened on it.
        EXPECT_EQ(answer.selected, QStringLiteral("  I  "));
        Click(&d, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(Column(List(&dlg), 1), (QStringList{"  V  ", "  V  ", "  V  ", "  V  "}));
    // The three selected bars get the flag and code 7. Bar 4 shows the same chord but was not
    // selected, so its flag stays 0.
    const CChordProgression expected{{1, 7}, {1, 7}, {1, 7}, {0, 7}};
    EXPECT_EQ(dlg.GetProgression(), expected);
    // Detection alone would give 0, 5, 0 for the first three bars, so reading the progression back
    // from the song shows that flagged entries win over it.
    ASSERT_TRUE(song->SetChords(dlg.GetProgression()));
    EXPECT_EQ(CChordProgression(*song), expected);
}

TEST(ChordProgressionDlg, DoubleClickEditsAndCancelChangesNothing)
{
    auto song = MakeSong(kFourBars, 0, 0);
    CChordProgressionDlg dlg(*song);
    dlg.OnInitDialog();
    // The mouse events further down are aimed at an item's rectangle, so the list needs a real
    // layout first.
    dlg.show();
    QApplication::processEvents();
    SelectRows(&dlg, {3});
    // With no text to pick, this answer presses Cancel.
    EditCodesAnswer cancel;
    cancel.Arm();
    Click(&dlg, CChordProgressionDlg::IDC_EDIT_CHORD);
    EXPECT_TRUE(cancel.opened);
    EXPECT_EQ(dlg.GetProgression()[3], (CChordEntry{0, 7}));

    EditCodesAnswer pick(QStringLiteral("  (VIIb)  "));
    pick.Arm();
    QTreeWidget* list = List(&dlg);
    const QRect rect = list->visualItemRect(list->topLevelItem(3));
    // The item view takes a double click as such only on the item that was pressed before, so a
    // single click goes first. Both go to the viewport because visualItemRect is in its
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(pick.opened);
    // Picking from the list sets the flag along with the code: {0, 7} becomes {1, 10}.
    EXPECT_EQ(dlg.GetProgression()[3], (CChordEntry{1, 10}));
    EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("  (VIIb)  "));
}

TEST(ChordProgressionDlg, NoSelectionOpensNothing)
{
    auto song = MakeSong(kFourBars, 0, 0);
    CChordProgressionDlg dlg(*song);
    dlg.OnInitDialog();
    SelectRows(&dlg, {});
    EditCodesAnswer answer(QStringLiteral("  V  "));
    answer.Arm();
    Click(&dlg, CChordProgressionDlg::IDC_EDIT_CHORD);
    // Running the timer here also keeps it from firing later, when answer, which it points to, is
    // gone.
    QApplication::processEvents();  // the armed answer finds no dialog
    EXPECT_FALSE(answer.opened);
    EXPECT_EQ(dlg.GetProgression(), (CChordProgression{{0, 0}, {0, 5}, {0, 0}, {0, 7}}));
}

TEST(ChordProgressionDlg, AutoDetectAsksFirst)
{
    struct Case { int answer; CChordProgression expected; };
    // No keeps the flagged bars 1 and 3 (codes 9 and 11), while unflagged bar 2 still goes from
    // its stored 2 to the detected 5. Yes drops the flags too, so all four bars show what the
    // notes give.
    const Case cases[] = {
        {IDNO, {{1, 9}, {0, 5}, {1, 11}, {0, 7}}},
        {IDYES, {{0, 0}, {0, 5}, {0, 0}, {0, 7}}},
    };
    for (const Case& c : cases) {
        auto song = MakeSong(kFourBars, 0, 0);
        song->m_chords = {{1, 9}, {0, 2}, {1, 11}};
        CChordProgressionDlg dlg(*song);
        dlg.OnInitDialog();
        CMessageBoxScript boxes;
        // The reply is queued ahead because the question is asked and answered within the click.
        boxes.Queue(c.answer);
        Click(&dlg, CChordProgressionDlg::IDC_AUTO_DETECT);
        // Stops the test here if no box came up, since the next lines index the first one.
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_EQ(boxes.asked()[0].text,
                  "Automatically detect chord progression again.\nSelect OK to reset edited chord progression?");
        EXPECT_EQ(boxes.asked()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(dlg.GetProgression(), c.expected) << c.answer;
        // Row 2 is flagged bar 3, which differs between the two answers, so it shows that the list
        // was refreshed to match the progression.
        EXPECT_EQ(Column(List(&dlg), 1).at(2), c.answer == IDYES ? QStringLiteral("  I  ") : QStringLiteral("  VIIm  "));
    }
}

TEST(ChordProgressionDlg, MinorSongListsMinorCodes)
{
    auto song = MakeSong(kFourBars, 0, 1);
    song->m_chords = {{1, 7}};  // a major code stored in a minor song
    CChordProgressionDlg dlg(*song);
    const QStringList minorNames{"  Im  ", "  (IIb)  ", "  IIm  ", "  III  ", "  IVb  ", "  IVm  ",
                                 "  (Vb)  ", "  Vm  ", "  VI  ", "  (VIIb)  ", "  VII ", "  (VIIS)  "};
    EditCodesAnswer answer(QStringLiteral("  VI  "));
    RunModal<CChordProgressionDlg>(dlg, [&](CChordProgressionDlg& d) {
        // Code 7 is not among the minor codes 12..23, so the row has no name to show.
        EXPECT_EQ(List(&d)->topLevelItem(0)->text(1), QString());
        SelectRows(&d, {0});
        answer.Arm();
        Click(&d, CChordProgressionDlg::IDC_EDIT_CHORD);
        Click(&d, IDOK);
    });
    EXPECT_EQ(answer.items, minorNames);
    // For the same reason the picker finds no current item and opens on its first.
    EXPECT_EQ(answer.selected, QStringLiteral("  Im  "));
    // "  VI  " is item 8 of the minor list, which starts at code 12: 12 + 8 = 20.
    EXPECT_EQ(dlg.GetProgression()[0], (CChordEntry{1, 20}));
    ASSERT_EQ(dlg.GetNameTable().size(), 12u);
    EXPECT_EQ(dlg.GetNameTable().front().m_nCode, 12);
    EXPECT_EQ(dlg.GetNameTable().back().m_nCode, 23);
}

TEST(EditCodesDlg, SelectsTheCurrentCodeOrTheFirst)
{
    const CChordNameTable table = MakeChordNameTable(0);
    struct Case { int32_t code; int index; };
    // Codes 5 and 11 are in the major table and select their own item. 17 is a minor code and -1
    // is no code, so both fall back to item 0.
    for (const Case& c : {Case{5, 5}, Case{11, 11}, Case{17, 0}, Case{-1, 0}}) {
        CEditCodesDlg dlg(table, c.code);
        const int result = RunModal<CEditCodesDlg>(dlg, [&](CEditCodesDlg& d) {
            EXPECT_EQ(FindControl<QComboBox>(&d, CEditCodesDlg::IDC_CODES)->currentIndex(), c.index) << c.code;
            Click(&d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        // OK stores the code of the item shown even if the user touched nothing, so opening with
        // 17 and confirming replaces it with the first code of the table.
        EXPECT_EQ(dlg.m_nCode, table[size_t(c.index)].m_nCode);
    }
}

TEST(ChordProgressionDlg, Screenshots)
{
    // The reference images depend on the font, so without it a comparison would tell nothing.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans not installed";
    // The four bars a semitone lower, in B: I IV I V.
    auto song = MakeSong({{1, 59}, {5, 64}, {5, 68}, {5, 64}, {5, 68}, {1, 59}, {5, 66}, {5, 70}, {5, 73}, {5, 66}}, 11, 0);
    CChordProgressionDlg dlg(*song);
    dlg.setFont(vxtest::FixedFont());
    dlg.OnInitDialog();
    SelectRows(&dlg, {1, 2});
    dlg.show();
    QApplication::processEvents();
    vxtest::ExpectMatchesReference(dlg.grab().toImage(), "chordprogression.png");

    const CChordNameTable table = MakeChordNameTable(0);
    CEditCodesDlg codes(table, 7);
    codes.setFont(vxtest::FixedFont());
    codes.OnInitDialog();
    codes.show();
    QApplication::processEvents();
    vxtest::ExpectMatchesReference(codes.grab().toImage(), "editcodes.png");
}
