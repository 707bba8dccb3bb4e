/*
 * Shows a mixer with a master volume and a row of kStrips track strips, each with name, mute, solo
 * and volume. The controls act on m_pEditor, the dialog's own editor built from the caller's song,
 * and the outcome can be read through GetSong. Strip i stands for track m_nFirst + i; scrolling
 * changes m_nFirst, and RefreshStrips then sets the strips anew from the song. A volume slider's
 * value is the volume itself, while the handlers take the reversed position and turn it back.
 * Playback stops when the dialog closes or is destroyed.
 */
#include "ringtone/TrackVolumeDlg.h"

#include "core/CodePage.h"
#include "ringtone/BitmapButtonCtrl.h"
#include "ringtone/InstrumentTables.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/TransportButtonArt.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>

#include <algorithm>

namespace trackvol {

// Owner-drawn name button: its text turned by 270 degrees (reading downwards), wrapped at
// blanks into lines as long as the button is high, lines placed from right to left.
class CVerticalNameButton final : public QPushButton {
public:
    explicit CVerticalNameButton(QWidget* parent) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, palette().color(QPalette::Button));
        if (text().isEmpty())
            return;

        QStringList lines;
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The text runs along the button's height, so the height less 4 pixels is the line
            // width. It has to be set before the line's text range is read and before the next
            // line is created.
            line.setLineWidth(r.height() - 4);
            lines << text().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();

        const QFontMetrics fm(font());
        const int th = fm.height();
        // The lines form a block centred across the width. With width 40, two lines and 15 pixels
        // per line, blockLeft is 5 and the right edges are 35 and 20, so the first line stands
        // rightmost.
        const int blockLeft = (r.width() - int(lines.size()) * th) / 2;
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        for (int k = 0; k < lines.size(); ++k) {
            const int columnRight = blockLeft + (int(lines.size()) - k) * th;
            const int length = fm.horizontalAdvance(lines[k]);
            // After the turn by 90 degrees the text's x axis points down and its y axis points
            // left, so the origin must be the top right corner of the column. Restoring afterwards
            // keeps one line's transform from adding to the next.
            p.save();
            p.translate(columnRight, (r.height() - length) / 2);
            p.rotate(90);
            p.drawText(QRect(0, 0, length, th), Qt::AlignLeft | Qt::AlignTop, lines[k]);
            p.restore();
        }
    }
};

// A vertical trackbar whose value is the volume itself, loudest at the top, so the groove
// fills up to the thumb as a level would; the position of the handlers is maximum - value.
QSlider* MakeVolumeSlider(QWidget* parent, int maximum)
{
    auto* slider = new QSlider(Qt::Vertical, parent);
    slider->setRange(0, maximum);
    // The lower bound matters for a maximum below 5; 100 gives a step of 20 and 127 gives 25.
    slider->setPageStep(std::max(1, maximum / 5));
    slider->setTracking(false);  // dragging changes nothing until the thumb is released
    return slider;
}

} // namespace trackvol

CTrackVolumeDlg::CTrackVolumeDlg(const CScoreEditor& editor, QWidget* parent)
    : QDialog(parent), m_pEditor(std::make_unique<CScoreEditor>(editor.Song()))
{
    setWindowTitle(QStringLiteral("Control Balance of Track Volume"));
    SetControlId(this, IDD);
    auto* router = new CCommandRouter(this);
    router->OnCommand(IDC_PLAY, [this] { OnPlay(); });
    router->OnCommand(IDC_STOP, [this] { OnStop(); });
    OnInitDialog();
}

CTrackVolumeDlg::~CTrackVolumeDlg()
{
    // This covers a dialog destroyed without having been closed through done. The body runs before
    // m_pEditor itself is released.
    m_pEditor->StopPlayback();
}

const CSong& CTrackVolumeDlg::GetSong() const { return m_pEditor->Song(); }

int CTrackVolumeDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CTrackVolumeDlg::done(int result)
{
    // QDialog's accept and reject both end here, and so does closing the window, so one stop
    // serves them all.
    m_pEditor->StopPlayback();
    QDialog::done(result);
}

void CTrackVolumeDlg::OnInitDialog()
{
    // Template 504: 351 x 263 dialog units.
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 351, 263);
    setFixedSize(size());

    auto* masterBox = new QGroupBox(QStringLiteral("Main Volume"), this);
    du.Place(masterBox, 7, 7, 44, 206);
    m_pMaster = trackvol::MakeVolumeSlider(this, 100);
    SetControlId(m_pMaster, IDC_MASTER);
    du.Place(m_pMaster, 21, 20, 16, 186);
    {
        const QSignalBlocker block(m_pMaster);
        m_pMaster->setValue(m_pEditor->Song().m_nVolume);  // position 100 - master volume
    }
    // The handlers count from the loud end: value 80 becomes position 20, which OnMasterVolume
    // turns back into 80.
    connect(m_pMaster, &QSlider::valueChanged, this, [this](int value) { OnMasterVolume(100 - value); });

    constexpr int kLeft = 56, kWidth = 18;
    for (int i = 0; i < kStrips; ++i) {
        Strip& s = m_strips[size_t(i)];
        const int x = kLeft + i * kWidth;
        s.group = new QGroupBox(this);
        SetControlId(s.group, IDC_GROUP + i);
        du.Place(s.group, x, 7, kWidth - 1, 193);
        s.name = new trackvol::CVerticalNameButton(this);
        SetControlId(s.name, IDC_NAME + i);
        du.Place(s.name, x + 2, 18, kWidth - 5, 52);
        s.mute = new QPushButton(QStringLiteral("M"), this);
        s.mute->setCheckable(true);
        SetControlId(s.mute, IDC_MUTE + i);
        du.Place(s.mute, x + 2, 73, kWidth - 5, 12);
        s.solo = new QPushButton(QStringLiteral("S"), this);
        s.solo->setCheckable(true);
        SetControlId(s.solo, IDC_SOLO + i);
        du.Place(s.solo, x + 2, 87, kWidth - 5, 12);
        s.volume = trackvol::MakeVolumeSlider(this, 127);
        SetControlId(s.volume, IDC_VOLUME + i);
        du.Place(s.volume, x + 2, 102, kWidth - 5, 95);
        // Unlike a click, setChecked does not send clicked, so RefreshStrips and the handlers can
        // set these buttons without calling OnMute or OnSolo again.
        connect(s.mute, &QAbstractButton::clicked, this, [this, i] { OnMute(i); });
        connect(s.solo, &QAbstractButton::clicked, this, [this, i] { OnSolo(i); });
        connect(s.volume, &QSlider::valueChanged, this, [this, i](int value) { OnStripVolume(i, 127 - value); });
    }

    m_pScroll = new QScrollBar(Qt::Horizontal, this);
    SetControlId(m_pScroll, IDC_SCROLL);
    du.Place(m_pScroll, kLeft, 202, kStrips * kWidth - 1, 10);
    m_pScroll->setTracking(false);  // thumb tracking is ignored; the release moves the strips
    connect(m_pScroll, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnHScroll(SB_LINELEFT, 0); break;
        case QAbstractSlider::SliderSingleStepAdd: OnHScroll(SB_LINERIGHT, 0); break;
        case QAbstractSlider::SliderPageStepSub: OnHScroll(SB_PAGELEFT, 0); break;
        case QAbstractSlider::SliderPageStepAdd: OnHScroll(SB_PAGERIGHT, 0); break;
        case QAbstractSlider::SliderToMinimum: OnHScroll(SB_LEFT, 0); break;
        case QAbstractSlider::SliderToMaximum: OnHScroll(SB_RIGHT, 0); break;
        case QAbstractSlider::SliderMove:
            // A move with the thumb still held is ignored. On release Qt reports a move with the
            // slider no longer down; sliderPosition then has the new place while value still has
            // the old one.
            if (!m_pScroll->isSliderDown())
                OnHScroll(SB_THUMBPOSITION, m_pScroll->sliderPosition());
            break;
        default: break;
        }
    });

    m_pPlay = new CBitmapButtonCtrl(false, this);
    SetControlId(m_pPlay, IDC_PLAY);
    du.Place(m_pPlay, 7, 232, 34, 20);
    m_pStop = new CBitmapButtonCtrl(false, this);
    SetControlId(m_pStop, IDC_STOP);
    du.Place(m_pStop, 45, 232, 34, 20);
    // No mask colour: the strips are opaque RGB pictures, never transparent black.
    m_pPlay->SetBitmap(DrawTransportStrip(kTransportPlayBitmap), 0x00000000);
    m_pStop->SetBitmap(DrawTransportStrip(kTransportStopBitmap), 0x00000000);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 240, 238, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 294, 238, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    RefreshStrips();
    // Windows range 0..count-1 with page 16; here the range of first shown tracks.
    const int count = m_pEditor->Song().GetSize();
    {
        const QSignalBlocker block(m_pScroll);
        m_pScroll->setRange(0, std::max(0, count - kStrips));
        m_pScroll->setPageStep(kStrips);
        m_pScroll->setSingleStep(1);
        m_pScroll->setValue(0);
    }
    m_pScroll->setEnabled(count > kStrips);
}

