/*
 * Drives the track volume dialog through its controls and scroll handler and checks the dialog's
 * own song, which is separate from the song of the editor it was built from. Sixteen strips form a
 * window on the tracks: strip i shows track GetFirstTrack() + i, so scrolling changes which track
 * a control acts on. Results are read from the widgets, from GetSong() and from the dialog's
 * player. The tests prepare the caller's editor before they build the dialog and expect the dialog
 * to leave it alone.
 */
#include "ringtone/TrackVolumeDlg.h"

#include "ringtone/BitmapButtonCtrl.h"
#include "ringtone/InstrumentTables.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/TransportButtonArt.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include "QuietPlayback.h"
#include "vxtest/Screenshot.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Dlg = CTrackVolumeDlg;

// A song of count tracks: instrument i % 128, volume 60 + i, all unmuted; master volume 90.
std::unique_ptr<CScoreEditor> SongOf(int count)
{
    auto ed = std::make_unique<CScoreEditor>();
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(ed->AddTrack(i % 128, 60 + i, {}));
    ed->SetMasterVolume(90);
    return ed;
}

// Strip controls have consecutive ids, so the control is baseId plus the strip's place in the
// window, not its track number. With first track 1, strip 15 belongs to track index 16, titled
// "17".
template <class T>
T* Strip(const Dlg& dlg, int baseId, int strip)
{
    return FindControl<T>(&dlg, baseId + strip);
}

std::vector<bool> Mutes(const CSong& song)
{
    std::vector<bool> out;
    for (int t = 0; t < song.GetSize(); ++t)
        out.push_back(song.GetAt(t)->m_bMute);
    return out;
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

// The application font for dialogs laid out while it is set.
struct AppFontScope {
    // The old font is saved in the initialiser, before the body replaces it, and the destructor
    // restores it even when a test returns early. Construct this before the dialog so that the
    // layout uses the font.
    explicit AppFontScope(const QFont& font) : saved(QApplication::font()) { QApplication::setFont(font); }
    ~AppFontScope() { QApplication::setFont(saved); }
    QFont saved;
};

} // namespace

TEST(TrackVolumeDlg, StripsShowTheTracksInView)
{
    auto ed = SongOf(5);
    // SetTrackMute works on the selected track. One muted track of five is short of the four that
    // would show as a solo, so the "M" of strip 3 stays set.
    ed->SelectTrack(3);
    ed->SetTrackMute(true);
    Dlg dlg(*ed);
    for (int i = 0; i < Dlg::kStrips; ++i) {
        auto* group = Strip<QGroupBox>(dlg, Dlg::IDC_GROUP, i);
        auto* name = Strip<QAbstractButton>(dlg, Dlg::IDC_NAME, i);
        auto* volume = Strip<QSlider>(dlg, Dlg::IDC_VOLUME, i);
        auto* mute = Strip<QAbstractButton>(dlg, Dlg::IDC_MUTE, i);
        const bool exists = i < 5;
        EXPECT_EQ(group->isEnabled(), exists) << i;
        EXPECT_EQ(volume->isEnabled(), exists) << i;
        EXPECT_EQ(Strip<QAbstractButton>(dlg, Dlg::IDC_SOLO, i)->isEnabled(), exists) << i;
        if (!exists) {
            EXPECT_TRUE(group->title().isEmpty()) << i;
            EXPECT_TRUE(name->text().isEmpty()) << i;
            EXPECT_TRUE(name->toolTip().isEmpty()) << i;
            EXPECT_EQ(volume->value(), 0) << i;
            continue;
        }
        EXPECT_EQ(group->title(), QString::number(i + 1));
        const QString shortName = QString::fromStdString(GetInstrumentShortName(i));
        EXPECT_EQ(name->text(), shortName);
        EXPECT_EQ(name->toolTip(), shortName);
        EXPECT_EQ(volume->value(), 60 + i);
        EXPECT_EQ(mute->isChecked(), i == 3);
    }
    EXPECT_EQ(FindControl<QSlider>(&dlg, Dlg::IDC_MASTER)->value(), 90);
    EXPECT_FALSE(FindControl<QScrollBar>(&dlg, Dlg::IDC_SCROLL)->isEnabled());
}

// No track muted equals the track count - 1 for a one-track song: its "S" shows set; with
// all but one muted the unmuted track shows "S" and no "M" is set.
TEST(TrackVolumeDlg, AllButOneMutedShowsASolo)
{
    const struct { int tracks; int unmuted; } cases[] = {{1, 0}, {4, 2}};
    for (const auto& c : cases) {
        auto ed = SongOf(c.tracks);
        for (int t = 0; t < c.tracks; ++t) {
            ed->SelectTrack(t);
            ed->SetTrackMute(t != c.unmuted);
        }
        Dlg dlg(*ed);
        for (int i = 0; i < c.tracks; ++i) {
            EXPECT_EQ(Strip<QAbstractButton>(dlg, Dlg::IDC_SOLO, i)->isChecked(), i == c.unmuted) << c.tracks << " " << i;
            EXPECT_FALSE(Strip<QAbstractButton>(dlg, Dlg::IDC_MUTE, i)->isChecked()) << c.tracks << " " << i;
        }
    }
}

