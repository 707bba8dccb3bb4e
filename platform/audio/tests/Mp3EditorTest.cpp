// The MP3 editor: frames found and cut unchanged (checked against ffmpeg's decoding of the
// cut), cuts that sound from the chosen time, unreadable data refused, and the window.
#include "audio/Mp3Editor.h"
#include "audio/Mp3EditorDlg.h"
#include "audio/Mp3Frames.h"
#include "audio/WaveMixer.h"

#include "ModuleEntry.h"
#include "TypedTitleRows.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QDialogButtonBox>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace mp3test {

constexpr int kRate = 44100;
constexpr double kFrame = 1152.0 / kRate;

// Runs ffmpeg with args; its standard output. Fails the test when ffmpeg is missing or fails.
QByteArray RunFfmpeg(const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    EXPECT_FALSE(exe.isEmpty()) << "ffmpeg is missing: run scripts/setup";
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, QStringList{QStringLiteral("-loglevel"), QStringLiteral("error")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// A mono sine of freq Hz made by ffmpeg's own encoder (ID3 tag and info frame included).
std::string MakeSineMp3(const QString& path, int freq, double seconds)
{
    RunFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=%3").arg(freq).arg(seconds).arg(kRate),
               QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
               QStringLiteral("-b:a"), QStringLiteral("64k"), path});
    return path.toStdString();
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ffmpeg's decoding of an MP3 file: mono 16-bit samples at rate.
std::vector<int16_t> DecodeWithFfmpeg(const QString& path, int rate = kRate)
{
    const QByteArray pcm = RunFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("s16le"),
                                      QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                      QString::number(rate), QStringLiteral("-")});
    std::vector<int16_t> samples(size_t(pcm.size()) / 2);
    std::copy_n(pcm.constData(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Frequency from the rising zero crossings of the middle half of the samples.
double ToneFrequency(const std::vector<int16_t>& s)
{
    const size_t from = s.size() / 4, to = s.size() * 3 / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += s[i - 1] < 0 && s[i] >= 0;
    return to > from ? crossings * double(kRate) / double(to - from) : 0;
}

class Mp3FramesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_source = MakeSineMp3(m_tmp.filePath(QStringLiteral("sine.mp3")), 1000, 3.0);
        ASSERT_TRUE(m_frames.LoadFile(m_source));
    }
    QTemporaryDir m_tmp;
    std::string m_source;
    CMp3Frames m_frames;
};

TEST_F(Mp3FramesTest, ReadsTheAudioFramesOnly)
{
    EXPECT_EQ(m_frames.SampleRate(), kRate);
    EXPECT_EQ(m_frames.SamplesPerFrame(), 1152);
    EXPECT_EQ(m_frames.Channels(), 1);
    // The tag and the info frame are no audio: the frames hold ffmpeg's gapless length plus
    // the encoder's delay and padding, which stay under two frames; the length told is the
    // gapless one.
    const double heard = double(DecodeWithFfmpeg(m_tmp.filePath("sine.mp3")).size()) / kRate;
    const double frames = double(m_frames.FrameCount()) * m_frames.FrameSeconds();
    EXPECT_GE(frames, heard);
    EXPECT_LT(frames, heard + 2 * kFrame);
    EXPECT_NEAR(m_frames.DurationSeconds(), heard, 0.5 / kRate);
}

struct CutCase {
    const char* name;
    double start, end;
    double length;  // of the span inside the file
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

const CutCase kCuts[] = {
    {"Middle", 1.0, 2.0, 1.0},
    {"FromTheStart", 0.0, 0.5, 0.5},
    {"PastTheEndIsClamped", 2.5, 10.0, 0.5},
    {"TwoFrames", 1.5, 1.5 + 2 * kFrame, 2 * kFrame},
};

// Root mean square of samples [from, to).
double Rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

class Mp3CutTest : public Mp3FramesTest, public testing::WithParamInterface<CutCase> {};

TEST_P(Mp3CutTest, CutIsTheSourceFramesAndStartsWithSound)
{
    const CutCase& c = GetParam();
    const std::vector<uint8_t> cut = m_frames.Cut(c.start, c.end);
    ASSERT_FALSE(cut.empty());
    const std::vector<uint8_t> source = ReadAll(m_source);
    // Past the cut's info frame and its first frame (1044 bytes at most together here) the
    // frames are the source's bytes.
    const size_t firstMax = std::min<size_t>(cut.size(), 1044);
    EXPECT_NE(std::search(source.begin(), source.end(), cut.begin() + std::ptrdiff_t(firstMax), cut.end()),
              source.end());

    const QString cutPath = m_tmp.filePath(QStringLiteral("cut.mp3"));
    std::ofstream(cutPath.toStdString(), std::ios::binary).write(reinterpret_cast<const char*>(cut.data()),
                                                                std::streamsize(cut.size()));
    const std::vector<int16_t> pcm = DecodeWithFfmpeg(cutPath);
    EXPECT_NEAR(double(pcm.size()) / kRate, c.length, kFrame);
    if (c.length > 2 * kFrame) {
        EXPECT_NEAR(ToneFrequency(pcm), 1000.0, 20.0);
    }
    // Layer III frames borrow bytes from the frames before them; a cut inside the file still
    // sounds from its first 10 ms.
    if (c.start > 0) {
        const double whole = Rms(pcm, 0, pcm.size());
        EXPECT_GT(Rms(pcm, 0, kRate / 100), whole / 10) << "whole " << whole;
    }
    // Our own preview decoding has the same length.
    EXPECT_NEAR(double(m_frames.Decode(c.start, c.end).size()) / kRate, c.length, kFrame);
}

INSTANTIATE_TEST_SUITE_P(Spans, Mp3CutTest, testing::ValuesIn(kCuts),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// --- Where a cut starts ---

// A 16-bit mono WAVE file of samples at rate (RIFF header, "fmt " PCM chunk, "data").
void WriteWave(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate)
{
    const auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * i) & 0xFF);
        return out;
    };
    const uint32_t data = uint32_t(samples.size() * 2);
    std::string head = "RIFF" + le(36 + data, 4) + "WAVE";
    head += "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2);
    head += "data" + le(data, 4);
    std::ofstream out(path, std::ios::binary);
    out.write(head.data(), std::streamsize(head.size()));
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
}

