// The CD ripper's disc: tracks and CD-Text titles of a BIN/CUE image, and a ripped track
// decoded by ffmpeg.
#include "audio/CdRip.h"
#include "audio/CdRipper.h"

#include "ModuleEntry.h"

#include "vxtest/DataDir.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace cdriptest {

// ffmpeg's decoding of an audio file: mono 16-bit samples at 44.1 kHz. Fails the test when
// ffmpeg is missing.
std::vector<int16_t> DecodeRipWithFfmpeg(const QString& path)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    EXPECT_FALSE(exe.isEmpty()) << "ffmpeg is missing: run scripts/setup";
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"), QStringLiteral("1"),
                  QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-")});
    // The output is read only after ffmpeg has ended, so the samples are complete.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray pcm = p.readAllStandardOutput();
    // Two bytes make a sample. They are copied as they are, which suits a little-endian host
    // because ffmpeg was asked for s16le.
    std::vector<int16_t> samples(size_t(pcm.size()) / 2);
    std::copy_n(pcm.constData(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Counts upward zero crossings, one per cycle, over the middle half, so silence or encoder padding
// at the ends does not disturb the result. For a 2-second tone that is 1 second, and 440 crossings
// mean 440 Hz. Too few samples to form a range give 0.
double RipToneFrequency(const std::vector<int16_t>& s)
{
    const size_t from = s.size() / 4, to = s.size() * 3 / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += s[i - 1] < 0 && s[i] >= 0;
    return to > from ? crossings * 44100.0 / double(to - from) : 0;
}

// A disc image of two 2-second sine tracks (440 Hz titled "First", 880 Hz without CD-Text):
// audio as 16-bit little-endian stereo at 44.1 kHz, 2352 bytes (1/75 s) a sector; the CUE
// sheet gives each track's start as minutes:seconds:sectors.
std::string WriteTwoToneImage(const std::string& folder)
{
    std::ofstream bin(folder + "/disc.bin", std::ios::binary);
    // A track is 88,200 frames of 4 bytes, 352,800 bytes or exactly 150 sectors, so the second one
    // starts at 00:02:00 as the CUE sheet says.
    for (double freq : {440.0, 880.0})
        for (int i = 0; i < 2 * 44100; ++i) {
            const auto s = int16_t(12000 * std::sin(2 * M_PI * freq * i / 44100));
            // The same sample goes to left and right, so mixing down to mono keeps the tone.
            const char bytes[4] = {char(s & 0xFF), char(s >> 8), char(s & 0xFF), char(s >> 8)};
            bin.write(bytes, 4);
        }
    const std::string cue = folder + "/disc.cue";
    // The temporary stream closes at the end of the statement, so the sheet is on disk before its
    // path is returned.
    std::ofstream(cue) << "FILE \"disc.bin\" BINARY\n"
                          "  TRACK 01 AUDIO\n"
                          "    TITLE \"First\"\n"
                          "    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n"
                          "    INDEX 01 00:02:00\n";
    return cue;
}

// Gives each test its own temporary folder with a newly written image; the folder is removed
// together with the fixture.
class CdRipTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_cue = WriteTwoToneImage(m_tmp.path().toStdString());
    }
    QTemporaryDir m_tmp;
    std::string m_cue;
};

TEST_F(CdRipTest, ListsTheAudioTracksWithTheirTitles)
{
    CCdRipDisc disc;
    ASSERT_TRUE(disc.Open(m_cue));
    ASSERT_EQ(disc.Tracks().size(), 2u);
    EXPECT_EQ(disc.Tracks()[0].number, 1);
    EXPECT_EQ(disc.Tracks()[0].title, "First");
    // One sector, 1/75 s, is the finest step a CUE sheet can express.
    EXPECT_NEAR(disc.Tracks()[0].seconds, 2.0, 1.0 / 75);
    EXPECT_EQ(disc.Tracks()[1].number, 2);
    EXPECT_EQ(disc.Tracks()[1].title, "");
}

TEST_F(CdRipTest, EnvironmentNamesTheImage)
{
    setenv(CCdRipDisc::kImageVariable, m_cue.c_str(), 1);
    CCdRipDisc disc;
    const bool opened = disc.Open();
    // Unset before the assertion: a failed ASSERT leaves the function, and the variable would stay
    // set for later tests in the same process.
    unsetenv(CCdRipDisc::kImageVariable);
    ASSERT_TRUE(opened);
    EXPECT_EQ(disc.Tracks().size(), 2u);
}

