// Every dialog of the ringtone program shows its whole title under a window manager.
#include "MainWindowFixture.h"
#include "vxtest/DialogTitles.h"

#include "core/Profile.h"
#include "ringtone/AutoEnsembleDlg.h"
#include "ringtone/ChordProgressionDlg.h"
#include "ringtone/EditTrackDlg.h"
#include "ringtone/ManualInputDlgs.h"
#include "ringtone/RingtoneSending.h"
#include "ringtone/RtttlInputDlg.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/SendRingtoneFileDlg.h"
#include "ringtone/SetKeyDlg.h"
#include "ringtone/SmafSettingDlg.h"
#include "ringtone/TitleArtistDlg.h"
#include "ringtone/TrackVolumeDlg.h"
#include "ringtone/WaveEntry.h"

#include <array>

using namespace mwtest;

namespace {

// What the dialogs of one row read: a song of three notes and the program's profile.
struct RingtoneDialogModels {
    // The members exist by the time this body runs, so the editor can take the notes 60, 61 and 62
    // in order.
    RingtoneDialogModels()
    {
        for (int i = 0; i < 3; ++i)
            editor.InsertNote(60 + i);
    }
    // The editor has no window (nullptr) and a tempo of 120; dialogs get either the editor or its
    // song.
    CScoreEditor editor{nullptr, 120};
    CProfile profile{"VxRingtone"};
    CWaveEntryArray waves;
    CChordNameTable chords = MakeChordNameTable(0);
    // Starts as sixteen zeros. The operator dialog receives a bare pointer to it, so the models
    // have to live at least as long as that dialog.
    std::array<std::uint8_t, 16> smafFlags{};
};

using M = RingtoneDialogModels;

// A row pairs a name with a function that builds the dialog. Because the functions run only when
// called, filling this table at program start creates no widget before the application object
// exists. WithModels supplies a fresh RingtoneDialogModels to dialogs that need a song, profile or
// table; MakeTitled passes plain constructor arguments. A further dialog is covered by adding a
// row.
const vxtest::DialogTitleRow kRingtoneDialogs[] = {
    {"AutoEnsemble", [] { return vxtest::WithModels<RingtoneDialogModels, CAutoEnsembleDlg>([](M& m) { return std::make_shared<CAutoEnsembleDlg>(m.editor, m.profile); }); }},
    {"ChordProgression", [] { return vxtest::WithModels<RingtoneDialogModels, CChordProgressionDlg>([](M& m) { return std::make_shared<CChordProgressionDlg>(m.editor.Song()); }); }},
    {"EditCodes", [] { return vxtest::WithModels<RingtoneDialogModels, CEditCodesDlg>([](M& m) { return std::make_shared<CEditCodesDlg>(m.chords, 0); }); }},
    {"EditTrack", [] { return vxtest::WithModels<RingtoneDialogModels, CEditTrackDlg>([](M& m) { return std::make_shared<CEditTrackDlg>(0, 100, m.waves, m.profile); }); }},
    {"InputCode", [] { return vxtest::MakeTitled<CInputCodeDlg>(std::string("4c4 4d4")); }},
    {"InputText", [] { return vxtest::MakeTitled<CInputTextDlg>(); }},
    {"ManualInputType", [] { return vxtest::MakeTitled<CManualInputTypeDlg>(); }},
    {"SendInternet", [] { return vxtest::MakeTitled<CSendInternetDlg>(std::string("/tmp/a.mid"), std::string("/tmp/a.html")); }},
    {"SendMail", [] { return vxtest::MakeTitled<CSendMailDlg>(std::string("body"), std::string("/tmp/a.mid")); }},
    {"TargetPhone", [] { return vxtest::WithModels<RingtoneDialogModels, CTargetPhoneDlg>([](M& m) { return std::make_shared<CTargetPhoneDlg>(std::vector<std::string>{"A", "B"}, m.profile); }); }},
    {"RtttlInput", [] { return vxtest::MakeTitled<CRtttlInputDlg>(); }},
    {"SendRingtoneFile", [] { return vxtest::MakeTitled<CSendRingtoneFileDlg>(); }},
    {"SetKey", [] { return vxtest::WithModels<RingtoneDialogModels, CSetKeyDlg>([](M& m) { return std::make_shared<CSetKeyDlg>(m.editor.Song()); }); }},
    {"SmafOperator", [] { return vxtest::WithModels<RingtoneDialogModels, CSmafOperatorDlg>([](M& m) { return std::make_shared<CSmafOperatorDlg>(m.smafFlags.data()); }); }},
    {"SmafSetting", [] { return vxtest::MakeTitled<CSmafSettingDlg>(); }},
    {"TitleArtist", [] { return vxtest::MakeTitled<CTitleArtistDlg>(0); }},
    {"TrackVolume", [] { return vxtest::WithModels<RingtoneDialogModels, CTrackVolumeDlg>([](M& m) { return std::make_shared<CTrackVolumeDlg>(m.editor); }); }},
};

// The fixture prepares the same surroundings as for the main window tests, since some dialogs read
// the profile.
class RingtoneDialogTitles : public MainWindowTest, public testing::WithParamInterface<vxtest::DialogTitleRow> {};

TEST_P(RingtoneDialogTitles, ShowTheirWholeTitle) { vxtest::ExpectRowShowsWholeTitle(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Dialogs, RingtoneDialogTitles, testing::ValuesIn(kRingtoneDialogs), vxtest::DialogTitleRowName);

// The main window comes from the fixture's MakeWindow instead of a row's function, so it is tested
// apart from the table.
TEST_F(MainWindowTest, TheMainWindowShowsItsWholeTitle)
{
    auto dlg = MakeWindow();
    vxtest::ExpectWholeTitleWhenShown(*dlg);
}

}  // namespace
