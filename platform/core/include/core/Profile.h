#pragma once
// Per-program profile: one INI file "<program>.ini" under $XDG_CONFIG_HOME/Velantrix/
// (or ~/.config/Velantrix/). Writes are collected per file for the whole process: every object
// over the file sees them at once, and the file is saved (atomically, once) when the last object
// over it goes, at Flush, or at exit. A change the user confirmed calls Flush.
// A save that fails keeps the writes collected for the next try (also when the last object over
// the file has gone). A file that exists but cannot be read is never replaced: a save over it
// fails with the read's error, so values only the file holds are not lost.

#include "core/IniFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A profile file whose collected writes could not be saved, and why (an errno value).
struct ProfileSaveFailure {
    std::string path;
    int osError = 0;
};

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

    // The file as it reads now (as on disk, with the collected writes over it); false when the
    // file cannot be read.
    bool ReadInto(CIniFile& ini) const;

    // Saves the collected writes of this file now; false when the save failed (they stay
    // collected for the next try), with the errno in *osError. Re-reads the file first, so other
    // programs' changes stay.
    bool Flush(int* osError = nullptr);
    // Flush for every file with collected writes (the programs' exit); each file that failed is
    // added to *failures.
    static bool FlushAll(std::vector<ProfileSaveFailure>* failures = nullptr);
    // Counts the writes collected in this process so far: a failure told once need not be told
    // again until something new was collected.
    static uint64_t WriteCount();

    const std::string& Path() const { return m_path; }

private:
    struct Pending;
    friend struct CProfileExitSave;
    CProfile() = default;
    void Attach();
    static std::shared_ptr<Pending> MakePending(const std::string& path);
    // The file as on disk with the collected writes applied.
    void Reload() const;
    // Collects a write: value set (nullopt: the whole section deleted).
    void Collect(const std::string& section, const std::string& entry, std::optional<std::string> value);

    std::string m_path;
    std::shared_ptr<Pending> m_pending;
    mutable CIniFile m_ini;
};
