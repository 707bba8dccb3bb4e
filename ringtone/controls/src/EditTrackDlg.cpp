/*
 * Lets the user choose what a track plays and how loud, with a preview that sounds while browsing.
 * Three panes, for melody, percussion and audio, share one area, and SwitchPane shows the one
 * m_nKind selects. OnInitDialog builds the controls once, puts the panes where placeholder buttons
 * stood and starts the first preview. Radio buttons, check box and slider feed m_nKind,
 * m_bListening and m_nVolume, which the getters read after DoModal returns. Window placement and
 * the preview setting are kept in the profile.
 */
#include "ringtone/EditTrackDlg.h"

#include "core/Profile.h"
#include "ringtone/ListeningPanes.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

#include <memory>

namespace edittrack {

constexpr int kMaxVolume = 127;

// Placeholders of template 522 that the panes replace, in dialog units.
struct PanePlace {
    int id;
    int x, y, cx, cy;
};
// Both panes end at 7 + 150 = 157 units, just left of the volume label at 159; the audio pane runs
// on to 183, over the column that is hidden while it shows.
constexpr PanePlace kMelodyPlace{CEditTrackDlg::IDC_MELODY_PANE, 7, 46, 150, 196};
constexpr PanePlace kPercussionPlace{CEditTrackDlg::IDC_PERCUSSION_PANE, 7, 46, 150, 196};
// The audio pane has no volume beside it.
constexpr PanePlace kAudioPlace{CEditTrackDlg::IDC_AUDIO_PANE, 7, 46, 176, 196};

} // namespace edittrack

using namespace edittrack;

CEditTrackDlg::CEditTrackDlg(int instrument, int volume, const CWaveEntryArray& waves, CProfile& profile,
                             QWidget* parent)
    : CResizeDlgBase(parent), m_profile(profile), m_nVolume(volume)
{
    SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("Add/Edit Track "));
    // Instrument -2 gives kind 2, -1 gives kind 1 and the rest kind 0. The kind is the index into
    // m_kinds and into the pane array of SwitchPane, so these orders must agree.
    m_nKind = instrument == -2 ? 2 : instrument == -1 ? 1 : 0;
    m_bListening = m_profile.GetProfileInt(kProfileSection, "Listening", 1) != 0;
    // The panes exist from here on as children of the dialog, which deletes them; their controls
    // are built later, in PlacePane.
    m_pMelody = new CMelodyInstrumentPane(instrument, volume, this);
    m_pPercussion = new CPercussionPane(volume, this);
    m_pAudio = new CAudioTrackPane(waves, this);
}

CEditTrackDlg::~CEditTrackDlg()
{
    // A dialog that was never initialised has no real placement to save. The preview setting is
    // written in either case, also after Cancel.
    if (m_bInitDone)
        SaveProfileWindowPlacement(m_profile, kProfileSection);
    m_profile.WriteProfileInt(kProfileSection, "Listening", m_bListening ? 1 : 0);
}

int CEditTrackDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Gives the pane the rectangle and stacking place of the placeholder with this id, then takes over
// the id. The id is set last, after the placeholder is deleted, so that FindControl cannot meet
// two controls with the same id. The pane stays hidden until SwitchPane shows it.
void CEditTrackDlg::PlacePane(CListeningPaneDlg* pane, int id)
{
    QWidget* placeholder = FindControl(this, id);
    const QRect rect = placeholder ? placeholder->geometry() : QRect();
    pane->OnInitDialog();
    pane->setFocusPolicy(Qt::TabFocus);
    pane->setGeometry(rect);
    if (placeholder) {
        pane->stackUnder(placeholder);
        delete placeholder;
    }
    pane->hide();
    SetControlId(pane, id);
}

