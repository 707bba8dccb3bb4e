#include "vxdll/PasswordDialogs.h"
#include "core/CodePage.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    EXPECT_TRUE(entered->matchable);
    EXPECT_EQ(entered->password.size(), 198u);
    EXPECT_EQ(entered->password, cp932::FromUtf8(kanji.repeated(99).toStdString()));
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

// A new password typed into both fields: refused while a field holds a character the code page
// cannot hold (OK disabled, a line naming it), taken as CP932 otherwise.
struct LockCase {
    const char* name;
    const char* typed;    // UTF-8, both fields
    const char* confirm;  // UTF-8 of the second field; null: as typed
    const char* refusal;  // the line shown; empty when taken
    const char* stored;   // CP932 taken on OK (when not refused)
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class PasswordLockEntry : public ::testing::TestWithParam<LockCase> {};

TEST_P(PasswordLockEntry, RefusedWhileAFieldHoldsACharacterTheFileCannotHold)
{
    PasswordTestApp();
    const auto& c = GetParam();
    const bool refused = *c.refusal != 0;
    WhenShown([&](QDialog& dlg, QLineEdit& edit) {
        auto* confirm = dlg.findChild<QLineEdit*>(QStringLiteral("confirm"));
        auto* line = dlg.findChild<QLabel*>(QStringLiteral("unstorable"));
        auto* buttons = dlg.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(confirm && line && buttons);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        edit.setText(QString::fromUtf8(c.typed));
        confirm->setText(QString::fromUtf8(c.confirm ? c.confirm : c.typed));
        EXPECT_EQ(ok->isEnabled(), !refused);
        EXPECT_EQ(line->isVisibleTo(&dlg), refused);
        EXPECT_EQ(line->text().toStdString(), c.refusal);
        ok->click();  // a disabled button does nothing
        if (dlg.isVisible()) {
            EXPECT_TRUE(refused) << "OK closes an entry that can be stored";
            buttons->button(QDialogButtonBox::Ok)->setEnabled(true);
            Q_EMIT buttons->accepted();  // not even by a forced OK
            EXPECT_TRUE(dlg.isVisible());
            dlg.reject();
        }
    });
    const auto entered = CPasswordDialogs::Current().GetPasswordToLock("old");
    if (refused) {
        EXPECT_FALSE(entered.has_value());
    } else {
        ASSERT_TRUE(entered.has_value());
        EXPECT_EQ(*entered, c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordLockEntry, ::testing::Values(
    LockCase{"Accents", "\xC3\xA9\xC3\xA9\xC3\xA9", nullptr, "\xC3\xA9 cannot be stored in this file.", ""},
    LockCase{"Euro", "pass\xE2\x82\xAC", nullptr, "\xE2\x82\xAC cannot be stored in this file.", ""},
    LockCase{"Umlaut", "\xC3\xBC", nullptr, "\xC3\xBC cannot be stored in this file.", ""},
    LockCase{"EnDash", "a\xE2\x80\x93" "b", nullptr, "\xE2\x80\x93 cannot be stored in this file.", ""},
    LockCase{"Emoji", "\xF0\x9F\x98\x80", nullptr, "\xF0\x9F\x98\x80 cannot be stored in this file.", ""},
    LockCase{"OnlyTheSecondField", "pass", "pass\xE2\x82\xAC", "\xE2\x82\xAC cannot be stored in this file.", ""},
    LockCase{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", nullptr, "", "\x93\xFA\x96\x7B\x8C\xEA"},
    // Characters the code page holds are set as themselves: Å U+212B 81F0, 凞 U+FA15 FB58,
    // 蘒 U+FA20 FB9F; ¥ as its full-width twin 818F.
    LockCase{"HeldAsThemselves", "\xE2\x84\xAB\xEF\xA8\x95\xEF\xA8\xA0", nullptr, "", "\x81\xF0\xFB\x58\xFB\x9F"},
    LockCase{"YenSign", "\xC2\xA5" "500", nullptr, "", "\x81\x8F" "500"},
    LockCase{"QuestionMarks", "???", nullptr, "", "???"},
    LockCase{"Plain", "pass", nullptr, "", "pass"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry to unlock is never turned into another: a character the code page cannot hold
// makes it match nothing, where it once became "?".
struct UnlockCase {
    const char* name;
    const char* typed;   // UTF-8
    bool matchable;
    const char* password;  // CP932, when matchable
};

void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class PasswordUnlockEntry : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(PasswordUnlockEntry, TypedCharactersAreNeverReplaced)
{
    PasswordTestApp();
    const auto& c = GetParam();
    WhenShown([&](QDialog& dlg, QLineEdit& edit) {
        edit.setText(QString::fromUtf8(c.typed));
        dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const auto entered = CPasswordDialogs::Current().GetPasswordToUnlock();
    ASSERT_TRUE(entered.has_value());
    EXPECT_EQ(entered->matchable, c.matchable);
    if (c.matchable)
        EXPECT_EQ(entered->password, c.password);
    else
        EXPECT_NE(entered->password, "???");
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordUnlockEntry, ::testing::Values(
    UnlockCase{"Accents", "\xC3\xA9\xC3\xA9\xC3\xA9", false, ""},
    UnlockCase{"Euro", "pass\xE2\x82\xAC", false, ""},
    UnlockCase{"Emoji", "\xF0\x9F\x98\x80", false, ""},
    UnlockCase{"QuestionMarks", "???", true, "???"},
    UnlockCase{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true, "\x93\xFA\x96\x7B\x8C\xEA"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