struct RipCase {
    const char* name;
    int track;
    double freq;
};
// GoogleTest finds this overload by argument type and prints the case's name in its messages.
void PrintTo(const RipCase& c, std::ostream* os) { *os << c.name; }
const RipCase kRips[] = {{"FirstTrack", 1, 440}, {"SecondTrack", 2, 880}};

class CdRipTrackTest : public CdRipTest, public testing::WithParamInterface<RipCase> {};

TEST_P(CdRipTrackTest, RippedTrackDecodesToItsTone)
{
    CCdRipDisc disc;
    ASSERT_TRUE(disc.Open(m_cue));
    // The non-ASCII name checks that the path reaches the encoder and the file system intact.
    const std::string mp3 = m_tmp.filePath(QString::fromUtf8("\xE6\x9B\xB2.mp3")).toStdString();  // 曲.mp3
    ASSERT_TRUE(disc.RipTrack(GetParam().track, mp3));
    const std::vector<int16_t> pcm = DecodeRipWithFfmpeg(QString::fromStdString(mp3));
    // LAME adds its delay and padding: under two frames without a gapless tag.
    EXPECT_GE(double(pcm.size()) / 44100, 2.0 - 1.0 / 75);
    // An MP3 frame is 1152 samples, so two are about 0.052 s and the limit is about 2.062 s.
    EXPECT_LT(double(pcm.size()) / 44100, 2.0 + 2 * 1152.0 / 44100 + 0.01);
    // The tolerance is 8.8 Hz at 440 and 17.6 Hz at 880, far less than the gap between the tones,
    // so ripping the wrong track fails.
    EXPECT_NEAR(RipToneFrequency(pcm), GetParam().freq, GetParam().freq * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Tracks, CdRipTrackTest, testing::ValuesIn(kRips),
                         [](const testing::TestParamInfo<RipCase>& info) { return std::string(info.param.name); });

TEST_F(CdRipTest, NothingToReadIsRefused)
{
    CCdRipDisc disc;
    EXPECT_FALSE(disc.Open(m_tmp.filePath(QStringLiteral("none.cue")).toStdString()));
    ASSERT_TRUE(disc.Open(m_cue));
    const std::string mp3 = m_tmp.filePath(QStringLiteral("x.mp3")).toStdString();
    // The image has two tracks, so 3 is out of range. The refusal must not leave an empty file
    // behind.
    EXPECT_FALSE(disc.RipTrack(3, mp3));
    EXPECT_FALSE(std::filesystem::exists(mp3));
    EXPECT_FALSE(disc.RipTrack(1, "/nonexistent/folder/x.mp3"));
}

// Passed to the module's script entry to answer in place of a user; 2 is the track to rip.
CdRipperAnswer RipSecondTrack(void*, const CdRipperShown&) { return {2}; }

TEST_F(CdRipTest, ModuleRipsToANewFileBesideTheUsersOwn)
{
    const auto ripper = audiotest::ModuleEntry<VxCDRipperFn>(kCdRipperModule, kCdRipperEntry);
    const auto setScript = audiotest::ModuleEntry<VxCDRipperSetScriptFn>(kCdRipperModule, kCdRipperScriptEntry);
    ASSERT_TRUE(ripper && setScript);
    const std::string folder = m_tmp.path().toStdString();
    // These names are taken before the rip, and the loop at the end checks that both files still
    // hold their text.
    for (const char* name : {"Track2.mp3", "Track 2.mp3"})
        std::ofstream(folder + "/" + name) << "the user's own";
    setenv(CCdRipDisc::kImageVariable, m_cue.c_str(), 1);
    setScript(&RipSecondTrack, nullptr);
    std::string ripped, title;
    const int result = ripper(nullptr, folder, ripped, title);
    // The script and the variable act on the whole process, so both are reset before the first
    // assertion that could leave the test.
    setScript(nullptr, nullptr);
    unsetenv(CCdRipDisc::kImageVariable);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(std::filesystem::path(ripped).parent_path(), std::filesystem::path(folder));
    // This track has no CD-Text, so its title is made from its number.
    EXPECT_EQ(title, "Track 2");
    EXPECT_GT(std::filesystem::file_size(ripped), 1000u);
    for (const char* name : {"Track2.mp3", "Track 2.mp3"}) {
        std::ifstream in(folder + "/" + name);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "the user's own") << name;
    }
}

