// The image file dialog: the chosen path arrives whole or not at all.
#include "vxdll/ImageFileDialog.h"

#include "vxext/MyFileDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FixedImageAnswer final : public IFileDialogScript {
public:
    // What the script replies with; nullopt stands for a cancelled dialog.
    std::optional<std::string> answer;
    CMyFileDialog::Request asked;
    std::optional<std::string> Answer(const CMyFileDialog::Request& request) override
    {
        asked = request;
        return answer;
    }
};

TEST(ImageFileDialog, PathFitsOrNothing)
{
    FixedImageAnswer script;
    IFileDialogScript* previous = IFileDialogScript::Install(&script);
    const std::string path = "/home/u/\xe5\x86\x99\xe7\x9c\x9f.png";  // UTF-8 name
    // The path is 18 bytes long, so a buffer of 19 just holds it with its terminating NUL, while
    // 18 must be refused rather than cut.
    struct Case {
        std::optional<std::string> answer;
        int size;
        int result;
    } cases[] = {{path, 292, 1}, {path, int(path.size()) + 1, 1}, {path, int(path.size()), 0}, {std::nullopt, 292, 0}};
    for (const Case& c : cases) {
        script.answer = c.answer;
        // Filled with 'x' so that the c_str() comparison below succeeds only if the terminator was
        // really written.
        std::string buffer(size_t(c.size), 'x');
        EXPECT_EQ(VxuGetImageFileName(6, nullptr, buffer.data(), c.size), c.result) << c.size;
        if (c.result == 1) {
            EXPECT_EQ(std::string(buffer.c_str()), path);
        }
        EXPECT_TRUE(script.asked.open);
        EXPECT_NE(script.asked.filter.find("*.gif"), std::string::npos);
    }
    // The script is a local object, so it must not stay installed after the test.
    IFileDialogScript::Install(previous);
}

} // namespace
