/*
 * Builds and runs the main window of the ringtone editor. The constructor makes the phone, the
 * score editor, the controls and the command table; the first show then fits menus, toolbar and
 * title to the edition. Menu, toolbar and key commands meet in m_pRouter, which has the
 * application's router next in line, and Route wraps the handlers with the view-only check.
 * Handlers work on the song in m_pEditor, after which the refresh methods bring the controls up to
 * date. Edition flags and name must be set before the window is first shown.
 */
#include "ringtone/RingtoneComposerDlg.h"

#include "common/PhoneTables.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/RingtoneComposerApp.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MenuTrim.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"
#include "ui/SettingsSave.h"
#include "vxext/VxAppBase.h"
#include "vxext/CommSet.h"

#include "ringtone/BitmapButtonCtrl.h"
#include "audio/AudioSink.h"
#include "ringtone/KeyboardCtrl.h"
#include "ringtone/PlayerOutputs.h"
#include "ringtone/NoteButtonArt.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/ScoreView.h"
#include "ringtone/TempoComboBox.h"
#include "ringtone/TrackListCtrl.h"
#include "vxext/SpecCharEdit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

using namespace rtcmd;

namespace {

constexpr const char* kTrackFullMessage = "It exceeds the maximum number of notes that can be saved in one track.";
constexpr int kToolRingtone = 7;

// Song and model texts are CP932 bytes and must pass through here before Qt shows them.
QString FromCp932(const std::string& s) { return QString::fromStdString(cp932::ToUtf8(s)); }

} // namespace

CRingtoneComposerDlg::CRingtoneComposerDlg(const std::string& commandLineFile, QWidget* parent)
    : QDialog(parent), m_strCommandLineFile(commandLineFile)
{
    setObjectName(QStringLiteral("RingtoneComposerDlg"));
    SetControlId(this, 516);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setWindowIcon(rtmenu::DrawProgramIcon());

    m_pPhone = MainWindowServices::Current().MakePhone();
    // The records are fetched before the editor is made, because the editor starts with the
    // default tempo the phone reports.
    m_pPhone->SyncAllPhoneInfo();
    CCommSet().SetBTCOMPort(-1, 1);
    m_pEditor = std::make_unique<CScoreEditor>(this, m_pPhone->GetDefaultTempo());
    // The editor's own setting is the default, so a profile without this entry leaves it as it is.
    m_pEditor->SetScrollOnPlay(m_profile.GetProfileInt("Option", "PlayScoreView", m_pEditor->IsScrollOnPlay()) != 0);
    m_pEditor->SetRepeat(m_profile.GetProfileInt("Option", "PlayInfinitely", m_pEditor->IsRepeat()) != 0);

    m_pRouter = new CCommandRouter(this);
    // Without an application object the window still works, with its own commands only.
    if (CRingtoneComposerApp* app = CRingtoneComposerApp::Current())
        m_pRouter->SetNext(app->Router());
    CreateControls();
    RegisterCommands();
    // Connecting comes last, when both the controls and their handlers exist.
    m_pRouter->Connect();
    // The filter sits on the whole application so that keys are seen before the focused control
    // takes them. HandleAccelerator therefore has to sort out other windows itself.
    qApp->installEventFilter(this);
}

CRingtoneComposerDlg::~CRingtoneComposerDlg()
{
    // The sink is shared and can outlive this window, while its callbacks hold pointers to two of
    // the window's labels.
    if (m_pNoticeSink) {
        m_pNoticeSink->SetNoOutputNotice({});
        m_pNoticeSink->SetWaveNotice({});
    }
    qApp->removeEventFilter(this);
    // Hiding the window takes the focus from the tempo box after the editor is gone.
    disconnect(m_pTempo, nullptr, this, nullptr);
    disconnect(m_pVolume, nullptr, this, nullptr);
    // Reads both options from the editor, so it has to run before the editor is freed.
    WritePlayOptions();
    // Playback must end and the view be detached first, or the editor could still draw into a view
    // that is being taken down.
    m_pEditor->StopPlayback();
    m_pEditor->SetView(nullptr);
    // Left to Qt, child widgets would go only in the base class destructor, after this class's
    // members are gone. Deleting a child by hand also takes it off its parent's list, so it is not
    // deleted twice.
    delete m_pKeyboard;
    m_pKeyboard = nullptr;
    m_pEditor.reset();
    delete m_pScoreView;
    m_pScoreView = nullptr;
    // The score view was given a pointer to the phone's score interface, so the phone is freed
    // after the view.
    m_pPhone.reset();
}

