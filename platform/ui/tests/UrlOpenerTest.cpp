/*
 * Checks which addresses CVxUtil passes on to its opener, using a recorder in place of a real one,
 * so that each test can compare the returned bool with the list of addresses that came through.
 */
#include "ui/VxUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingUrlOpener final : public IUrlOpener {
public:
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override { CVxUtil::SetUrlOpener(&m_opener); }
    // CVxUtil was given a pointer to a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { CVxUtil::SetUrlOpener(nullptr); }
    RecordingUrlOpener m_opener;
};

TEST_F(UrlOpenerTest, OpensOnlyWebAddresses)
{
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://example.jp/help?q=1", true},
        {"https://support.velantrix.example/", true},
        {"HTTPS://EXAMPLE.JP/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"xterm -e sh", false},
        {"/usr/bin/xterm", false},
        {"https://x.example/; rm -rf ~", false},
        {"mailto:help@example.jp", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        m_opener.opened.clear();
        EXPECT_EQ(CVxUtil::OpenUrl(c.url), c.opens) << c.url;
        // An accepted address must arrive once and unchanged, capitals included; a refused one
        // must leave the list empty.
        EXPECT_EQ(m_opener.opened, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{}) << c.url;
    }
}

TEST_F(UrlOpenerTest, MailToNeedsAnAddress)
{
    EXPECT_FALSE(CVxUtil::OpenMailTo(""));
    EXPECT_TRUE(m_opener.opened.empty());
    EXPECT_TRUE(CVxUtil::OpenMailTo("help@example.jp"));
    EXPECT_EQ(m_opener.opened, std::vector<std::string>{"mailto:help@example.jp"});
}

} // namespace
