// The POP3 and IMAP account dialogs: values stored and found again, passwords never in clear,
// the default account on first use, the history of servers.
#include "mailtools/InetSettingDlg.h"

#include "common/HistoryComboBox.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "inet/VxInet.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/VxEmailUtil.h"
#include "vxtest/DataDir.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace inetsettingdlgtest {

// Names the profile used for the POP3 dialog. Some IMAP tests use a different name.
constexpr const char* kProduct = "VxProductTest";
// Mixes Japanese and ASCII letters: the ASCII end can be searched for in the profile files
// whatever encoding the rest was written in.
const std::string kJapanesePassword = "秘密pass";

// Points the configuration folder at a temporary one, so the dialogs read and write profiles there
// and not in the user's own settings. A test fills a dialog, accepts it, then opens a new one or
// searches the profile files to see what was stored.
class InetDlgFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied at once, because setenv may invalidate the pointer getenv returned. An unset
        // variable is kept as an empty string, which TearDown turns back into unset.
        m_oldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", (m_tmp.path().toStdString() + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        // The source is shared by the whole process, so it must not stay for the next test.
        CVxEmailUtil::SetDefaultMailAccountSource(nullptr);
        if (m_oldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    }
    // Every profile file's text together.
    std::string AllProfiles() const
    {
        // Reads raw bytes, so CP932 text can be searched for as it was stored. The folder iterator
        // throws if the config folder does not exist; the tests call this after dialogs have been
        // opened.
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_tmp.path().toStdString() + "/config"))
            if (e.path().extension() == ".ini") {
                std::ifstream in(e.path(), std::ios::binary);
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return all;
    }
    // Reports a missing control with its id and still returns the null. ASSERT_NE cannot be used
    // here, since it needs a function that returns void.
    template <class T>
    static T* Ctl(QWidget* dlg, int id)
    {
        T* c = FindControl<T>(dlg, id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    // Takes UTF-8 and works for line edits. The POP3 server is a combo box, which tests set
    // through SetWindowText in CP932 instead.
    static void Type(QWidget* dlg, int id, const std::string& utf8)
    {
        Ctl<QLineEdit>(dlg, id)->setText(QString::fromStdString(utf8));
    }

    QTemporaryDir m_tmp;
    std::string m_oldConfig;
};

TEST_F(InetDlgFixture, Pop3ValuesComeBackAndThePasswordIsNeverInClear)
{
    // The order matters: the second round does not save the password, so it also shows that the
    // one stored by the first round is gone.
    struct Case {
        bool save;
        const char* server;
    } cases[] = {{true, "pop.example.jp"}, {false, "メール.example.jp"}};
    for (const Case& c : cases) {
        {
            // The inner scope destroys this dialog before the next one reads the profile.
            CInetSettingDlg dlg(nullptr, kProduct);
            Type(&dlg, CInetSettingDlg::IDC_ACCOUNT, "太郎");
            Type(&dlg, CInetSettingDlg::IDC_PASSWORD, kJapanesePassword);
            Ctl<QCheckBox>(&dlg, CInetSettingDlg::IDC_SAVE_PASSWORD)->setChecked(c.save);
            dlg.ServerCombo()->SetWindowText(cp932::FromUtf8(c.server));
            dlg.accept();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            // The caller gets the typed password either way.
            EXPECT_EQ(dlg.m_strPassword, cp932::FromUtf8(kJapanesePassword));
            EXPECT_EQ(dlg.m_strServer, cp932::FromUtf8(c.server));
            EXPECT_EQ(dlg.m_nSavePass, c.save ? 1 : 0);
        }
        // The members are filled by the constructor, without showing the dialog.
        CInetSettingDlg again(nullptr, kProduct);
        EXPECT_EQ(again.m_strAccount, cp932::FromUtf8("太郎")) << c.server;
        EXPECT_EQ(again.m_strServer, cp932::FromUtf8(c.server));
        EXPECT_EQ(again.m_strPassword, c.save ? cp932::FromUtf8(kJapanesePassword) : std::string());
        EXPECT_EQ(Ctl<QLineEdit>(&again, CInetSettingDlg::IDC_PASSWORD)->text().toStdString(),
                  c.save ? kJapanesePassword : std::string());
        EXPECT_EQ(Ctl<QCheckBox>(&again, CInetSettingDlg::IDC_SAVE_PASSWORD)->isChecked(), c.save);
        const std::string files = AllProfiles();
        // Shows that the right files were searched; without it the two checks below would also
        // pass on empty text.
        EXPECT_NE(files.find("Pop3Account"), std::string::npos);
        // The search is case-sensitive, so the key Pop3Password does not match; a hit would mean
        // the ASCII end of the password.
        EXPECT_EQ(files.find("pass"), std::string::npos) << files;
        EXPECT_EQ(files.find(cp932::FromUtf8(kJapanesePassword)), std::string::npos);
    }
    // Both servers are in the history, the newest first; the edit shows the last one.
    CInetSettingDlg dlg(nullptr, kProduct);
    // The two rounds used two servers, and reopening the dialog after each round must not add
    // entries.
    ASSERT_EQ(dlg.ServerCombo()->count(), 2);
    EXPECT_EQ(dlg.ServerCombo()->GetItemText(0), cp932::FromUtf8("メール.example.jp"));
    EXPECT_EQ(dlg.ServerCombo()->GetItemText(1), "pop.example.jp");
    EXPECT_EQ(dlg.ServerCombo()->GetWindowText(), cp932::FromUtf8("メール.example.jp"));
    EXPECT_EQ(dlg.ServerCombo()->currentIndex(), 0);
}

TEST_F(InetDlgFixture, EmptyAccountOrServerKeepsTheDialogOpenAndStoresNothing)
{
    // One field is missing in each row and the other is filled, so either one alone has to stop
    // the dialog.
    struct Case {
        const char* account;
        const char* server;
    } cases[] = {{"", "pop.example.jp"}, {"taro", ""}};
    for (const Case& c : cases) {
        CInetSettingDlg pop3(nullptr, kProduct);
        Type(&pop3, CInetSettingDlg::IDC_ACCOUNT, c.account);
        pop3.ServerCombo()->SetWindowText(c.server);
        pop3.accept();
        EXPECT_NE(pop3.result(), QDialog::Accepted);
        CInetSettingImapDlg imap(nullptr, kProduct);
        Type(&imap, CInetSettingImapDlg::IDC_ACCOUNT, c.account);
        Type(&imap, CInetSettingImapDlg::IDC_SERVER, c.server);
        imap.accept();
        EXPECT_NE(imap.result(), QDialog::Accepted);
    }
    // Matches any key with this word in it, Pop3Account among them, so one search serves both
    // dialogs.
    EXPECT_EQ(AllProfiles().find("Account"), std::string::npos);
}

// A character CP932 cannot hold would reach the server as "?" (a password "ééé" would then be
// "???"): refused naming it and saying it cannot be sent, the dialog stays open and nothing is
// stored.
TEST_F(InetDlgFixture, TextTheCodePageCannotHoldIsRefusedAndNothingStored)
{
    // A repeated character is named once, as with the three letters of the first row; different
    // ones are separated by a space. The third row shows that the account is checked as well as
    // the password.
    struct Case {
        const char* account;
        const char* password;
        const char* message;
    } cases[] = {
        {"taro", "ééé", "é cannot be sent."},
        {"taro", "pass€", "€ cannot be sent."},
        {"jürgen", "secret", "ü cannot be sent."},
        {"taro", "😀–", "😀 – cannot be sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        // New for each case, so the list compared below holds just the messages of these two
        // dialogs.
        CMessageBoxScript boxes;
        CInetSettingDlg pop3(nullptr, kProduct);
        Type(&pop3, CInetSettingDlg::IDC_ACCOUNT, c.account);
        Type(&pop3, CInetSettingDlg::IDC_PASSWORD, c.password);
        pop3.ServerCombo()->SetWindowText("pop.example.jp");
        pop3.accept();
        EXPECT_NE(pop3.result(), QDialog::Accepted);
        CInetSettingImapDlg imap(nullptr, kProduct);
        Type(&imap, CInetSettingImapDlg::IDC_ACCOUNT, c.account);
        Type(&imap, CInetSettingImapDlg::IDC_PASSWORD, c.password);
        Type(&imap, CInetSettingImapDlg::IDC_SERVER, "imap.example.jp");
        imap.accept();
        EXPECT_NE(imap.result(), QDialog::Accepted);
        // One message from each dialog, with the same wording.
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{c.message, c.message}));
    }
    EXPECT_EQ(AllProfiles().find("Account"), std::string::npos);
}

