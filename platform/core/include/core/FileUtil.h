#pragma once
// File helpers: atomic save, temporary folders and names, safe names from data,
// and the standard folders.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFile;

namespace vxfs {

// Writes through a temporary file beside target, flushes (fsync) and renames it over target.
// writer receives the open temporary file; any exception it throws (or a failing write, flush
// or rename) removes the temporary file, leaves the old target byte-identical and is reported:
// returns false with errno-style detail in *osError (EIO when the writer threw something other
// than CFileException). A new file gets 0666 less the umask; a replaced file keeps its mode.
bool AtomicSave(const std::string& target, const std::function<void(CFile&)>& writer,
                int* osError = nullptr);
bool AtomicWriteBytes(const std::string& target, const std::vector<uint8_t>& bytes, int* osError = nullptr);

// Test seam: while one lives, every AtomicSave fails as on a full disk once the writer has
// handed over its bytes (ENOSPC, "No space left on device"): the temporary file is removed
// and the target left as it was.
class CAtomicSaveDiskFull {
public:
    CAtomicSaveDiskFull();
    ~CAtomicSaveDiskFull();
    CAtomicSaveDiskFull(const CAtomicSaveDiskFull&) = delete;
    CAtomicSaveDiskFull& operator=(const CAtomicSaveDiskFull&) = delete;
};

// True when name is a plain file name: not empty, not "." or "..", no '/', no NUL,
// and at most 255 bytes. Use before joining a name taken from data to a folder.
bool IsSafeFileName(const std::string& name);
// Joins folder and name; throws CFileException(badPath) when the name is not safe.
std::string JoinSafe(const std::string& folder, const std::string& name);
// Replaces characters not allowed by IsSafeFileName (and "\\:*?\"<>|") with '_'.
std::string MakeSafeFileName(const std::string& name);

// Standard folders. Each is created (0700 for config and data) when missing.
std::string ConfigFolder();     // $XDG_CONFIG_HOME/Velantrix or ~/.config/Velantrix
std::string DataFolder();       // $XDG_DATA_HOME/Velantrix or ~/.local/share/Velantrix
std::string DocumentsFolder();  // xdg-user-dirs DOCUMENTS, else ~/Documents (not created)
std::string RuntimeFolder();    // $XDG_RUNTIME_DIR, else a private folder under /tmp
// Installed data: $VX_PROGRAM_DIR when set, else the folder of the running executable.
std::string ProgramFolder();

bool FileExists(const std::string& path);
// Renames a damaged file to a new name beside it: ".bak" added, or ".<n>.bak" when taken.
// Returns the new path, or "" when the file could not be renamed.
std::string KeepAside(const std::string& path);
bool DirectoryExists(const std::string& path);
bool MakeDirectories(const std::string& path);
std::string FileExtension(const std::string& path);  // with the dot, as written; "" when none
bool EqualsNoCase(const std::string& a, const std::string& b);  // ASCII only

// Unique new empty file "<prefix>XXXXXX<ext>" in folder (created, closed); returns its path,
// or "" on failure. The prefix is e.g. "~Vx~".
std::string GetTempFileNameEx(const std::string& folder, const std::string& prefix, const std::string& ext = {});

} // namespace vxfs

// A temporary folder (mkdtemp, mode 0700) under the system temporary folder, named
// "<prefix>XXXXXX"; it is removed with its contents when the object ends, also while an
// exception unwinds.
class CVxTempFolder {
public:
    explicit CVxTempFolder(const std::string& prefix = "~VX");
    ~CVxTempFolder();
    CVxTempFolder(const CVxTempFolder&) = delete;
    CVxTempFolder& operator=(const CVxTempFolder&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    const std::string& GetPath() const { return m_path; }
    // Path of a file named name inside the folder (name must be safe).
    std::string FilePath(const std::string& name) const;

private:
    std::string m_path;
};
