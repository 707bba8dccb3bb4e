#pragma once
// "Add/Edit Track ": what a track plays (a melody instrument with a volume, the percussion set
// with a volume, or an existing audio track's WAVE data), one pane per kind, with a preview.

#include "ringtone/WaveEntry.h"
#include "vxext/ResizeDlgBase.h"

#include <array>

class CAudioTrackPane;
class CListeningPaneDlg;
class CMelodyInstrumentPane;
class CPercussionPane;
class CProfile;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QSlider;

class CEditTrackDlg final : public CResizeDlgBase {
public:
    static constexpr int IDD = 522;
    static constexpr int IDC_MELODY = 2136;
    static constexpr int IDC_PERCUSSION = 2138;
    static constexpr int IDC_AUDIO = 2142;
    static constexpr int IDC_LINE = 2141;
    static constexpr int IDC_MELODY_PANE = 2006;
    static constexpr int IDC_PERCUSSION_PANE = 2007;
    static constexpr int IDC_AUDIO_PANE = 2005;
    static constexpr int IDC_VOLUME_LABEL = 2150;
    static constexpr int IDC_VOLUME = 2149;
    static constexpr int IDC_PREVIEW = 2148;
    static constexpr const char* kProfileSection = "EditTrackDlg";

    // Vertical scroll codes of the volume slider.
    enum : int {
        SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
    };

    // instrument: 0..127, -1 percussion, -2 audio track. profile keeps the listening flag and
    // the window placement ("EditTrackDlg"); it must outlive the dialog.
    CEditTrackDlg(int instrument, int volume, const CWaveEntryArray& waves, CProfile& profile,
                  QWidget* parent = nullptr);
    ~CEditTrackDlg() override;

    // IDOK or IDCANCEL.
    int DoModal();
    // Builds the controls and the panes (once); DoModal calls it.
    void OnInitDialog();

    // After IDOK: -1 percussion, -2 audio track, else the melody pane's instrument.
    int GetInstrument() const;
    // 100 for an audio track, else the chosen volume.
    int GetVolume() const;
    // The audio pane's entries for an audio track; else an empty array.
    const CWaveEntryArray& GetWaves() const;

    // The slider's scroll codes: 0-4 take the volume from the slider; the others do nothing.
    void OnVScroll(int code);

    int Kind() const { return m_nKind; }
    bool IsListening() const { return m_bListening; }
    CListeningPaneDlg* CurrentPane() const { return m_pCurrent; }
    CMelodyInstrumentPane* MelodyPane() const { return m_pMelody; }
    CPercussionPane* PercussionPane() const { return m_pPercussion; }
    CAudioTrackPane* AudioPane() const { return m_pAudio; }

private:
    void UpdateData();
    void SwitchPane();
    void OnPreviewClicked();
    // Creates pane in place of the placeholder with id (same rectangle, same id), hidden.
    void PlacePane(CListeningPaneDlg* pane, int id);

    CProfile& m_profile;
    int m_nKind = 0;    // 0 melody instrument, 1 percussion, 2 audio track
    int m_nVolume = 100;
    bool m_bListening = true;
    bool m_bInitDone = false;
    CListeningPaneDlg* m_pCurrent = nullptr;
    CMelodyInstrumentPane* m_pMelody = nullptr;
    CPercussionPane* m_pPercussion = nullptr;
    CAudioTrackPane* m_pAudio = nullptr;
    std::array<QAbstractButton*, 3> m_kinds{};
    QSlider* m_pSlider = nullptr;
    QLabel* m_pVolumeLabel = nullptr;
    QCheckBox* m_pPreview = nullptr;
};
