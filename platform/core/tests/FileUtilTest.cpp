/*
 * Exercises the vxfs helpers and CVxTempFolder on a real file system: atomic saving, temporary
 * names, file name rules, extensions and the standard folders. The save tests put kOld in place,
 * run a save made to succeed or fail, then compare the error code, the target's bytes and the
 * names in its folder, so a half-written target and a stray temporary file both show up.
 * Environment variables and the umask belong to the whole process, so they are changed for a scope
 * or put back before the checks. The table-driven suites pair an input with its expected result.
 */
#include "core/FileUtil.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "CoreTestSupport.h"
#include "vxtest/FullDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using std::string;
using namespace std::string_literals;

// The s suffix keeps the embedded NUL: the string is 16 bytes long, where a plain C string would
// stop after 12. A copy that treats the file as text or as a C string would therefore fail the
// comparison.
const string kOld = "old contents\0\xFF\x95\x5C"s;

// Sorted because directory_iterator gives no fixed order. Hidden names are listed too, so a
// leftover temporary file shows up whatever it is called.
std::vector<string> FolderNames(const string& folder)
{
    std::vector<string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits. If
// stat fails, the zeroed st makes the result 0, which matches none of the modes expected here.
mode_t ModeOf(const string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The writer is handed to AtomicSave and fails in its own way; osError is the code the caller must
// then get back.
struct FailCase {
    const char* name;
    std::function<void(CFile&)> writer;
    int osError;
};

// GoogleTest finds PrintTo by argument-dependent lookup and names the case in its messages instead
// of dumping the struct's bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class AtomicSaveFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(AtomicSaveFailure, LeavesOldFileByteIdenticalAndNoLeftovers)
{
    CVxTempFolder dir;
    ASSERT_TRUE(dir.IsValid());
    const string target = dir.FilePath("song.mld");
    WriteText(target, kOld);
    // Starts at 0, so the check below passes only if the failing save stores a code.
    int err = 0;
    EXPECT_FALSE(vxfs::AtomicSave(target, GetParam().writer, &err));
    EXPECT_EQ(err, GetParam().osError);
    EXPECT_EQ(ReadText(target), kOld);
    // Comparing the whole listing, not looking for one known temporary name, catches leftovers of
    // any name in the target's folder.
    EXPECT_EQ(FolderNames(dir.GetPath()), std::vector<string>{"song.mld"});
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicSaveFailure, ::testing::Values(
    FailCase{"ThrowsPartWay", [](CFile& f) {
        // Three bytes go out before the throw, so there is partial output that must not reach the
        // target.
        f.Write("new", 3);
        throw std::runtime_error("writer gave up");
    }, EIO},
    FailCase{"DiskFullPartWay", [](CFile& f) {
        const std::vector<uint8_t> block(1 << 20, 0xAB);
        f.Write(block.data(), block.size());
        // Thrown by hand after 1 MiB was written: the disk is not really full, so ENOSPC can reach
        // the caller only through the exception.
        ThrowFileException(CFileException::diskFull, ENOSPC, "song.mld");
    }, ENOSPC},
    FailCase{"ArchiveErrorBeforeAnyByte", [](CFile&) {
        // Neither this exception nor the runtime_error above is given a system error code, and for
        // both the save must report EIO.
        ThrowArchiveException(CArchiveException::badIndex);
    }, EIO}),
    [](const auto& info) { return string(info.param.name); });

// A full disk, real or through the seam: the save fails with ENOSPC, the old file stays and no
// temporary file is left.
class AtomicSaveOnAFullDisk : public ::testing::TestWithParam<vxtest::FullDisk::Kind> {};

TEST_P(AtomicSaveOnAFullDisk, FailsWithTheReasonAndLeavesTheOldFile)
{
    vxtest::FullDisk disk(GetParam());
    // GTEST_SKIP returns from the test body, so nothing below runs on a disk that could not be set
    // up.
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason();
    const string target = disk.Path("\xe6\x9b\xb2.mld");  // a Japanese name
    // The old file has to be written before MakeFull, while there is still room for it.
    WriteText(target, kOld);
    ASSERT_TRUE(disk.MakeFull());
    // One byte and then 100000 bytes against the same full disk. The second round also shows that
    // the first failure left the old file and the folder fit for another try.
    for (const size_t size : {size_t(1), size_t(100000)}) {
        SCOPED_TRACE(size);
        int err = 0;
        EXPECT_FALSE(vxfs::AtomicWriteBytes(target, std::vector<uint8_t>(size, 'n'), &err));
        EXPECT_EQ(err, ENOSPC);
        EXPECT_EQ(ReadText(target), kOld);
        EXPECT_EQ(disk.Names(), std::vector<string>{"\xe6\x9b\xb2.mld"});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AtomicSaveOnAFullDisk, ::testing::Values(vxtest::FullDisk::kSeam, vxtest::FullDisk::kTmpfs),
                         [](const auto& info) { return string(vxtest::KindName(info.param)); });

TEST(AtomicSave, ReplacesContentsAndKeepsMode)
{
    CVxTempFolder dir;
    const string target = dir.FilePath("a.ini");
    WriteText(target, kOld);
    // With the common umask 022 a newly created file would get 0644, so finding 0640 afterwards
    // shows that the mode came from the old file.
    chmod(target.c_str(), 0640);
    // Starts at -1 so that the check for 0 proves a successful save stores its result as well.
    int err = -1;
    ASSERT_TRUE(vxfs::AtomicWriteBytes(target, {'n', 'e', 'w'}, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(FolderNames(dir.GetPath()), std::vector<string>{"a.ini"});
}

TEST(AtomicSave, CreatesNewFileWithUmaskMode)
{
    CVxTempFolder dir;
    const string target = dir.FilePath("fresh.bin");
    // A new file gets 0666 without the umask bits: 0666 & ~027 = 0640. The umask holds for the
    // whole process, so it is restored before the first ASSERT, which could leave the test early.
    const mode_t old = umask(027);
    const bool ok = vxfs::AtomicWriteBytes(target, {});
    umask(old);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(vxfs::FileExists(target));
    EXPECT_EQ(ModeOf(target), 0640u);
}

TEST(AtomicSave, RenameFailureRemovesTemporaryFile)
{
    CVxTempFolder dir;
    const string target = dir.FilePath("taken");
    ASSERT_TRUE(vxfs::MakeDirectories(target + "/inside"));  // rename onto a non-empty folder fails
    int err = 0;
    EXPECT_FALSE(vxfs::AtomicWriteBytes(target, {'x'}, &err));
    // err began at 0, so a failed rename has to report some code; which one is left open.
    EXPECT_NE(err, 0);
    EXPECT_EQ(FolderNames(dir.GetPath()), std::vector<string>{"taken"});
    EXPECT_TRUE(vxfs::DirectoryExists(target + "/inside"));
}

// Runs body without the power to write into folders of others: directly for a normal user,
// in a child process switched to "nobody" when the tests run as root.
bool RunUnprivileged(const std::function<bool()>& body)
{
    // Root passes the permission checks on folders, so the body would prove nothing if it ran as
    // root.
    if (geteuid() != 0)
        return body();
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. If either step fails, the body is not run and the child reports failure.
        const bool ok = setgid(65534) == 0 && setuid(65534) == 0 && body();
        // _exit skips the static destructors and the flush of stdio buffers copied from the
        // parent. Only the exit status gets back, so a body must return its verdict: an EXPECT
        // failing in the child would not be recorded in the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AtomicSave, UnwritableFolderFailsAndKeepsOldFile)
{
    CVxTempFolder dir;
    const string folder = dir.FilePath("locked");
    ASSERT_TRUE(vxfs::MakeDirectories(folder));
    const string target = folder + "/settings.ini";
    WriteText(target, kOld);
    chmod(target.c_str(), 0666);  // the file itself stays writable: only the folder is locked
    // Without write permission on the folder no temporary file can be created in it and no rename
    // can land there.
    chmod(folder.c_str(), 0555);
    // The temporary folder is private (0700), so the child running as another user needs this to
    // reach the locked folder inside it.
    chmod(dir.GetPath().c_str(), 0755);
    const bool failedCleanly = RunUnprivileged([&] {
        int err = 0;
        return !vxfs::AtomicWriteBytes(target, {'n', 'e', 'w'}, &err) && err == EACCES;
    });
    // Made writable again before the checks, because a normal user could not otherwise delete the
    // contents when dir is destroyed.
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(failedCleanly);
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(FolderNames(folder), std::vector<string>{"settings.ini"});
}

TEST(TempFolder, NamedPrivateAndRemovedWithContents)
{
    ScopedEnv tmp("TMPDIR", std::nullopt);
    // Declared outside the block so that the path can still be checked after the folder object is
    // gone.
    string path;
    {
        CVxTempFolder dir;
        ASSERT_TRUE(dir.IsValid());
        path = dir.GetPath();
        EXPECT_EQ(fs::path(path).parent_path(), "/tmp");
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(fs::path(path).filename().string().rfind("~VX", 0), 0u);
        EXPECT_EQ(ModeOf(path), 0700u);
        // Nested folders with a file at the bottom: removal has to go down the tree, as deleting a
        // folder that is not empty fails.
        ASSERT_TRUE(vxfs::MakeDirectories(path + "/sub/deeper"));
        WriteText(path + "/sub/deeper/f.bin", "x");
        WriteText(dir.FilePath("g.bin"), "y");
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempFolder, RemovedWhileAnExceptionUnwinds)
{
    string path;
    try {
        CVxTempFolder dir("~VX~");
        path = dir.GetPath();
        WriteText(dir.FilePath("part.jpg"), "partial");
        // The destructor of dir runs during unwinding, before the handler is entered, so the
        // folder must be gone by the checks below.
        throw std::runtime_error("conversion failed");
    } catch (const std::runtime_error&) {
    }
    // exists("") is false, so without this check a folder that was never created would pass as
    // removed.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename().string().rfind("~VX~", 0), 0u);
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempFolder, UsesTmpdirAndRefusesBadNames)
{
    CVxTempFolder outer;
    // outer is created before TMPDIR points into it. Destruction runs in reverse: inner goes
    // first, then the variable is restored, then outer is removed.
    ScopedEnv tmp("TMPDIR", outer.GetPath());
    CVxTempFolder inner;
    EXPECT_EQ(fs::path(inner.GetPath()).parent_path(), outer.GetPath());
    EXPECT_THROW(inner.FilePath("../escape"), CFileException);
    // A prefix with a slash does not throw: the object is built but reports itself invalid, so
    // callers have to ask IsValid.
    EXPECT_FALSE(CVxTempFolder("a/b").IsValid());
}

TEST(TempFileName, CreatesUniqueEmptyFiles)
{
    CVxTempFolder dir;
    const string a = vxfs::GetTempFileNameEx(dir.GetPath(), "~Vx~", ".bmp");
    // The same arguments again: the first file already exists on disk, so its name is taken and
    // must not be handed out twice.
    const string b = vxfs::GetTempFileNameEx(dir.GetPath(), "~Vx~", ".bmp");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    for (const auto& p : {a, b}) {
        const string name = fs::path(p).filename().string();
        EXPECT_EQ(name.rfind("~Vx~", 0), 0u) << name;
        EXPECT_EQ(vxfs::FileExtension(name), ".bmp");
        EXPECT_EQ(fs::file_size(p), 0u);
    }
    // Failure is reported as an empty string, not an exception, both for a prefix holding a path
    // and for a missing folder.
    EXPECT_EQ(vxfs::GetTempFileNameEx(dir.GetPath(), "../x"), "");
    EXPECT_EQ(vxfs::GetTempFileNameEx(dir.FilePath("missing"), "t"), "");
}

// safe and madeSafe are separate judgements. "a:b?.txt" is accepted as it stands, yet the repair
// still turns it into "a_b_.txt".
struct NameCase {
    string name;
    bool safe;
    string madeSafe;
};

// Cut to 20 bytes because some names here are 255 or 256 bytes long.
void PrintTo(const NameCase& c, std::ostream* os) { *os << Printable(c.name.substr(0, 20)); }

class SafeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeNames, JudgesAndRepairs)
{
    const auto& c = GetParam();
    EXPECT_EQ(vxfs::IsSafeFileName(c.name), c.safe);
    if (c.safe)
        EXPECT_EQ(vxfs::JoinSafe("/base", c.name), "/base/" + c.name);
    else
        EXPECT_THROW(vxfs::JoinSafe("/base", c.name), CFileException);
    const string repaired = vxfs::MakeSafeFileName(c.name);
    EXPECT_EQ(repaired, c.madeSafe);
    // Repaired names must pass the same check, the empty name and ".." included.
    EXPECT_TRUE(vxfs::IsSafeFileName(repaired));
}

// The limit is 255 bytes, not characters. In the last case 254 letters and a two-byte character
// make 256; cutting at 255 would leave half a character, so the whole character goes and 254
// remain. A backslash byte is replaced when it stands alone, but kept as the second byte of a
// character.
INSTANTIATE_TEST_SUITE_P(Names, SafeNames, ::testing::Values(
    NameCase{"song.mld", true, "song.mld"},
    NameCase{"\x95\x5C.txt", true, "\x95\x5C.txt"},  // 5C here is part of a character
    NameCase{"a:b?.txt", true, "a_b_.txt"},
    NameCase{"..", false, "__"},
    NameCase{".", false, "_"},
    NameCase{"", false, "_"},
    NameCase{"../etc/passwd", false, ".._etc_passwd"},
    NameCase{"a\\b", true, "a_b"},
    NameCase{"nul\0byte"s, false, "nul_byte"},
    NameCase{string(255, 'n'), true, string(255, 'n')},
    NameCase{string(256, 'n'), false, string(255, 'n')},
    NameCase{string(254, 'n') + "\x95\x5C", false, string(254, 'n')}));

struct ExtCase {
    string path, ext;
};

void PrintTo(const ExtCase& c, std::ostream* os) { *os << c.path; }

class Extensions : public ::testing::TestWithParam<ExtCase> {};

TEST_P(Extensions, TakesTheLastDotOfTheName)
{
    EXPECT_EQ(vxfs::FileExtension(GetParam().path), GetParam().ext);
}

// The dot in "/x.d/noext" belongs to the folder, so there is no extension. The result includes the
// dot and keeps its case.
INSTANTIATE_TEST_SUITE_P(Paths, Extensions, ::testing::Values(
    ExtCase{"a.mld", ".mld"},
    ExtCase{"/x/y/A.B.JPG", ".JPG"},
    ExtCase{"/x.d/noext", ""},
    ExtCase{"plain", ""}));

TEST(FileUtil, EqualsNoCaseIsAsciiOnly)
{
    EXPECT_TRUE(vxfs::EqualsNoCase(".MLD", ".mld"));
    EXPECT_FALSE(vxfs::EqualsNoCase(".mld", ".mldx"));
    // These bytes are an accented letter in both cases in Latin-1, but bytes above 7F must match
    // exactly.
    EXPECT_FALSE(vxfs::EqualsNoCase("\xE9", "\xC9"));
}

TEST(StandardFolders, ProgramFolderFromEnvironmentOrExecutable)
{
    {
        ScopedEnv env("VX_PROGRAM_DIR", "/opt/velantrix");
        EXPECT_EQ(vxfs::ProgramFolder(), "/opt/velantrix");
    }
    ScopedEnv env("VX_PROGRAM_DIR", std::nullopt);
    // On Linux /proc/self/exe links to the running program, here the test binary itself.
    EXPECT_EQ(vxfs::ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(StandardFolders, ConfigAndDataFollowXdgAndArePrivate)
{
    CVxTempFolder home;
    // HOME points into the temporary folder so that folders created by these calls do not land in
    // the user's real home.
    ScopedEnv h("HOME", home.GetPath());
    {
        ScopedEnv c("XDG_CONFIG_HOME", home.GetPath() + "/cfg");
        ScopedEnv d("XDG_DATA_HOME", home.GetPath() + "/data");
        EXPECT_EQ(vxfs::ConfigFolder(), home.GetPath() + "/cfg/Velantrix");
        EXPECT_EQ(vxfs::DataFolder(), home.GetPath() + "/data/Velantrix");
        // Asking for the folder also creates it, open to its owner only.
        EXPECT_EQ(ModeOf(home.GetPath() + "/cfg/Velantrix"), 0700u);
    }
    // The XDG rules demand absolute paths, so a relative value counts as unset and the default
    // under HOME applies.
    ScopedEnv c("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv d("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(vxfs::ConfigFolder(), home.GetPath() + "/.config/Velantrix");
    EXPECT_EQ(vxfs::DataFolder(), home.GetPath() + "/.local/share/Velantrix");
    EXPECT_TRUE(vxfs::DirectoryExists(home.GetPath() + "/.local/share/Velantrix"));
}

TEST(StandardFolders, DocumentsFromUserDirsOrDefault)
{
    CVxTempFolder home;
    ScopedEnv h("HOME", home.GetPath());
    ScopedEnv c("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(vxfs::DocumentsFolder(), home.GetPath() + "/Documents");
    ASSERT_TRUE(vxfs::MakeDirectories(home.GetPath() + "/.config"));
    // The wanted entry comes after a comment and another folder's entry, and $HOME in its value
    // must be expanded.
    WriteText(home.GetPath() + "/.config/user-dirs.dirs",
              "# generated\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(vxfs::DocumentsFolder(), home.GetPath() + "/Dokumente");
    // The file changes between two calls, so an answer remembered from the first would fail here.
    WriteText(home.GetPath() + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(vxfs::DocumentsFolder(), "/srv/docs");
}

TEST(StandardFolders, RuntimeFolderIsPrivate)
{
    CVxTempFolder run;
    {
        ScopedEnv r("XDG_RUNTIME_DIR", run.GetPath());
        EXPECT_EQ(vxfs::RuntimeFolder(), run.GetPath());
    }
    ScopedEnv r("XDG_RUNTIME_DIR", std::nullopt);
    const string fallback = vxfs::RuntimeFolder();
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the S_ISDIR
    // check.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

} // namespace