// Clicks: 3 ms bursts of a 3 kHz tone at 0.8 of full scale, the first sample at each time
// (in place of the tone below them).
constexpr double kClickTimes[] = {0.0, 0.05, 1.5, 1.55, 4.0, 4.05, 6.37, 6.42};
constexpr double kMarker = 0.05;  // every chosen time has a second click this much later
constexpr double kClickSource = 7.0;

// Onsets (seconds) in samples: where the level first passes a quarter of a click's peak,
// each at least 20 ms after the one before.
std::vector<double> Onsets(const std::vector<int16_t>& s, int rate)
{
    std::vector<double> out;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(int(s[i])) > 6500) {
            out.push_back(double(i) / rate);
            i += size_t(rate / 50);
        }
    return out;
}
std::vector<int16_t> ToPcm(const std::vector<float>& mono)
{
    std::vector<int16_t> out;
    for (float f : mono)
        out.push_back(int16_t(std::clamp(f * 32768.0f, -32768.0f, 32767.0f)));
    return out;
}

// Sources of the clicks, made by ffmpeg's LAME encoder.
struct ClickSource {
    const char* file;
    int rate;
    const char* bitrate;
    bool infoFrame;  // the encoder's info frame (its delay recorded there) leads the file
};
// 128 kbit/s: a frame's data often starts a frame or more before it (the bit reservoir), and
// the cut's first frame is given those bytes. 320 kbit/s: too many bytes for that, the first
// frame stays as it is, and a frame more leads the cut. 22050 Hz: MPEG-2, 576 samples a frame.
const ClickSource kClickSources[] = {
    {"clicks128.mp3", kRate, "128k", true},
    {"clicks128-raw.mp3", kRate, "128k", false},
    {"clicks320.mp3", kRate, "320k", true},
    {"clicks22k.mp3", 22050, "48k", true},
};
enum { kTagged128, kRaw128, kTagged320, kTagged22k };

struct OnsetCase {
    const char* name;
    int source;  // in kClickSources
    double start, end;
};
void PrintTo(const OnsetCase& c, std::ostream* os) { *os << c.name; }

const OnsetCase kOnsets[] = {
    {"At4_00", kTagged128, 4.0, 4.5},
    {"At1_50", kTagged128, 1.5, 2.0},
    {"At6_37", kTagged128, 6.37, 6.87},
    {"From0", kTagged128, 0.0, 0.5},
    {"At6_37PastTheEnd", kTagged128, 6.37, 8.0},
    {"NoInfoAt4_00", kRaw128, 4.0, 4.5},
    {"NoInfoAt6_37", kRaw128, 6.37, 6.87},
    {"NoInfoFrom0", kRaw128, 0.0, 0.5},
    {"At4_00_320k", kTagged320, 4.0, 4.5},
    {"At1_50_320k", kTagged320, 1.5, 2.0},
    {"At6_37_320k", kTagged320, 6.37, 6.87},
    {"At4_00_22kHz", kTagged22k, 4.0, 4.5},
    {"At6_37_22kHz", kTagged22k, 6.37, 6.87},
    {"From0_22kHz", kTagged22k, 0.0, 0.5},
};

