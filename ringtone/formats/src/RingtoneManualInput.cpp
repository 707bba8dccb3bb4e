// Key-press code: shown for typing into the phone, and typed back into notes.
#include "ringtone/RingtonePhone.h"

#include "ringtone/KeyCodeRecord.h"
#include "ringtone/ManualInputDlgs.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/ScoreEditor.h"

#include "vxext/CommEngOpener.h"
#include "ui/MessageBox.h"

namespace ringtonemanualinput {

// The DLL calls this during the conversion; user is the string in DisplayManualInputCode that
// receives the text.
int32_t TextProc(const CE_PhoneFormatData* data, void* user) {
    ReceiveKeyCodeText(data, *static_cast<std::string*>(user));
    return 1;
}

// Only a key-press record with notes changes the editor.
void NotesProc(const MelodyRecord* record, void* user) {
    CNoteArray notes;
    if (KeyCodeRecordToNotes(record, notes))
        static_cast<CScoreEditor*>(user)->InsertNotes(notes);
}

} // namespace ringtonemanualinput

// Shows the key presses for the first track only. The track becomes a key-code record, the DLL
// turns that into text through TextProc, and the dialog displays it. True means that the user
// closed the dialog with OK.
bool CRingtonePhone::DisplayManualInputCode(CScoreEditor& editor) {
    CRingtonePhoneInfo* info = GetCurRingtoneInfo();
    if (!IsPhoneSpecified() || !info || !info->CanConvertTo) {
        VxMessageBox(RingtonePhoneText(IDS_NO_MANUAL_CODE_DISPLAY), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const CSong& song = editor.Song();
    // A song without tracks passes null, so TrackToKeyCodeRecord has to cope with that.
    std::vector<uint8_t> data = TrackToKeyCodeRecord(song.GetSize() > 0 ? song.GetAt(0) : nullptr);

    int type = 0;
    if (GetPhoneId() == kMotorolaV60) {
        CManualInputTypeDlg dlg;
        dlg.DoModal();
        type = dlg.m_nType;
    }
    CRingtonePhoneDll* dll = GetRingtoneDll();
    CCommEngOpener opener(CE_DEVICE_MANUAL, dll, this);
    if (!opener.CreateOnly())
        return false;
    // The function pointer is tested because a DLL may not offer this call. The type has to be set
    // before the conversion below.
    if (GetPhoneId() == kMotorolaV60 && dll->CE_CmSetMotorolaType)
        dll->Call(dll->CE_CmSetMotorolaType, static_cast<int32_t>(type));

    // The record only borrows the buffer of data, which must therefore stay unchanged until the
    // DLL call has returned.
    MelodyRecord record{};
    record.nFormat = kKeyCodeFormat;
    record.nDataSize = static_cast<int32_t>(data.size());
    record.pData = data.data();
    std::string text;
    const bool converted = dll->Call(dll->CE_CmConvertToPhoneFormat, static_cast<int32_t>(CE_DEVICE_MANUAL),
                                     static_cast<const MelodyRecord*>(&record), &ringtonemanualinput::TextProc,
                                     static_cast<void*>(&text)) != 0;
    data.clear();
    if (!converted)
        return false;
    if (!showCommunicateMessageBefore(1, info->MsgBeforeWriting(), true))
        return false;
    CInputCodeDlg dlg(text);
    if (dlg.DoModal() != IDOK)
        return false;
    showCommunicateMessageAfter(2, info->MsgAfterWriting());
    return true;
}

// The reverse way: the typed text goes to the DLL, and NotesProc inserts the resulting notes into
// the editor while the call is still running. The return value reports the DLL call, not whether
// notes were inserted.
bool CRingtonePhone::InputManualCode(CScoreEditor& editor) {
    CRingtonePhoneInfo* info = GetCurRingtoneInfo();
    if (!IsPhoneSpecified() || !info || !info->CanConvertFrom) {
        VxMessageBox(RingtonePhoneText(IDS_NO_MANUAL_CODE_INPUT), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CInputTextDlg dlg;
    if (dlg.DoModal() != IDOK)
        return false;
    CE_PhoneFormatData data{};
    data.nKind = 1;
    // Points into the dialog's string, so dlg must outlive the call.
    data.pData = reinterpret_cast<const uint8_t*>(dlg.m_strText.c_str());
    // The count includes the terminating zero: a text of 5 characters is passed as 6.
    data.nCount = static_cast<int32_t>(dlg.m_strText.size() + 1);
    CRingtonePhoneDll* dll = GetRingtoneDll();
    CCommEngOpener opener(CE_DEVICE_MANUAL, dll, this);
    if (!opener.CreateOnly())
        return false;
    return dll->Call(dll->CE_CmConvertFromPhoneFormat, static_cast<int32_t>(CE_DEVICE_MANUAL),
                     static_cast<const CE_PhoneFormatData*>(&data), &ringtonemanualinput::NotesProc,
                     static_cast<void*>(&editor)) != 0;
}
