#pragma once
// The ringtone program's main window: menu, toolbar, note buttons, tempo box, track list,
// title box, score view, on-screen keyboard and status line around the main score editor.
// It routes every menu, toolbar, button and key command to its handler and carries out the
// file commands (New, Open, Save, Save As, dropped files, the command-line file).

#include "core/Profile.h"
#include "ringtone/MainWindowServices.h"
#include "ringtone/RingtoneMenus.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/TitleFromFile.h"

#include <QtWidgets/QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBitmapButtonCtrl;
class CMidiBuilder;
class CCommandRouter;
class CMyCmdUI;
class CKeyboardCtrl;
class CScoreView;
class CSpecCharEdit;
class CTempoComboBox;
class CTrackListCtrl;
class QFrame;
class QLabel;
class QMenuBar;
class QSlider;
class QToolBar;

class CRingtoneComposerDlg : public QDialog, public IScoreEditorParent {
public:
    static constexpr const char* kProfileName = "VxRingtone";
    static constexpr const char* kDefaultAppName = "Vereruvi Rozuveve";

    // commandLineFile (may be empty) opens once the window is up.
    explicit CRingtoneComposerDlg(const std::string& commandLineFile, QWidget* parent = nullptr);
    ~CRingtoneComposerDlg() override;
    CRingtoneComposerDlg(const CRingtoneComposerDlg&) = delete;
    CRingtoneComposerDlg& operator=(const CRingtoneComposerDlg&) = delete;

    // What the edition switches, set by the application before the window is shown.
    struct EditionFlags {
        bool hideSupportLinks = false;  // no support page, support mail or homepage items
        bool viewOnly = false;          // nothing that edits the song
        bool audioTools = false;        // MP3 editor and CD ripper offered
        bool languageMenu = false;      // the interface-language menu
    };
    void SetEditionFlags(const EditionFlags& flags) { m_edition = flags; }
    const EditionFlags& GetEditionFlags() const { return m_edition; }
    void SetAppName(const std::string& name) { m_strAppName = name; }
    const std::string& AppName() const { return m_strAppName; }
    bool IsViewOnly() const { return m_edition.viewOnly; }

    // Runs once, when the window is first shown (also through exec()).
    void OnInitDialog();

    // File commands and the operations the other commands share.
    bool SaveModified();
    bool NewSong(bool ask);
    bool OpenSongFile(const std::string& path, bool ask);
    bool OpenByDialog(bool allTypes);
    bool SaveSongAs(const std::string& path);
    void SetCurrentFile(const std::string& path);
    void UpdateTitleArtistLabel();
    // Track list, tempo box and command states after the song was replaced.
    void RefreshAfterSongChange();
    // Brings menus, toolbar, buttons, volume slider, title box and status line up to date.
    // A call made while one runs returns at once.
    void UpdateCommandStates();
    // Phone-dependent menu states; also removes the withheld commands from menu.
    void UpdatePhoneMenuItems(QMenuBar* menu);
    void RemoveWithheldToolbarItems();
    // Communication Setting: 1 when a new phone was taken, 0 when the dialog was left
    // (the old phone, device and records stay).
    int ChangePhoneSettings();
    // False (after the phone told why) when the phone cannot be reached now.
    bool PrepareDevice();
    // Follows the phone's current device: device flags, Write mode and image, score view,
    // track list, tempo box, status line and command states.
    void OnCurDeviceChanged();
    void UpdateStatusMessage();
    // False (after telling the user) when the set phone does not support the ringtone tool.
    bool CheckPhoneSupport();
    // Loads the CD ripper's module from the program folder; false when it cannot be loaded.
    bool RegisterCdRipControl();
    // True when the CD drive's driver is present; else tells the user to restart and returns false.
    bool EnsureAspiDriver();
    // The on-screen keyboard's key: enters a note of pitch (refused in the view-only edition).
    void OnKeyboardKey(int pitch);
    // A double click in the track list: Edit Track (refused in the view-only edition).
    void OnTrackListDoubleClick();
    // The first of the dropped local files opens, after the save question.
    void OnDropFiles(const std::vector<std::string>& paths);

