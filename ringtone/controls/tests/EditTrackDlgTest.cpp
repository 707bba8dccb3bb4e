/*
 * Tests the track dialog with its melody, percussion and audio panes, driving the controls by id
 * as a user would. The fixture gives each test a profile in its own temporary directory, through
 * which the listening flag and the window placement pass from one dialog to the next. Many tests
 * read the preview song of a pane's editor to see what a choice did. Modal runs are ended by a
 * timer set beforehand, because DoModal does not return until the dialog closes.
 */
#include "ringtone/EditTrackDlg.h"

#include "core/Profile.h"
#include "ringtone/ListeningPanes.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/Track.h"
#include "ringtone/WaveAssignList.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include "QuietPlayback.h"
#include "vxtest/Screenshot.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace edittracktest {

using Dlg = CEditTrackDlg;

// Audio tones (rows 0..9): 48 50 52 53 55 57 59 60 62 64.
CWaveEntryArray TwoWaves()
{
    CWaveEntryArray waves;
    waves.emplace_back(50, std::string("RIFF-a"), std::string("\x83\x4c\x83\x62\x83\x4e.wav"));  // Japanese name
    waves.emplace_back(60, std::string("RIFF-b"), std::string("snare.wav"));
    return waves;
}

// Collects pitch and length of each note, track after track, so a whole preview can be compared in
// one check. Rests are included, with kRest as their pitch.
std::vector<std::pair<int, int>> PreviewNotes(CListeningPaneDlg& pane)
{
    std::vector<std::pair<int, int>> out;
    const CSong& song = pane.Editor().Song();
    for (int t = 0; t < song.GetSize(); ++t)
        for (int i = 0; i < song.GetAt(t)->GetNoteCount(); ++i)
            out.emplace_back(song.GetAt(t)->GetNote(i)->m_nPitch, song.GetAt(t)->GetNote(i)->m_nLength);
    return out;
}

// Sets the application font for a scope and puts the old one back even when a test leaves early.
// It must be created before the dialogs that are to use the font.
struct AppFontScope {
    explicit AppFontScope(const QFont& font) : saved(QApplication::font()) { QApplication::setFont(font); }
    ~AppFontScope() { QApplication::setFont(saved); }
    QFont saved;
};

class EditTrackDlgTest : public testing::Test {
protected:
    // Opens the same file anew on each call, which lets a test read back what a dialog has
    // written.
    CProfile Profile() const { return CProfile::AtPath(m_dir.filePath("vx.ini").toStdString()); }
    void SetListeningFlag(bool on) { m_profile.WriteProfileInt("EditTrackDlg", "Listening", on ? 1 : 0); }

    // The directory must stay declared ahead of m_profile, whose initializer calls Profile() and
    // needs the path.
    QTemporaryDir m_dir;
    CProfile m_profile = Profile();
    controlstest::QuietPlayback m_quiet;
};

// One way of opening the dialog and what OK must return. The instrument selects the kind: 0 or
// above is melody (0), -1 percussion (1) and -2 audio (2). The kind is also the index into the
// panes array of the test.
struct OpenCase {
    const char* name;
    int instrument, volume;
    int kind;
    bool volumeShown;
    int instrumentAfterOk, volumeAfterOk;
    bool wavesKept;
};