class Mp3OnsetTest : public testing::TestWithParam<OnsetCase> {
protected:
    static void SetUpTestSuite()
    {
        s_tmp = new QTemporaryDir;
        for (const ClickSource& source : kClickSources) {
            // Under the clicks a quiet 440 Hz tone, so that every frame of a cut has sound to get right.
            const int rate = source.rate;
            std::vector<int16_t> pcm(size_t(kClickSource * rate));
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = int16_t(std::lround(0.1 * 32767 * std::sin(2 * M_PI * 440 * double(i) / rate)));
            for (double t : kClickTimes)
                for (size_t k = 0; k < size_t(rate * 3 / 1000); ++k)
                    pcm[size_t(std::lround(t * rate)) + k] =
                        int16_t(std::lround(0.8 * 32767 * std::sin(2 * M_PI * 3000 * double(k) / rate)));
            const QString wav = s_tmp->filePath(QStringLiteral("clicks-%1.wav").arg(rate));
            WriteWave(wav.toStdString(), pcm, uint32_t(rate));
            QStringList args{QStringLiteral("-y"), QStringLiteral("-i"), wav, QStringLiteral("-ac"), QStringLiteral("2"),
                             QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                             QString::fromLatin1(source.bitrate)};
            if (!source.infoFrame)
                args += {QStringLiteral("-write_xing"), QStringLiteral("0")};
            RunFfmpeg(args + QStringList{s_tmp->filePath(QString::fromLatin1(source.file))});
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tmp;
        s_tmp = nullptr;
    }
    static QTemporaryDir* s_tmp;
};
QTemporaryDir* Mp3OnsetTest::s_tmp = nullptr;

// The chosen time's click starts the decoded cut, and the click after it is where it was:
// both within half a frame.
void ExpectStartsAt(const std::vector<int16_t>& pcm, int rate, int frame, const char* decoder)
{
    const std::vector<double> onsets = Onsets(pcm, rate);
    ASSERT_EQ(onsets.size(), 2u) << decoder;
    const double half = frame / 2.0 / rate;
    EXPECT_NEAR(onsets[0], 0.0, half) << decoder;
    EXPECT_NEAR(onsets[1], kMarker, half) << decoder;
}

TEST_P(Mp3OnsetTest, CutStartsAtTheChosenTime)
{
    const OnsetCase& c = GetParam();
    const ClickSource& from = kClickSources[c.source];
    const QString source = s_tmp->filePath(QString::fromLatin1(from.file));
    // The fixture itself: ffmpeg hears the source's clicks where the WAVE file has them, after
    // the encoder's and its own delay where no info frame tells it to skip them.
    const int rate = from.rate;
    const std::vector<int16_t> whole = DecodeWithFfmpeg(source, rate);
    const size_t delay = from.infoFrame ? 0 : 576 + 529;
    const std::vector<double> heard = Onsets(whole, rate);
    ASSERT_EQ(heard.size(), std::size(kClickTimes));
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], kClickTimes[i] + double(delay) / rate, 0.002);

    CMp3Frames frames;
    ASSERT_TRUE(frames.LoadFile(source.toStdString()));
    const std::vector<uint8_t> cut = frames.Cut(c.start, c.end);
    const QString cutPath = s_tmp->filePath(QStringLiteral("cut-%1.mp3").arg(QString::fromLatin1(c.name)));
    std::ofstream(cutPath.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
    const std::vector<int16_t> pcm = DecodeWithFfmpeg(cutPath, rate);
    ExpectStartsAt(pcm, rate, frames.SamplesPerFrame(), "ffmpeg");
    ExpectStartsAt(ToPcm(frames.Decode(c.start, c.end)), rate, frames.SamplesPerFrame(), "preview");

    // The cut decodes as the source does from start to end (or the source's end): the frames
    // before the span that the decoder needs are in, and their sound is left out.
    const size_t first = size_t(std::lround(c.start * rate)) + delay;
    const size_t last = std::min(size_t(std::lround(c.end * rate)) + delay, whole.size());
    ASSERT_EQ(pcm.size(), last - first);
    int differs = 0;
    for (size_t i = 0; i < pcm.size(); ++i)
        differs = std::max(differs, std::abs(int(pcm[i]) - int(whole[first + i])));
    EXPECT_LE(differs, 1);
}

INSTANTIATE_TEST_SUITE_P(Times, Mp3OnsetTest, testing::ValuesIn(kOnsets),
                         [](const testing::TestParamInfo<OnsetCase>& info) { return std::string(info.param.name); });

TEST_F(Mp3FramesTest, EmptyOrBackwardSpanCutsNothing)
{
    EXPECT_TRUE(m_frames.Cut(1.5, 1.5).empty());
    EXPECT_TRUE(m_frames.Cut(2.0, 1.0).empty());
    EXPECT_TRUE(m_frames.Cut(5.0, 6.0).empty());
}

TEST(Mp3Frames, NonAudioIsRefused)
{
    const std::vector<std::string> inputs = {
        "",
        "hello, this is no audio at all",
        std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
        std::string("ID3\x04\0\0\0\0\0\x10", 10) + std::string(16, '\0'),
    };
    for (const std::string& in : inputs) {
        CMp3Frames frames;
        EXPECT_FALSE(frames.Load(reinterpret_cast<const uint8_t*>(in.data()), in.size())) << in;
        EXPECT_EQ(frames.FrameCount(), 0u);
    }
    CMp3Frames missing;
    EXPECT_FALSE(missing.LoadFile("/nonexistent/\xE6\x9B\xB2.mp3"));
}

// --- The window ---