TEST_F(InetDlgFixture, FirstUseTakesTheDefaultAccountWhenOneExists)
{
    // What decides is the empty account, not the server: in the last row a stored server is
    // replaced by the default one because no account goes with it.
    struct Case {
        bool source;
        const char* storedServer;  // before opening; null: none
        const char* server;        // expected
        const char* account;
    } cases[] = {
        {false, nullptr, "", ""},
        {true, nullptr, "pop.default.example", "default"},
        {true, "pop.mine.example", "pop.default.example", "default"},  // account still empty
    };
    for (const Case& c : cases) {
        CProfile profile(kProduct);
        // Starts each row from an empty section, so nothing from the row before is found.
        profile.DeleteSection(CInetSettingDlg::kSection);
        if (c.storedServer)
            profile.WriteProfileString(CInetSettingDlg::kSection, "Pop3Server", c.storedServer);
        // The lambda is wrapped explicitly because a bare lambda and nullptr have no common type
        // for the conditional operator.
        CVxEmailUtil::SetDefaultMailAccountSource(
            c.source ? CVxEmailUtil::MailAccountSource([](CVxEmailUtil::MailAccount& a) {
                a = {"pop.default.example", "default", "pw"};
                return true;
            })
                     : nullptr);
        CInetSettingDlg dlg(nullptr, kProduct);
        EXPECT_EQ(dlg.m_strServer, c.server);
        EXPECT_EQ(dlg.m_strAccount, c.account);
        // The values must reach the controls too, not just the members.
        EXPECT_EQ(Ctl<QLineEdit>(&dlg, CInetSettingDlg::IDC_ACCOUNT)->text().toStdString(), c.account);
        EXPECT_EQ(dlg.ServerCombo()->GetWindowText(), c.server);
    }
}