// --- Controls ---

void CRingtoneComposerDlg::CreateControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 0, 4, 2);
    root->setSpacing(3);

    m_pMenuBar = new QMenuBar(this);
    // The menus must be complete before the constructor connects the router.
    rtmenu::BuildMainMenu(m_pMenuBar);
    root->setMenuBar(m_pMenuBar);

    m_pToolBar = new QToolBar(this);
    SetControlId(m_pToolBar, IDC_TOOLBAR);
    m_toolbarImages = rtmenu::LoadToolbarImages(vxfs::ProgramFolder() + "/Ringtone");
    rtmenu::BuildMainToolbar(m_pToolBar, m_toolbarImages, rtmenu::BuildWriteModeMenu(this));
    root->addWidget(m_pToolBar);

    // Tempo, volume and the title box.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tempo"), this));
    m_pTempo = new CTempoComboBox(this);
    m_pTempo->setMinimumContentsLength(4);
    SetControlId(m_pTempo, IDC_TEMPO);
    top->addWidget(m_pTempo);
    top->addWidget(new QLabel(QStringLiteral("Volume"), this));
    m_pVolume = new QSlider(Qt::Horizontal, this);
    m_pVolume->setRange(0, 100);
    m_pVolume->setFixedWidth(110);
    SetControlId(m_pVolume, IDC_VOLUME);
    top->addWidget(m_pVolume);
    // Shows title and artist only.
    m_pTitleBox = new CSpecCharEdit(m_pPhone->GetSpecCharType(), this);
    m_pTitleBox->SetLimitText(CSpecCharEdit::kMaxLimit);
    m_pTitleBox->setReadOnly(true);
    m_pTitleBox->setEnabled(false);
    SetControlId(m_pTitleBox, IDC_TITLE);
    top->addWidget(m_pTitleBox, 1);
    root->addLayout(top);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    SetControlId(panel, IDC_NOTE_PANEL);
    CreateNoteButtons(panel);
    root->addWidget(panel);

    // Track list beside the score.
    auto* middle = new QHBoxLayout;
    m_pTrackList = new CTrackListCtrl(this);
    // The 90 here and the 40 for the keyboard below are dialog units, so these sizes grow with the
    // font.
    m_pTrackList->setFixedWidth(CDialogUnits::For(this).ToPixelsX(90));
    SetControlId(m_pTrackList, IDC_TRACKS);
    connect(m_pTrackList, &QAbstractItemView::doubleClicked, this, [this] { OnTrackListDoubleClick(); });
    middle->addWidget(m_pTrackList);
    // The view is given pointers to the editor and the phone, which is why the constructor makes
    // both before the controls.
    m_pScoreView = new CScoreView(m_pEditor.get(), &m_pPhone->ScorePhone(), nullptr, &m_profile, this);
    SetControlId(m_pScoreView, IDC_SCORE);
    m_pScoreView->SetChordAnalysis(&CSongChordAnalysis::Instance());
    m_pScoreView->setMinimumHeight(120);
    middle->addWidget(m_pScoreView, 1);
    root->addLayout(middle, 1);

    m_pKeyboard = new CKeyboardCtrl(this);
    m_pKeyboard->setFixedHeight(CDialogUnits::For(this).ToPixelsY(40));
    SetControlId(m_pKeyboard, IDC_KEYBOARD);
    root->addWidget(m_pKeyboard);

    auto* statusLine = new QHBoxLayout;
    m_pStatus = new QLabel(this);
    m_pStatus->setFrameShape(QFrame::StyledPanel);
    m_pStatus->setFrameShadow(QFrame::Sunken);
    SetControlId(m_pStatus, IDC_STATUS);
    statusLine->addWidget(m_pStatus, 1);
    m_pAudioNote = new QLabel(QStringLiteral("No audio output is available"), this);
    m_pAudioNote->setFrameShape(QFrame::StyledPanel);
    m_pAudioNote->setFrameShadow(QFrame::Sunken);
    m_pAudioNote->setToolTip(QStringLiteral("No audio output is available: notes and sounds are not played."));
    m_pAudioNote->hide();
    SetControlId(m_pAudioNote, IDC_AUDIO_NOTE);
    statusLine->addWidget(m_pAudioNote);
    // A WAVE of the audio track that cannot be played: the last such, with why.
    m_pWaveNote = new QLabel(this);
    m_pWaveNote->setFrameShape(QFrame::StyledPanel);
    m_pWaveNote->setFrameShadow(QFrame::Sunken);
    m_pWaveNote->hide();
    SetControlId(m_pWaveNote, IDC_WAVE_NOTE);
    statusLine->addWidget(m_pWaveNote);
    root->addLayout(statusLine);
    // The output is looked for at the first sound, maybe on the player's thread.
    m_pNoticeSink = PlaybackServices::Current().sink;
    // There may be no sink at all; the two notes then just stay hidden.
    if (m_pNoticeSink)
        m_pNoticeSink->SetNoOutputNotice([note = m_pAudioNote] {
            // The queued call moves the work to the label's own thread, as widgets may not be
            // touched from another. With the label as context, Qt drops a call still waiting when
            // the label is deleted.
            QMetaObject::invokeMethod(note, [note] { note->show(); }, Qt::QueuedConnection);
        });
    if (m_pNoticeSink)
        m_pNoticeSink->SetWaveNotice([note = m_pWaveNote](const std::string& text) {
            // Copied before queuing, because the text is passed by reference and may be gone when
            // the queued call runs.
            const QString shown = QString::fromStdString(text);
            QMetaObject::invokeMethod(
                note,
                [note, shown] {
                    note->setText(shown);
                    note->setToolTip(shown);
                    note->show();
                },
                Qt::QueuedConnection);
        });

    // Completes the link in the other direction: the view got the editor when it was made, and the
    // editor can learn of the view only now.
    m_pEditor->SetView(m_pScoreView);
    m_pKeyboard->SetRange(28, 69);  // all 61 keys
    CDialogUnits::For(this).Resize(this, 386, 306);
}

