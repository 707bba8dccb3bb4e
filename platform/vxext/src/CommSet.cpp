/*
 * Keeps one connection profile in memory and maps it to the CommSet section of an ini file.
 * Constructing an object loads the file at once, so a short-lived object can change one setting
 * and save without losing the others. SetBTDevInfo changes memory only, so a save has to follow it
 * for the change to last. The stored phone id also decides the model key and which tools are
 * offered.
 */
#include "vxext/CommSet.h"

#include "vxext/PhoneSpecList.h"

#include "common/PhoneTables.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"

namespace {
constexpr const char* kSection = "CommSet";
}

CCommSet::CCommSet() {
    LoadProfileSettings();
}

std::string CCommSet::SettingsPath() {
    return vxfs::ConfigFolder() + "/CommSettings.ini";
}

bool CCommSet::LoadProfileSettings() {
    CIniFile ini;
    // A failed load returns before the first assignment, so the members keep the values they had.
    if (!ini.Load(SettingsPath()))
        return false;
    m_nDeviceType = ini.GetInt(kSection, "DeviceType", 0);
    m_nCOMPort = ini.GetInt(kSection, "COMPort", -1);
    m_nBTCOMPort = ini.GetInt(kSection, "BTCOMPort", -1);
    m_nPhoneId = ini.GetInt(kSection, "PHONEID", 0);
    m_strBTName = ini.GetString(kSection, "BTDeviceName");
    m_strBTAddress = ini.GetString(kSection, "BTDeviceAddress");
    return true;
}

bool CCommSet::SaveProfileSettings() const {
    // Keep whatever else the file holds.
    CIniFile ini(SettingsPath());
    ini.SetInt(kSection, "DeviceType", m_nDeviceType);
    ini.SetInt(kSection, "COMPort", m_nCOMPort);
    ini.SetInt(kSection, "BTCOMPort", m_nBTCOMPort);
    ini.SetInt(kSection, "PHONEID", m_nPhoneId);
    ini.SetString(kSection, "BTDeviceName", m_strBTName);
    ini.SetString(kSection, "BTDeviceAddress", m_strBTAddress);
    return ini.SaveAs(SettingsPath());
}

void CCommSet::SetBTCOMPort(int port, int save) {
    m_nBTCOMPort = port;
    if (save)
        SaveProfileSettings();
}

std::string CCommSet::GetModelKey() const {
    const char* key = GetPhoneModelKey(m_nPhoneId);
    return key ? key : "";
}

bool CCommSet::GetBTDevInfo(CBTDeviceInfo* info) const {
    // The address alone decides whether a device is stored. A null info just asks that question.
    if (m_strBTAddress.empty())
        return false;
    if (info) {
        info->name = m_strBTName;
        info->address = m_strBTAddress;
        info->port = m_nBTCOMPort;
    }
    return true;
}

void CCommSet::SetBTDevInfo(const CBTDeviceInfo& info) {
    m_strBTName = info.name;
    m_strBTAddress = info.address;
    m_nBTCOMPort = info.port;
}

bool CCommSet::IsToolSupported(int toolId) const {
    // Ids 1 to 999 are refused here, while 0 and negative ids go on to the lookup.
    if (m_nPhoneId > 0 && m_nPhoneId < 1000)
        return false;  // pseudo-models
    CPhoneSpecList list(nullptr, 1);
    const CPhoneSpec* spec = list.FindPhoneSpec(m_nPhoneId);
    // An id that has no spec counts as supporting the tool.
    return !spec || spec->SupportsTool(toolId);
}