TEST_F(Mp3FramesTest, WindowShowsLengthSpanAndTitle)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    CMp3EditorDlg dlg(nullptr, "\xE6\x9B\xB2.mp3", m_frames, "My \x83\x65", false);
    dlg.resize(320, dlg.sizeHint().height());
    dlg.show();
    auto* start = FindControl<QDoubleSpinBox>(&dlg, CMp3EditorDlg::IDC_START);
    auto* end = FindControl<QDoubleSpinBox>(&dlg, CMp3EditorDlg::IDC_END);
    auto* title = FindControl<QLineEdit>(&dlg, CMp3EditorDlg::IDC_TITLE);
    ASSERT_TRUE(start && end && title);
    EXPECT_EQ(title->text(), QString::fromUtf8("My \u30C6"));
    EXPECT_NEAR(end->value(), m_frames.DurationSeconds(), 0.01);
    EXPECT_EQ(start->value(), 0.0);
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Send to Phone")) {
            EXPECT_FALSE(b->isEnabled());  // the phone takes no MP3 files
        }
    }

    dlg.SetSpan(0.5, 1.25);
    title->setText(QString::fromUtf8("\u30C6"));
    EXPECT_DOUBLE_EQ(dlg.Start(), 0.5);
    EXPECT_DOUBLE_EQ(dlg.End(), 1.25);
    EXPECT_EQ(dlg.Title(), "\x83\x65");

    // Reference in tests/data; VX_UPDATE_SCREENSHOTS writes it instead.
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString ref = QString::fromUtf8(vxtest::DataDir()) + QStringLiteral("/data/mp3editor.png");
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        ASSERT_TRUE(shot.save(ref));
    } else {
        const QImage expected = QImage(ref).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull()) << "missing reference " << ref.toStdString();
        ASSERT_EQ(expected.size(), shot.size());
        int different = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y), q = expected.pixel(x, y);
                different += std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                             std::abs(qBlue(p) - qBlue(q)) > 24;
            }
        if (different > shot.width() * shot.height() / 500)
            shot.save(QStringLiteral("mp3editor.actual.png"));
        EXPECT_LE(different, shot.width() * shot.height() / 500);
    }
}

// The module's own window, used as the user would: span and title typed, Send pressed.
TEST_F(Mp3FramesTest, ModuleWindowSendsTheTypedSpan)
{
    const auto editor = audiotest::ModuleEntry<VxMp3EditorFn>(kMp3EditorModule, kMp3EditorEntry);
    ASSERT_NE(editor, nullptr);
    QTimer::singleShot(200, [] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        FindControl<QDoubleSpinBox>(dlg, CMp3EditorDlg::IDC_END)->setValue(2.0);
        FindControl<QDoubleSpinBox>(dlg, CMp3EditorDlg::IDC_START)->setValue(1.0);
        FindControl<QLineEdit>(dlg, CMp3EditorDlg::IDC_TITLE)->setText(QString::fromUtf8("\u30C6"));
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Send to Phone"))
                b->click();
    });
    std::string result, title = "x";
    ASSERT_EQ(editor(nullptr, m_source, {}, result, title, true), 1);
    EXPECT_EQ(title, "\x83\x65");
    EXPECT_EQ(ReadAll(result), m_frames.Cut(1.0, 2.0));
    std::filesystem::remove(result);
}

class Mp3EditorTitle : public Mp3FramesTest, public testing::WithParamInterface<audiotitle::TypedTitle> {};

// The title goes to the phone in CP932: OK refuses what it cannot hold, naming it, and the
// window stays open.
TEST_P(Mp3EditorTitle, OkRefusesWhatCp932CannotHold)
{
    const audiotitle::TypedTitle& r = GetParam();
    CMessageBoxScript boxes;
    CMp3EditorDlg dlg(nullptr, "\xE6\x9B\xB2.mp3", m_frames, "My \x83\x65", true);
    FindControl<QLineEdit>(&dlg, CMp3EditorDlg::IDC_TITLE)->setText(QString::fromUtf8(r.typed));
    dlg.accept();
    EXPECT_EQ(dlg.result(), r.told ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(), r.told ? std::vector<std::string>{r.told} : std::vector<std::string>{});
    EXPECT_EQ(dlg.Title(), r.stored);
}

INSTANTIATE_TEST_SUITE_P(Rows, Mp3EditorTitle, testing::ValuesIn(audiotitle::kTypedTitles),
                         [](const auto& info) { return std::string(info.param.name); });

// The module's window as the user meets it: "Caf\u00E9" sent is refused with its message over
// the window, which stays open; the title typed again is sent.
TEST_F(Mp3FramesTest, ModuleWindowRefusesATitleCp932CannotHold)
{
    const auto editor = audiotest::ModuleEntry<VxMp3EditorFn>(kMp3EditorModule, kMp3EditorEntry);
    ASSERT_NE(editor, nullptr);
    QString told;
    bool stillOpen = false;
    const auto send = [](QDialog* dlg) {
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Send to Phone"))
                b->click();
    };
    QTimer::singleShot(200, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        FindControl<QLineEdit>(dlg, CMp3EditorDlg::IDC_TITLE)->setText(QString::fromUtf8("Caf\u00E9"));
        QTimer::singleShot(200, [&, dlg] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
            stillOpen = dlg->isVisible();
            FindControl<QLineEdit>(dlg, CMp3EditorDlg::IDC_TITLE)->setText(QString::fromUtf8("\u30C6"));
            send(dlg);
        });
        send(dlg);
    });
    std::string result, title = "x";
    ASSERT_EQ(editor(nullptr, m_source, {}, result, title, true), 1);
    EXPECT_EQ(told, QString::fromUtf8("\u00E9 cannot be stored in this file."));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(title, "\x83\x65");
    std::filesystem::remove(result);
}

// --- Files as other programs write them, damaged, joined and big ---

