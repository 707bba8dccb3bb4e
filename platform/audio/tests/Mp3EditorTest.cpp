// The MP3 editor: frames found and cut unchanged (checked against ffmpeg's decoding of the
// cut), unreadable data refused, and the window.
#include "audio/Mp3Editor.h"
#include "audio/Mp3EditorDlg.h"
#include "audio/Mp3Frames.h"

#include "ui/ControlId.h"
#include "vxtest/DataDir.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QDialogButtonBox>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <fstream>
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

// ffmpeg's decoding of an MP3 file: mono 16-bit samples at kRate.
std::vector<int16_t> DecodeWithFfmpeg(const QString& path)
{
    const QByteArray pcm = RunFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("s16le"),
                                      QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                      QString::number(kRate), QStringLiteral("-")});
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
    // The tag and the info frame are no audio: ffmpeg's gapless length plus the encoder's
    // delay and padding, which stay under two frames.
    const double heard = double(DecodeWithFfmpeg(m_tmp.filePath("sine.mp3")).size()) / kRate;
    EXPECT_GE(m_frames.DurationSeconds(), heard);
    EXPECT_LT(m_frames.DurationSeconds(), heard + 2 * kFrame);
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
    // Past the first frame (1044 bytes at most) the frames are the source's bytes.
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
    const auto module = std::filesystem::read_symlink("/proc/self/exe").parent_path() / kMp3EditorModule;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto editor = reinterpret_cast<VxMp3EditorFn>(dlsym(handle, kMp3EditorEntry));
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

} // namespace mp3test
