// Phone and sending commands of the ringtone main window: Communication Setting, the
// start-up phone check, the communication modes and the Write button, Write, Read from
// phone, Delete All, the sending and manual-code commands, and the device change.
#include "ringtone/RingtoneComposerDlg.h"

#include "inet/VxInet.h"

#include "ringtone/RingtoneCommands.h"
#include "ringtone/ScoreView.h"
#include "ringtone/TempoComboBox.h"
#include "ringtone/TrackListCtrl.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MenuTrim.h"
#include "ui/MessageBox.h"
#include "vxext/DeviceModes.h"
#include "vxext/SpecCharEdit.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QToolBar>

using namespace rtcmd;

namespace rtphonecmd {

// Binds the phone commands to handlers that work through m_pPhone, and keeps the Write button in
// step with the phone's current device. The transfer handlers stop playback and prepare the device
// before they call the phone. The settings dialog, the start-up check and the device modes all
// lead to OnCurDeviceChanged, which sets the device flags and write mode and then refreshes the
// views. OnWriteButton later reads m_nWriteMode to choose the transfer. The score view and track
// list are given parts of the phone object, so replacing that object has to follow the order in
// ChangePhoneSettings.
constexpr int kPhoneSettingToolId = 7;
constexpr const char* kNoModelMessage =
    "Mobile phone was not set.  Set model from\nthe [Communication Setting] menu option.";
constexpr const char* kEraseQuestion =
    "Erase all downloadable ringtones on the phone?\nThis cannot be undone.";

// Write button image of a communication mode; -1 for an id that is not one.
int ModeImage(unsigned mode)
{
    for (const TransferMode& m : TransferModes())
        if (m.command == mode)
            return m.image;
    return -1;
}

} // namespace rtphonecmd

using namespace rtphonecmd;

// The handlers capture this and look up m_pPhone and m_pEditor when they run, so they need no new
// registration after ChangePhoneSettings has swapped the phone.
void CRingtoneComposerDlg::RegisterPhoneCommands()
{
    Route(ID_COMM_SETTING, [this] { ChangePhoneSettings(); });
    Route(ID_STARTUP_PHONE_CHECK, [this] { OnStartupPhoneCheck(); });
    Route(ID_WRITE, [this] { OnWrite(); });
    Route(ID_WRITE_BUTTON, [this] { OnWriteButton(); });
    Route(ID_READ, [this] { OnReadFromPhone(); });
    Route(ID_DELETE_ALL_RINGTONES, [this] { OnDeleteAllRingtones(); });

    // The last argument decides whether RunPhoneOperation refreshes the window as after a song
    // change.
    Route(ID_SEND_MELODY_INET, [this] { RunPhoneOperation([this] { return m_pPhone->SendMelodyByInternet(*m_pEditor); }, true); });
    Route(ID_SEND_SMS, [this] { RunPhoneOperation([this] { return m_pPhone->SendMelodyBySms(*m_pEditor); }, true); });
    Route(ID_SEND_RINGTONE_INET, [this] { RunPhoneOperation([this] { return m_pPhone->SendRingtoneByInternet(); }, false); });
    Route(ID_SEND_RINGTONE_MAIL, [this] { RunPhoneOperation([this] { return m_pPhone->SendRingtoneByMail(); }, false); });
    Route(ID_TEXT_INPUT, [this] { RunPhoneOperation([this] { return m_pPhone->InputManualCode(*m_pEditor); }, false); });
    Route(ID_SHOW_MANUAL_CODE,
          [this] { RunPhoneOperation([this] { return m_pPhone->DisplayManualInputCode(*m_pEditor); }, false); });
    // The internet library's upload settings, checked with the server.
    Route(ID_SET_SENDING_INET, [this] {
        // This command does not go through RunPhoneOperation, so it stops playback itself; no
        // device is prepared for it.
        m_pEditor->StopPlayback();
        VxiCertifyHttpServer(this);
    });

    // The device modes are the class library's commands over the transfer-mode table.
    std::vector<VxDeviceMode> deviceModes;
    for (const TransferMode& m : TransferModes())
        deviceModes.push_back({m.deviceType, m.command, m.image});
    for (unsigned id : {ID_DEVICE_CABLE, ID_DEVICE_IRDA, ID_DEVICE_MEMORY_STICK, ID_DEVICE_INTERNET, ID_DEVICE_MAIL,
                        ID_DEVICE_MANUAL}) {
        // The table is captured by value because the local vector is gone by the time a command
        // runs.
        Route(id, [this, id, deviceModes] {
            // Only a true result leads to OnCurDeviceChanged; otherwise the write mode and views
            // stay as they are.
            if (SelectDeviceMode(deviceModes, m_pPhone->PhoneObject(), id))
                OnCurDeviceChanged();
        });
        RouteUpdate(id, [this, deviceModes](CMyCmdUI& ui) {
            UpdateDeviceModeUI(deviceModes, m_pPhone->PhoneObject(), ui);
        });
    }

    // Communication modes: offered by device support, checked when current.
    const auto byCable = [this] {
        // One of the three is enough. They are the device numbers for which OnCurDeviceChanged
        // selects ID_MODE_NOTES.
        return m_pPhone->IsDeviceSupported(0) || m_pPhone->IsDeviceSupported(1) || m_pPhone->IsDeviceSupported(6);
    };
    struct ModeRule {
        unsigned id;
        std::function<bool()> offered;
    };
    const ModeRule rules[] = {
        {ID_MODE_NOTES, byCable},
        {ID_MODE_RINGTONE_FILE, [this, byCable] { return TakesRingtoneFiles(m_pPhone->GetMelodyFormat()) && byCable(); }},
        {ID_MODE_SMS, [this] { return m_pPhone->IsDeviceSupported(4); }},
        {ID_MODE_MANUAL, [this] { return m_pPhone->IsDeviceSupported(5); }},
    };
    for (const ModeRule& rule : rules) {
        // The id and the offered function are copied into the handlers, since rules is a local
        // array and a reference into it would dangle after registration.
        const unsigned id = rule.id;
        Route(id, [this, id] { OnSetWriteMode(id); });
        RouteUpdate(id, [this, id, offered = rule.offered](CMyCmdUI& ui) {
            ui.Enable(offered());
            ui.SetCheck(m_nWriteMode == id ? 1 : 0);
        });
    }
}