// A 440 Hz sine by ffmpeg's libmp3lame: seconds long at rate with channels and extra options.
std::vector<uint8_t> LameFile(const QString& path, double seconds, int rate, int channels, const QStringList& options)
{
    RunFfmpeg(QStringList{QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=%1:sample_rate=%2").arg(seconds).arg(rate),
                          QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"),
                          QStringLiteral("libmp3lame")} +
              options + QStringList{path});
    return ReadAll(path.toStdString());
}

// Offset of the first MPEG audio frame after an ID3v2 tag.
size_t FirstFrame(const std::vector<uint8_t>& b)
{
    size_t at = 0;
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        at = 10 + (size_t(b[6]) << 21 | size_t(b[7]) << 14 | size_t(b[8]) << 7 | size_t(b[9]));
    while (at + 1 < b.size() && !(b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0))
        ++at;
    return at;
}

// A VBRI header frame as its format gives it, in a copy of the first frame's header (MPEG-1
// Layer III, 128 kbps): side information zeroed, "VBRI" 32 bytes after the header, version 1,
// delay, quality, byte and frame counts, an empty table.
std::vector<uint8_t> VbriFrame(const uint8_t* header, uint32_t bytes, uint32_t frames)
{
    std::vector<uint8_t> f(417, 0);
    std::copy_n(header, 4, f.begin());
    f[2] = uint8_t(0x90 | (f[2] & 0x0C));  // 128 kbps, no padding
    const auto put = [&f](size_t at, uint32_t v, int n) {
        for (int i = n; i-- > 0;)
            f[at++] = uint8_t(v >> (8 * i));
    };
    std::copy_n("VBRI", 4, f.begin() + 36);
    put(40, 1, 2);       // version
    put(42, 0x4340, 2);  // delay, a float16 as the encoder writes it
    put(44, 75, 2);      // quality
    put(46, bytes, 4);
    put(50, frames, 4);
    put(54, 0, 2);       // table entries
    put(56, 1, 2);       // scale
    put(58, 2, 2);       // bytes per entry
    put(60, 1, 2);       // frames per entry
    return f;
}

struct Mp3FileCase {
    const char* name;
    // The file's bytes; tmp is a folder for ffmpeg's output.
    std::function<std::vector<uint8_t>(const QTemporaryDir& tmp)> make;
    const char* told;  // the start of what the user is told; "" for nothing
    double damaged = 0;  // seconds of sound the damage may take away, beside ffmpeg's reading
    bool infoFrame = true;  // without one, ffmpeg sounds the encoder's delay and its decoder's
};
void PrintTo(const Mp3FileCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Damage(std::vector<uint8_t> b, double where, size_t bytes, bool random)
{
    uint32_t seed = 12345;
    const size_t at = size_t(double(b.size()) * where);
    for (size_t i = at; i < at + bytes && i < b.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = random ? uint8_t(seed >> 24) : 0;
    }
    return b;
}

QString In(const QTemporaryDir& tmp, const char* name) { return tmp.filePath(QString::fromLatin1(name)); }

const QStringList kCbr128 = {QStringLiteral("-b:a"), QStringLiteral("128k")};

std::vector<uint8_t> Cbr10(const QTemporaryDir& tmp)
{
    return LameFile(In(tmp, "cbr.mp3"), 10, 44100, 1, kCbr128);
}

const Mp3FileCase kMp3Files[] = {
    {"Cbr32Stereo", [](const QTemporaryDir& t) { return LameFile(In(t, "a.mp3"), 10, 44100, 2, {"-b:a", "32k"}); }, ""},
    {"Cbr128", Cbr10, ""},
    {"Cbr320At48k", [](const QTemporaryDir& t) { return LameFile(In(t, "a.mp3"), 10, 48000, 2, {"-b:a", "320k"}); }, ""},
    {"VbrWithXing", [](const QTemporaryDir& t) { return LameFile(In(t, "a.mp3"), 10, 44100, 2, {"-q:a", "4"}); }, ""},
    {"Mpeg2At22050", [](const QTemporaryDir& t) { return LameFile(In(t, "a.mp3"), 10, 22050, 1, {"-b:a", "64k"}); }, ""},
    {"Mpeg25At8000", [](const QTemporaryDir& t) { return LameFile(In(t, "a.mp3"), 10, 8000, 1, {"-b:a", "16k"}); }, ""},
    {"Id3v23AndV1",
     [](const QTemporaryDir& t) {
         return LameFile(In(t, "a.mp3"), 10, 44100, 1,
                         {"-b:a", "128k", "-id3v2_version", "3", "-write_id3v1", "1", "-metadata", "title=Tag"});
     },
     ""},
    {"ApeTagAfter",
     [](const QTemporaryDir& t) {
         std::vector<uint8_t> b = Cbr10(t);
         // An APE tag footer of version 2.000 holding no items.
         const uint8_t footer[32] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0, 32, 0, 0, 0,
                                     0,   0,   0,   0,   0,   0,   0,   0,   0,    0,    0, 0, 0,  0, 0, 0};
         b.insert(b.end(), footer, footer + 32);
         return b;
     },
     ""},
    {"NoInfoFrame",
     [](const QTemporaryDir& t) { return LameFile(In(t, "a.mp3"), 10, 44100, 1, {"-b:a", "128k", "-write_xing", "0"}); },
     "", 0, false},
    {"VbriInfoFrame",
     [](const QTemporaryDir& t) {
         std::vector<uint8_t> b = LameFile(In(t, "a.mp3"), 10, 44100, 1, {"-b:a", "128k", "-write_xing", "0"});
         const size_t at = FirstFrame(b);
         const std::vector<uint8_t> vbri = VbriFrame(b.data() + at, uint32_t(b.size() - at), 384);  // the frames after it
         b.insert(b.begin() + std::ptrdiff_t(at), vbri.begin(), vbri.end());
         return b;
     },
     "", 0, false},
    // Inside one frame's data: the frame stays, as ffmpeg sounds it.
    {"Zeros100", [](const QTemporaryDir& t) { return Damage(Cbr10(t), 0.5, 100, false); }, "", 0.1},
    {"Zeros400", [](const QTemporaryDir& t) { return Damage(Cbr10(t), 0.5, 400, false); }, "Damaged data was passed over (",
     0.1},
    {"Random3000", [](const QTemporaryDir& t) { return Damage(Cbr10(t), 0.5, 3000, true); }, "Damaged data was passed over (",
     0.25},
    {"Random20000", [](const QTemporaryDir& t) { return Damage(Cbr10(t), 0.4, 20000, true); },
     "Damaged data was passed over (", 1.4},
    {"TwoStretches",
     [](const QTemporaryDir& t) { return Damage(Damage(Cbr10(t), 0.3, 400, false), 0.7, 3000, true); },
     "Damaged data was passed over (", 0.35},
    {"JoinedAnotherRate",
     [](const QTemporaryDir& t) {
         std::vector<uint8_t> b = Cbr10(t);
         const std::vector<uint8_t> more = LameFile(In(t, "b.mp3"), 5, 22050, 1, {"-b:a", "64k"});
         b.insert(b.end(), more.begin(), more.end());
         return b;
     },
     "The stream changes to 22050 Hz mono at 0:10.0; only the part before is read."},
};

