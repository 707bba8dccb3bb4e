/*
 * Drives ringtone transfers for the currently selected phone and device. Phone info is
 * synchronised per device type, through the engine DLL or, for mail, from a row of the ringtone
 * info table, and the transfers then read the resulting record for format and permission. Writing
 * a score runs it through a converter, asks the user about changes, encodes it and hands the bytes
 * to a comm operator that the base class executes. Reading and erasing go straight to such an
 * operator. The converter comes from a replaceable factory.
 */
#include "ringtone/RingtonePhone.h"

#include "ringtone/MelodyCommOperator.h"
#include "ringtone/RingtoneInfoFile.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/ScoreEditor.h"

#include "vxext/PhoneCommDlg.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include <new>

namespace {

int CountNotes(const CSong& song) {
    int n = 0;
    for (int t = 0; t < song.GetSize(); ++t)
        n += song.GetAt(t)->GetNoteCount();
    return n;
}

} // namespace

CRingtonePhone::CRingtonePhone(const CMyLocale* pLocale)
    : CPhoneBase(kToolId, new CRingtonePhoneDll, pLocale), m_converterFactory(CreateMelodyConverter) {
    // Called from this constructor's body because a virtual call such as CreatePhoneInfo reaches
    // the override here only once the CPhoneBase constructor has finished.
    initializeAllPhoneInfo();
}

CRingtonePhone::~CRingtonePhone() = default;

std::unique_ptr<CPhoneInfoBase> CRingtonePhone::CreatePhoneInfo(int nDeviceType) {
    return std::make_unique<CRingtonePhoneInfo>(nDeviceType);
}

CRingtonePhoneDll* CRingtonePhone::GetRingtoneDll() const {
    // The static cast relies on the constructor having given the base class a CRingtonePhoneDll;
    // passing another DLL type there would make this cast undefined.
    return static_cast<CRingtonePhoneDll*>(GetDll());
}

CRingtonePhoneInfo* CRingtonePhone::GetRingtoneInfo(int nDeviceType) const {
    // Gives null when the record is absent or of another type, so callers test the result.
    return dynamic_cast<CRingtonePhoneInfo*>(GetPhoneInfo(nDeviceType));
}

int CRingtonePhone::GetDefaultTempo() const {
    const CRingtonePhoneInfo* info = GetCurRingtoneInfo();
    return info ? info->GetDefaultTempo() : CRingtonePhoneInfo::kDefaultTempo;
}

std::vector<int> CRingtonePhone::GetTempos() const {
    std::vector<int> tempos;
    if (const CRingtonePhoneInfo* info = GetCurRingtoneInfo())
        for (int i = 0; i < ClampCount(info->NumTempos, CRingtonePhoneInfo::kNumTempos); ++i)
            tempos.push_back(info->GetTempo(i));
    return tempos;
}

void CRingtonePhone::SetConverterFactory(MelodyConverterFactory factory) {
    // An empty factory restores CreateMelodyConverter, so m_converterFactory stays callable and
    // WriteMelody need not test it.
    m_converterFactory = factory ? std::move(factory) : MelodyConverterFactory(CreateMelodyConverter);
}

// The result and nError are separate answers: true with CE_ERR_NO_PHONE_INFO means the device type
// was handled but there is no record for it, while false means the sync failed.
bool CRingtonePhone::onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError) {
    if (!CPhoneBase::onSyncPhoneInfo(pInfo, bAskEngine, bSilent, nError))
        return false;
    auto* info = dynamic_cast<CRingtonePhoneInfo*>(pInfo);
    if (!info)
        return false;
    switch (info->DeviceType()) {
    case CE_DEVICE_CABLE:
    case CE_DEVICE_IRDA:
    case CE_DEVICE_MEMORY_CARD:
    case CE_DEVICE_MANUAL:
    case CE_DEVICE_BLUETOOTH: {
        if (!bAskEngine) {
            nError = CE_ERR_NO_PHONE_INFO;
            return true;
        }
        CRingtonePhoneDll* dll = GetRingtoneDll();
        // The record travels as the user pointer and comes back to RingtonePhoneInfoProc, which
        // copies the engine's data into it.
        if (dll->Call(dll->CE_CmGetPhoneInfo, static_cast<int32_t>(info->DeviceType()), &RingtonePhoneInfoProc,
                      static_cast<void*>(info))) {
            info->MakeDeviceSupported();
            return true;
        }
        // A failed call that stored no error becomes CE_ERR_UNKNOWN, so nError is not left at
        // zero. Only the plain lack of phone info still counts as handled.
        nError = dll->GetStoredErr() ? dll->GetStoredErr() : CE_ERR_UNKNOWN;
        return nError == CE_ERR_NO_PHONE_INFO;
    }
    case CE_DEVICE_INTERNET:
        nError = CE_ERR_NO_PHONE_INFO;
        return true;
    case CE_DEVICE_MAIL: {
        const std::optional<RingtoneInfoRow> row = CRingtoneInfoFile::Find(CRingtoneInfoFile::DefaultPath(), GetModelKey());
        if (!row) {
            nError = CE_ERR_NO_PHONE_INFO;
            return true;
        }
        // SetMelodyFormat resets the whole record to defaults before it sets the format, so
        // anything else the record should hold has to be set after it.
        info->SetMelodyFormat(row->mailType);
        info->MakeDeviceSupported();
        return true;
    }
    default:
        return false;
    }
}