void CEditTrackDlg::OnInitDialog()
{
    if (m_bInitDone)
        return;
    m_bInitDone = true;
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 190, 270);

    auto* title = new QLabel(QStringLiteral("Instrument to Play in This Track"), this);
    du.Place(title, 7, 7, 176, 8);
    const char* const kindTexts[] = {"Melody Instrument", "Percussion", "Audio Track"};
    const int kindIds[] = {IDC_MELODY, IDC_PERCUSSION, IDC_AUDIO};
    const int kindX[] = {7, 90, 7};
    const int kindY[] = {19, 19, 31};
    for (size_t i = 0; i < m_kinds.size(); ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kindTexts[i]), this);
        SetControlId(radio, kindIds[i]);
        du.Place(radio, kindX[i], kindY[i], 80, 10);
        // clicked() comes from the user and not from setChecked, so the initial selection below
        // has to call SwitchPane itself.
        connect(radio, &QAbstractButton::clicked, this, [this] { SwitchPane(); });
        m_kinds[i] = radio;
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    SetControlId(line, IDC_LINE);
    du.Place(line, 7, 42, 176, 2);

    for (const PanePlace& p : {kMelodyPlace, kPercussionPlace, kAudioPlace}) {
        auto* placeholder = new QPushButton(this);
        SetControlId(placeholder, p.id);
        du.Place(placeholder, p.x, p.y, p.cx, p.cy);
    }

    m_pVolumeLabel = new QLabel(QStringLiteral("Volume"), this);
    SetControlId(m_pVolumeLabel, IDC_VOLUME_LABEL);
    m_pVolumeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    du.Place(m_pVolumeLabel, 159, 46, 26, 8);
    m_pSlider = new QSlider(Qt::Vertical, this);
    SetControlId(m_pSlider, IDC_VOLUME);
    du.Place(m_pSlider, 164, 56, 16, 186);
    m_pPreview = new QCheckBox(QStringLiteral("Preview"), this);
    SetControlId(m_pPreview, IDC_PREVIEW);
    du.Place(m_pPreview, 7, 251, 60, 10);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 79, 249, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 133, 249, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pPreview, &QAbstractButton::clicked, this, [this] { OnPreviewClicked(); });

    PlacePane(m_pMelody, IDC_MELODY_PANE);
    PlacePane(m_pPercussion, IDC_PERCUSSION_PANE);
    PlacePane(m_pAudio, IDC_AUDIO_PANE);

    // The controls are registered while they still have their template geometry, before the saved
    // window placement is loaded.
    AddCtrl(line, kRightWhole | kLeftHalf);
    for (QWidget* pane : {static_cast<QWidget*>(m_pMelody), static_cast<QWidget*>(m_pPercussion),
                          static_cast<QWidget*>(m_pAudio)})
        AddCtrl(pane, kRightWhole | kBottomFollows);
    AddCtrl(m_pPreview, kTopFollows | kBottomFollows);
    AddCtrl(m_pSlider, kLeftWhole | kRightWhole);
    AddCtrl(m_pVolumeLabel, kLeftWhole | kRightWhole);
    AddCtrl(ok, kTopFollows | kBottomFollows | kLeftWhole | kRightWhole);
    AddCtrl(cancel, kTopFollows | kBottomFollows | kLeftWhole | kRightWhole);
    LoadProfileWindowPlacement(m_profile, kProfileSection);

    // The slider's value is the volume itself, loudest at the top; its position in scroll
    // terms is 127 - value. Dragging the thumb changes nothing until it is released.
    m_pSlider->setRange(0, kMaxVolume);
    // The range is set before the value, since Qt's default maximum of 99 would cut a louder
    // volume.
    m_pSlider->setPageStep(16);
    m_pSlider->setValue(m_nVolume);
    connect(m_pSlider, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
        // Adding to the value moves up in scroll terms: value 100 is scroll position 27, and one
        // step up makes them 101 and 26.
        case QAbstractSlider::SliderSingleStepAdd: OnVScroll(SB_LINEUP); break;
        case QAbstractSlider::SliderSingleStepSub: OnVScroll(SB_LINEDOWN); break;
        case QAbstractSlider::SliderPageStepAdd: OnVScroll(SB_PAGEUP); break;
        case QAbstractSlider::SliderPageStepSub: OnVScroll(SB_PAGEDOWN); break;
        case QAbstractSlider::SliderToMaximum: OnVScroll(SB_TOP); break;
        case QAbstractSlider::SliderToMinimum: OnVScroll(SB_BOTTOM); break;
        case QAbstractSlider::SliderMove:
            // A drag of the thumb, or a wheel turn that moves it at once.
            OnVScroll(m_pSlider->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION);
            break;
        default: break;
        }
    });
    connect(m_pSlider, &QAbstractSlider::sliderReleased, this, [this] { OnVScroll(SB_THUMBPOSITION); });

    m_kinds[size_t(m_nKind)]->setChecked(true);
    // Must precede SwitchPane, whose UpdateData reads the check box back and would otherwise
    // overwrite m_bListening with the unchecked state.
    m_pPreview->setChecked(m_bListening);
    SwitchPane();
    if (m_pCurrent)
        m_pCurrent->setFocus();
    // The user cannot pick this kind, but a dialog opened with instrument -2 still has the hidden
    // button checked and shows the audio pane until another kind is clicked.
    m_kinds[2]->hide();
}

