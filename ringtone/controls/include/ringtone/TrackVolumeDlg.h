#pragma once
// "Control Balance of Track Volume": a mixer of 16 strips (volume slider, mute "M", solo "S")
// over a scrollable window of the tracks, a master volume slider and Play and Stop image
// buttons. It works on its own editor over a copy of the caller's song; after IDOK the caller
// takes the track and master volumes from GetSong(). Mute and solo only shape what the dialog
// plays.

#include <QtWidgets/QDialog>

#include <array>
#include <memory>

class CBitmapButtonCtrl;
class CScoreEditor;
class CSong;
class QAbstractButton;
class QGroupBox;
class QScrollBar;
class QSlider;

class CTrackVolumeDlg : public QDialog {
public:
    static constexpr int IDD = 504;
    static constexpr int IDC_SCROLL = 2076;
    static constexpr int IDC_MASTER = 2038;
    static constexpr int IDC_PLAY = 2071;
    static constexpr int IDC_STOP = 2093;
    // Strip i (0..15) uses these ids plus i.
    static constexpr int IDC_GROUP = 2094;
    static constexpr int IDC_NAME = 2022;
    static constexpr int IDC_MUTE = 2039;
    static constexpr int IDC_SOLO = 2077;
    static constexpr int IDC_VOLUME = 2110;
    static constexpr int kStrips = 16;

    // Horizontal scroll codes.
    enum : int {
        SB_LINELEFT = 0, SB_LINERIGHT = 1, SB_PAGELEFT = 2, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5, SB_LEFT = 6, SB_RIGHT = 7, SB_ENDSCROLL = 8,
    };

    // Copies editor's song; the caller's editor is never changed.
    explicit CTrackVolumeDlg(const CScoreEditor& editor, QWidget* parent = nullptr);
    ~CTrackVolumeDlg() override;

    // IDOK or IDCANCEL.
    int DoModal();
    // The dialog's song: the strip and master volumes as left by the user.
    const CSong& GetSong() const;
    // The dialog's editor (its playback), for callers and tests.
    CScoreEditor& Editor() { return *m_pEditor; }

    // Horizontal scroll of the strip window; pos is used by SB_THUMBPOSITION only.
    void OnHScroll(int code, int pos);
    int GetFirstTrack() const { return m_nFirst; }

protected:
    void done(int result) override;

private:
    void OnInitDialog();
    void RefreshStrips();
    void OnStripVolume(int strip, int position);
    void OnMasterVolume(int position);
    void OnMute(int strip);
    void OnSolo(int strip);
    void ClearSolo();
    void OnPlay();
    void OnStop();

    struct Strip {
        QGroupBox* group = nullptr;
        QAbstractButton* name = nullptr;
        QAbstractButton* mute = nullptr;
        QAbstractButton* solo = nullptr;
        QSlider* volume = nullptr;
    };

    std::unique_ptr<CScoreEditor> m_pEditor;
    std::array<Strip, kStrips> m_strips;
    QScrollBar* m_pScroll = nullptr;
    QSlider* m_pMaster = nullptr;
    CBitmapButtonCtrl* m_pPlay = nullptr;
    CBitmapButtonCtrl* m_pStop = nullptr;
    int m_nFirst = 0;
    int m_nSolo = -1;  // -1: no solo active
};