class Mp3FileTest : public testing::TestWithParam<Mp3FileCase> {};

// The length told against ffmpeg's decoding of the whole file; a cut from 2 s to 8 s decoded
// by ffmpeg to its length; what the user is told.
TEST_P(Mp3FileTest, ReadWholeOrTold)
{
    const Mp3FileCase& c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::vector<uint8_t> bytes = c.make(tmp);
    const QString path = tmp.filePath(QStringLiteral("file.mp3"));
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    CMp3Frames frames;
    ASSERT_TRUE(frames.LoadFile(path.toStdString())) << CMp3Frames::ErrorText(frames.Error());
    const int rate = int(frames.SampleRate());
    const std::string told = frames.Notice();
    if (*c.told)
        EXPECT_EQ(told.rfind(c.told, 0), 0u) << told;
    else
        EXPECT_EQ(told, "");

    // ffmpeg reads a changed stream on, at its first rate; only the part before counts here.
    const double heard = !frames.StreamChange().rate
                             ? double(DecodeWithFfmpeg(path, rate).size() - (c.infoFrame ? 0 : 576 + 529)) / rate
                             : 10.0;
    EXPECT_NEAR(frames.DurationSeconds(), heard, c.damaged + 0.5 / rate);
    if (*c.told && c.damaged > 0)
        EXPECT_LT(frames.DurationSeconds(), 10.0);
    else
        EXPECT_NEAR(frames.DurationSeconds(), 10.0, 2.0 * frames.SamplesPerFrame() / rate);

    // The frames read are those ffprobe counts (its stream duration is their time).
    if (!*c.told) {
        const QString probe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        ASSERT_FALSE(probe.isEmpty()) << "ffprobe is missing: run scripts/setup";
        QProcess p;
        p.start(probe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                        QStringLiteral("stream=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
        ASSERT_TRUE(p.waitForFinished(60000));
        const double probed = p.readAllStandardOutput().trimmed().toDouble();
        EXPECT_NEAR(double(frames.FrameCount()) * frames.FrameSeconds(), probed, 1e-5 + 0.5 / rate);
    }

    const std::vector<uint8_t> cut = frames.Cut(2.0, 8.0);
    const QString cutPath = tmp.filePath(QStringLiteral("cut.mp3"));
    std::ofstream(cutPath.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
    const std::vector<int16_t> pcm = DecodeWithFfmpeg(cutPath, rate);
    EXPECT_NEAR(double(pcm.size()), 6.0 * rate, 1.0);
    // The tone is there after the damage as before it.
    std::vector<int16_t> mono(pcm.begin(), pcm.end());
    EXPECT_NEAR(ToneFrequency(mono) * rate / kRate, 440.0, 440.0 * 0.05);
}

INSTANTIATE_TEST_SUITE_P(Files, Mp3FileTest, testing::ValuesIn(kMp3Files),
                         [](const testing::TestParamInfo<Mp3FileCase>& info) { return std::string(info.param.name); });

// Offsets of the MPEG-1 Layer III frames from the first one to the ID3v1 tag or the end, each
// frame's length from its header (144000 x kbps / rate, and the padding byte).
std::vector<size_t> FrameStarts(const std::vector<uint8_t>& b)
{
    static constexpr int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int kRates[4] = {44100, 48000, 32000, 0};
    const size_t end = b.size() >= 128 && std::equal(b.end() - 128, b.end() - 125, "TAG") ? b.size() - 128 : b.size();
    std::vector<size_t> starts;
    for (size_t at = FirstFrame(b); at + 4 <= end && b[at] == 0xFF && (b[at + 1] & 0xFE) == 0xFA;) {
        starts.push_back(at);
        at += size_t(144000 * kKbps[b[at + 2] >> 4] / kRates[(b[at + 2] >> 2) & 3] + ((b[at + 2] >> 1) & 1));
    }
    starts.push_back(end);
    return starts;
}

// Bytes put between frames are told once, exactly, wherever they lie: after the tag and info
// frame, in the middle, after the last frame; a few frames of another rate are counted as the
// bytes they take. Tags between two files joined (APE, ID3v1, ID3v2) and at the ends are not
// damage, nor is an info frame; a change of layer is named.
TEST(Mp3Frames, BytesBetweenFramesAreToldOnce)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QStringList tagged = {"-b:a", "128k", "-id3v2_version", "3", "-write_id3v1", "1", "-metadata", "title=Tag"};
    const std::vector<uint8_t> file = LameFile(In(tmp, "a.mp3"), 10, 44100, 1, tagged);
    const std::vector<size_t> starts = FrameStarts(file);
    ASSERT_GT(starts.size(), 380u);  // the info frame, 384 frames of sound, the tag's offset
    const std::vector<uint8_t> other = LameFile(In(tmp, "b.mp3"), 0.1, 22050, 1,
                                                {"-b:a", "64k", "-id3v2_version", "0", "-write_xing", "0"});
    // An APE tag of version 2.000 with a header, one item and a footer, as its format gives it.
    std::vector<uint8_t> ape;
    const auto apePart = [&ape](bool header) {
        const uint8_t part[32] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0, 32 + 8 + 6 + 3, 0, 0, 0,
                                  1, 0, 0, 0, 0, 0, 0, uint8_t(header ? 0xA0 : 0x80), 0, 0, 0, 0, 0, 0, 0, 0};
        ape.insert(ape.end(), part, part + 32);
    };
    apePart(true);
    const uint8_t item[] = {3, 0, 0, 0, 0, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0, 'A', 'b', 'c'};
    ape.insert(ape.end(), item, item + sizeof item);
    apePart(false);
    const std::vector<uint8_t> zeros3000(3000, 0), zeros417(417, 0), one(1, 0);

    struct Row {
        const char* what;
        size_t at;  // where the bytes go in file
        std::vector<uint8_t> bytes;
        std::string told;
    };
    const size_t middle = starts[starts.size() / 2];
    std::vector<uint8_t> joined = ape;  // the end of a first file, then a second file with its tags
    joined.insert(joined.end(), file.end() - 128, file.end());
    joined.insert(joined.end(), file.begin(), file.begin() + std::ptrdiff_t(starts[0]));
    const Row rows[] = {
        {"a byte after the info frame", starts[1], one, "Damaged data was passed over (1 byte) at 0:00.0."},
        {"417 zeros after the info frame", starts[1], zeros417, "Damaged data was passed over (417 bytes) at 0:00.0."},
        {"3000 zeros in the middle", middle, zeros3000, "Damaged data was passed over (3000 bytes) at 0:05.0."},
        {"another rate in the middle", middle, other,
         "Damaged data was passed over (" + std::to_string(other.size()) + " bytes) at 0:05.0."},
        {"3000 zeros after the last frame", starts.back(), zeros3000,
         "Damaged data was passed over (3000 bytes) at 0:10.0."},
        {"a byte after the last frame", starts.back(), one, "Damaged data was passed over (1 byte) at 0:10.0."},
        {"tags of two files joined", middle, joined, ""},
        {"an APE tag before the ID3v1 tag", starts.back(), ape, ""},
    };
    for (const Row& r : rows) {
        std::vector<uint8_t> bytes = file;
        bytes.insert(bytes.begin() + std::ptrdiff_t(r.at), r.bytes.begin(), r.bytes.end());
        CMp3Frames frames;
        ASSERT_TRUE(frames.Load(bytes.data(), bytes.size())) << r.what;
        EXPECT_EQ(frames.Notice(), r.told) << r.what;
        // Damage right after the info frame makes libmpg123 drop its padding: a frame's time.
        EXPECT_NEAR(frames.DurationSeconds(), 10.0, 1152.0 / 44100) << r.what;
    }

    // Layer II after Layer III at the same rate: the change names the layer.
    std::vector<uint8_t> layers = LameFile(In(tmp, "c.mp3"), 5, 44100, 1, {"-b:a", "128k"});
    RunFfmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=5:sample_rate=44100", "-ac", "1", "-c:a", "mp2",
               "-b:a", "128k", In(tmp, "d.mp2")});
    const std::vector<uint8_t> layer2 = ReadAll(In(tmp, "d.mp2").toStdString());
    layers.insert(layers.end(), layer2.begin(), layer2.end());
    CMp3Frames frames;
    ASSERT_TRUE(frames.Load(layers.data(), layers.size()));
    EXPECT_EQ(frames.Notice(), "The stream changes to Layer II 44100 Hz mono at 0:05.0; only the part before is read.");
}