// Copies from the controls to the members, never back; with no radio button checked m_nKind keeps
// its value.
void CEditTrackDlg::UpdateData()
{
    for (size_t i = 0; i < m_kinds.size(); ++i)
        if (m_kinds[i]->isChecked())
            m_nKind = int(i);
    m_bListening = m_pPreview->isChecked();
}

void CEditTrackDlg::SwitchPane()
{
    UpdateData();
    // The old pane is silenced before the new one starts, so two previews do not overlap. There is
    // no old pane on the first call, and clicking the current kind again restarts its preview from
    // the beginning.
    if (m_pCurrent) {
        m_pCurrent->setEnabled(false);
        m_pCurrent->hide();
        m_pCurrent->SetListening(false);
    }
    CListeningPaneDlg* const panes[] = {m_pMelody, m_pPercussion, m_pAudio};
    m_pCurrent = panes[m_nKind];
    const bool volumeShown = m_nKind != 2;
    m_pSlider->setVisible(volumeShown);
    m_pVolumeLabel->setVisible(volumeShown);
    m_pCurrent->show();
    m_pCurrent->setEnabled(true);
    m_pCurrent->SetListening(m_bListening);
}

void CEditTrackDlg::OnPreviewClicked()
{
    UpdateData();
    if (m_pCurrent)
        m_pCurrent->SetListening(m_bListening);
}

void CEditTrackDlg::OnVScroll(int code)
{
    if (code < SB_LINEUP || code > SB_THUMBPOSITION)
        return;
    // Qt emits actionTriggered after moving sliderPosition but before updating value, so value()
    // would be one step behind. A page up from 100 reads 116 here, and the next reads 127, as Qt
    // clamps 132 to the range.
    m_nVolume = m_pSlider->sliderPosition();  // 127 - the scroll position
    // Both panes get the volume, so the hidden one is already right when the user switches to it.
    m_pMelody->SetVolume(m_nVolume);
    m_pPercussion->SetVolume(m_nVolume);
    if (m_pCurrent)
        m_pCurrent->SetListening(m_bListening);
}

int CEditTrackDlg::GetInstrument() const
{
    switch (m_nKind) {
    case 1: return -1;
    case 2: return -2;
    default: return m_pMelody->GetInstrument();
    }
}

// An audio track has no slider on show, so it reports a fixed 100 instead of the value kept for
// the other kinds.
int CEditTrackDlg::GetVolume() const { return m_nKind == 2 ? 100 : m_nVolume; }

const CWaveEntryArray& CEditTrackDlg::GetWaves() const
{
    // One empty array for every dialog, made on first use.
    static const CWaveEntryArray kNoWaves;
    // For an audio track the reference points into the pane and ends with the dialog; a caller
    // that needs the assignments longer must copy them.
    return m_nKind == 2 ? m_pAudio->GetWaves() : kNoWaves;
}
