#include "core/Profile.h"

#include "core/FileUtil.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

CProfile::CProfile(const std::string& programName)
    : m_path(vxfs::JoinSafe(vxfs::ConfigFolder(), programName + ".ini"))
{
}

CProfile CProfile::AtPath(const std::string& iniPath)
{
    CProfile p;
    p.m_path = iniPath;
    return p;
}

// Every call reads the file again, so several objects (and programs) sharing one file
// see each other's writes, and a write changes only the value it names.
void CProfile::Reload() const
{
    m_ini.Load(m_path);
}

// A write that changes nothing leaves the file alone: programs write their settings back at
// every close, and each save of the file waits for the disk.
bool CProfile::SaveIfChanged(const std::string& before) const
{
    return m_ini.ToString() == before || m_ini.Save();
}

int CProfile::GetProfileInt(const std::string& section, const std::string& entry, int def) const
{
    Reload();
    return m_ini.GetInt(section, entry, def);
}

bool CProfile::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    Reload();
    const std::string before = m_ini.ToString();
    m_ini.SetInt(section, entry, value);
    return SaveIfChanged(before);
}

std::string CProfile::GetProfileString(const std::string& section, const std::string& entry,
                                       const std::string& def) const
{
    Reload();
    return m_ini.GetString(section, entry, def);
}

bool CProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                  const std::string& value)
{
    Reload();
    const std::string before = m_ini.ToString();
    m_ini.SetString(section, entry, value);
    return SaveIfChanged(before);
}

std::optional<std::vector<uint8_t>> CProfile::GetProfileBinary(const std::string& section,
                                                                const std::string& entry) const
{
    Reload();
    if (!m_ini.HasValue(section, entry))
        return std::nullopt;
    const std::string hex = m_ini.GetString(section, entry);
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> data;
    data.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        data.push_back(uint8_t(hi << 4 | lo));
    }
    return data;
}

bool CProfile::WriteProfileBinary(const std::string& section, const std::string& entry,
                                  const std::vector<uint8_t>& data)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(data.size() * 2);
    for (uint8_t b : data) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return WriteProfileString(section, entry, hex);
}

bool CProfile::DeleteSection(const std::string& section)
{
    Reload();
    if (!m_ini.HasSection(section))
        return true;
    m_ini.DeleteSection(section);
    return m_ini.Save();
}

std::optional<WindowPlacement> CProfile::GetWindowPlacement(const std::string& section) const
{
    Reload();
    for (const char* key : {"X", "Y", "Width", "Height"})
        if (!m_ini.HasValue(section, key))
            return std::nullopt;
    WindowPlacement wp;
    wp.x = m_ini.GetInt(section, "X", 0);
    wp.y = m_ini.GetInt(section, "Y", 0);
    wp.width = m_ini.GetInt(section, "Width", 0);
    wp.height = m_ini.GetInt(section, "Height", 0);
    wp.maximized = m_ini.GetInt(section, "Maximized", 0) != 0;
    // A window without area cannot be restored; let the caller use its default.
    if (wp.width <= 0 || wp.height <= 0)
        return std::nullopt;
    return wp;
}

bool CProfile::WriteWindowPlacement(const std::string& section, const WindowPlacement& wp)
{
    Reload();
    const std::string before = m_ini.ToString();
    m_ini.SetInt(section, "X", wp.x);
    m_ini.SetInt(section, "Y", wp.y);
    m_ini.SetInt(section, "Width", wp.width);
    m_ini.SetInt(section, "Height", wp.height);
    m_ini.SetInt(section, "Maximized", wp.maximized ? 1 : 0);
    return SaveIfChanged(before);
}