// The size limit from both sides: just below it a file of frames loads whole; above it the
// refusal names the limit.
TEST(Mp3Frames, TheSizeLimitIsNamed)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::vector<uint8_t> one = LameFile(In(tmp, "one.mp3"), 10, 44100, 1,
                                              {"-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"});
    const size_t at = FirstFrame(one);
    std::vector<uint8_t> big;
    big.reserve(CMp3Frames::kMaxFileSize);
    while (big.size() + (one.size() - at) <= CMp3Frames::kMaxFileSize)
        big.insert(big.end(), one.begin() + std::ptrdiff_t(at), one.end());
    CMp3Frames frames;
    ASSERT_TRUE(frames.Load(big.data(), big.size()));
    EXPECT_GT(frames.DurationSeconds(), 60 * 60);
    EXPECT_EQ(frames.Notice(), "");

    big.resize(CMp3Frames::kMaxFileSize + 1, 0);
    const std::string path = tmp.filePath(QStringLiteral("big.mp3")).toStdString();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
    EXPECT_FALSE(frames.LoadFile(path));
    EXPECT_EQ(frames.Error(), CMp3Frames::LoadError::tooLarge);
    EXPECT_EQ(CMp3Frames::ErrorText(frames.Error()),
              "This file is larger than 64 MiB (about 70 minutes at 128 kbps), the most the MP3 editor reads.");
}