class EditTrackOpen : public EditTrackDlgTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(EditTrackOpen, OpensOnThePaneOfTheKindAndReturnsItsChoice)
{
    const OpenCase& c = GetParam();
    SetListeningFlag(false);
    Dlg dlg(c.instrument, c.volume, TwoWaves(), m_profile);
    dlg.OnInitDialog();
    dlg.show();
    CListeningPaneDlg* const panes[] = {dlg.MelodyPane(), dlg.PercussionPane(), dlg.AudioPane()};
    EXPECT_EQ(dlg.Kind(), c.kind);
    EXPECT_EQ(dlg.CurrentPane(), panes[c.kind]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(panes[k]->isVisible(), k == c.kind) << k;
    EXPECT_EQ(FindControl(&dlg, Dlg::IDC_VOLUME)->isVisible(), c.volumeShown);
    EXPECT_EQ(FindControl(&dlg, Dlg::IDC_VOLUME_LABEL)->isVisible(), c.volumeShown);
    EXPECT_FALSE(FindControl(&dlg, Dlg::IDC_AUDIO)->isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Add/Edit Track "));

    // The timer is queued before DoModal blocks, so the click on OK happens inside the dialog's
    // own event loop.
    QTimer::singleShot(0, &dlg, [&dlg] { QTest::mouseClick(FindControl(&dlg, IDOK), Qt::LeftButton); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetInstrument(), c.instrumentAfterOk);
    EXPECT_EQ(dlg.GetVolume(), c.volumeAfterOk);
    // Waves come back for an audio track; for the other two kinds the result is an empty array,
    // although waves were passed in.
    EXPECT_EQ(dlg.GetWaves(), c.wavesKept ? TwoWaves() : CWaveEntryArray());
}

// The audio case hides the volume controls and returns volume 100 in place of the 70 it was given.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EditTrackOpen,
    testing::Values(OpenCase{"Melody", 24, 90, 0, true, 24, 90, false},
                    OpenCase{"Percussion", -1, 80, 1, true, -1, 80, false},
                    OpenCase{"Audio", -2, 70, 2, false, -2, 100, true}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(EditTrackDlgTest, PercussionGivesTheMelodyPaneInstrumentZero)
{
    SetListeningFlag(false);
    Dlg dlg(-1, 100, {}, m_profile);
    dlg.OnInitDialog();
    // The instrument -1 has no row in the melody list, so that pane starts on 0. After the switch
    // of pane the dialog reports the melody pane's choice instead of -1.
    EXPECT_EQ(dlg.MelodyPane()->GetInstrument(), 0);
    FindControl<QRadioButton>(&dlg, Dlg::IDC_MELODY)->click();
    EXPECT_EQ(dlg.CurrentPane(), dlg.MelodyPane());
    EXPECT_EQ(FindControl<QListWidget>(dlg.MelodyPane(), CMelodyInstrumentPane::IDC_LIST)->currentRow(), 0);
    EXPECT_EQ(dlg.GetInstrument(), 0);
    // Every track of the preview plays the chosen instrument at the chosen volume.
    const CSong& preview = dlg.MelodyPane()->Editor().Song();
    ASSERT_GT(preview.GetSize(), 0);
    EXPECT_EQ(preview.GetAt(0)->m_nInstrument, 0);
}

TEST_F(EditTrackDlgTest, PreviewSongIsAPhraseInTheMiddleRegister)
{
    CMelodyInstrumentPane pane(3, 100, nullptr);
    const auto notes = PreviewNotes(pane);
    ASSERT_EQ(pane.Editor().Song().GetSize(), 1);
    ASSERT_GE(notes.size(), 8u);
    // Rests are skipped, since kRest is a marker and not a pitch within the range.
    for (const auto& [pitch, length] : notes)
        if (pitch != CNote::kRest) {
            EXPECT_GE(pitch, 55);
            EXPECT_LE(pitch, 80);
        }
}

TEST_F(EditTrackDlgTest, SliderThumbChangesNothingUntilReleased)
{
    SetListeningFlag(false);
    Dlg dlg(5, 100, {}, m_profile);
    dlg.OnInitDialog();
    auto* slider = FindControl<QSlider>(&dlg, Dlg::IDC_VOLUME);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 100);  // scroll position 27: the loud end is at the top

    // With the slider held down, setSliderPosition moves the thumb but not the value. Letting go
    // commits the position, and that is when both the dialog's volume and the preview track
    // change.
    slider->setSliderDown(true);
    slider->setSliderPosition(40);
    EXPECT_EQ(dlg.GetVolume(), 100);
    EXPECT_EQ(dlg.MelodyPane()->Editor().Song().GetAt(0)->m_nVolume, 100);
    slider->setSliderDown(false);  // released: thumb position
    EXPECT_EQ(dlg.GetVolume(), 40);
    EXPECT_EQ(dlg.MelodyPane()->Editor().Song().GetAt(0)->m_nVolume, 40);

    // Keys and page clicks take effect at once; top and bottom are not among the codes.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dlg.GetVolume(), 56);
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(dlg.GetVolume(), 56);
}

TEST_F(EditTrackDlgTest, PercussionKeyPreviews)
{
    struct Case {
        int row;
        std::vector<std::pair<int, int>> notes;
    };
    constexpr int R = CNote::kRest;
    // Row 0 is key 27, so row 8 is key 27 + 8 = 35. Each sixteenth has length 9.
    const Case cases[] = {
        // Key 27 lies below the note range: only the rests go in.
        {0, {{R, 9}, {R, 9}, {R, 9}}},
        // Key 35: three sixteenths, each followed by a sixteenth rest.
        {8, {{35, 9}, {R, 9}, {35, 9}, {R, 9}, {35, 9}, {R, 9}}},
    };
    SetListeningFlag(false);
    Dlg dlg(-1, 64, {}, m_profile);
    dlg.OnInitDialog();
    auto* list = FindControl<QTreeWidget>(dlg.PercussionPane(), CPercussionPane::IDC_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 61);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Percussion to sound"));
    for (const Case& c : cases) {
        // Making a row current rebuilds the preview, so the notes of the previous case must be
        // gone when the comparison runs.
        list->setCurrentItem(list->topLevelItem(c.row));
        EXPECT_EQ(PreviewNotes(*dlg.PercussionPane()), c.notes) << c.row;
        const CTrack& track = *dlg.PercussionPane()->Editor().GetCurTrackPtr();
        EXPECT_EQ(track.m_nInstrument, -1);
        EXPECT_EQ(track.m_nVolume, 64);
    }
}

TEST_F(EditTrackDlgTest, DoubleClickOnAnInstrumentClosesWithOk)
{
    SetListeningFlag(false);
    Dlg dlg(0, 100, {}, m_profile);
    dlg.OnInitDialog();
    auto* list = FindControl<QListWidget>(dlg.MelodyPane(), CMelodyInstrumentPane::IDC_LIST);
    QTimer::singleShot(0, &dlg, [list] {
        QListWidgetItem* item = list->item(2);
        // The item has to be scrolled into view first, or its rectangle could lie outside the
        // viewport that receives the mouse events.
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        // The single click picks row 2 and the double click closes the dialog, so the result must
        // be instrument 2 and not the 0 it opened with.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetInstrument(), 2);
}

TEST_F(EditTrackDlgTest, EnterAndEscapeInAPaneCloseTheDialog)
{
    struct Case {
        int instrument;
        Qt::Key key;
        int result;
    };
    SetListeningFlag(false);
    // Escape and Return are tried with the focus in the melody list and in the audio list, as each
    // pane has a list of its own that could keep the key.
    for (const Case& c : {Case{0, Qt::Key_Escape, IDCANCEL}, Case{0, Qt::Key_Return, IDOK},
                          Case{-2, Qt::Key_Escape, IDCANCEL}, Case{-2, Qt::Key_Return, IDOK}}) {
        Dlg dlg(c.instrument, 100, TwoWaves(), m_profile);
        dlg.OnInitDialog();
        bool paneShown = false;
        QTimer::singleShot(0, &dlg, [&dlg, &c, &paneShown] {
            CListeningPaneDlg* pane = dlg.CurrentPane();
            QWidget* list = FindControl(pane, c.instrument == -2 ? CAudioTrackPane::IDC_LIST
                                                                 : CMelodyInstrumentPane::IDC_LIST);
            list->setFocus();
            QTest::keyClick(list, c.key);
            // A key handled by the pane alone could hide the pane and leave the dialog open.
            // isVisibleTo asks whether the pane itself was hidden, which still works once the
            // dialog has closed; isVisible would be false then.
            paneShown = pane->isVisibleTo(&dlg);
            // Without this a lost key would leave DoModal waiting for ever. The -1 is neither
            // accepted nor rejected, so the checks below can tell this way out from a real one.
            if (dlg.isVisible())
                dlg.done(-1);  // the key did not reach the dialog
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.instrument << " " << c.key;
        EXPECT_TRUE(paneShown) << c.instrument << " " << c.key;
        EXPECT_NE(dlg.result(), -1) << c.instrument << " " << c.key;
    }
}

TEST_F(EditTrackDlgTest, CancelAssignment)
{
    struct Case {
        int row;  // audio tone row; -1 for none
        std::vector<uint32_t> tonesLeft;
        std::vector<std::pair<int, int>> preview;
    };
    // The waves start with tones 50 and 60. Cancelling on row 1 leaves 60 alone, and the preview
    // is then a single note of the row's tone with length 1.
    const Case cases[] = {
        {1, {60}, {{50, 1}}},      // tone 50 had data: removed
        {0, {50, 60}, {{48, 1}}},  // tone 48 had none: nothing changes, the preview is rebuilt
        {-1, {50, 60}, {}},        // no row: a beep and nothing else
    };
    for (const Case& c : cases) {
        CAudioTrackPane pane(TwoWaves(), nullptr);
        pane.OnInitDialog();
        auto* list = dynamic_cast<CWaveAssignList*>(FindControl(&pane, CAudioTrackPane::IDC_LIST));
        ASSERT_NE(list, nullptr);
        if (c.row >= 0)
            list->SelectItem(c.row);
        pane.ClearAllTracks();  // so a rebuild shows
        FindControl<QPushButton>(&pane, CAudioTrackPane::IDC_CANCEL_ASSIGN)->click();
        std::vector<uint32_t> tones;
        for (const CWaveEntry& w : pane.GetWaves())
            tones.push_back(w.m_nTone);
        EXPECT_EQ(tones, c.tonesLeft) << c.row;
        EXPECT_EQ(PreviewNotes(pane), c.preview) << c.row;
        // The list is filled again after a removal, and the selection has to survive that.
        EXPECT_EQ(list->GetSelectedIndex(), c.row);
        // Row 1 is tone 50, which loses its data just in the case that cancels row 1; in the
        // others its text must still name a wave.
        EXPECT_EQ(list->topLevelItem(1)->text(1).startsWith(QStringLiteral("Data not assigned")), c.row == 1);
    }
}

TEST_F(EditTrackDlgTest, StoredListeningFlagPlaysAtOnceAndIsWrittenBack)
{
    for (const bool on : {true, false}) {
        SetListeningFlag(on);
        {
            Dlg dlg(10, 100, {}, m_profile);
            dlg.OnInitDialog();
            EXPECT_EQ(dlg.MelodyPane()->Editor().IsPlaying(), on) << on;
            EXPECT_EQ(FindControl<QAbstractButton>(&dlg, Dlg::IDC_PREVIEW)->isChecked(), on);
            // Starting from on, this click stops playback and the flag is written as 0; starting
            // from off, it starts playback and the flag is written as 1.
            FindControl<QAbstractButton>(&dlg, Dlg::IDC_PREVIEW)->click();  // turns it over
            EXPECT_EQ(dlg.MelodyPane()->Editor().IsPlaying(), !on) << on;
            // Switching pane stops the one left.
            FindControl<QRadioButton>(&dlg, Dlg::IDC_PERCUSSION)->click();
            EXPECT_FALSE(dlg.MelodyPane()->Editor().IsPlaying());
        }
        // The default -1 makes a missing entry fail the check, whichever value was expected.
        EXPECT_EQ(Profile().GetProfileInt("EditTrackDlg", "Listening", -1), on ? 0 : 1);
    }
}

TEST_F(EditTrackDlgTest, WindowPlacementIsKeptAndPanesGrow)
{
    SetListeningFlag(false);
    QSize paneBefore;
    {
        Dlg dlg(0, 100, {}, m_profile);
        dlg.OnInitDialog();
        // Qt holds back resize events for hidden widgets, so the dialog must be shown before the
        // sizes are compared.
        dlg.show();
        paneBefore = dlg.MelodyPane()->size();
        const QPoint okBefore = FindControl(&dlg, IDOK)->pos();
        dlg.resize(dlg.width() + 40, dlg.height() + 30);
        // The pane takes up all of the added 40 x 30 pixels, while the OK button keeps its size of
        // gap to the bottom right corner and moves by the same amount.
        EXPECT_EQ(dlg.MelodyPane()->size(), paneBefore + QSize(40, 30));
        EXPECT_EQ(FindControl(&dlg, IDOK)->pos(), okBefore + QPoint(40, 30));
    }
    // The first dialog is gone by now and has stored its placement; a new dialog on the same
    // profile must open at that size.
    const auto wp = Profile().GetWindowPlacement("EditTrackDlg");
    ASSERT_TRUE(wp.has_value());
    Dlg again(0, 100, {}, m_profile);
    again.OnInitDialog();
    EXPECT_EQ(again.size(), QSize(wp->width, wp->height));
}

TEST_F(EditTrackDlgTest, PanesMatchTheReferencePictures)
{
    // The pictures contain text, so a different font would change the pixels and fail the
    // comparison for no fault of the dialog.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    AppFontScope font(vxtest::FixedFont());
    SetListeningFlag(false);
    struct Case {
        int instrument;
        const char* picture;
    };
    for (const Case& c : {Case{40, "edittrack-melody.png"}, Case{-1, "edittrack-percussion.png"},
                          Case{-2, "edittrack-audio.png"}}) {
        CWaveEntryArray waves = TwoWaves();
        Dlg dlg(c.instrument, 100, waves, m_profile);
        dlg.OnInitDialog();
        dlg.show();
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), c.picture);
    }
}

} // namespace edittracktest
