// The archive writer: Python's zipfile reads back every file's bytes under its base name, and
// a failure leaves neither an archive nor its partial file.
#include "vxdll/SavePellivar.h"

#include "vxext/MyFileDialog.h"
#include "vxtest/Command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stands in for the save dialog: a path is the chosen target, nullopt a cancel.
class PellivarAnswer final : public IFileDialogScript {
public:
    std::optional<std::string> answer;
    std::optional<std::string> Answer(const CMyFileDialog::Request&) override { return answer; }
};

class SavePellivarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        m_dir = fs::temp_directory_path() / ("vxpellivar_" + std::to_string(getpid()));
        fs::create_directories(m_dir / "in");
        m_previous = IFileDialogScript::Install(&m_script);
    }
    void TearDown() override
    {
        // Restored before the fixture, and m_script with it, is destroyed, so no later dialog
        // reaches a dead script.
        IFileDialogScript::Install(m_previous);
        fs::remove_all(m_dir);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_dir / "in" / name;
        // The temporary stream closes with the statement, so the file is complete on disk when its
        // path is returned. Binary mode keeps the bytes as given.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // name=hex of bytes, one line per member, as Python's zipfile reads the archive.
    std::string ReadWithPython(const std::string& zip) const
    {
        const std::string script = (m_dir / "read.py").string();
        std::ofstream(script) << "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                 "    for i in z.infolist():\n"
                                 "        print(i.filename + '=' + z.read(i).hex())\n";
        // Python's error output is merged in, so an unreadable archive shows its traceback in the
        // failed comparison.
        return vxtest::CaptureOutput("/usr/bin/python3 '" + script + "' '" + zip + "' 2>&1");
    }

    fs::path m_dir;
    PellivarAnswer m_script;
    IFileDialogScript* m_previous = nullptr;
};

TEST_F(SavePellivarTest, PythonReadsEveryFileBack)
{
    // The explicit length of 4 is needed because the data holds a NUL, at which a plain C string
    // would end. The last file is empty and must still appear as a member.
    const std::vector<std::string> paths = {Write("a.jpg", std::string("\xFF\xD8\x00\x01", 4)),
                                            Write("a(0).jpg", "xyz"),
                                            Write("\xE5\x86\x99\xE7\x9C\x9F.txt", "")};
    const std::string target = (m_dir / "out.zip").string();
    m_script.answer = target;
    ASSERT_TRUE(VxuSavePellivar(paths, nullptr));
    // Members come in the order of the paths, without the "in" folder; the empty file leaves
    // nothing after its equals sign.
    EXPECT_EQ(ReadWithPython(target), "a.jpg=ffd80001\na(0).jpg=78797a\n\xE5\x86\x99\xE7\x9C\x9F.txt=\n");
}

TEST_F(SavePellivarTest, FailureLeavesNoArchive)
{
    const std::string good = Write("a.jpg", "1");
    const std::string target = (m_dir / "out.zip").string();
    // MissingFile lists a good file first, so the failure comes from the second path. NoFolder
    // names a target in a folder that does not exist.
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::optional<std::string> answer;
    } cases[] = {
        {"MissingFile", {good, (m_dir / "in" / "gone.jpg").string()}, target},
        {"Cancelled", {good}, std::nullopt},
        {"NoFiles", {}, target},
        {"NoFolder", {good}, (m_dir / "nowhere" / "out.zip").string()},
    };
    // The cases share one folder, so a file left at the target by one case would also fail those
    // after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_script.answer = c.answer;
        EXPECT_FALSE(VxuSavePellivar(c.paths, nullptr));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(target + ".part"));
    }
}

} // namespace