// Send with the end at or before the start is refused naming both times, and the window stays
// open; a span of a hundredth of a second is sent.
TEST_F(Mp3FramesTest, AnEmptySpanIsRefused)
{
    struct Row {
        double start, end;
        const char* told;  // nullptr: sent
    };
    const Row rows[] = {
        {1.0, 1.0, "The end (1.00 s) must be after the start (1.00 s)."},
        {2.5, 1.0, "The end (1.00 s) must be after the start (2.50 s)."},
        {0.0, 0.0, "The end (0.00 s) must be after the start (0.00 s)."},
        {2.99, 2.98, "The end (2.98 s) must be after the start (2.99 s)."},
        {1.0, 1.01, nullptr},
        {0.0, 3.0, nullptr},
    };
    for (const Row& r : rows) {
        CMessageBoxScript boxes;
        CMp3EditorDlg dlg(nullptr, "a.mp3", m_frames, "T", true);
        dlg.SetSpan(r.start, r.end);
        dlg.accept();
        EXPECT_EQ(dlg.result(), r.told ? QDialog::Rejected : QDialog::Accepted) << r.start << " " << r.end;
        EXPECT_EQ(boxes.Texts(), r.told ? std::vector<std::string>{r.told} : std::vector<std::string>{});
    }
}

// What the window says of a file with damage passed over and of one it cannot read.
TEST(Mp3EditorWindow, SaysWhatTheReadingFound)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    std::vector<uint8_t> bytes = LameFile(tmp.filePath(QStringLiteral("a.mp3")), 4, 44100, 1, {"-b:a", "128k"});
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i)
        bytes[i] = uint8_t(i * 131 + 7);
    CMp3Frames frames;
    ASSERT_TRUE(frames.Load(bytes.data(), bytes.size()));
    ASSERT_FALSE(frames.Notice().empty());
    const auto labels = [](const QDialog& dlg) {
        QStringList texts;
        for (const QLabel* l : dlg.findChildren<QLabel*>())
            texts << l->text();
        return texts;
    };
    CMp3EditorDlg damaged(nullptr, "a.mp3", frames, "T", true);
    EXPECT_TRUE(labels(damaged).contains(QString::fromStdString(frames.Notice())));

    CMp3Frames none;
    const std::vector<uint8_t> big(CMp3Frames::kMaxFileSize + 1, 0);
    EXPECT_FALSE(none.Load(big.data(), big.size()));
    CMp3EditorDlg refused(nullptr, "big.mp3", none, "T", true);
    EXPECT_TRUE(labels(refused).contains(
        QStringLiteral("This file is larger than 64 MiB (about 70 minutes at 128 kbps), the most the MP3 editor reads.")));
}

// Play hands the mixer the span decoded as it is read: what it mixes is the span's decoding,
// sample for sample, for spans from two frames to the whole file.
TEST_F(Mp3FramesTest, PlayMixesTheSpanAsItIsDecoded)
{
    const double spans[][2] = {{0.0, 3.0}, {1.0, 2.0}, {1.5, 1.5 + 2 * kFrame}, {2.9, 3.0}, {2.0, 1.0}};
    for (const auto& span : spans) {
        const std::vector<float> decoded = m_frames.Decode(span[0], span[1]);
        const std::shared_ptr<WaveSound> sound = CMp3EditorDlg::PlayedSound(m_frames, span[0], span[1]);
        ASSERT_TRUE(sound->stream);
        EXPECT_TRUE(sound->samples.empty());
        CWaveMixer mixer;
        mixer.Play(sound);
        std::vector<float> left(decoded.size() + 1000), right(left.size());
        for (size_t at = 0; at < left.size(); at += 300)
            mixer.MixInto(left.data() + at, right.data() + at, int(std::min<size_t>(300, left.size() - at)), kRate);
        left.resize(decoded.size());
        EXPECT_EQ(left, decoded) << span[0] << " " << span[1];
        EXPECT_FALSE(mixer.IsSounding());
    }
}

} // namespace mp3test
