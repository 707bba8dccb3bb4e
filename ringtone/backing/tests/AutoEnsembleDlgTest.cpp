/*
 * Drives the auto-ensemble dialog through its controls, with a known melody in the editor and a
 * profile in a temporary folder. A test makes a profile and a dialog on the shared editor, then
 * either calls OnInitDialog itself or goes through RunModal, and checks the preview song, the
 * backing, the message boxes or the saved settings. Scripted answers and handlers for modal
 * windows have to be in place before the click that opens them, because that click does not return
 * until the window closes.
 */
#include "BackingTestUtil.h"
#include "../../controls/tests/QuietPlayback.h"
#include "vxtest/Screenshot.h"

#include "core/Profile.h"
#include "ringtone/AutoEnsembleDlg.h"
#include "ringtone/BackingSong.h"
#include "ringtone/BackingStyles.h"
#include "ringtone/KeyCombo.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/SetKeyDlg.h"
#include "ui/MessageBox.h"
#include "vxext/ImageListBox.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace backingtest;

namespace autoensembletest {

const char* const kMissing =
    "Velantrix Ringtone editor has detected that you are missing some key files.\nPlease reinstall the product and "
    "try running this again.";
const char* const kCannotCancel = "Unable to cancel this operation.\nWould you like to continue anyway?";

class AutoEnsembleTest : public ::testing::Test {
protected:
    // Each pair is a length code and a pitch. Code 1 is a whole note and 5 a quarter, so the ten
    // notes fill four bars.
    AutoEnsembleTest()
    {
        // Bars in C: whole C (I), F A F A (IV), G B D G (V), whole C (I).
        auto melody = MakeSong({{1, 60}, {5, 65}, {5, 69}, {5, 65}, {5, 69}, {5, 67}, {5, 71}, {5, 74}, {5, 67}, {1, 60}});
        editor.SetSong(*melody, false);
    }