void CRingtoneComposerDlg::RemoveWithheldToolbarItems()
{
    RemoveCommands(m_pToolBar, kWithheldCommands);
    RemoveCommands(m_pToolBar, kToolbarOnlyWithheld);
}

// Mode, image and toolbar picture change together here. OnWriteButton and the mode check marks
// read m_nWriteMode, so setting it elsewhere would leave the picture out of step.
void CRingtoneComposerDlg::SetWriteButton(unsigned mode, int image)
{
    m_nWriteMode = mode;
    m_nWriteImage = image;
    rtmenu::SetToolbarButtonImage(m_pToolBar, m_toolbarImages, ID_WRITE_BUTTON, image);
}

bool CRingtoneComposerDlg::PrepareDevice() { return m_pPhone->PrepareUsingDevice(); }

// --- Phone settings and device ---

int CRingtoneComposerDlg::ChangePhoneSettings()
{
    // The dialog starts from the current device and writes the user's choice back through the
    // pointer. Any result but 1 leaves the old phone in place and returns 0.
    int device = m_pPhone->GetCurDevice();
    if (MainWindowServices::Current().RunPhoneSettingDialog(kPhoneSettingToolId, &device, this) != 1)
        return 0;
    {
        const CWaitCursor wait;
        std::unique_ptr<IMainWindowPhone> phone = MainWindowServices::Current().MakePhone();
        phone->SetCurDevice(device);
        phone->SyncAllPhoneInfo();
        // Nothing may point at the old phone once it is gone: hand the new one over first.
        m_pScoreView->SetPhone(&phone->ScorePhone());
        m_pTitleBox->ChangeSpecCharType(phone->GetSpecCharType());
        m_pTitleBox->update();
        m_pTrackList->Fill(*m_pEditor, &phone->GetCurCaps());
        // After the swap the local pointer owns the old phone, which is destroyed at the closing
        // brace, before OnCurDeviceChanged runs on the new one.
        m_pPhone.swap(phone);
    }
    OnCurDeviceChanged();
    return 1;
}

