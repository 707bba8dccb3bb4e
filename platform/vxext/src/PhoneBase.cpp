/*
 * Runs get, put and erase transfers for one phone model and keeps a capability record per device
 * type. The three internal entry points share RunTransfer, which checks the settings, asks the
 * user, runs the engine through RunSteps and reports the outcome. RunSteps either talks to the
 * phone or goes through storage, depending on the operator's device type. initializeAllPhoneInfo
 * has to run before SyncAllPhoneInfo, since the sync skips device types without a record.
 */
#include "vxext/PhoneBase.h"

#include "vxext/CommEngOperator.h"
#include "vxext/CommSet.h"
#include "vxext/PhoneDllBase.h"
#include "vxext/PhoneSpecList.h"

#include "common/PhoneTables.h"
#include "core/FileUtil.h"
#include "ui/MessageBox.h"

#include <cstring>

namespace {

// One player is shared by every CPhoneBase object; it stays empty, and the guide silent, until
// SetSoundGuidePlayer is called.
std::function<void(const std::string&)>& SoundPlayer() {
    static std::function<void(const std::string&)> player;
    return player;
}

// These device types talk to the phone itself. The others, such as memory card or mail, exchange
// data through storage and cannot erase.
bool ReachesPhone(int device) {
    return device == CE_DEVICE_CABLE || device == CE_DEVICE_IRDA || device == CE_DEVICE_BLUETOOTH;
}

} // namespace

CPhoneBase::CPhoneBase(int nToolId, CPhoneDllBase* pDll, const CMyLocale* pLocale)
    : m_nToolId(nToolId), m_pDll(pDll), m_pLocale(pLocale) {
    CCommSet set;
    m_nPhoneId = set.GetPHONEID();
    SetCurDevice(set.GetDeviceType());
}

CPhoneBase::~CPhoneBase() = default;

std::unique_ptr<CPhoneInfoBase> CPhoneBase::CreatePhoneInfo(int nDeviceType) {
    return std::make_unique<CPhoneInfoBase>(nDeviceType);
}

bool CPhoneBase::onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool, bool, int& nError) {
    nError = 0;
    return pInfo && pInfo->DeviceType() >= 0 && pInfo->DeviceType() < CE_DEVICE_COUNT;
}

void CPhoneBase::initializeAllPhoneInfo() {
    for (int d = 0; d < CE_DEVICE_COUNT; ++d)
        m_records[d] = CreatePhoneInfo(d);
}

// Updates each existing record and, if the engine was asked, stores the result in the profile. One
// failing record makes the return value false but does not stop the others, and m_bSyncDone is set
// either way.
bool CPhoneBase::SyncAllPhoneInfo(bool bAskEngine) {
    CCommEngOpener opener(m_nCurDevice, m_pDll.get(), this);
    if (bAskEngine && IsPhoneSpecified())
        opener.CreateOnly();  // when this fails the queries fail with its error
    bool ok = true;
    for (auto& rec : m_records) {
        if (!rec)
            continue;
        int error = 0;
        if (!onSyncPhoneInfo(rec.get(), bAskEngine, false, error)) {
            ok = false;
            continue;
        }
        // SaveProfileSettings only changes the profile in memory, so FlushProfile must follow to
        // write it out. A record that reported an error is not stored.
        if (error == 0 && bAskEngine) {
            rec->SaveProfileSettings();
            rec->FlushProfile();
        }
    }
    opener.CloseAndDestroy();
    m_bSyncDone = true;
    return ok;
}

// A value out of range is ignored and the previous device type stays, so m_nCurDevice is not
// changed to an index outside m_records.
void CPhoneBase::SetCurDevice(int nDeviceType) {
    if (nDeviceType >= 0 && nDeviceType < CE_DEVICE_COUNT)
        m_nCurDevice = nDeviceType;
}

CPhoneInfoBase* CPhoneBase::GetPhoneInfo(int nDeviceType) const {
    if (nDeviceType < 0 || nDeviceType >= CE_DEVICE_COUNT)
        return nullptr;
    return m_records[nDeviceType].get();
}

