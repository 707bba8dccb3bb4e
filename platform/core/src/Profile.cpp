#include "core/Profile.h"

#include "core/FileError.h"
#include "core/FileUtil.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

// One file's collected writes, shared by every profile object of the process over that file.
struct CProfile::Pending {
    struct Write {
        std::string section, entry;       // entry empty: the whole section
        std::optional<std::string> value;  // nullopt: deleted
    };
    std::string path;
    std::mutex mutex;
    std::vector<Write> writes;

    struct Registry {
        std::mutex mutex;
        std::map<std::string, std::weak_ptr<Pending>> files;
        // Writes whose save failed after the last object over their file went, kept for the
        // next try (a new object over the file takes them up again).
        std::map<std::string, std::shared_ptr<Pending>> unsaved;
    };
    // Made on first use, released at exit once nothing uses it; objects may still go during the
    // static destruction at exit, so it is never destroyed while one is alive.
    static std::mutex& RegistryMutex()
    {
        static std::mutex mutex;  // trivially destructible in practice; never used after exit
        return mutex;
    }
    static std::atomic<Registry*>& RegistrySlot()
    {
        static std::atomic<Registry*> slot{nullptr};
        return slot;
    }
    static Registry& Files()
    {
        if (Registry* registry = RegistrySlot().load(std::memory_order_acquire))
            return *registry;
        std::lock_guard lock(RegistryMutex());
        if (!RegistrySlot().load())
            RegistrySlot().store(new Registry, std::memory_order_release);
        return *RegistrySlot().load();
    }

    void ApplyTo(CIniFile& ini) const
    {
        for (const Write& w : writes) {
            if (!w.value)
                ini.DeleteSection(w.section);
            else
                ini.SetString(w.section, w.entry, *w.value);
        }
    }
    // With mutex held. The file is read again so that values other programs wrote stay; it is
    // replaced only when the writes change it, and never when it exists but cannot be read
    // (its values would be lost). false with the errno in *osError when not saved.
    bool Save(int* osError = nullptr)
    {
        if (writes.empty())
            return true;
        CIniFile ini;
        int error = 0;
        if (!ini.Load(path, &error)) {
            if (osError)
                *osError = error;
            return false;
        }
        const std::string before = ini.ToString();
        ApplyTo(ini);
        if (ini.ToString() != before && !ini.Save(osError))
            return false;
        writes.clear();
        return true;
    }
};

