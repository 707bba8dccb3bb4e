/*
 * Drives the dialog for opening a melody file, with its preview panel, against real files in a
 * temporary folder. The fixture writes the songs and bad entries, then each test builds a dialog
 * and emits the file dialog's own signals to imitate browsing. From there the tests follow the
 * selection into the title and artist texts, the preview editor and the play button. Modal runs
 * are ended by a zero timer queued before DoModal, since that call blocks.
 */
#include "ringtone/MelodyFileDialog.h"

#include "ringtone/ScoreEditor.h"
#include "ringtone/SongFile.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"

#include "QuietPlayback.h"
#include "vxtest/Screenshot.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace melodytest {

// Pairs of description and pattern separated by bars, with a double bar at the end. The dialog
// must turn this into Qt name filters and take the default suffix "vxm" from it, as a later test
// checks.
constexpr const char* kSongFilter = "VxRingtone files (*.vxm)|*.vxm||";

// Gives each test a fresh folder of files, silent playback and a record of message boxes. The
// helpers look controls up by id and use the result at once, so the dialog must already contain
// them.
class MelodyFileDialogTest : public testing::Test {
protected:
    // A fatal failure here or in WriteSong keeps the test body from running, so the tests can rely
    // on all the entries being there.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // "Song A" by a kana artist, one note; a song without title and artist; bytes that are
        // no song; a folder.
        WriteSong("a.vxm", "Song A", "\x82\xA0\x82\xA2", 2);
        WriteSong("untitled.vxm", "", "", 1);
        QFile junk(Path("junk.vxm"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a song at all");
        junk.close();
        // The folder carries the song extension, so its name alone does not tell it from a song.
        ASSERT_TRUE(QDir(m_tmp.path()).mkdir("folder.vxm"));
    }

    QString Path(const char* name) const { return QDir(m_tmp.path()).filePath(QString::fromLatin1(name)); }

    // Builds the song in a real editor and saves it with the program's own writer. The title and
    // artist are passed as code page bytes, not UTF-8. With notes = 2 the loop inserts pitches 60
    // and 61.
    void WriteSong(const char* name, const std::string& title, const std::string& artist, int notes)
    {
        CScoreEditor ed(nullptr, 120);
        ed.SetTitleArtist(title, artist);
        for (int i = 0; i < notes; ++i)
            ed.InsertNote(60 + i);
        ed.StopPlayback();
        ASSERT_TRUE(SaveSongFile(QFile::encodeName(Path(name)).toStdString(), ed.Song()));
    }

    static std::string TitleText(const CMelodyFileDialog& dlg)
    {
        return dynamic_cast<CSpecCharEdit*>(FindControl(&dlg, CMelodyFileDialog::IDC_TITLE))->GetWindowText();
    }
    static QString ArtistText(const CMelodyFileDialog& dlg)
    {
        return FindControl<QLabel>(&dlg, CMelodyFileDialog::IDC_ARTIST)->text();
    }
    static QPushButton* PlayStop(const CMelodyFileDialog& dlg)
    {
        return FindControl<QPushButton>(&dlg, CMelodyFileDialog::IDC_PLAYSTOP);
    }

    // Declared first, so it is in place before SetUp creates editors and goes last of the members.
    // Dialogs are locals of the test bodies and are gone before it puts the old playback services
    // back.
    controlstest::QuietPlayback m_quiet;
    CMessageBoxScript m_boxes;
    QTemporaryDir m_tmp;
};

} // namespace melodytest

using melodytest::kSongFilter;
using melodytest::MelodyFileDialogTest;