TEST_F(InetDlgFixture, ImapValuesAndClearPasswordsOfAnEarlierVersion)
{
    {
        // Each dialog has its own scope, so the next one starts from what the profile holds.
        CInetSettingImapDlg dlg(nullptr, "VxMailTest");
        EXPECT_EQ(dlg.m_strAccount, "");
        Type(&dlg, CInetSettingImapDlg::IDC_ACCOUNT, "jiro");
        Type(&dlg, CInetSettingImapDlg::IDC_PASSWORD, kJapanesePassword);
        Type(&dlg, CInetSettingImapDlg::IDC_SERVER, "imap.au.example");
        Ctl<QCheckBox>(&dlg, CInetSettingImapDlg::IDC_SAVE_PASSWORD)->setChecked(true);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(AllProfiles().find(cp932::FromUtf8(kJapanesePassword)), std::string::npos);
    {
        CInetSettingImapDlg dlg(nullptr, "VxMailTest");
        EXPECT_EQ(dlg.m_strAccount, "jiro");
        EXPECT_EQ(dlg.m_strServer, "imap.au.example");
        EXPECT_EQ(dlg.m_strPassword, cp932::FromUtf8(kJapanesePassword));
        EXPECT_EQ(dlg.m_nSavePassword, 1);
        // Turning saving off affects the next opening, not this one: the caller still gets the
        // password, while the dialog created afterwards starts without it.
        Ctl<QCheckBox>(&dlg, CInetSettingImapDlg::IDC_SAVE_PASSWORD)->setChecked(false);
        dlg.accept();
        EXPECT_EQ(dlg.m_strPassword, cp932::FromUtf8(kJapanesePassword));
    }
    EXPECT_EQ(CInetSettingImapDlg(nullptr, "VxMailTest").m_strPassword, "");
    // A clear value written by an earlier version reads unchanged.
    CProfile(kProduct).WriteProfileString(CInetSettingDlg::kSection, "Pop3Password", "oldclear");
    // The key is plain Password here, where the POP3 section uses Pop3Password.
    CProfile("VxMailTest").WriteProfileString(CInetSettingImapDlg::kSection, "Password", "old2");
    EXPECT_EQ(CInetSettingDlg(nullptr, kProduct).m_strPassword, "oldclear");
    EXPECT_EQ(CInetSettingImapDlg(nullptr, "VxMailTest").m_strPassword, "old2");
}

TEST_F(InetDlgFixture, Screenshots)
{
    CInetSettingDlg pop3(nullptr, kProduct);
    Type(&pop3, CInetSettingDlg::IDC_ACCOUNT, "太郎");
    Type(&pop3, CInetSettingDlg::IDC_PASSWORD, "secret");
    pop3.ServerCombo()->SetWindowText("pop.example.jp");
    CInetSettingImapDlg imap(nullptr, "VxMailTest");
    Type(&imap, CInetSettingImapDlg::IDC_ACCOUNT, "jiro");
    Type(&imap, CInetSettingImapDlg::IDC_SERVER, "imap.au.example");
    // The loop works on the common base class, so both dialogs take the same path to their own
    // picture.
    for (auto [dlg, name] : {std::pair<QDialog*, const char*>{&pop3, "inetsetting.png"}, {&imap, "inetsettingimap.png"}}) {
        dlg->show();
        // Pending events are handled first, so the picture shows the finished layout.
        QApplication::processEvents();
        const QImage shot = dlg->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // The pictures are written on request; otherwise the test just checks that both dialogs
        // can be drawn.
        if (std::getenv("VX_UPDATE_SCREENSHOTS"))
            shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/" + name);
        dlg->hide();
    }
}

} // namespace inetsettingdlgtest
