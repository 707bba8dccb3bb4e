#pragma once
// INI file with the Windows private-profile semantics the programs rely on:
// section and value names compare without ASCII case, values are trimmed,
// integers parse like GetPrivateProfileInt (optional sign, leading decimal digits,
// anything else gives 0 for the rest; a missing or empty value gives the default),
// a value in matching single or double quotes is read without them,
// writing creates the file and the section, and a section can be deleted.
// Text is kept as bytes (CP932 or UTF-8, whatever the caller stores).

#include <map>
#include <string>
#include <vector>

class CIniFile {
public:
    CIniFile() = default;
    // Loads path when it exists; a missing file is an empty INI.
    explicit CIniFile(std::string path);

    // false when unreadable (missing counts as empty, true); *osError gets the errno then.
    bool Load(const std::string& path, int* osError = nullptr);
    bool LoadFromString(const std::string& text);
    // Writes atomically; false on failure (the old file stays whole), with the errno in *osError.
    bool Save(int* osError = nullptr) const;
    bool SaveAs(const std::string& path, int* osError = nullptr) const;
    std::string ToString() const;
    const std::string& Path() const { return m_path; }

    bool HasSection(const std::string& section) const;
    bool HasValue(const std::string& section, const std::string& key) const;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def = {}) const;
    int GetInt(const std::string& section, const std::string& key, int def = 0) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const std::string& section) const;

    void SetString(const std::string& section, const std::string& key, const std::string& value);
    void SetInt(const std::string& section, const std::string& key, int value);
    void DeleteValue(const std::string& section, const std::string& key);
    void DeleteSection(const std::string& section);

private:
    // A raw entry is a line kept only to be written back (a comment, a line without '=');
    // value holds the text as stored (quotes still on).
    struct Entry { std::string key, value; bool raw = false; };
    struct Section { std::string name; std::vector<Entry> entries; };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::string m_path;
    std::vector<std::string> m_preamble;  // lines before the first section, kept as they were
    std::vector<Section> m_sections;      // file order is kept
};

// Parses an integer the way GetPrivateProfileInt does ("  -12abc" -> -12, "x" -> 0).
int ParseProfileInt(const std::string& text);