    // Each call opens the same path, so a later profile in a test reads what an earlier one saved.
    CProfile Profile() const { return CProfile::AtPath(dir.filePath("vx.ini").toStdString()); }
    static QAbstractButton* Check(QWidget* dlg, int id) { return FindControl<QAbstractButton>(dlg, id); }
    // The genre goes first because choosing it refills the pattern list; a pattern row set before
    // that would belong to the previous genre.
    static void SelectStyle(CAutoEnsembleDlg& dlg, int genre, int pattern)
    {
        FindControl<QListWidget>(&dlg, CAutoEnsembleDlg::IDC_GENRES)->setCurrentRow(genre);
        FindControl<QListWidget>(&dlg, CAutoEnsembleDlg::IDC_PATTERNS)->setCurrentRow(pattern);
    }
    // Counts tracks that hold something, since a backing also has padding tracks without notes.
    static int TracksWithNotes(const CSong& song)
    {
        int n = 0;
        for (int t = 0; t < song.GetSize(); ++t)
            n += song.GetAt(t)->GetNoteCount() > 0 ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    controlstest::QuietPlayback playback;
    CScoreEditor editor;
};

} // namespace autoensembletest

using autoensembletest::AutoEnsembleTest;
using autoensembletest::kMissing;
using autoensembletest::kCannotCancel;

TEST_F(AutoEnsembleTest, PlayButtonsExcludeEachOtherAndPreview)
{
    CProfile profile = Profile();
    CAutoEnsembleDlg dlg(editor, profile);
    dlg.OnInitDialog();
    dlg.show();
    EXPECT_FALSE(dlg.PreviewEditor().IsPlaying());
    SelectStyle(dlg, 1, 0);  // Soft Rock, Basic 8 Beat: four pattern tracks

    Click(&dlg, CAutoEnsembleDlg::IDC_PLAY_MELODY);
    EXPECT_TRUE(Check(&dlg, CAutoEnsembleDlg::IDC_PLAY_MELODY)->isChecked());
    EXPECT_TRUE(dlg.PreviewEditor().IsPlaying());
    EXPECT_EQ(dlg.PreviewEditor().Song().GetAt(0)->GetNoteCount(), 10);  // the melody...
    EXPECT_EQ(TracksWithNotes(dlg.PreviewEditor().Song()), 5);           // ...with its backing

    Click(&dlg, CAutoEnsembleDlg::IDC_PLAY_PATTERN);
    EXPECT_FALSE(Check(&dlg, CAutoEnsembleDlg::IDC_PLAY_MELODY)->isChecked());
    EXPECT_TRUE(dlg.PreviewEditor().IsPlaying());
    EXPECT_EQ(dlg.PreviewEditor().Song().GetSize(), 4);  // the pattern alone
    // Here the percussion is on track 0. In the backing the melody takes track 0 and the pattern's
    // tracks start at 1.
    EXPECT_EQ(dlg.PreviewEditor().Song().GetAt(0)->m_nInstrument, CTrack::kPercussion);

    Click(&dlg, CAutoEnsembleDlg::IDC_PLAY_MELODY);
    EXPECT_FALSE(Check(&dlg, CAutoEnsembleDlg::IDC_PLAY_PATTERN)->isChecked());
    Click(&dlg, CAutoEnsembleDlg::IDC_PLAY_MELODY);  // both off: nothing plays
    EXPECT_FALSE(dlg.PreviewEditor().IsPlaying());
}

TEST_F(AutoEnsembleTest, GenresFillTheirPatternsAndTheThirdBalladeRowIsIndexFour)
{
    CProfile profile = Profile();
    CAutoEnsembleDlg dlg(editor, profile);
    CMessageBoxScript boxes;
    // One answer is enough: OK asks a single question, and the check of Texts below shows that no
    // other box came up.
    boxes.Queue(IDOK);
    QStringList patterns;
    const int result = RunModal<CAutoEnsembleDlg>(dlg, [&](CAutoEnsembleDlg& d) {
        auto* genres = dynamic_cast<CImageListBox*>(FindControl(&d, CAutoEnsembleDlg::IDC_GENRES));
        EXPECT_EQ(genres->count(), 10);
        EXPECT_EQ(genres->currentRow(), 0);
        // Five columns by two rows give each of the ten genres a cell in the visible area.
        EXPECT_EQ(genres->gridSize(), QSize(genres->viewport()->width() / 5, genres->viewport()->height() / 2));
        // Rows count from 0 while the stored numbers come from the style table. Row 3 is genre 4,
        // and its row 2 has index 4 because the Ballade indexes run 1, 2, 4.
        SelectStyle(d, 3, 2);
        auto* list = FindControl<QListWidget>(&d, CAutoEnsembleDlg::IDC_PATTERNS);
        for (int i = 0; i < list->count(); ++i)
            patterns << list->item(i)->text();
        Click(&d, IDOK);
    });
    // The checks below read the accepted style and its backing, so they are pointless unless OK
    // closed the dialog.
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(patterns, (QStringList{"New Age", "Arpeggio", "Ballade"}));
    EXPECT_EQ(dlg.m_nGenre, 4);
    EXPECT_EQ(dlg.m_nPattern, 4);
    EXPECT_STREQ(dlg.SelectedPattern().m_pszFile, "ballade3.vxm");
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kCannotCancel}));
    // The backing was built from that file.
    CScoreEditor ballade;
    ASSERT_TRUE(ballade.Load(QCoreApplication::applicationDirPath().toStdString() + "/Ringtone/pat/ballade3.vxm", false));
    const CSong* song = dlg.GetBacking().Read();
    EXPECT_EQ(song->m_nTempo, ballade.Song().m_nTempo);
    // Backing track 1 is made from pattern track 0, hence the different indexes. Track 0 still
    // holds the ten melody notes.
    EXPECT_EQ(song->GetAt(1)->m_nInstrument, ballade.Song().GetAt(0)->m_nInstrument);
    EXPECT_EQ(song->GetAt(0)->GetNoteCount(), 10);
}

TEST_F(AutoEnsembleTest, AdvancedSettingRebuildsChordsInTheNewKey)
{
    struct Case { int pick; int32_t key, mode; };  // pick: key to select, -1 none
    // The first case picks key 7 in major. The second clears the combo and picks minor, and the
    // song is expected to be in key 0.
    for (const Case& c : {Case{7, 7, 0}, Case{-1, 0, 1}}) {
        CProfile profile = Profile();
        CAutoEnsembleDlg dlg(editor, profile);
        dlg.OnInitDialog();
        // Set up before the Advanced click, which blocks inside the modal dialog until this
        // handler presses OK.
        OnNextModal([&](QWidget* w) {
            auto* combo = dynamic_cast<CKeyCombo*>(FindControl(w, CSetKeyDlg::IDC_KEY));
            if (c.pick >= 0)
                combo->SelectKey(c.pick);
            else
                combo->setCurrentIndex(-1);
            Click(w, c.mode ? CSetKeyDlg::IDC_MINOR : CSetKeyDlg::IDC_MAJOR);
            Click(w, IDOK);
        });
        Click(&dlg, CAutoEnsembleDlg::IDC_ADVANCED);
        const CSong& song = dlg.PreviewEditor().Song();
        EXPECT_EQ(song.m_nKey, c.key);
        EXPECT_EQ(song.m_nMode, c.mode);
        CChordProgression expected;
        for (const CChordEntry& e : CChordProgression(song)) {
            expected.push_back(e);
            expected.push_back(e);
        }
        EXPECT_EQ(dlg.GetBacking().Chords(), expected);
        if (c.key == 7) {  // whole C in G is IV, no longer I
            // Codes count semitones from the key: C is 0, the key is 7, and 0 - 7 wraps to 5.
            EXPECT_EQ(dlg.GetBacking().Chords()[0].m_nCode, 5);
        }
    }
}