void CTrackVolumeDlg::OnHScroll(int code, int pos)
{
    constexpr int page = kStrips;
    // With 16 strips and 20 tracks the highest first track is 4, which keeps the last page full;
    // with fewer tracks than strips it is 0.
    const int maxFirst = std::max(0, m_pEditor->Song().GetSize() - page);  // maximum - page + 1
    int first = m_nFirst;
    switch (code) {
    case SB_LINELEFT: first -= 1; break;
    case SB_LINERIGHT: first += 1; break;
    // A page step moves by half the strips, so the other half stays in view.
    case SB_PAGELEFT: first -= page / 2; break;
    case SB_PAGERIGHT: first += page / 2; break;
    case SB_THUMBPOSITION: first = pos; break;
    case SB_LEFT: first = 0; break;
    case SB_RIGHT: first = maxFirst; break;
    default: return;  // thumb tracking and end of scroll
    }
    m_nFirst = std::max(0, std::min(first, maxFirst));
    {
        const QSignalBlocker block(m_pScroll);
        m_pScroll->setValue(m_nFirst);  // also what an action in progress ends on
    }
    RefreshStrips();
}

void CTrackVolumeDlg::RefreshStrips()
{
    const CSong& song = m_pEditor->Song();
    const int count = song.GetSize();
    int muted = 0;
    // When all tracks but one are muted, the strips show that one as soloed instead of showing a
    // mute on the others.
    for (int t = 0; t < count; ++t)
        muted += song.GetAt(t)->m_bMute ? 1 : 0;

    for (int i = 0; i < kStrips; ++i) {
        Strip& s = m_strips[size_t(i)];
        const int track = m_nFirst + i;
        const bool exists = track < count;
        for (QWidget* w : {static_cast<QWidget*>(s.group), static_cast<QWidget*>(s.name),
                           static_cast<QWidget*>(s.mute), static_cast<QWidget*>(s.solo),
                           static_cast<QWidget*>(s.volume)})
            w->setEnabled(exists);
        // Each strip is emptied first, so one past the last track keeps nothing of the track it
        // showed before a scroll.
        s.group->setTitle({});
        s.name->setText({});
        s.name->setToolTip({});
        s.mute->setChecked(false);
        s.solo->setChecked(false);
        // Without the block, setValue(0) would reach OnStripVolume and write volume 0 into the
        // track now shown. It lasts to the end of this pass, so it also covers the real volume set
        // further down.
        const QSignalBlocker block(s.volume);
        s.volume->setRange(0, 127);
        s.volume->setValue(0);  // position 127
        if (!exists)
            continue;
        const CTrack& t = *song.GetAt(track);
        s.group->setTitle(QString::number(track + 1));
        const QString name = QString::fromStdString(cp932::ToUtf8(GetInstrumentShortName(t.m_nInstrument)));
        s.name->setText(name);
        s.name->setToolTip(name);
        s.volume->setValue(t.m_nVolume);  // position 127 - volume
        if (muted == count - 1)
            s.solo->setChecked(!t.m_bMute);
        else
            s.mute->setChecked(t.m_bMute);
    }
}

