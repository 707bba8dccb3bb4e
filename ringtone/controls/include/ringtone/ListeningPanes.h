#pragma once
// The panes of "Add/Edit Track ": borderless child dialogs that each own a small score editor
// with a preview song and play it while the user browses (the listening flag).

#include "ringtone/WaveEntry.h"
#include "vxext/ResizeDlgBase.h"

#include <memory>

class CScoreEditor;
class CWaveAssignList;
class QListWidget;
class QTreeWidget;

class CListeningPaneDlg : public CResizeDlgBase {
public:
    // The pane's editor starts with one track (instrument 65, volume 100, no WAVE entries).
    explicit CListeningPaneDlg(QWidget* parent);
    ~CListeningPaneDlg() override;
    CListeningPaneDlg(const CListeningPaneDlg&) = delete;
    CListeningPaneDlg& operator=(const CListeningPaneDlg&) = delete;

    // Builds the controls (once); the owner calls it after creating the pane.
    virtual void OnInitDialog() = 0;

    // Stores on; off stops the preview, on plays the pane's song from the start.
    void SetListening(bool on);
    bool IsListening() const { return m_bListening; }
    // Empties every track of the pane's song (the tracks stay).
    void ClearAllTracks();
    // The preview editor, for the owner and tests.
    CScoreEditor& Editor() { return *m_pEditor; }

protected:
    // Enter and Escape belong to the dialog that holds the pane.
    void keyPressEvent(QKeyEvent* event) override;

    std::unique_ptr<CScoreEditor> m_pEditor;
    bool m_bListening = false;
};

// General MIDI instruments: list box 2137.
class CMelodyInstrumentPane final : public CListeningPaneDlg {
public:
    static constexpr int IDD = 524;
    static constexpr int IDC_LIST = 2137;

    // instrument below 0 becomes 0. Loads the preview song "Ringtone/sounds/InstListeningStd.vxm"
    // of the program folder; without it the preview has one empty track.
    CMelodyInstrumentPane(int instrument, int volume, QWidget* parent);

    void OnInitDialog() override;
    void SetVolume(int volume);
    int GetInstrument() const { return m_nInstrument; }

private:
    void Apply();
    void OnSelectionChanged();

    QListWidget* m_pList = nullptr;
    int m_nInstrument = 0;
    int m_nVolume = 100;
};

// The percussion keys and the sound each plays: list 2140.
class CPercussionPane final : public CListeningPaneDlg {
public:
    static constexpr int IDD = 525;
    static constexpr int IDC_TEXT = 2139;
    static constexpr int IDC_LIST = 2140;

    CPercussionPane(int volume, QWidget* parent);

    void OnInitDialog() override;
    void SetVolume(int volume);
    // Clears the preview; the selected row's key three times, each note followed by a sixteenth rest.
    void RebuildPreview();

private:
    void Fill();

    QTreeWidget* m_pList = nullptr;
    int m_nVolume = 100;
};

// An audio track's WAVE assignments (list 2147); assignments can only be removed here.
class CAudioTrackPane final : public CListeningPaneDlg {
public:
    static constexpr int IDD = 526;
    static constexpr int IDC_TEXT = 2145;
    static constexpr int IDC_NOTE = 2146;
    static constexpr int IDC_CHANGE = 2143;
    static constexpr int IDC_CANCEL_ASSIGN = 2144;
    static constexpr int IDC_LIST = 2147;

    CAudioTrackPane(const CWaveEntryArray& waves, QWidget* parent);

    void OnInitDialog() override;
    const CWaveEntryArray& GetWaves() const { return m_waves; }
    // Clears the preview; one whole note of the selected row's tone.
    void RebuildPreview();
    // "Cancel Assignment": beeps with no row selected.
    void OnCancelAssignment();

private:
    CWaveAssignList* m_pList = nullptr;
    CWaveEntryArray m_waves;
};
