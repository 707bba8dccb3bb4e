#include "vxdll/PasswordDialogs.h"
#include "core/CodePage.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QApplication& PasswordTestApp()
{
    static int argc = 1;
    static char name[] = "vxdll_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

// Runs act on the password field of the dialog once it is up; accept or reject ends it.
void WhenShown(std::function<void(QDialog&, QLineEdit&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* edit = dlg->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        act(*dlg, *edit);
    });
}

TEST(PasswordDialogQt, MaskedEntryCutTo199BytesWithoutSplittingACharacter)
{
    PasswordTestApp();
    ASSERT_EQ(CPasswordDialogScript::Active(), nullptr);
    const QString kanji = QString::fromUtf8("\xE6\x97\xA5");  // two bytes in CP932
    WhenShown([&](QDialog& dlg, QLineEdit& edit) {
        EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit.maxLength(), 199);
        EXPECT_EQ(dlg.findChildren<QLineEdit*>().size(), 1) << "the unlock prompt asks once";
        edit.setText(kanji.repeated(150));
        dlg.accept();
    });
    const auto entered = CPasswordDialogs::Current().GetPasswordToUnlock();
    ASSERT_TRUE(entered.has_value());
    EXPECT_EQ(entered->size(), 198u);
    EXPECT_EQ(*entered, cp932::FromUtf8(kanji.repeated(99).toStdString()));
}

TEST(PasswordDialogQt, LockShowsTheCurrentPasswordAndCancelGivesNothing)
{
    PasswordTestApp();
    WhenShown([](QDialog& dlg, QLineEdit& edit) {
        EXPECT_EQ(edit.text(), QString("old"));
        dlg.reject();
        auto* confirm = dlg.findChild<QLineEdit*>(QStringLiteral("confirm"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->text(), QString("old"));
        EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);
        EXPECT_EQ(confirm->maxLength(), 199);
    });
    EXPECT_FALSE(CPasswordDialogs::Current().GetPasswordToLock("old").has_value());
}

} // namespace
