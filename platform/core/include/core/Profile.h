#pragma once
// Per-program profile: one INI file "<program>.ini" under $XDG_CONFIG_HOME/Velantrix/
// (or ~/.config/Velantrix/). Every write is saved at once (atomically).

#include "core/IniFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WindowPlacement {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
};

class CProfile {
public:
    // programName such as "VxRingtone"; the file is ConfigFolder()/programName + ".ini".
    explicit CProfile(const std::string& programName);
    // A profile over an explicit file (tests, the shared communication settings).
    static CProfile AtPath(const std::string& iniPath);

    int GetProfileInt(const std::string& section, const std::string& entry, int def) const;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& def = {}) const;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
    // Binary values are stored as hexadecimal text; nullopt when missing or malformed.
    std::optional<std::vector<uint8_t>> GetProfileBinary(const std::string& section, const std::string& entry) const;
    bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::vector<uint8_t>& data);
    bool DeleteSection(const std::string& section);

    // Window placement under the given section (values "X", "Y", "Width", "Height", "Maximized").
    std::optional<WindowPlacement> GetWindowPlacement(const std::string& section) const;
    bool WriteWindowPlacement(const std::string& section, const WindowPlacement& wp);

    const std::string& Path() const { return m_path; }

private:
    CProfile() = default;
    void Reload() const;
    // Saves unless the text equals before (the text as loaded).
    bool SaveIfChanged(const std::string& before) const;

    std::string m_path;
    mutable CIniFile m_ini;
};