void CRingtoneComposerDlg::CreateNoteButtons(QFrame* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    for (const NoteButton& nb : rtcmd::NoteButtons()) {
        auto* b = new CBitmapButtonCtrl(nb.latching, panel);
        // The command id doubles as the control id, and that is what ties a button to its handler.
        // The panel owns the buttons; m_noteButtons only lists them so that the view-only edition
        // can disable them.
        SetControlId(b, int(nb.command));
        b->SetBitmap(DrawNoteButtonStrip(nb.bitmap), kNoteButtonMask);
        b->setToolTip(QString::fromUtf8(nb.toolTip));
        // The size comes from the picture, so it can be asked for only after SetBitmap.
        b->setFixedSize(b->ImageSize());
        row->addWidget(b);
        m_noteButtons.push_back(b);
    }
    row->addStretch(1);
}

// --- Commands ---

void CRingtoneComposerDlg::Route(unsigned id, std::function<void()> handler)
{
    // The edition is checked at each run and not at registration, because the constructor
    // registers the commands before SetEditionFlags is called.
    m_pRouter->OnCommand(id, [this, id, handler = std::move(handler)] {
        if (m_edition.viewOnly && IsViewOnlyRefused(id))
            return;  // the view-only edition changes nothing, whatever sent the command
        // The trace sees a command before its handler runs, and never one that was refused.
        if (m_trace)
            m_trace(id);
        handler();
    });
}

void CRingtoneComposerDlg::RegisterCommands()
{
    Route(ID_FILE_NEW, [this] { OnFileNew(); });
    Route(ID_FILE_OPEN, [this] { OnFileOpen(); });
    Route(ID_FILE_SAVE, [this] { OnFileSave(); });
    Route(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    // Six import commands share one handler. Each closure keeps its own copy of the id, so the
    // handler can tell which format was asked for.
    for (unsigned id : {ID_IMPORT_MIDI, ID_IMPORT_RTTTL, ID_IMPORT_IMELODY, ID_IMPORT_EMELODY, ID_IMPORT_KWS,
                        ID_IMPORT_VRT})
        Route(id, [this, id] { OnImport(id); });
    Route(ID_SEND_RINGTONE_FILE, [this] { OnSendRingtoneFile(); });
    Route(ID_TITLE_ARTIST, [this] { OnTitleArtist(); });
    Route(ID_PLAY_SAMPLE, [this] { OpenSongFile({}, true); });
    Route(ID_INPUT_RTTTL, [this] { OnInputRtttl(); });
    // A key of the on-screen keyboard.
    m_pRouter->OnCommand(IDC_KEYBOARD, [this] { OnKeyboardKey(m_pKeyboard->GetPressedKey()); });
    // Keys of the on-screen keyboard go round Route and are not traced; OnKeyboardKey makes the
    // view-only check for them itself.
    m_pRouter->OnUpdate(IDC_KEYBOARD, [](CMyCmdUI&) {});
    RegisterExportCommands();
    RegisterEditCommands();
    RegisterTrackCommands();
    RegisterPhoneCommands();
    RegisterToolCommands();

    // Add Auto Backing needs a note in the current track.
    RouteUpdate(ID_AUTO_BACKING, [this](CMyCmdUI& ui) {
        // A song without a current track counts the same as an empty track: the item is off.
        const CTrack* track = m_pEditor->GetCurTrackPtr();
        ui.Enable(track && track->GetNoteCount() > 0);
    });
    m_pRouter->OnMessage(WM_UNUSED_2816, [](intptr_t, intptr_t) -> intptr_t { return 0; });
}

bool CRingtoneComposerDlg::ExecuteCommand(unsigned id) { return m_pRouter->Execute(id); }

void CRingtoneComposerDlg::PostMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    VxPostMessage(this, message, wParam, lParam);
}