TEST(TrackVolumeDlg, ScrollingTwentyTracksStopsAtTheLastFullPage)
{
    auto ed = SongOf(20);
    Dlg dlg(*ed);
    auto* bar = FindControl<QScrollBar>(&dlg, Dlg::IDC_SCROLL);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->minimum(), 0);
    // 20 tracks less 16 strips leaves 4 as the highest first track, so the last page shows tracks
    // 5 to 20 with no empty strip.
    EXPECT_EQ(bar->maximum(), 4);

    // Each step from where the previous one left the window; page is 16, half a page 8.
    const struct { int code; int pos; int first; } steps[] = {
        {Dlg::SB_LINELEFT, 0, 0},  {Dlg::SB_LINERIGHT, 0, 1},      {Dlg::SB_PAGERIGHT, 0, 4},
        {Dlg::SB_LINERIGHT, 0, 4}, {Dlg::SB_LINELEFT, 0, 3},       {Dlg::SB_PAGELEFT, 0, 0},
        {Dlg::SB_RIGHT, 0, 4},     {Dlg::SB_LEFT, 0, 0},           {Dlg::SB_THUMBPOSITION, 10, 4},
        {Dlg::SB_THUMBPOSITION, 2, 2}, {Dlg::SB_THUMBTRACK, 0, 2}, {Dlg::SB_ENDSCROLL, 0, 2},
    };
    // The steps reach both ends of the range 0..4: a page right from 1 would be 9 and stops at 4,
    // a page left from 3 would be -5 and stops at 0, and a thumb position of 10 becomes 4.
    // SB_THUMBTRACK and SB_ENDSCROLL leave the window at 2 although their pos is 0.
    for (const auto& s : steps) {
        dlg.OnHScroll(s.code, s.pos);
        EXPECT_EQ(dlg.GetFirstTrack(), s.first) << s.code << " " << s.pos;
        EXPECT_EQ(bar->value(), s.first) << s.code;
        EXPECT_EQ(Strip<QGroupBox>(dlg, Dlg::IDC_GROUP, 0)->title(), QString::number(s.first + 1)) << s.code;
    }

    // The scroll bar's own actions: a page is half the window, and dragging the thumb moves
    // the strips only when it is released.
    dlg.OnHScroll(Dlg::SB_LEFT, 0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dlg.GetFirstTrack(), 4);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dlg.GetFirstTrack(), 3);
    bar->setSliderDown(true);
    bar->setSliderPosition(1);
    EXPECT_EQ(dlg.GetFirstTrack(), 3);
    bar->setSliderDown(false);
    EXPECT_EQ(dlg.GetFirstTrack(), 1);
    EXPECT_EQ(Strip<QGroupBox>(dlg, Dlg::IDC_GROUP, 15)->title(), "17");
}