// Browsing: each selection in turn; what does not load leaves the texts empty, asks nothing,
// and Play still plays the song loaded before.
TEST_F(MelodyFileDialogTest, PreviewFollowsTheSelectedFile)
{
    CMelodyFileDialog dlg(kSongFilter, false, 1, nullptr);
    // The order of the rows matters, because the playing column carries over: the three entries
    // that do not load must leave "Song A" in the editor. For the untitled song the panel shows
    // "No title", while the song itself keeps its empty title.
    const struct { const char* file; std::string title; QString artist; std::string playing; } steps[] = {
        {"a.vxm", "Song A", QString::fromUtf8("\xE3\x81\x82\xE3\x81\x84"), "Song A"},
        {"folder.vxm", "", "", "Song A"},
        {"junk.vxm", "", "", "Song A"},
        {"missing.vxm", "", "", "Song A"},
        {"untitled.vxm", "No title", "No artist", ""},
        {"", "", "", ""},
    };
    for (const auto& s : steps) {
        // The file dialog's own notification, as a click in its list sends it.
        Q_EMIT dlg.currentChanged(*s.file ? Path(s.file) : QString());
        EXPECT_EQ(TitleText(dlg), s.title) << s.file;
        EXPECT_EQ(ArtistText(dlg), s.artist) << s.file;
        EXPECT_EQ(dlg.PreviewEditor().Song().m_strTitle, s.playing) << s.file;
        // The button toggles, and the previous round left the song playing. This click therefore
        // starts playback only if the new selection has stopped it first.
        QTest::mouseClick(PlayStop(dlg), Qt::LeftButton);
        EXPECT_TRUE(dlg.PreviewEditor().IsPlaying()) << s.file;
    }
    EXPECT_TRUE(m_boxes.asked().empty());
    // The value 1 is the third constructor argument, passed on to the title control.
    EXPECT_EQ(dynamic_cast<CSpecCharEdit*>(FindControl(&dlg, CMelodyFileDialog::IDC_TITLE))->GetSpecCharType(), 1);
}

