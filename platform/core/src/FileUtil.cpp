/*
 * Finds per-user folders, checks and builds file names, and replaces files so that readers see
 * either the old or the new content. AtomicSave is the core: it fills a hidden temporary file,
 * syncs it, renames it over the target and then syncs the folder. ConfigFolder and DataFolder take
 * their base from the environment, fall back to the home folder and create what is missing.
 * JoinSafe relies on IsSafeFileName to keep a name inside its folder. The shared state is one
 * atomic counter, by which live CAtomicSaveDiskFull objects make saves fail.
 */
#include "core/FileUtil.h"

#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string EnvPath(const char* name)
{
    const char* v = std::getenv(name);
    // Relative paths in the XDG variables are invalid and must be ignored.
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string HomeFolder()
{
    if (std::string home = EnvPath("HOME"); !home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at index 0 is the root: "/a" gives "/", where substr would give an empty string.
    // "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates path and its missing parents; new folders get mode (before the umask).
bool MakeDirectoriesMode(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = ParentOf(path);
    // Climbs until stat finds something: with only "/a" present, "/a/b/c" makes "/a/b" first. "/"
    // and "." are their own parents, so the comparison ends the recursion there.
    if (parent != path && !MakeDirectoriesMode(parent, mode))
        return false;
    // EEXIST counts as success because the folder can appear after the stat above: another process
    // may make it, and for "a/b/" the recursion has already made "a/b".
    return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

std::string CreatedFolder(const std::string& base, mode_t mode)
{
    const std::string path = base + "/Velantrix";
    MakeDirectoriesMode(path, mode);
    return path;
}

// A folder we made for ourselves in a shared place: ours, a folder, and closed to others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. Mode 0700 passes
    // the 077 test, 0750 does not.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// Mode a newly created file would get: 0666 less the process umask.
mode_t NewFileMode()
{
    // The umask call can read the mask only by changing it, which other threads would notice; this
    // text leaves it alone. "Umask: 0022" gives 0666 & ~022 = 0644.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0644;
}

std::string SystemTempFolder()
{
    std::string tmp = EnvPath("TMPDIR");
    if (!tmp.empty() && vxfs::DirectoryExists(tmp))
        return tmp;
    return "/tmp";
}

void SyncFolder(const std::string& folder)
{
    // Makes a finished rename survive a power loss. Errors are ignored, as the new file is already
    // in place.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

namespace vxfs {

namespace {
std::atomic<int> g_diskFullSeams{0};
}

CAtomicSaveDiskFull::CAtomicSaveDiskFull() { ++g_diskFullSeams; }
CAtomicSaveDiskFull::~CAtomicSaveDiskFull() { --g_diskFullSeams; }

bool AtomicSave(const std::string& target, const std::function<void(CFile&)>& writer, int* osError)
{
    int err = 0;
    const auto fail = [&](int e) {
        if (osError)
            *osError = e;
        return false;
    };
    if (target.empty() || target.back() == '/')
        return fail(EINVAL);

    // The temporary file shares the target's folder because rename cannot cross file systems. A
    // name cut to 200 bytes, plus the leading dot and the 7-byte suffix, comes to 208, below the
    // usual limit of 255.
    const std::string folder = ParentOf(target);
    // Hidden name beside the target, short enough to stay a valid file name.
    std::string temp = folder + "/." + cp932::CutBytes(BaseName(target), 200) + ".XXXXXX";
    // mkostemp fills in the X characters within temp itself, so from here on temp names a real
    // file that each failure path must unlink.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);

    struct stat st {};
    // mkostemp creates the file with mode 0600. An existing target hands on its permission bits,
    // so a save does not change who may read it.
    const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    fchmod(fd, mode);

    CDiskFile file;
    if (!file.OpenDescriptor(fd, temp, CFile::modeCreate | CFile::modeWrite, &err)) {
        unlink(temp.c_str());
        return fail(err);
    }
    try {
        writer(file);
        if (g_diskFullSeams > 0)
            ThrowFileException(CFileException::diskFull, ENOSPC, temp);
        // Flush, fsync and Close must all succeed before the rename below. Renaming earlier could
        // leave an empty or partial target after a crash.
        file.Flush();
        if (fsync(file.Descriptor()) != 0)
            ThrowFileException(CFileException::genericException, errno, temp);
        file.Close();
    } catch (const CFileException& e) {
        // A zero code becomes EIO, because err == 0 below means success and would publish the
        // unfinished file.
        err = e.m_lOsError ? e.m_lOsError : EIO;
    } catch (...) {
        err = EIO;  // the writer gave up; nothing may be published
    }
    if (err) {
        // Closing may fail again; that second error is dropped so that the temporary file is still
        // removed and the first error reported.
        try {
            file.Close();
        } catch (const CFileException&) {
        }
        unlink(temp.c_str());
        return fail(err);
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        unlink(temp.c_str());
        return fail(err);
    }
    SyncFolder(folder);
    if (osError)
        *osError = 0;
    return true;
}

bool AtomicWriteBytes(const std::string& target, const std::vector<uint8_t>& bytes, int* osError)
{
    return AtomicSave(target, [&](CFile& f) { f.Write(bytes.data(), bytes.size()); }, osError);
}

bool IsSafeFileName(const std::string& name)
{
    // An embedded NUL is refused because system calls would stop there: "a\0b" would open "a".
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string JoinSafe(const std::string& folder, const std::string& name)
{
    if (!IsSafeFileName(name))
        ThrowFileException(CFileException::badPath, EINVAL, name);
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::string MakeSafeFileName(const std::string& name)
{
    // The explicit length 10 keeps the NUL at index 1 in the set; without it the view would end
    // after the slash.
    static constexpr std::string_view kBad("/\0\\:*?\"<>|", 10);
    std::string out = cp932::CutBytes(name, 255);
    // Trail bytes of double-byte characters (0x5C, 0x7C) stay: they are not separators.
    for (size_t i = 0; i < out.size(); i = cp932::NextChar(out, i))
        if (kBad.find(out[i]) != std::string_view::npos)
            out[i] = '_';
    // An empty name and "." become "_", and ".." becomes "__".
    if (out.empty() || out == "." || out == "..")
        out = std::string(std::max<size_t>(out.size(), 1), '_');
    return out;
}

std::string ConfigFolder()
{
    std::string base = EnvPath("XDG_CONFIG_HOME");
    return CreatedFolder(base.empty() ? HomeFolder() + "/.config" : base, 0700);
}

std::string DataFolder()
{
    std::string base = EnvPath("XDG_DATA_HOME");
    return CreatedFolder(base.empty() ? HomeFolder() + "/.local/share" : base, 0700);
}

std::string DocumentsFolder()
{
    // xdg-user-dirs keeps XDG_DOCUMENTS_DIR="$HOME/..." (or an absolute path) in user-dirs.dirs.
    std::string configHome = EnvPath("XDG_CONFIG_HOME");
    if (configHome.empty())
        configHome = HomeFolder() + "/.config";
    std::ifstream dirs(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        static constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
        if (line.rfind(kKey, 0) != 0)
            continue;
        const size_t close = line.find('"', kKey.size());
        if (close == std::string::npos)
            break;
        std::string value = line.substr(kKey.size(), close - kKey.size());
        // With home "/home/me", "$HOME/Docs" becomes "/home/me/Docs"; substr(5) drops the five
        // characters of "$HOME".
        if (value.rfind("$HOME", 0) == 0)
            value = HomeFolder() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
        break;
    }
    return HomeFolder() + "/Documents";
}

std::string RuntimeFolder()
{
    if (std::string run = EnvPath("XDG_RUNTIME_DIR"); !run.empty() && DirectoryExists(run))
        return run;
    const std::string shared = "/tmp/Velantrix-" + std::to_string(geteuid());
    // The result is ignored because the folder may remain from an earlier run; IsPrivateFolder
    // decides whether it can be used.
    mkdir(shared.c_str(), 0700);
    if (IsPrivateFolder(shared))
        return shared;
    // Someone else holds that name: stay in our own data folder instead.
    const std::string own = DataFolder() + "/run";
    MakeDirectoriesMode(own, 0700);
    return own;
}

std::string ProgramFolder()
{
    if (const char* dir = std::getenv("VX_PROGRAM_DIR"); dir && *dir)
        return dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string KeepAside(const std::string& path)
{
    std::string target = path + ".bak";
    // Tries "a.bak", then "a.1.bak" up to "a.9999.bak" for a path "a". An empty result means that
    // nothing was moved.
    for (int n = 1; FileExists(target); ++n) {
        if (n > 9999)
            return {};
        target = path + "." + std::to_string(n) + ".bak";
    }
    return std::rename(path.c_str(), target.c_str()) == 0 ? target : std::string();
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& path)
{
    return MakeDirectoriesMode(path, 0777);
}

std::string FileExtension(const std::string& path)
{
    // Folders are cut off first, so the dot in "a.b/c" does not count and the result is empty.
    // "x.tar.gz" gives ".gz", dot included.
    const std::string name = BaseName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

std::string GetTempFileNameEx(const std::string& folder, const std::string& prefix, const std::string& ext)
{
    const std::string name = prefix + "XXXXXX" + ext;
    // Checking the name here means JoinSafe below cannot throw for it; a bad name returns an empty
    // string like the other failures.
    if (folder.empty() || !IsSafeFileName(name))
        return {};
    std::string path = JoinSafe(folder, name);
    const int fd = mkostemps(path.data(), int(ext.size()), O_CLOEXEC);
    if (fd < 0)
        return {};
    // The empty file stays on disk to reserve the name, so the caller has to remove it.
    close(fd);
    return path;
}

} // namespace vxfs

CVxTempFolder::CVxTempFolder(const std::string& prefix)
{
    if (prefix.find('/') != std::string::npos)
        return;
    std::string path = SystemTempFolder() + '/' + prefix + "XXXXXX";
    // On failure m_path stays empty, which tells the destructor that there is nothing to remove.
    if (mkdtemp(path.data()))  // mode 0700
        m_path = std::move(path);
}

CVxTempFolder::~CVxTempFolder()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_path, ec);  // never throws: this also runs while an exception unwinds
}

std::string CVxTempFolder::FilePath(const std::string& name) const
{
    return vxfs::JoinSafe(m_path, name);
}