void CRingtoneComposerDlg::PostCommand(unsigned id) { VxPostCommand(this, id); }

// Accelerator table 100: keys pressed anywhere in the window run their command first,
// except the editing keys of a text field that takes typing.
bool CRingtoneComposerDlg::HandleAccelerator(QObject* watched, QKeyEvent* key)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys meant for another window, such as an open dialog, are left alone.
    if (!w || w->window() != this)
        return false;
    const unsigned id = rtmenu::FindAccelerator(key->keyCombination());
    if (id == 0)
        return false;
    // In a field that takes typing, a key bound to delete or paste has to edit the text and not
    // the score. A read-only field gets no such exception.
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly()) {
        const bool textKey = id == ID_CURSOR_LEFT || id == ID_CURSOR_RIGHT || id == ID_CURSOR_START ||
                             id == ID_CURSOR_END || id == ID_EDIT_DELETE || id == ID_EDIT_BACKSPACE ||
                             id == ID_EDIT_UNDO || id == ID_EDIT_REDO || id == ID_EDIT_CUT || id == ID_EDIT_COPY ||
                             id == ID_EDIT_PASTE || id == ID_EDIT_SELECT_ALL || id == ID_STOP;
        if (textKey)
            return false;
    }
    // The cursor commands read Shift from the key that ran them.
    const QScopedValueRollback<bool> inKey(m_bInAccelerator, true);
    // Both rollbacks restore the old values on return, so a command run later from a menu does not
    // pick up a Shift that is no longer held.
    const QScopedValueRollback<Qt::KeyboardModifiers> mods(m_acceleratorModifiers, key->modifiers());
    ExecuteCommand(id);
    // The key counts as used even if the command was refused or did nothing; the focused control
    // does not see it.
    return true;
}

