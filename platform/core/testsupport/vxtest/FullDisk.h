#pragma once
// A full disk for save tests, in one of three kinds: a real 64 KiB tmpfs mounted on a fresh
// folder (root only: mounting needs CAP_SYS_ADMIN; where it is refused, Reason() says why and
// the test skips with it), the same tmpfs made read-only (EROFS, which holds for root too), or a
// plain fresh folder where the atomic save's seam refuses every save with ENOSPC (any user).
// Files go in first; MakeFull() then takes the rest, and Restore() gives the room back.

#include "core/FileUtil.h"

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vxtest {

class FullDisk {
public:
    enum Kind { kSeam, kTmpfs, kReadOnly };

    explicit FullDisk(Kind kind) : m_kind(kind)
    {
        char tmpl[] = "/tmp/vxfulldiskXXXXXX";
        if (!mkdtemp(tmpl)) {
            m_reason = std::string("no folder: ") + std::strerror(errno);
            return;
        }
        m_folder = tmpl;
        if (kind != kSeam &&
            mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
            m_reason = std::string("cannot mount a 64 KiB tmpfs (needs root): ") + std::strerror(errno);
            return;
        }
        m_mounted = kind != kSeam;
        m_ready = true;
    }
    ~FullDisk()
    {
        m_seam.reset();
        std::error_code ec;
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ec);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Reason() const { return m_reason; }
    const std::string& Folder() const { return m_folder; }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // Fills the tmpfs to its last byte (a file "filler"), or starts refusing saves; true when
    // no save can succeed from now on.
    bool MakeFull()
    {
        if (m_kind == kSeam) {
            m_seam = std::make_unique<vxfs::CAtomicSaveDiskFull>();
            return true;
        }
        if (m_kind == kReadOnly)
            return mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
        std::ofstream out(Path(kFiller), std::ios::binary | std::ios::app);
        const std::vector<char> block(4096, 'f');
        for (int i = 0; i < 64 && out.write(block.data(), std::streamsize(block.size())); ++i)
            out.flush();
        return !out;
    }

    // Saves can succeed again: the seam goes, the filler is removed, the folder is writable.
    bool Restore()
    {
        m_seam.reset();
        if (m_kind == kReadOnly)
            return mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr) == 0;
        std::error_code ec;
        std::filesystem::remove(Path(kFiller), ec);
        return true;
    }

    // The names in the folder, without the filler, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_folder))
            if (e.path().filename() != kFiller)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr const char* kFiller = "filler";

private:
    Kind m_kind;
    std::string m_folder;
    std::string m_reason;
    bool m_mounted = false;
    bool m_ready = false;
    std::unique_ptr<vxfs::CAtomicSaveDiskFull> m_seam;
};

inline const char* KindName(FullDisk::Kind kind)
{
    return kind == FullDisk::kSeam ? "Seam" : kind == FullDisk::kTmpfs ? "Tmpfs" : "ReadOnly";
}

}  // namespace vxtest