    // Runs the command's handler as a menu item would; false when no handler has it.
    bool ExecuteCommand(unsigned id);

    // Cursor of the current track to index (clamped by the editor). With Shift down the
    // other end of the selection stays, so the selection grows or shrinks; else it collapses.
    void MoveCursorTo(int index);
    void MoveCursorBy(int delta);
    // Stops playback; an empty selection becomes the count notes from the cursor (backwards
    // when negative, clamped to the track). Returns the size of the selection afterwards.
    int SelectIfEmpty(int count);
    // The volume slider's scroll codes: 0-4 and 6-8 set the master volume from the slider's
    // position; 5 (thumb being dragged) does nothing.
    void OnVolumeScroll(int code);
    // Whether Shift is down for the cursor commands; tests replace the query (null: the
    // modifiers of the key that ran the command, else the keyboard's).
    void SetShiftQuery(std::function<bool()> query) { m_shiftQuery = std::move(query); }

    // IScoreEditorParent: queued, safe from the player's thread.
    void PostMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;
    void PostCommand(unsigned id) override;
    QWidget* Window() override { return this; }

    CScoreEditor& Editor() { return *m_pEditor; }
    IMainWindowPhone& Phone() { return *m_pPhone; }
    CCommandRouter* Router() const { return m_pRouter; }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    const std::vector<CBitmapButtonCtrl*>& NoteButtons() const { return m_noteButtons; }
    CScoreView* ScoreView() const { return m_pScoreView; }
    CKeyboardCtrl* Keyboard() const { return m_pKeyboard; }
    CTempoComboBox* TempoBox() const { return m_pTempo; }
    QSlider* VolumeSlider() const { return m_pVolume; }
    CTrackListCtrl* TrackList() const { return m_pTrackList; }
    const std::string& FilePath() const { return m_strFilePath; }
    const std::string& OpenPath() const { return m_strOpenPath; }
    const std::string& CommandLineFile() const { return m_strCommandLineFile; }
    std::string StatusText() const;
    // The status line's note that nothing can sound; empty while it is hidden.
    std::string AudioNoteText() const;
    std::string TitleBoxText() const;
    int WriteMode() const { return m_nWriteMode; }
    // Toolbar image index of the Write button (-1: none set).
    int WriteButtonImage() const { return m_nWriteImage; }
    // The connection-device flags of the window.
    struct DeviceFlags {
        bool cableOrBluetooth = false;
        bool irda = false;
        bool mail = false;
        bool manualInput = false;
        bool operator==(const DeviceFlags&) const = default;
    };
    const DeviceFlags& GetDeviceFlags() const { return m_deviceFlags; }
    bool MidiEditorWrite() const { return m_bMidiEditorWrite; }