bool CPhoneBase::IsDeviceSupported(int nDeviceType) const {
    const CPhoneInfoBase* rec = GetPhoneInfo(nDeviceType);
    return rec && rec->IsDeviceSupported();
}

std::string CPhoneBase::GetModelKey() const {
    const char* key = GetPhoneModelKey(m_nPhoneId);
    return key ? key : "";
}

std::string CPhoneBase::GetModelName() const {
    const char* name = GetPhoneModelName(m_nPhoneId);
    return name ? name : "";
}

std::string CPhoneBase::GetCarrierName() const {
    CPhoneSpecList list(m_pLocale, 1);
    const CPhoneSpec* spec = list.FindPhoneSpec(m_nPhoneId);
    return spec ? spec->carrier : "";
}

// The comparison ignores case, so docomo gives 1 as well. An unknown phone has an empty carrier
// name and ends at 0.
int CPhoneBase::GetSpecCharTypeByCarrierName() const {
    const std::string carrier = GetCarrierName();
    if (vxfs::EqualsNoCase(carrier, "DoCoMo"))
        return 1;
    if (vxfs::EqualsNoCase(carrier, "au"))
        return 2;
    if (vxfs::EqualsNoCase(carrier, "J-PHONE"))
        return 3;
    return 0;
}

void CPhoneBase::SetBTCOMPort(int nPort, int nSave) {
    CCommSet set;
    set.SetBTCOMPort(nPort, nSave);
}