TEST(TrackVolumeDlg, SoloMutesTheOthersAndMuteClearsTheSolo)
{
    auto ed = SongOf(5);
    Dlg dlg(*ed);
    const CSong& song = dlg.GetSong();
    auto solo = [&](int i) { return Strip<QAbstractButton>(dlg, Dlg::IDC_SOLO, i); };
    auto mute = [&](int i) { return Strip<QAbstractButton>(dlg, Dlg::IDC_MUTE, i); };

    Click(mute(0));  // a mute box set before the solo is cleared by it
    Click(solo(2));
    EXPECT_EQ(Mutes(song), (std::vector<bool>{true, true, false, true, true}));
    EXPECT_TRUE(solo(2)->isChecked());
    // During a solo the song's mute flags and the "M" boxes differ: track 0 is muted in the song
    // while its box is clear.
    EXPECT_FALSE(mute(0)->isChecked());

    Click(solo(3));  // another solo moves it
    EXPECT_EQ(Mutes(song), (std::vector<bool>{true, true, true, false, true}));
    EXPECT_FALSE(solo(2)->isChecked());
    EXPECT_TRUE(solo(3)->isChecked());

    Click(mute(4));  // clears the solo, unmutes all, then applies this box
    EXPECT_EQ(Mutes(song), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_FALSE(solo(3)->isChecked());

    // Track 4 is still muted here. Setting and unsetting the solo leaves it unmuted too, so an
    // earlier mute is not restored.
    Click(solo(1));
    Click(solo(1));  // unsetting the solo unmutes all
    EXPECT_EQ(Mutes(song), (std::vector<bool>(5, false)));
}

TEST(TrackVolumeDlg, VolumeChangesWhenTheThumbIsReleased)
{
    auto ed = SongOf(3);
    Dlg dlg(*ed);
    auto* slider = Strip<QSlider>(dlg, Dlg::IDC_VOLUME, 1);
    slider->setSliderDown(true);
    slider->setSliderPosition(100);
    // Track 1 starts at 60 + 1 = 61, and a held thumb at 100 must not reach the song yet.
    EXPECT_EQ(dlg.GetSong().GetAt(1)->m_nVolume, 61);
    slider->setSliderDown(false);
    EXPECT_EQ(dlg.GetSong().GetAt(1)->m_nVolume, 100);

    // The arrow keys move the thumb and the volume the way they point.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Up);
    EXPECT_EQ(dlg.GetSong().GetAt(1)->m_nVolume, 101);
    QTest::keyClick(slider, Qt::Key_Down);
    QTest::keyClick(slider, Qt::Key_Down);
    EXPECT_EQ(dlg.GetSong().GetAt(1)->m_nVolume, 99);

    auto* master = FindControl<QSlider>(&dlg, Dlg::IDC_MASTER);
    master->setSliderDown(true);
    master->setSliderPosition(60);
    EXPECT_EQ(dlg.GetSong().m_nVolume, 90);
    master->setSliderDown(false);
    EXPECT_EQ(dlg.GetSong().m_nVolume, 60);
}

TEST(TrackVolumeDlg, OkKeepsTheDialogsVolumesAndLeavesTheCallersSong)
{
    controlstest::QuietPlayback quiet;
    // Apart from the value DoModal returns, the checks are the same for both buttons. Cancel does
    // not undo the edits in the dialog's song, so a caller must look at the return value before
    // taking that song.
    for (const int button : {IDOK, IDCANCEL}) {
        auto ed = SongOf(3);
        Dlg dlg(*ed);
        bool playedInDialog = false;
        // DoModal blocks until the dialog closes, so the actions are queued first and run inside
        // its event loop. The locals captured by reference are still alive then, because DoModal
        // returns only after the last click closes the dialog.
        QTimer::singleShot(0, [&] {
            // setValue without a held thumb counts as a finished change, so the volume goes from
            // 62 to 30 at once.
            Strip<QSlider>(dlg, Dlg::IDC_VOLUME, 2)->setValue(30);
            FindControl<QSlider>(&dlg, Dlg::IDC_MASTER)->setValue(75);
            Click(Strip<QAbstractButton>(dlg, Dlg::IDC_SOLO, 0));
            Click(FindControl<QWidget>(&dlg, Dlg::IDC_PLAY));
            QCoreApplication::processEvents();  // the image button posts its command
            // Recorded here and tested later, since closing the dialog stops playback and
            // IsPlaying() is false by then.
            playedInDialog = dlg.Editor().IsPlaying();
            Click(FindControl<QPushButton>(&dlg, button));
        });
        EXPECT_EQ(dlg.DoModal(), button);
        EXPECT_TRUE(playedInDialog);
        EXPECT_FALSE(dlg.Editor().IsPlaying());  // closing stops it
        EXPECT_EQ(dlg.GetSong().GetAt(2)->m_nVolume, 30);
        EXPECT_EQ(dlg.GetSong().m_nVolume, 75);
        // The caller's song is untouched either way; it applies GetSong() after OK itself.
        EXPECT_EQ(ed->Song().GetAt(2)->m_nVolume, 62);
        EXPECT_EQ(ed->Song().m_nVolume, 90);
        EXPECT_EQ(Mutes(ed->Song()), (std::vector<bool>(3, false)));
    }
}

TEST(TrackVolumeDlg, PlayAndStopButtons)
{
    controlstest::QuietPlayback quiet;
    auto ed = SongOf(2);
    ed->SelectTrack(0);
    // Gives the song something to play. The sound of the entered note is stopped below so that it
    // cannot be mistaken for playback started by the dialog when ed->IsPlaying() is checked.
    ed->InsertNote(60);
    ed->StopPlayback();  // entering a note sounds it
    Dlg dlg(*ed);
    // The cast gives null for a control of another class, so the assertion ends the test before
    // either pointer is used.
    auto* play = dynamic_cast<CBitmapButtonCtrl*>(FindControl(&dlg, Dlg::IDC_PLAY));
    auto* stop = dynamic_cast<CBitmapButtonCtrl*>(FindControl(&dlg, Dlg::IDC_STOP));
    ASSERT_TRUE(play && stop);
    EXPECT_FALSE(play->IsToggle());
    EXPECT_EQ(play->ImageSize(), QSize(kTransportButtonWidth, kTransportButtonHeight));
    Click(play);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.Editor().IsPlaying());
    EXPECT_FALSE(ed->IsPlaying());
    Click(stop);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.Editor().IsPlaying());
}

TEST(TrackVolumeDlg, MatchesTheReferencePicture)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    AppFontScope font(vxtest::FixedFont());
    auto ed = SongOf(20);
    ed->SelectTrack(0);
    ed->SetTrackProperties(0, 127, {});
    ed->SelectTrack(1);
    ed->SetTrackProperties(CTrack::kPercussion, 20, {});
    Dlg dlg(*ed);
    // Before the scroll strip 3 is track index 3; one step right moves that track to strip 2. The
    // picture thus shows tracks 2 to 17, with percussion in the first strip and track 1, at volume
    // 127, out of view.
    Click(Strip<QAbstractButton>(dlg, Dlg::IDC_MUTE, 3));
    dlg.OnHScroll(Dlg::SB_LINERIGHT, 0);
    dlg.show();
    vxtest::ExpectMatchesReference(dlg.grab().toImage(), "trackvolume.png");
}
