#pragma once
// Writes the simulated phone's INI file for one model: capability values per device and
// fault switches. Used by tests and by anyone preparing a simulated phone by hand.

#include "core/IniFile.h"

#include <cstdint>
#include <string>
#include <vector>

class CSimPhoneConfig {
public:
    // The model's store is DataFolder()/SimPhone/<modelKey>/.
    explicit CSimPhoneConfig(const std::string& modelKey);

    static std::string ModelFolder(const std::string& modelKey);
    const std::string& Folder() const { return m_folder; }
    std::string IniPath() const { return m_folder + "/SimPhone.ini"; }

    // The module withdraws these entry points for the model.
    void SetMissing(const std::vector<std::string>& entryNames);
    // The named step fails with this error code.
    void SetFailure(const std::string& entryName, int errorCode);
    void ClearFailure(const std::string& entryName);
    // Only the n-th call (from 1, per engine) of the named step fails with this code.
    void SetFailureOnCall(const std::string& entryName, int n, int errorCode);
    // The ringtone list: entries held in memory instead of files; names of ".mid" files
    // given without their extension.
    void SetRingtoneOptions(bool inMemory, bool midiWithoutExtension);
    // Folders of the phone's files and of its ringtones (one sub-folder per category).
    std::string FilesFolder() const { return m_folder + "/Wu"; }
    std::string RingtonesFolder() const { return m_folder + "/Ringtones"; }
    // 32-bit values from byte offset (>= 16) of the data set's capability record.
    void SetCapability(int deviceType, const std::string& dataSet, size_t offset, const std::vector<int32_t>& values);
    void SetCapabilityText(int deviceType, const std::string& dataSet, size_t offset, const std::string& text);
    void SetCapabilitySize(int deviceType, const std::string& dataSet, int size);
    void RemoveDevice(int deviceType);

    bool Save();

private:
    std::string m_folder;
    CIniFile m_ini;
};