namespace {

std::atomic<uint64_t> g_writeCount{0};

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// What is still collected when the program (or a module holding its own copy of this code) ends
// is saved then; what cannot be saved is told on the standard error. Nothing is allocated here
// when no profile was used, and the registry goes when nothing is left in it.
struct CProfileExitSave {
    ~CProfileExitSave()
    {
        using Pending = CProfile::Pending;
        if (!Pending::RegistrySlot().load())
            return;
        std::vector<ProfileSaveFailure> failures;
        if (!CProfile::FlushAll(&failures))
            for (const ProfileSaveFailure& f : failures)
                std::fprintf(stderr, "Settings not saved: %s: %s\n", f.path.c_str(),
                             vxfs::SystemReason(f.osError).c_str());
        std::lock_guard lock(Pending::RegistryMutex());
        Pending::Registry* registry = Pending::RegistrySlot().load();
        {
            std::lock_guard files(registry->mutex);
            if (!registry->unsaved.empty())
                return;
            for (const auto& [path, weak] : registry->files)
                if (!weak.expired())
                    return;
        }
        Pending::RegistrySlot().store(nullptr);
        delete registry;
    }
} g_profileExitSave;

CProfile::CProfile(const std::string& programName)
    : m_path(vxfs::JoinSafe(vxfs::ConfigFolder(), programName + ".ini"))
{
    Attach();
}

CProfile CProfile::AtPath(const std::string& iniPath)
{
    CProfile p;
    p.m_path = iniPath;
    p.Attach();
    return p;
}

void CProfile::Attach()
{
    Pending::Registry& registry = Pending::Files();
    std::lock_guard lock(registry.mutex);
    std::weak_ptr<Pending>& slot = registry.files[m_path];
    m_pending = slot.lock();
    if (m_pending)
        return;
    // Writes a failed save kept come back to the first object over the file again.
    if (const auto kept = registry.unsaved.find(m_path); kept != registry.unsaved.end()) {
        m_pending = std::move(kept->second);
        registry.unsaved.erase(kept);
        slot = m_pending;
        return;
    }
    m_pending = MakePending(m_path);
    slot = m_pending;
}

// With the registry's mutex held by the caller of Attach. The last object over the file saves
// what it collected; when that fails, the writes are kept for the next try.
std::shared_ptr<CProfile::Pending> CProfile::MakePending(const std::string& path)
{
    auto pending = std::shared_ptr<Pending>(new Pending, [](Pending* gone) {
        Pending::Registry& files = Pending::Files();
        std::lock_guard lock(files.mutex);
        bool saved = false;
        int error = 0;
        {
            std::lock_guard own(gone->mutex);
            saved = gone->Save(&error);
        }
        const auto it = files.files.find(gone->path);
        if (it != files.files.end() && it->second.expired())
            files.files.erase(it);
        // Nothing can be kept for a folder that is gone (its program's settings went with it).
        if (saved || error == ENOENT) {
            delete gone;
            return;
        }
        std::shared_ptr<Pending> kept = MakePending(gone->path);
        kept->writes = std::move(gone->writes);
        files.unsaved[gone->path] = kept;
        delete gone;
    });
    pending->path = path;
    return pending;
}

bool CProfile::Flush(int* osError)
{
    std::lock_guard lock(m_pending->mutex);
    return m_pending->Save(osError);
}

bool CProfile::FlushAll(std::vector<ProfileSaveFailure>* failures)
{
    struct Open {
        std::shared_ptr<Pending> pending;
        bool kept;  // its last object went: held only by the registry
    };
    std::vector<Open> open;
    {
        Pending::Registry& registry = Pending::Files();
        std::lock_guard lock(registry.mutex);
        for (const auto& [path, weak] : registry.files)
            if (auto pending = weak.lock())
                open.push_back({std::move(pending), false});
        for (const auto& [path, kept] : registry.unsaved)
            open.push_back({kept, true});
    }
    bool ok = true;
    std::vector<std::string> folderGone;
    for (const Open& o : open) {
        std::lock_guard lock(o.pending->mutex);
        int error = 0;
        if (o.pending->Save(&error))
            continue;
        // Kept writes for a folder that is gone are dropped: nothing holds the file any more.
        if (o.kept && error == ENOENT) {
            folderGone.push_back(o.pending->path);
            continue;
        }
        ok = false;
        if (failures)
            failures->push_back({o.pending->path, error});
    }
    if (!folderGone.empty()) {
        Pending::Registry& registry = Pending::Files();
        std::lock_guard lock(registry.mutex);
        for (const std::string& path : folderGone)
            registry.unsaved.erase(path);
    }
    return ok;
}

// Every call reads the file again, so several programs sharing one file see each other's
// saved values; this process's collected writes lie over them.
void CProfile::Reload() const
{
    std::lock_guard lock(m_pending->mutex);
    m_ini.Load(m_path);
    m_pending->ApplyTo(m_ini);
}

bool CProfile::ReadInto(CIniFile& ini) const
{
    std::lock_guard lock(m_pending->mutex);
    const bool read = ini.Load(m_path);
    m_pending->ApplyTo(ini);
    return read;
}

uint64_t CProfile::WriteCount() { return g_writeCount.load(); }

void CProfile::Collect(const std::string& section, const std::string& entry, std::optional<std::string> value)
{
    ++g_writeCount;
    std::lock_guard lock(m_pending->mutex);
    auto& writes = m_pending->writes;
    // A later write of a value takes the earlier one's place (and spelling, as the file keeps the
    // first); a deleted section drops every write of it.
    if (value) {
        for (Pending::Write& w : writes)
            if (w.value && SameName(w.section, section) && SameName(w.entry, entry)) {
                w.value = std::move(value);
                return;
            }
    } else {
        std::erase_if(writes, [&](const Pending::Write& w) { return SameName(w.section, section); });
    }
    writes.push_back({section, value ? entry : std::string(), std::move(value)});
}

int CProfile::GetProfileInt(const std::string& section, const std::string& entry, int def) const
{
    Reload();
    return m_ini.GetInt(section, entry, def);
}

bool CProfile::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    Collect(section, entry, std::to_string(value));
    return true;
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
    Collect(section, entry, value);
    return true;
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
    Collect(section, {}, std::nullopt);
    return true;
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
    WriteProfileInt(section, "X", wp.x);
    WriteProfileInt(section, "Y", wp.y);
    WriteProfileInt(section, "Width", wp.width);
    WriteProfileInt(section, "Height", wp.height);
    return WriteProfileInt(section, "Maximized", wp.maximized ? 1 : 0);
}