void CRingtoneComposerDlg::OnCurDeviceChanged()
{
    switch (m_pPhone->GetCurDevice()) {
    case 0:
    case 6:
        // Assigning the whole structure puts the flags not named here back to their defaults, so
        // no flag of the previous device survives. Device 4, for example, leaves mail set and the
        // mode at ID_MODE_SMS.
        m_deviceFlags = {.cableOrBluetooth = true};
        SetWriteButton(ID_MODE_NOTES, ModeImage(ID_MODE_NOTES));
        break;
    case 1:
        m_deviceFlags = {.irda = true};
        SetWriteButton(ID_MODE_NOTES, ModeImage(ID_MODE_NOTES));
        break;
    case 4:
        m_deviceFlags = {.mail = true};
        SetWriteButton(ID_MODE_SMS, ModeImage(ID_MODE_SMS));
        break;
    case 5:
        m_deviceFlags = {.manualInput = true};
        SetWriteButton(ID_MODE_MANUAL, ModeImage(ID_MODE_MANUAL));
        break;
    default:
        break;  // memory card and internet keep the mode and its image
    }
    m_pScoreView->SetPhone(&m_pPhone->ScorePhone());
    FillTrackList();
    FillTempoBox();
    UpdateStatusMessage();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::OnStartupPhoneCheck()
{
    // An id of zero or less means no phone has been chosen. A completed settings dialog has
    // already synced the new phone and refreshed the window, so the check ends here either way;
    // the message appears only after a cancel.
    if (m_pPhone->GetPhoneId() <= 0) {
        if (ChangePhoneSettings() == 0)
            VxMessageBox(kNoModelMessage, MB_OK, this);
        return;
    }
    if (!m_pPhone->IsSyncAllPhoneInfoDone()) {
        m_pPhone->SyncAllPhoneInfo();
        OnCurDeviceChanged();
    }
}

void CRingtoneComposerDlg::OnSetWriteMode(unsigned mode)
{
    // This must come first, because it resets the mode from the device. With device 0 and
    // ID_MODE_RINGTONE_FILE chosen, it sets ID_MODE_NOTES and the next line replaces that; in the
    // other order the user's choice would be lost.
    OnCurDeviceChanged();
    SetWriteButton(mode, ModeImage(mode));
    // All four ids are updated so that the check mark also leaves the previous mode.
    CMyCmdUI::DoUpdateEx(this, {ID_MODE_NOTES, ID_MODE_RINGTONE_FILE, ID_MODE_SMS, ID_MODE_MANUAL});
}

// --- Transfers ---

void CRingtoneComposerDlg::OnWrite()
{
    // Tested before playback is stopped, so a refused write leaves the song playing.
    if (!CheckPhoneSupport())
        return;
    m_pEditor->StopPlayback();
    if (!PrepareDevice())
        return;
    m_pPhone->WriteMelody(*m_pEditor);
    // The editor may hold the adapted song whatever the transfer gave.
    RefreshAfterSongChange();
}

void CRingtoneComposerDlg::OnWriteButton()
{
    switch (m_nWriteMode) {
    case ID_MODE_NOTES:
        OnWrite();
        break;
    case ID_MODE_RINGTONE_FILE:
        // Forgotten even when the dialog is then cancelled.
        m_strFilePath.clear();
        m_strOpenPath.clear();
        OnSendRingtoneFile();
        break;
    case ID_MODE_SMS:
        ExecuteCommand(ID_SEND_SMS);
        break;
    case ID_MODE_MANUAL:
        ExecuteCommand(ID_SHOW_MANUAL_CODE);
        break;
    default:
        break;
    }
    // Reached after each mode, even when the transfer gave up early, since those returns only
    // leave the called method.
    UpdateStatusMessage();
}

void CRingtoneComposerDlg::OnReadFromPhone()
{
    m_pEditor->StopPlayback();
    if (!CheckPhoneSupport())
        return;
    // With a reader, the save question comes before the device is prepared. Without one, the
    // device is prepared first, and the save question follows only if BrowseFiles returns false;
    // the code then still goes on to ReadMelody.
    if (m_pPhone->HasMelodyReader()) {
        if (!SaveModified() || !PrepareDevice())
            return;
    } else {
        // A format without a reader: the phone's files are browsed and saved instead, when the
        // phone offers them; the song stays, so nothing needs saving.
        if (!PrepareDevice() || m_pPhone->BrowseFiles(this) || !SaveModified())
            return;
    }
    const auto result = m_pPhone->ReadMelody([this](const CSong& song) { m_pEditor->SetSong(song, false); });
    if (result == IMainWindowPhone::ReadResult::notDecodable) {
        m_pPhone->ShowNotSupportedMessage(2);
        return;
    }
    if (result != IMainWindowPhone::ReadResult::read)
        return;  // the phone has told why
    // The song now comes from the phone, so the window must no longer tie it to the file that was
    // open before.
    SetCurrentFile({});
    RefreshAfterSongChange();
}

void CRingtoneComposerDlg::OnDeleteAllRingtones()
{
    m_pEditor->StopPlayback();
    if (!CheckPhoneSupport() || !PrepareDevice())
        return;
    // Asked only once the device is ready; any answer but Yes leaves the phone's ringtones alone.
    if (VxMessageBox(kEraseQuestion, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    m_pPhone->EraseAllMelodies();
    RefreshAfterSongChange();
}

void CRingtoneComposerDlg::RunPhoneOperation(const std::function<bool()>& op, bool refresh)
{
    m_pEditor->StopPlayback();
    if (!PrepareDevice())
        return;
    // The result is not used: the refresh depends on the flag alone, so it also follows an
    // operation that returned false.
    op();
    if (refresh)
        RefreshAfterSongChange();
}