TEST_F(AutoEnsembleTest, PlayChoicesSurviveReopening)
{
    {
        // The scope ends the first dialog and its profile before the next pair opens the same
        // path. Leaving by Cancel must still keep the play choice.
        CProfile profile = Profile();
        CAutoEnsembleDlg dlg(editor, profile);
        dlg.OnInitDialog();
        Click(&dlg, CAutoEnsembleDlg::IDC_PLAY_MELODY);
        Click(&dlg, IDCANCEL);
    }
    {
        CProfile profile = Profile();
        CAutoEnsembleDlg dlg(editor, profile);
        dlg.OnInitDialog();
        EXPECT_TRUE(Check(&dlg, CAutoEnsembleDlg::IDC_PLAY_MELODY)->isChecked());
        EXPECT_FALSE(Check(&dlg, CAutoEnsembleDlg::IDC_PLAY_PATTERN)->isChecked());
        // Pressing this one releases Play Melody. The dialog then goes out of scope without OK or
        // Cancel, and both values must still be stored.
        Click(&dlg, CAutoEnsembleDlg::IDC_PLAY_PATTERN);
    }
    CProfile profile = Profile();
    // The default of -1 tells a stored 0 from a value that was never written.
    EXPECT_EQ(profile.GetProfileInt("MakeBacking", "PlayMelody", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("MakeBacking", "PlayPattern", -1), 1);
}

TEST_F(AutoEnsembleTest, MissingPatternOrCancelledQuestionKeepsTheDialogOpen)
{
    QTemporaryDir empty;
    const char* saved = std::getenv("VX_PROGRAM_DIR");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string savedValue = saved ? saved : "";
    // With an empty folder as the program directory, no pattern file can be found.
    setenv("VX_PROGRAM_DIR", empty.path().toUtf8().constData(), 1);
    {
        CProfile profile = Profile();
        CAutoEnsembleDlg dlg(editor, profile);
        CMessageBoxScript boxes;
        boxes.Queue(IDOK);   // the missing-file message
        boxes.Queue(IDOK);   // OK's question
        boxes.Queue(IDOK);   // the missing-file message again
        boxes.Queue(IDCANCEL);
        // Play Pattern uses the first answer. The first OK uses two, its question and then the
        // message about the file. The second OK uses the last one and stops at the question. The
        // closing Cancel asks nothing, which leaves four boxes in all.
        const int result = RunModal<CAutoEnsembleDlg>(dlg, [&](CAutoEnsembleDlg& d) {
            Click(&d, CAutoEnsembleDlg::IDC_PLAY_PATTERN);
            EXPECT_FALSE(d.PreviewEditor().IsPlaying());
            Click(&d, IDOK);
            EXPECT_TRUE(d.isVisible());
            Click(&d, IDOK);  // the question answered Cancel
            EXPECT_TRUE(d.isVisible());
            Click(&d, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMissing, kCannotCancel, kMissing, kCannotCancel}));
        // Stops here on a wrong count, before the indexing below could run past the end.
        ASSERT_EQ(boxes.asked().size(), 4u);
        EXPECT_EQ(boxes.asked()[0].type, unsigned(MB_OK));
        EXPECT_EQ(boxes.asked()[1].type, unsigned(MB_OKCANCEL | MB_ICONINFORMATION));
    }
    // A variable that was not set has to be removed again; setting it to an empty string would
    // leave a different environment for later tests.
    if (saved)
        setenv("VX_PROGRAM_DIR", savedValue.c_str(), 1);
    else
        unsetenv("VX_PROGRAM_DIR");
}

TEST_F(AutoEnsembleTest, Screenshot)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans not installed";
    CProfile profile = Profile();
    CAutoEnsembleDlg dlg(editor, profile);
    // Set before OnInitDialog, so that whatever the dialog derives from its font while building
    // comes from the fixed one.
    dlg.setFont(vxtest::FixedFont());
    dlg.OnInitDialog();
    SelectStyle(dlg, 3, 2);
    dlg.show();
    // Lets pending show and layout events run before the window is grabbed.
    QApplication::processEvents();
    vxtest::ExpectMatchesReference(dlg.grab().toImage(), "autoensemble.png");
}