bool CRingtoneComposerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return HandleAccelerator(watched, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep Qt's own shortcuts (and the dialog's default button) off the table's keys.
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (w && w->window() == this && rtmenu::FindAccelerator(key->keyCombination()) != 0) {
            // Accepting this event tells Qt to deliver the key as an ordinary press instead of
            // running a shortcut. That press then comes back to this filter and runs the command.
            event->accept();
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Initialisation ---

void CRingtoneComposerDlg::showEvent(QShowEvent* event)
{
    // A window can be shown many times, for instance after being hidden. Waiting for the first
    // show also lets the application set name and flags after the constructor.
    if (!m_bInitDone)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CRingtoneComposerDlg::OnInitDialog()
{
    if (m_bInitDone)
        return;
    // Set before the work starts, so that a show event arriving during a message box below does
    // not begin it again.
    m_bInitDone = true;

    // Write button: the image of the current device's transfer mode.
    unsigned writeMode = m_nWriteMode;
    // A device type without a row in the table keeps the current write mode and passes -1, which
    // means no image.
    int image = -1;
    for (const TransferMode& mode : TransferModes())
        if (mode.deviceType == m_pPhone->GetCurDevice()) {
            writeMode = mode.command;
            image = mode.image;
            break;
        }
    SetWriteButton(writeMode, image);

    setWindowTitle(FromCp932(m_strAppName));
    // A stored size of zero or less is ignored. The plain geometry is set before maximising, so
    // that leaving the maximised state has a size to return to.
    if (const auto wp = m_profile.GetWindowPlacement("MainWindow"); wp && wp->width > 0 && wp->height > 0) {
        setGeometry(wp->x, wp->y, wp->width, wp->height);
        if (wp->maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    SetCurrentFile({});
    RefreshAfterSongChange();
    CVxAppBase::PostCmdIfSplashDone(this, ID_STARTUP_PHONE_CHECK);
    setAcceptDrops(true);
    if (!m_strCommandLineFile.empty())
        VxPostCommand(this, ID_FILE_NEW);

    TrimMenusAndToolbar();
    // Off from the start; the update handler in RegisterCommands allows it once the current track
    // has a note.
    for (QAction* a : FindActions(this, int(ID_AUTO_BACKING)))
        a->setEnabled(false);

    m_strFilePath.clear();
    m_strOpenPath.clear();
    m_bSendFileAsks = true;
    // The check has already told the user that the model does not fit, so the settings open at
    // once to choose another.
    if (!CheckPhoneSupport())
        ExecuteCommand(ID_COMM_SETTING);
}

void CRingtoneComposerDlg::TrimMenusAndToolbar()
{
    // These go in every edition; the removals after them depend on the edition flags.
    RemoveCommands(m_pMenuBar, kWithheldCommands);
    RemoveWithheldToolbarItems();
    if (m_edition.hideSupportLinks)
        RemoveCommands(m_pMenuBar, kSupportLinkIds);
    // Taking away menu and toolbar items is not enough here, because the note buttons, tempo box
    // and volume slider are controls of their own and have to be disabled too.
    if (m_edition.viewOnly) {
        RemoveCommands(m_pMenuBar, kViewOnlyMenuIds);
        RemoveCommands(m_pToolBar, kViewOnlyToolbarIds);
        // Nothing that edits the song: the note buttons, tempo and volume.
        for (CBitmapButtonCtrl* b : m_noteButtons)
            b->setEnabled(false);
        m_pTempo->setEnabled(false);
        m_pVolume->setEnabled(false);
    }
    // This flag works the other way round: the tools are removed where it is not set, which by
    // FlagsForEdition means in all editions but 0 and 7.
    if (!m_edition.audioTools) {
        RemoveCommands(m_pMenuBar, kAudioToolIds);
        RemoveCommands(m_pToolBar, kAudioToolIds);
    }
    // Uses the same profile from which InitInstance reads the stored language at the start.
    if (m_edition.languageMenu)
        CVxAppBase::AddLanguageMenu(m_pMenuBar, 3, kProfileName);
}

// --- Refresh ---

void CRingtoneComposerDlg::FillTrackList() { m_pTrackList->Fill(*m_pEditor, &m_pPhone->GetCurCaps()); }

// Depends on both the phone's capabilities and the song's tempo, so the box has to be filled again
// when either changes.
void CRingtoneComposerDlg::FillTempoBox() { m_pTempo->Fill(&m_pPhone->GetCurCaps(), m_pEditor->Song().m_nTempo); }

void CRingtoneComposerDlg::RefreshAfterSongChange()
{
    FillTrackList();
    FillTempoBox();
    // Comes last so that the states are worked out with the lists already showing the new song.
    UpdateCommandStates();
}

void CRingtoneComposerDlg::UpdateTitleArtistLabel()
{
    const CSong& song = m_pEditor->Song();
    const std::string title = song.m_strTitle.empty() ? "No title" : song.m_strTitle;
    const std::string artist = song.m_strArtist.empty() ? "No artist" : song.m_strArtist;
    m_pTitleBox->SetWindowText(title + " / " + artist);
}

std::string CRingtoneComposerDlg::TitleBoxText() const { return m_pTitleBox->GetWindowText(); }

void CRingtoneComposerDlg::UpdateStatusMessage()
{
    std::string text = m_pPhone->GetModelName();
    // Without a model name the connection is left out altogether.
    if (text.empty()) {
        text = "Phone not Selected";
    } else {
        // Settings are read anew at each call, so a port changed in the meantime shows up. With
        // model "X", device 0 and port 3 the line reads "Model Setting: X / COM3".
        const CCommSet settings;
        text += " / ";
        switch (m_pPhone->GetCurDevice()) {
        case 1:
            text += "IrDA";
            break;
        case 0:
            if (settings.GetCOMPort() > 0)
                text += "COM" + std::to_string(settings.GetCOMPort());
            else
                text += "Not Connected";
            break;
        case 6:
            text += settings.GetBTCOMPort() > 0 ? "Bluetooth" : "Not Connected";
            break;
        case 5:
            text += "Manual Input";
            break;
        case 4:
            text += "SMS Transfer";
            break;
        default:
            break;
        }
    }
    // The text is put together in CP932, as the model name arrives, and converted once at the end;
    // StatusText converts it back.
    m_pStatus->setText(FromCp932("Model Setting: " + text));
}

std::string CRingtoneComposerDlg::StatusText() const { return cp932::FromUtf8(m_pStatus->text().toStdString()); }

std::string CRingtoneComposerDlg::AudioNoteText() const
{
    // Asks whether the label would show if the window did, so the answer is right even while the
    // window itself is hidden.
    return m_pAudioNote->isVisibleTo(this) ? m_pAudioNote->text().toStdString() : std::string();
}

bool CRingtoneComposerDlg::CheckPhoneSupport()
{
    const CCommSet settings;
    const int id = settings.GetPHONEID();
    // No phone chosen passes as supported, so a new profile does not start with this message.
    if (id <= 0 || settings.IsToolSupported(kToolRingtone))
        return true;
    const char* name = GetPhoneModelName(id);
    char text[512];
    // A name too long for the buffer is cut off, and the text still ends properly.
    std::snprintf(text, sizeof text,
                  "The currently selected phone (%s) is not supported by the Ringtone Editor.\n\n"
                  "Please select a different phone.",
                  name ? name : "");
    VxMessageBox(text, MB_OK | MB_ICONINFORMATION, this, kDefaultAppName);
    return false;
}

// --- Keyboard and track list ---

void CRingtoneComposerDlg::OnKeyboardKey(int pitch)
{
    if (m_edition.viewOnly || pitch == CKeyboardCtrl::kNoKey)
        return;
    const CTrack* track = m_pEditor->GetCurTrackPtr();
    if (!track)
        return;  // a song without tracks takes no notes; there is nothing to say
    // InsertNote can fail for more than one reason. Only a track that has reached kMaxNotes brings
    // up the message; any other failure stays silent.
    if (m_pEditor->InsertNote(pitch))
        UpdateCommandStates();
    else if (track->GetNoteCount() >= CTrack::kMaxNotes)
        VxMessageBox(kTrackFullMessage, MB_OK, this);
}

void CRingtoneComposerDlg::OnTrackListDoubleClick()
{
    if (m_edition.viewOnly)
        return;
    ExecuteCommand(ID_EDIT_TRACK);
}

// --- Closing ---

void CRingtoneComposerDlg::SavePlacement()
{
    // Only the first call writes; later ones leave the stored placement alone.
    if (m_bPlacementSaved)
        return;
    m_bPlacementSaved = true;
    // For a maximised window this is the size it had before, which goes with the separate
    // maximised flag. If Qt has no such size, the current geometry is used.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    m_profile.WriteWindowPlacement("MainWindow", {g.x(), g.y(), g.width(), g.height(), isMaximized()});
}

void CRingtoneComposerDlg::closeEvent(QCloseEvent* event)
{
    // Playback stops before the save question, so it stays stopped even if the user then decides
    // to keep the window open.
    m_pEditor->StopPlayback();
    // False keeps the window open, and nothing about its placement is written yet.
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    SavePlacement();
    event->accept();
    // Ends the exec() that RunModal waits in. The base closeEvent is not called, because it would
    // go through reject(), which here calls close() again.
    done(0);
}

void CRingtoneComposerDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape has no command here: it leaves a menu or a drag, never the window.
    if (event->key() == Qt::Key_Escape) {
        // Passed on to QDialog, Escape would reject the dialog and so close the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CRingtoneComposerDlg::reject()
{
    // Anything that rejects the window goes through the save question.
    close();
}

void CRingtoneComposerDlg::WritePlayOptions()
{
    // Section and key names must match those the constructor reads; the options are stored as 1 or
    // 0.
    m_profile.WriteProfileInt("Option", "PlayScoreView", m_pEditor->IsScrollOnPlay() ? 1 : 0);
    m_profile.WriteProfileInt("Option", "PlayInfinitely", m_pEditor->IsRepeat() ? 1 : 0);
}

// An option the user took is on disk at once, as the window's end writes it.
void CRingtoneComposerDlg::StorePlayOptions()
{
    WritePlayOptions();
    // The values have to be in the profile before this call, which saves what is there.
    VxSaveSettings(this);
}