void CTrackVolumeDlg::OnStripVolume(int strip, int position)
{
    const int track = m_nFirst + strip;
    if (!m_pEditor->Song().IsValidTrack(track))
        return;
    // An unchanged volume makes no edit. The track is selected first because SetTrackVolume takes
    // no track argument and works on the current one.
    if (127 - position != m_pEditor->Song().GetAt(track)->m_nVolume) {
        m_pEditor->SelectTrack(track);
        m_pEditor->SetTrackVolume(127 - position);
    }
}

void CTrackVolumeDlg::OnMasterVolume(int position)
{
    if (100 - position != m_pEditor->Song().m_nVolume)
        m_pEditor->SetMasterVolume(100 - position);
}

// Leaves solo mode: the solo buttons go up and every track is unmuted, including those muted
// before the solo began. It selects one track after another, so a caller must select its own track
// afterwards.
void CTrackVolumeDlg::ClearSolo()
{
    for (Strip& s : m_strips)
        s.solo->setChecked(false);
    for (int t = 0; t < m_pEditor->Song().GetSize(); ++t) {
        m_pEditor->SelectTrack(t);
        m_pEditor->SetTrackMute(false);
    }
    m_nSolo = -1;
}

void CTrackVolumeDlg::OnMute(int strip)
{
    const int track = m_nFirst + strip;
    if (!m_pEditor->Song().IsValidTrack(track))
        return;
    // Solo has to end before the new mute is set, as ClearSolo unmutes all tracks. It leaves the
    // mute buttons alone, so the clicked one still holds the wanted state.
    if (m_nSolo >= 0)
        ClearSolo();
    m_pEditor->SelectTrack(track);
    m_pEditor->SetTrackMute(m_strips[size_t(strip)].mute->isChecked());
}

void CTrackVolumeDlg::OnSolo(int strip)
{
    const int track = m_nFirst + strip;
    if (!m_pEditor->Song().IsValidTrack(track))
        return;
    if (!m_strips[size_t(strip)].solo->isChecked()) {
        if (m_nSolo >= 0)
            ClearSolo();
        return;
    }
    // On entering solo mode the mute buttons go up, since the mutes set below are shown by the
    // solo button instead. Moving solo from one track to another skips this, because m_nSolo is
    // already set.
    if (m_nSolo < 0) {
        for (Strip& s : m_strips)
            s.mute->setChecked(false);
        m_nSolo = track;
    }
    // With track 2 of tracks 0 to 4 soloed, tracks 0, 1, 3 and 4 become muted and track 2 sounds,
    // even if it was muted before.
    for (int u = 0; u < m_pEditor->Song().GetSize(); ++u) {
        m_pEditor->SelectTrack(u);
        m_pEditor->SetTrackMute(u != track);
    }
    // This reaches just the strips on screen; tracks scrolled into view later get their button
    // states from RefreshStrips.
    for (int i = 0; i < kStrips; ++i)
        if (i != strip)
            m_strips[size_t(i)].solo->setChecked(false);
}

void CTrackVolumeDlg::OnPlay() { m_pEditor->Play(false); }

void CTrackVolumeDlg::OnStop() { m_pEditor->StopPlayback(); }
