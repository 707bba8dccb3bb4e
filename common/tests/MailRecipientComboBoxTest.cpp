// The recipient history is one list for every program: what one box saves, the next loads.
#include "common/MailRecipientComboBox.h"

#include "ui/MessageBox.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

} // namespace

TEST(MailRecipientComboBox, HistoryIsSharedNewestFirst)
{
    EnsureApplication();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    setenv("XDG_CONFIG_HOME", tmp.path().toUtf8().constData(), 1);
    {
        CMailRecipientComboBox box;
        box.LoadHistory();
        EXPECT_EQ(box.count(), 0);
        for (int i = 0; i < 12; ++i)
            box.AddString("user" + std::to_string(i) + "@example.org");
        box.AddString("user5@example.org");  // again: moves to the top
        ASSERT_TRUE(box.SaveHistory());
    }
    CMailRecipientComboBox other;
    other.LoadHistory();
    ASSERT_EQ(other.count(), 10);
    EXPECT_EQ(other.GetItemText(0), "user5@example.org");
    EXPECT_EQ(other.GetItemText(1), "user11@example.org");
    EXPECT_EQ(other.GetItemText(9), "user2@example.org");
}

// The history is kept in CP932: a typed entry with a character it cannot hold is refused,
// naming it, and never enters the history; one it holds comes back from the profile as typed.
TEST(MailRecipientComboBox, TypedTextCp932CannotHoldIsRefused)
{
    EnsureApplication();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    setenv("XDG_CONFIG_HOME", tmp.path().toUtf8().constData(), 1);
    const struct {
        const char* typed;  // UTF-8
        const char* told;   // null: taken
        std::string cp932;  // taken, from the code table: 写 8ECA, 真 905E
    } rows[] = {
        {"\xe5\x86\x99\xe7\x9c\x9f@example.jp", nullptr, "\x8e\xca\x90\x5e@example.jp"},
        {"j\xc3\xa9r\xc3\xb4me@example.fr", "\xc3\xa9 \xc3\xb4 cannot be stored in this file.", {}},
        {"j\xc3\xbcrgen@example.de", "\xc3\xbc cannot be stored in this file.", {}},
        {"\xe2\x82\xac@example.org", "\xe2\x82\xac cannot be stored in this file.", {}},
        {"a\xe2\x80\x93" "b@example.org", "\xe2\x80\x93 cannot be stored in this file.", {}},
        {"\xf0\x9f\x98\x80@example.org", "\xf0\x9f\x98\x80 cannot be stored in this file.", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        CMessageBoxScript boxes;
        {
            CMailRecipientComboBox box;
            box.LoadHistory();
            box.setEditText(QString::fromUtf8(r.typed));
            std::string text = "untouched";
            ASSERT_EQ(box.GetStorableText(text), r.told == nullptr);
            EXPECT_EQ(boxes.Texts(), r.told ? std::vector<std::string>{r.told} : std::vector<std::string>{});
            if (r.told) {
                EXPECT_EQ(text, "untouched");
                continue;
            }
            EXPECT_EQ(text, r.cp932);
            box.AddString(text);
            ASSERT_TRUE(box.SaveHistory());
        }
        CMailRecipientComboBox other;
        other.LoadHistory();
        ASSERT_GE(other.count(), 1);
        EXPECT_EQ(other.GetItemText(0), r.cp932);
        EXPECT_EQ(other.itemText(0), QString::fromUtf8(r.typed));
    }
}
