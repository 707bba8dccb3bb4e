// The recipient history is one list for every program: what one box saves, the next loads.
#include "common/MailRecipientComboBox.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(MailRecipientComboBox, HistoryIsSharedNewestFirst)
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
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