// The module's window on screen, as the user sees it, then Cancel.
TEST_F(CdRipTest, WindowListsTheTracks)
{
    const auto ripper = audiotest::ModuleEntry<VxCDRipperFn>(kCdRipperModule, kCdRipperEntry);
    ASSERT_NE(ripper, nullptr);
    // A fixed font and pixel size keep the window comparable with the stored reference.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    setenv(CCdRipDisc::kImageVariable, m_cue.c_str(), 1);
    QImage shot;
    // Set before the call because ripper blocks while its window is open. The timer fires in the
    // window's own event loop, takes the picture and rejects the dialog, which lets ripper return
    // 0.
    QTimer::singleShot(200, [&shot] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // A fixed size, as the images are compared only if their sizes match.
            dlg->resize(320, 200);
            shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
            dlg->reject();
        }
    });
    std::string ripped, title;
    EXPECT_EQ(ripper(nullptr, m_tmp.path().toStdString(), ripped, title), 0);
    unsetenv(CCdRipDisc::kImageVariable);
    EXPECT_EQ(ripped, "");
    ASSERT_FALSE(shot.isNull());

    // Reference in tests/data; VX_UPDATE_SCREENSHOTS writes it instead.
    const QString ref = QString::fromUtf8(vxtest::DataDir()) + QStringLiteral("/data/cdripper.png");
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        ASSERT_TRUE(shot.save(ref));
        return;
    }
    const QImage expected = QImage(ref).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing reference " << ref.toStdString();
    ASSERT_EQ(expected.size(), shot.size());
    int different = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y), q = expected.pixel(x, y);
            // A pixel counts as different if one of its colours is off by more than 24, which
            // leaves room for small changes in text smoothing.
            different += std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                         std::abs(qBlue(p) - qBlue(q)) > 24;
        }
    // One pixel in 500 may differ: 128 of the 64,000 in a 320 by 200 picture. Beyond that the
    // picture is saved to the working directory for comparison.
    if (different > shot.width() * shot.height() / 500)
        shot.save(QStringLiteral("cdripper.actual.png"));
    EXPECT_LE(different, shot.width() * shot.height() / 500);
}

CdRipperAnswer RipFirstTrack(void*, const CdRipperShown&) { return {1}; }

// CD-Text is ISO-8859-1: a title the code page cannot hold arrives folded to its plain form,
// and a message says how many characters were replaced. Titles it holds arrive unchanged,
// without a message.
TEST_F(CdRipTest, TitleCp932CannotHoldIsFoldedAndTold)
{
    const auto ripper = audiotest::ModuleEntry<VxCDRipperFn>(kCdRipperModule, kCdRipperEntry);
    const auto setScript = audiotest::ModuleEntry<VxCDRipperSetScriptFn>(kCdRipperModule, kCdRipperScriptEntry);
    ASSERT_TRUE(ripper && setScript);
    // The count in the message is of original characters, not of what replaces them: the last row
    // has three, though its title grows longer. Some literals are split because an e or a 1 after
    // a hex escape would be read as part of it.
    struct Row {
        const char* name;
        const char* latin1;  // the CUE sheet's TITLE bytes
        const char* title;   // CP932 handed back
        const char* told;    // the message, UTF-8; empty: none
    } rows[] = {
        {"plain", "First", "First", ""},
        {"accents", "Caf\xE9 f\xFCr Elise", "Cafe fur Elise",
         "2 characters that cannot be stored were replaced:\nCaf\xC3\xA9 f\xC3\xBCr Elise: 2"},
        {"no decomposition", "Stra\xDF" "e \xAB" "1\xBB", "Strasse <<1>>",
         "3 characters that cannot be stored were replaced:\nStra\xC3\x9F" "e \xC2\xAB" "1\xC2\xBB: 3"},
    };
    const std::string folder = m_tmp.path().toStdString();
    setScript(&RipFirstTrack, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string& cue = m_cue;  // the image reads the .bin of its own name
        std::ofstream(cue, std::ios::binary | std::ios::trunc) << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    TITLE \"" << r.latin1
                                             << "\"\n    INDEX 01 00:00:00\n";
        setenv(CCdRipDisc::kImageVariable, cue.c_str(), 1);
        QString told;
        // The message box blocks inside ripper, so a timer looks for it every 50 ms, notes its
        // text and accepts it. A row without a message leaves told empty.
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&told] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
        });
        boxes.start(50);
        std::string ripped, title;
        EXPECT_EQ(ripper(nullptr, folder, ripped, title), 1);
        unsetenv(CCdRipDisc::kImageVariable);
        EXPECT_EQ(title, r.title);
        EXPECT_EQ(told.toStdString(), r.told);
        // The next row then starts without the file of this one.
        std::filesystem::remove(ripped);
    }
    // The loop uses only EXPECT checks, which do not leave the test, so a failed row still gets
    // here.
    setScript(nullptr, nullptr);
}

} // namespace cdriptest
