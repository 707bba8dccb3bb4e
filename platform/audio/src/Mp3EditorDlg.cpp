// The MP3 editor's window.
#include "audio/Mp3EditorDlg.h"

#include "audio/SynthEngine.h"
#include "ui/ControlId.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace vxmp3dlg {

QString FormatSeconds(double s)
{
    // Rounded to whole tenths before splitting, so the carry reaches the minutes: 59.96 s becomes
    // 600 tenths and reads 1:00.0, not 0:60.0.
    const int tenths = int(s * 10 + 0.5);
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

} // namespace vxmp3dlg

CMp3EditorDlg::CMp3EditorDlg(QWidget* parent, const std::string& fileName, const CMp3Frames& frames,
                             const std::string& title, bool canSend)
    : QDialog(parent), m_frames(frames)
{
    setWindowTitle(QStringLiteral("MP3 Editor"));
    const double length = frames.DurationSeconds();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File:"), new QLabel(QString::fromStdString(fileName), this));
    // With no frames to measure, the row gives the reason the file could not be read in place of a
    // length.
    m_length = new QLabel(frames.FrameCount() ? vxmp3dlg::FormatSeconds(length)
                                              : QString::fromStdString(CMp3Frames::ErrorText(frames.Error())),
                          this);
    m_length->setWordWrap(true);
    form->addRow(QStringLiteral("Length:"), m_length);
    // Damage passed over and a change of the stream, said before anything is cut.
    if (const std::string notice = frames.Notice(); !notice.empty()) {
        auto* told = new QLabel(QString::fromStdString(notice), this);
        told->setWordWrap(true);
        form->addRow(QStringLiteral("Note:"), told);
    }
    const auto makeSpin = [&](int id, double value) {
        auto* spin = new QDoubleSpinBox(this);
        // Decimals come first because the box rounds its range and value to them: a length of
        // 61.237 s gives an upper limit of 61.24.
        spin->setDecimals(2);
        spin->setSingleStep(0.5);
        // The range must be set before the value: a box starts with an upper limit of 99.99, which
        // would cut the end of a longer file down to that.
        spin->setRange(0, length);
        spin->setValue(value);
        spin->setSuffix(QStringLiteral(" s"));
        SetControlId(spin, id);
        return spin;
    };
    m_start = makeSpin(IDC_START, 0);
    // Start at 0 and end at the full length: left untouched, the window plays and sends the whole
    // file.
    m_end = makeSpin(IDC_END, length);
    form->addRow(QStringLiteral("Start:"), m_start);
    form->addRow(QStringLiteral("End:"), m_end);
    // The title arrives in code page 932 and is edited as Unicode; Title() and accept() convert it
    // back.
    m_title = new QLineEdit(Cp932ToQString(title), this);
    SetControlId(m_title, IDC_TITLE);
    form->addRow(QStringLiteral("Title:"), m_title);
    layout->addLayout(form);

    auto* playRow = new QHBoxLayout;
    auto* play = new QPushButton(QStringLiteral("Play"), this);
    SetControlId(play, IDC_PLAY);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    SetControlId(stop, IDC_STOP);
    // Playing needs only frames, not a phone that takes MP3, so a file can still be heard when
    // sending is disabled.
    play->setEnabled(frames.FrameCount() > 0);
    connect(play, &QPushButton::clicked, this, [this] { Play(); });
    connect(stop, &QPushButton::clicked, this, [this] { Stop(); });
    playRow->addWidget(play);
    playRow->addWidget(stop);
    playRow->addStretch(1);
    layout->addLayout(playRow);

    if (!canSend)
        layout->addWidget(new QLabel(QStringLiteral("The current phone does not take MP3 files."), this));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* send = buttons->addButton(QStringLiteral("Send to Phone"), QDialogButtonBox::AcceptRole);
    send->setEnabled(canSend && frames.FrameCount() > 0);
    buttons->addButton(QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so this connection reaches the override below and its checks run
    // before the window closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Runs before the members are destroyed, and however the window was closed, so playback does not
// outlast it.
CMp3EditorDlg::~CMp3EditorDlg() { Stop(); }

double CMp3EditorDlg::Start() const { return m_start->value(); }
double CMp3EditorDlg::End() const { return m_end->value(); }

// The boxes clamp both values to 0 and the file's length and round them to hundredths. Their order
// is not checked here: a start of 5 with an end of 3 stays as given until accept() refuses it.
void CMp3EditorDlg::SetSpan(double start, double end)
{
    m_start->setValue(start);
    m_end->setValue(end);
}

// Gives an empty string when the text has characters code page 932 cannot hold, which a caller
// cannot tell from an empty field. After an accepted dialog this does not arise from such text,
// since accept() has already tried the conversion.
std::string CMp3EditorDlg::Title() const
{
    std::string title;
    return vxtext::ToCp932Strict(m_title->text(), title) ? title : std::string();
}

void CMp3EditorDlg::accept()
{
    // The span is what is sent: an empty one is refused with both times, the window stays.
    if (End() <= Start()) {
        // As the boxes show them.
        VxMessageBoxQt(QStringLiteral("The end (%1 s) must be after the start (%2 s).")
                           .arg(m_end->textFromValue(End()), m_start->textFromValue(Start())),
                       MB_OK | MB_ICONEXCLAMATION, this);
        // Focus goes to the end box, so the time named first in the message can be corrected
        // straight away.
        m_end->setFocus();
        return;
    }
    // Converted only to test it; the result is dropped, and callers fetch the text through
    // Title(). On refusal the window stays open.
    std::string title;
    if (vxtext::ToCp932OrRefuse(m_title, title))
        QDialog::accept();
}

namespace vxmp3dlg {

// The span decoded as the mixer reads it, so a long file plays without being decoded whole.
class Mp3WaveStream : public IWaveStream {
public:
    // Takes sole ownership of the decoder, which therefore lives as long as the sound that holds
    // this stream.
    explicit Mp3WaveStream(std::unique_ptr<CMp3Stream> stream) : m_stream(std::move(stream)) {}
    // The count and the result pass through unchanged, so the decoder's own end of data is what
    // the mixer sees.
    size_t Read(float* out, size_t count) override { return m_stream->Read(out, count); }

private:
    std::unique_ptr<CMp3Stream> m_stream;
};

} // namespace vxmp3dlg

// Builds a fresh stream for each call, so every Play starts again at the start time. The frames
// must outlive the returned sound, which does not keep them alive.
std::shared_ptr<WaveSound> CMp3EditorDlg::PlayedSound(const CMp3Frames& frames, double start, double end)
{
    auto sound = std::make_shared<WaveSound>();
    // The sound carries the file's own sample rate, as the samples are passed on without
    // resampling here.
    sound->sampleRate = int(frames.SampleRate());
    sound->stream = std::make_shared<vxmp3dlg::Mp3WaveStream>(frames.Stream(start, end));
    return sound;
}

void CMp3EditorDlg::Play()
{
    // The stream reads the frames in place: Stop in the destructor ends it before they go.
    CSynthEngine::Instance().PlayWave(PlayedSound(m_frames, Start(), End()));
}

// The engine is one shared instance and StopWave names no sound, so this stops whatever wave it is
// playing, not only one begun by this window.
void CMp3EditorDlg::Stop() { CSynthEngine::Instance().StopWave(); }