TEST_F(MelodyFileDialogTest, PlayStopTogglesAndClosingOrBrowsingStops)
{
    CMelodyFileDialog dlg(kSongFilter, false, 0, nullptr);
    Q_EMIT dlg.currentChanged(Path("a.vxm"));
    QPushButton* button = PlayStop(dlg);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(dlg.PreviewEditor().IsPlaying());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(dlg.PreviewEditor().IsPlaying());

    // Entering a folder stops the sound but keeps the loaded song, so the next click can play it
    // again.
    QTest::mouseClick(button, Qt::LeftButton);
    Q_EMIT dlg.directoryEntered(m_tmp.path());
    EXPECT_FALSE(dlg.PreviewEditor().IsPlaying());
    EXPECT_EQ(dlg.PreviewEditor().Song().m_strTitle, "Song A");

    QTest::mouseClick(button, Qt::LeftButton);
    Q_EMIT dlg.currentChanged(Path("untitled.vxm"));
    EXPECT_FALSE(dlg.PreviewEditor().IsPlaying());

    QTest::mouseClick(button, Qt::LeftButton);
    bool playingWhileOpen = false;
    // Runs once DoModal has its event loop going, so it sees whether playback begun beforehand
    // survives the opening. The reject then lets DoModal return.
    QTimer::singleShot(0, [&] {
        playingWhileOpen = dlg.PreviewEditor().IsPlaying();
        dlg.reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(playingWhileOpen);
    EXPECT_FALSE(dlg.PreviewEditor().IsPlaying());
    EXPECT_TRUE(dlg.GetPathName().empty());
}

TEST_F(MelodyFileDialogTest, PlayIsOffForTextAndOlderFormats)
{
    // The filter passed to the constructor decides this alone: no file is selected and no dialog
    // is shown here.
    const struct { const char* filter; bool play; } cases[] = {
        {kSongFilter, true},
        {"RTTL file (*.txt)|*.txt||", false},
        {"Kyocera KWS Format (*.KWS)|*.KWS||", false},
        {"iMelody Format (*.IMY)|*.IMY||", false},
        {"eMelody Format (*.EMY)|*.EMY||", false},
        {"Velantrix Ringtone file (*.vrt)|*.vrt||", false},
        {"Midi Files (*.mid)|*.mid||", true},
    };
    for (const auto& c : cases) {
        CMelodyFileDialog dlg(c.filter, false, 0, nullptr);
        EXPECT_EQ(dlg.IsPlayAllowed(), c.play) << c.filter;
        EXPECT_EQ(PlayStop(dlg)->isEnabled(), c.play) << c.filter;
    }
}

TEST_F(MelodyFileDialogTest, OpensTheChosenSongAndStartsInTheSamples)
{
    // The variable is changed only while the two dialogs are constructed and put back before the
    // first expectation, so a failure below cannot leak it into other tests. This also requires
    // the dialog to pick its start folder in the constructor.
    const QByteArray saved = qgetenv("VX_PROGRAM_DIR");
    const QString program = Path("program \xE3\x83\x97");  // a Japanese folder name
    ASSERT_TRUE(QDir().mkpath(program + "/Ringtone/Samples"));
    qputenv("VX_PROGRAM_DIR", QFile::encodeName(program));
    CMelodyFileDialog samples(kSongFilter, true, 0, nullptr);
    CMelodyFileDialog plain(kSongFilter, false, 0, nullptr);
    // A null array means the variable was not set, so it is removed again instead of being left
    // behind as an empty value.
    if (saved.isNull())
        qunsetenv("VX_PROGRAM_DIR");
    else
        qputenv("VX_PROGRAM_DIR", saved);
    EXPECT_EQ(QDir(samples.directory()).absolutePath(), QDir(program + "/Ringtone/Samples").absolutePath());
    EXPECT_TRUE(samples.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(samples.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(samples.defaultSuffix(), "vxm");
    EXPECT_EQ(samples.nameFilters(), QStringList{"VxRingtone files (*.vxm)"});

    plain.setDirectory(m_tmp.path());
    // selectFile and accept have to run inside the modal loop. QFileDialog declares accept as
    // protected, so the call goes through QDialog, where it is public; virtual dispatch still
    // reaches the override.
    QTimer::singleShot(0, [&] {
        plain.selectFile(Path("a.vxm"));
        static_cast<QDialog&>(plain).accept();  // QFileDialog's override checks the file
    });
    EXPECT_EQ(plain.DoModal(), IDOK);
    // The path comes back as bytes in the file system's encoding, not as a QString.
    EXPECT_EQ(plain.GetPathName(), QFile::encodeName(Path("a.vxm")).toStdString());
}

// The whole dialog on a folder of songs, with a song selected; the panel's picture is compared
// (the rest shows the temporary folder's name).
TEST_F(MelodyFileDialogTest, MatchesTheReferencePicture)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    // The application font is swapped so the text looks the same on each machine. The inner block
    // destroys the dialog before the old font returns.
    const QFont savedFont = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        CMelodyFileDialog dlg(kSongFilter, false, 2, nullptr);
        QSignalSpy loaded(&dlg, &QFileDialog::directoryEntered);
        dlg.resize(640, 420);
        dlg.setDirectory(m_tmp.path());
        dlg.show();
        dlg.selectFile(Path("a.vxm"));
        Q_EMIT dlg.currentChanged(Path("a.vxm"));
        QCoreApplication::processEvents();
        const QImage shot = dlg.grab().toImage();
        // With this variable set, the picture of the whole dialog is saved as well; it is not
        // compared with anything.
        if (std::getenv("VX_UPDATE_SCREENSHOTS"))
            shot.save(vxtest::DataPath("melodyfiledialog.png"));
        QWidget* panel = FindControl(&dlg, CMelodyFileDialog::IDD);
        ASSERT_TRUE(panel);
        // Below the standard controls, across the dialog.
        EXPECT_GT(panel->y(), dlg.height() / 2);
        vxtest::ExpectMatchesReference(panel->grab().toImage(), "melodyfilepanel.png");
    }
    QApplication::setFont(savedFont);
}