    // Tests: called with the id whenever a command reaches its handler.
    void SetCommandTrace(std::function<void(unsigned)> trace) { m_trace = std::move(trace); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    // Scroll-on-play and repeat into the profile; StorePlayOptions also saves them at once.
    void WritePlayOptions();
    void StorePlayOptions();
    void CreateControls();
    void CreateNoteButtons(QFrame* panel);
    void RegisterCommands();
    // Registers handler for id behind the view-only guard and the trace.
    void Route(unsigned id, std::function<void()> handler);
    bool HandleAccelerator(QObject* watched, QKeyEvent* key);
    void TrimMenusAndToolbar();
    void FillTrackList();
    void FillTempoBox();
    void SavePlacement();

    // Command handlers.
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnImport(unsigned id);
    void OnSendRingtoneFile();
    // Puts the file at path on the phone under title; nothing when it cannot be read.
    void SendReadyFile(const std::string& path, const std::string& title);
    // Reads the RTTTL text or the old ringtone file in m_strOpenPath into the song.
    void ImportOlderFile(unsigned id);
    void OnTitleArtist();
    void OnInputRtttl();
    // Editing and note entry.
    void RegisterEditCommands();
    // Registers the state handler of id; the view-only edition keeps refused commands disabled.
    void RouteUpdate(unsigned id, std::function<void(CMyCmdUI&)> update);
    bool IsShiftDown() const;
    void OnNoteLength(int code);
    void OnRest(int code);
    void OnCut(bool cut);
    void OnPaste();
    void OnDelete(int direction);
    void OnSelectAll();
    void OnTransform(int pitchDelta, int lengthDelta, int toggles, int selectFirst);
    void OnUndoRedo(bool redo);
    void OnTempoChosen(bool focusScore);
    intptr_t OnPlayPosition(intptr_t track, intptr_t note);
    void UpdatePhoneCommandStates();
    // Phone and sending commands.
    void RegisterPhoneCommands();
    void SetWriteButton(unsigned mode, int image);
    void OnStartupPhoneCheck();
    void OnSetWriteMode(unsigned mode);
    void OnWrite();
    void OnWriteButton();
    void OnReadFromPhone();
    void OnDeleteAllRingtones();
    // Stops playback, prepares the device and runs op; refresh: the song may have changed.
    void RunPhoneOperation(const std::function<bool()>& op, bool refresh);
    // Playback, tracks, time signature, key, chords and backing.
    void RegisterTrackCommands();
    void OnPlaySolo();
    void OnPlay();
    void OnAddTrack();
    void OnEditTrack();
    void OnDeleteTrack();
    void OnMoveTrack(int delta);
    void OnTrackListSelection();
    void OnTrackVolume();
    void OnAutoBacking();
    void OnFirstBeat();
    void OnSetKey();
    void OnSetChords();
    // The audio tools and the support page.
    void RegisterToolCommands();
    void OnMidiEditor();
    void OnMp3Editor();
    void OnCdRipper();
    // Runs the MP3 editor on source (title CP932) and sends what it made.
    void RunMp3Editor(const std::string& source, std::string title);
    void OnOnlineSupport();
    // File > Export.
    void RegisterExportCommands();
    void OnExport(unsigned id);
    // MIDI and SMAF exports: the save dialog (the song file's path proposed), then writer's
    // file saved atomically; "Failed to open file." on any failure. True when written.
    bool SaveWithWriter(const std::string& filter, const std::string& defaultExt, CMidiBuilder& writer);

    CProfile m_profile{kProfileName};
    std::unique_ptr<IMainWindowPhone> m_pPhone;
    std::unique_ptr<CScoreEditor> m_pEditor;
    CCommandRouter* m_pRouter = nullptr;
    rtmenu::ToolbarImages m_toolbarImages;

    // Children (owned by Qt).
    QMenuBar* m_pMenuBar = nullptr;
    QToolBar* m_pToolBar = nullptr;
    CScoreView* m_pScoreView = nullptr;
    CKeyboardCtrl* m_pKeyboard = nullptr;
    CTempoComboBox* m_pTempo = nullptr;
    QSlider* m_pVolume = nullptr;
    CTrackListCtrl* m_pTrackList = nullptr;
    CSpecCharEdit* m_pTitleBox = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pAudioNote = nullptr;  // shown once the audio output was found missing
    QLabel* m_pWaveNote = nullptr;   // the last WAVE that could not be played, and why
    class IAudioSink* m_pNoticeSink = nullptr;  // the output that tells m_pAudioNote
    std::vector<CBitmapButtonCtrl*> m_noteButtons;

    std::string m_strAppName = kDefaultAppName;
    std::string m_strCommandLineFile;
    std::string m_strFilePath;
    std::string m_strOpenPath;
    std::string m_strOpenTitle;
    vxread::TitleFold m_openTitleFold;  // what the code page changed in m_strOpenTitle
    EditionFlags m_edition;
    unsigned m_nWriteMode = 0;
    int m_nWriteImage = -1;
    DeviceFlags m_deviceFlags;
    bool m_bSendFileAsks = true;
    bool m_bSendFileAvailable = false;
    bool m_bMidiEditorWrite = false;
    bool m_bInitDone = false;
    bool m_bPlacementSaved = false;
    bool m_bUpdatingStates = false;
    Qt::KeyboardModifiers m_acceleratorModifiers;  // of the key whose command runs
    bool m_bInAccelerator = false;
    std::function<bool()> m_shiftQuery;
    std::function<void(unsigned)> m_trace;
};
