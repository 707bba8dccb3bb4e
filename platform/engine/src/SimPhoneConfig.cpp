/*
 * Edits the ini file that gives a simulated phone its faults, ringtone options and capabilities.
 * The constructor loads the model's settings, the setters change the copy in memory, and Save must
 * follow for the changes to reach the file.
 */
#include "engine/SimPhoneConfig.h"

#include "core/FileUtil.h"

namespace {
std::string Section(int deviceType) {
    return "Device" + std::to_string(deviceType);
}
} // namespace

CSimPhoneConfig::CSimPhoneConfig(const std::string& modelKey) : m_folder(ModelFolder(modelKey)) {
    m_ini.Load(IniPath());
}

std::string CSimPhoneConfig::ModelFolder(const std::string& modelKey) {
    return vxfs::JoinSafe(vxfs::DataFolder() + "/SimPhone", modelKey);
}

// Replaces the earlier list: names A and B are stored as "A,B".
void CSimPhoneConfig::SetMissing(const std::vector<std::string>& entryNames) {
    std::string list;
    for (const auto& n : entryNames)
        list += (list.empty() ? "" : ",") + n;
    m_ini.SetString("Faults", "Missing", list);
}

void CSimPhoneConfig::SetFailure(const std::string& entryName, int errorCode) {
    m_ini.SetInt("Faults", entryName, errorCode);
}

void CSimPhoneConfig::ClearFailure(const std::string& entryName) {
    m_ini.DeleteValue("Faults", entryName);
}

// The call number becomes part of the key: CE_CmSetMelody with n = 2 gives CE_CmSetMelody@2.
// ClearFailure with the plain name leaves that key in place.
void CSimPhoneConfig::SetFailureOnCall(const std::string& entryName, int n, int errorCode) {
    m_ini.SetInt("Faults", entryName + "@" + std::to_string(n), errorCode);
}

void CSimPhoneConfig::SetRingtoneOptions(bool inMemory, bool midiWithoutExtension) {
    m_ini.SetInt("Ringtones", "InMemory", inMemory ? 1 : 0);
    m_ini.SetInt("Ringtones", "MidiWithoutExtension", midiWithoutExtension ? 1 : 0);
}

// Type 0, data set Cm, offset 84 and the value 1030 give Cm.84=1030 in section Device0.
void CSimPhoneConfig::SetCapability(int deviceType, const std::string& dataSet, size_t offset,
                                    const std::vector<int32_t>& values) {
    std::string list;
    for (int32_t v : values)
        list += (list.empty() ? "" : ",") + std::to_string(v);
    m_ini.SetString(Section(deviceType), dataSet + "." + std::to_string(offset), list);
}

void CSimPhoneConfig::SetCapabilityText(int deviceType, const std::string& dataSet, size_t offset,
                                        const std::string& text) {
    // The key is the same as in SetCapability, so the later call for an offset wins; the prefix
    // tells text from numbers.
    m_ini.SetString(Section(deviceType), dataSet + "." + std::to_string(offset), "text:" + text);
}

void CSimPhoneConfig::SetCapabilitySize(int deviceType, const std::string& dataSet, int size) {
    m_ini.SetInt(Section(deviceType), dataSet + ".Size", size);
}

void CSimPhoneConfig::RemoveDevice(int deviceType) {
    m_ini.DeleteSection(Section(deviceType));
}

bool CSimPhoneConfig::Save() {
    return vxfs::MakeDirectories(m_folder) && m_ini.SaveAs(IniPath());
}