bool CRingtonePhone::WriteMelody(CScoreEditor& editor) {
    CRingtonePhoneInfo* info = GetCurRingtoneInfo();
    if (!info || !info->CanSet) {
        showNotSupportedMessage(1);
        return false;
    }
    CVxTempFolder temp("~VX");
    std::vector<uint8_t> bytes;
    {
        // This block ends the wait cursor and destroys the converter before the transfer starts.
        // The adapted song is a reference obtained from the converter, so it is used only inside
        // the block.
        CWaitCursor wait;
        std::unique_ptr<IMelodyConverter> converter;
        try {
            converter = m_converterFactory(info->MelodyFormat, editor.Song(), *info, GetModelKey());
        } catch (const std::bad_alloc&) {
            return false;  // like a format without a converter: silently
        }
        if (!converter)
            return false;
        CSong& adapted = converter->Read();
        // Counted on the adapted song, not the editor's, because that is the one to be encoded.
        if (CountNotes(adapted) == 0) {
            VxMessageBox(RingtonePhoneText(IDS_NO_NOTES_TO_SEND), MB_OK | MB_ICONINFORMATION);
            return false;
        }
        // Refusing the conversion leaves the editor's song as it was; m_bNoConvertPrompt accepts
        // the changes without asking.
        if (converter->IsChanged()) {
            if (!m_bNoConvertPrompt && !converter->ConfirmConversion())
                return false;
            editor.SetSong(adapted, true);
        }
        converter->Encode(bytes);
    }
    if (bytes.empty()) {
        VxMessageBox(RingtonePhoneText(IDS_NO_NOTES_TO_SEND), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Fetched after the possible SetSong, so title and artist belong to the song the editor holds
    // now.
    const CSong& song = editor.Song();
    const std::string title = cp932::ToLowerAscii(song.m_strTitle.empty() ? RingtonePhoneText(IDS_UNTITLED)
                                                                          : song.m_strTitle);
    CMelodyCommOperator op(GetCurDevice(), GetRingtoneDll(), this);
    op.SetData(info->MelodyFormat, bytes, title, song.m_strArtist);
    return internalPutData(op);
}

bool CRingtonePhone::WriteRingtoneFile(const uint8_t* data, size_t size, const std::string& title,
                                       const std::string& artist) {
    // A null pointer is accepted only with size 0, which goes on as an empty melody.
    if (!data && size > 0)
        return false;
    std::vector<uint8_t> bytes;
    {
        CCommProgressDlg progress;
        progress.SetMessage("Reading " + title + "\nPlease wait...");
        progress.Create();
        if (size > 0)
            bytes.assign(data, data + size);
        progress.Close();
    }
    const CRingtonePhoneInfo* info = GetCurRingtoneInfo();
    CMelodyCommOperator op(GetCurDevice(), GetRingtoneDll(), this);
    // Without a current record the format is sent as 0; CanSet is not consulted here, unlike in
    // WriteMelody.
    op.SetData(info ? info->MelodyFormat : 0, bytes, title, artist);
    return internalPutData(op);
}

bool CRingtonePhone::ReadMelody(RingtoneMelody& melody) {
    CMelodyCommOperator op(GetCurDevice(), GetRingtoneDll(), this);
    if (!internalGetData(op))
        return false;
    // The caller's melody is filled only after a successful transfer, so a failure leaves its old
    // contents.
    melody.format = op.GetFormat();
    melody.bytes = op.GetBytes();
    melody.title = op.GetTitle();
    melody.artist = op.GetArtist();
    return true;
}

bool CRingtonePhone::EraseAllMelodies() {
    CMelodyCommOperator op(GetCurDevice(), GetRingtoneDll(), this);
    return internalEraseData(op);
}