// Bluetooth needs a chosen device besides the model; for other device types the model is enough.
// With bShowMessages false the answer comes without a message box.
bool CPhoneBase::PrepareUsingDevice(bool bShowMessages) {
    if (!IsPhoneSpecified()) {
        if (bShowMessages)
            VxMessageBox("The mobile phone model is not set.\nSelect the model in the communication settings.",
                         MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (m_nCurDevice == CE_DEVICE_BLUETOOTH && !CCommSet().GetBTDevInfo(nullptr)) {
        if (bShowMessages)
            VxMessageBox("No Bluetooth device is set.\nSelect the device in the communication settings.",
                         MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}

bool CPhoneBase::internalGetData(CCommEngOperator& op) {
    return RunTransfer(op, Run::get);
}

bool CPhoneBase::internalPutData(CCommEngOperator& op) {
    return RunTransfer(op, Run::put);
}

bool CPhoneBase::internalEraseData(CCommEngOperator& op) {
    return RunTransfer(op, Run::erase);
}

bool CPhoneBase::RunTransfer(CCommEngOperator& op, Run run) {
    if (!PrepareUsingDevice(true))
        return false;
    // Erasing happens on the phone itself, so a storage device type is refused before the user is
    // asked to get the phone ready.
    if (run == Run::erase && !ReachesPhone(op.GetDeviceType())) {
        showNotSupportedMessage(3);
        return false;
    }
    const CPhoneInfoBase* rec = GetPhoneInfo(op.GetDeviceType());
    // Without a record the texts stay empty, and an empty text makes the message functions below
    // skip their box.
    const std::string before = !rec ? "" : run == Run::get ? rec->MsgBeforeReading() : rec->MsgBeforeWriting();
    const std::string after = !rec ? "" : run == Run::get ? rec->MsgAfterReading() : rec->MsgAfterWriting();
    if (run == Run::put)
        PlaySoundGuide(4);
    if (!showCommunicateMessageBefore(1, before, true))
        return false;
    if (!RunSteps(op, run)) {
        // A cancelled run ends without an error box.
        if (op.GetLastErr() != CE_ERR_CANCELLED)
            DisplayCommErrMsg(op.GetLastErr());
        return false;
    }
    if (run == Run::put)
        PlaySoundGuide(8);
    showCommunicateMessageAfter(2, after);
    return true;
}

// Leaves the reason for a failure in the operator's last error, where RunTransfer reads it. The
// error is cleared first so that one from an earlier run is not reported.
bool CPhoneBase::RunSteps(CCommEngOperator& op, Run run) {
    op.SetLastErr(0);
    if (!op.CreateOnly())
        return false;
    bool ok = false;
    if (ReachesPhone(op.GetDeviceType())) {
        ok = op.OpenOnly();
        if (ok)
            ok = run == Run::get ? op.ReadFromPhone() : run == Run::put ? op.WriteToPhone() : op.EraseOnPhone();
    } else if (run == Run::put) {
        op.ClearPhoneData();
        ok = op.ConvertToPhoneFormat() && op.PutToStorage();
    } else {
        // The loop stops at the first item that fails to convert. If GetFromStorage failed, it
        // breaks before converting anything.
        ok = op.GetFromStorage();
        for (const auto& item : op.GetPhoneData()) {
            if (!ok)
                break;
            CE_PhoneFormatData data{};  // only the pointer and count are ours; the rest stays zero
            data.pData = item.bytes.data();
            data.nCount = static_cast<int32_t>(item.bytes.size());
            ok = op.ConvertFromPhoneFormat(&data);
        }
    }
    // Read before closing, because CloseAndDestroy may replace the last error. The saved value is
    // put back when a step failed, and 0 becomes CE_ERR_UNKNOWN so that the failure does not show
    // code 0.
    const int error = op.GetLastErr();
    const bool closed = op.CloseAndDestroy();
    if (!ok) {
        op.SetLastErr(error ? error : CE_ERR_UNKNOWN);
        return false;
    }
    return closed;  // a failed close keeps its own error
}

// Returns false only if the user was asked and did not choose OK; RunTransfer then stops before
// RunSteps.
bool CPhoneBase::showCommunicateMessageBefore(int, const std::string& text, bool bAsk) {
    if (text.empty())
        return true;
    if (!bAsk) {
        VxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    return VxMessageBox(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

void CPhoneBase::showCommunicateMessageAfter(int, const std::string& text) {
    if (!text.empty())
        VxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

// nKind counts from 1 while the table counts from 0: 3 picks what[2], erasing. Other values take
// the general phrase instead of reading past the table.
void CPhoneBase::showNotSupportedMessage(int nKind) {
    static const char* const what[] = {"writing", "reading", "erasing"};
    const char* w = nKind >= 1 && nKind <= 3 ? what[nKind - 1] : "this operation";
    VxMessageBox(std::string("The selected mobile phone does not support ") + w +
                     " this data through the selected connection.",
                 MB_OK | MB_ICONINFORMATION);
}

std::string CPhoneBase::CommErrText(int nError) {
    std::string text = "Communication with the mobile phone failed.";
    switch (nError) {
    case CE_ERR_LOAD_FAILED:
        text += "\nThe communication module of the selected phone could not be loaded.";
        break;
    case CE_ERR_NO_ENTRY:
        text += "\nThe communication module does not offer this function.";
        break;
    case CE_ERR_NOT_OPEN:
        text += "\nThe mobile phone is not connected.";
        break;
    case CE_ERR_TOO_LARGE:
        text += "\nThe data is larger than the mobile phone accepts; it was not written.";
        break;
    case CE_ERR_DEVICE:
        text += "\nThe selected connection device cannot be used.";
        break;
    default:
        break;
    }
    return text + "\n(Error code: " + std::to_string(nError) + ")";
}

void CPhoneBase::DisplayCommErrMsg(int nError) {
    VxMessageBox(CommErrText(nError), MB_OK | MB_ICONEXCLAMATION);
}

void CPhoneBase::SetSoundGuidePlayer(std::function<void(const std::string&)> player) {
    SoundPlayer() = std::move(player);
}

// Sound 4 is looked up as Sounds/Guide4.wav in the program folder. A missing player or file just
// means no sound.
void CPhoneBase::PlaySoundGuide(int nSound) {
    if (!c_bEnableSound || !SoundPlayer())
        return;
    const std::string path = vxfs::ProgramFolder() + "/Sounds/Guide" + std::to_string(nSound) + ".wav";
    if (vxfs::FileExists(path))
        SoundPlayer()(path);
}
