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
#include <random>

namespace inetsettingdlgtest {

constexpr const char* kProduct = "VxProductTest";
const std::string kJapanesePassword = "秘密pass";

class InetDlgFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", (m_tmp.path().toStdString() + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        CVxEmailUtil::SetDefaultMailAccountSource(nullptr);
        if (m_oldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    }
    // Every profile file's text together.
    std::string AllProfiles() const
    {
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_tmp.path().toStdString() + "/config"))
            if (e.path().extension() == ".ini") {
                std::ifstream in(e.path(), std::ios::binary);
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return all;
    }
    template <class T>
    static T* Ctl(QWidget* dlg, int id)
    {
        T* c = FindControl<T>(dlg, id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    static void Type(QWidget* dlg, int id, const std::string& utf8)
    {
        Ctl<QLineEdit>(dlg, id)->setText(QString::fromStdString(utf8));
    }

    QTemporaryDir m_tmp;
    std::string m_oldConfig;
};

TEST_F(InetDlgFixture, Pop3ValuesComeBackAndThePasswordIsNeverInClear)
{
    struct Case {
        bool save;
        const char* server;
    } cases[] = {{true, "pop.example.jp"}, {false, "メール.example.jp"}};
    for (const Case& c : cases) {
        {
            CInetSettingDlg dlg(nullptr, kProduct);
            Type(&dlg, CInetSettingDlg::IDC_ACCOUNT, "太郎");
            Type(&dlg, CInetSettingDlg::IDC_PASSWORD, kJapanesePassword);
            Ctl<QCheckBox>(&dlg, CInetSettingDlg::IDC_SAVE_PASSWORD)->setChecked(c.save);
            dlg.ServerCombo()->SetWindowText(cp932::FromUtf8(c.server));
            dlg.accept();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            // The caller gets the typed password either way.
            EXPECT_EQ(dlg.m_strPassword, kJapanesePassword);
            EXPECT_EQ(dlg.m_strServer, cp932::FromUtf8(c.server));
            EXPECT_EQ(dlg.m_nSavePass, c.save ? 1 : 0);
        }
        CInetSettingDlg again(nullptr, kProduct);
        EXPECT_EQ(again.m_strAccount, "太郎") << c.server;
        EXPECT_EQ(again.m_strServer, cp932::FromUtf8(c.server));
        EXPECT_EQ(again.m_strPassword, c.save ? kJapanesePassword : std::string());
        EXPECT_EQ(Ctl<QLineEdit>(&again, CInetSettingDlg::IDC_PASSWORD)->text().toStdString(),
                  c.save ? kJapanesePassword : std::string());
        EXPECT_EQ(Ctl<QCheckBox>(&again, CInetSettingDlg::IDC_SAVE_PASSWORD)->isChecked(), c.save);
        const std::string files = AllProfiles();
        EXPECT_NE(files.find("Pop3Account"), std::string::npos);
        EXPECT_EQ(files.find("pass"), std::string::npos) << files;
        EXPECT_EQ(files.find(cp932::FromUtf8(kJapanesePassword)), std::string::npos);
        EXPECT_EQ(files.find(kJapanesePassword), std::string::npos);
    }
    // Both servers are in the history, the newest first; the edit shows the last one.
    CInetSettingDlg dlg(nullptr, kProduct);
    ASSERT_EQ(dlg.ServerCombo()->count(), 2);
    EXPECT_EQ(dlg.ServerCombo()->GetItemText(0), cp932::FromUtf8("メール.example.jp"));
    EXPECT_EQ(dlg.ServerCombo()->GetItemText(1), "pop.example.jp");
    EXPECT_EQ(dlg.ServerCombo()->GetWindowText(), cp932::FromUtf8("メール.example.jp"));
    EXPECT_EQ(dlg.ServerCombo()->currentIndex(), 0);
}

TEST_F(InetDlgFixture, EmptyAccountOrServerKeepsTheDialogOpenAndStoresNothing)
{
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
    EXPECT_EQ(AllProfiles().find("Account"), std::string::npos);
}

// Account and password never go to the phone or a code-page file: they are kept and handed
// over as typed (UTF-8), whatever the code page holds, and never stored in clear.
TEST_F(InetDlgFixture, AccountAndPasswordAreKeptAsTyped)
{
    struct Case {
        const char* account;
        const char* password;
    } cases[] = {
        {"taro", "café"}, {"taro", "日本語"}, {"taro", "pass¦"}, {"taro", "¥500"},
        {"taro", "ééé"},  {"taro", "pass€"},  {"jürgen", "secret"}, {"太郎", "😀–"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        CMessageBoxScript boxes;
        {
            CInetSettingDlg pop3(nullptr, kProduct);
            Type(&pop3, CInetSettingDlg::IDC_ACCOUNT, c.account);
            Type(&pop3, CInetSettingDlg::IDC_PASSWORD, c.password);
            Ctl<QCheckBox>(&pop3, CInetSettingDlg::IDC_SAVE_PASSWORD)->setChecked(true);
            pop3.ServerCombo()->SetWindowText("pop.example.jp");
            pop3.accept();
            EXPECT_EQ(pop3.result(), QDialog::Accepted);
            EXPECT_EQ(pop3.m_strAccount, c.account);
            EXPECT_EQ(pop3.m_strPassword, c.password);
            CInetSettingImapDlg imap(nullptr, kProduct);
            Type(&imap, CInetSettingImapDlg::IDC_ACCOUNT, c.account);
            Type(&imap, CInetSettingImapDlg::IDC_PASSWORD, c.password);
            Ctl<QCheckBox>(&imap, CInetSettingImapDlg::IDC_SAVE_PASSWORD)->setChecked(true);
            Type(&imap, CInetSettingImapDlg::IDC_SERVER, "imap.example.jp");
            imap.accept();
            EXPECT_EQ(imap.result(), QDialog::Accepted);
            EXPECT_EQ(imap.m_strAccount, c.account);
            EXPECT_EQ(imap.m_strPassword, c.password);
        }
        EXPECT_TRUE(boxes.Texts().empty());
        CInetSettingDlg pop3(nullptr, kProduct);
        EXPECT_EQ(pop3.m_strAccount, c.account);
        EXPECT_EQ(pop3.m_strPassword, c.password);
        EXPECT_EQ(Ctl<QLineEdit>(&pop3, CInetSettingDlg::IDC_PASSWORD)->text().toStdString(),
                  c.password);
        const CInetSettingImapDlg imap(nullptr, kProduct);
        EXPECT_EQ(imap.m_strAccount, c.account);
        EXPECT_EQ(imap.m_strPassword, c.password);
        EXPECT_EQ(AllProfiles().find(c.password), std::string::npos);
    }
}

// Settings as an earlier version wrote them, by hand: account and password as CP932 bytes
// (the password sealed, or clear from a still earlier one), no UTF-8 mark. They read as the
// characters they were.
TEST_F(InetDlgFixture, SettingsOfAnEarlierVersionStillRead)
{
    const std::string taro = "\x91\xBE\x98\x59";             // 太郎 in CP932
    const std::string nihongo = "\x93\xFA\x96\x7B\x8C\xEA";  // 日本語 in CP932
    const std::string folder = m_tmp.path().toStdString() + "/config/Velantrix";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + kProduct + ".ini", std::ios::binary)
        << "[InetSettingDialog]\r\nPop3Server=pop.example.jp\r\nPop3Account=" << taro
        << "\r\nPop3Password=" << vxinet::ProtectSecret(nihongo) << "\r\nPop3SavePass=1\r\n";
    std::ofstream(folder + "/VxMailTest.ini", std::ios::binary)
        << "[DialogInetSettingImap]\r\nAccount=" << taro << "\r\nPassword=" << nihongo
        << "\r\nServer=imap.au.example\r\nSavePassword=1\r\n";
    {
        CInetSettingDlg pop3(nullptr, kProduct);
        EXPECT_EQ(pop3.m_strAccount, "太郎");
        EXPECT_EQ(pop3.m_strPassword, "日本語");
        EXPECT_EQ(pop3.m_strServer, "pop.example.jp");
        CInetSettingImapDlg imap(nullptr, "VxMailTest");
        EXPECT_EQ(imap.m_strAccount, "太郎");
        EXPECT_EQ(imap.m_strPassword, "日本語");
        EXPECT_EQ(imap.m_strServer, "imap.au.example");
        // Stored again by OK, they read the same.
        pop3.accept();
        imap.accept();
        EXPECT_EQ(pop3.result(), QDialog::Accepted);
        EXPECT_EQ(imap.result(), QDialog::Accepted);
    }
    const CInetSettingDlg pop3(nullptr, kProduct);
    EXPECT_EQ(pop3.m_strAccount, "太郎");
    EXPECT_EQ(pop3.m_strPassword, "日本語");
    const CInetSettingImapDlg imap(nullptr, "VxMailTest");
    EXPECT_EQ(imap.m_strAccount, "太郎");
    EXPECT_EQ(imap.m_strPassword, "日本語");
}

// Random accounts and passwords of ASCII, Latin-1, signs, Japanese and characters outside the
// code page come back from the stored settings exactly.
TEST_F(InetDlgFixture, RandomAccountsAndPasswordsComeBackExactly)
{
    const std::vector<std::string> pieces = {"a", "Z", "0", " ", "\\", "~", "é", "ü", "ß", "¥", "¦", "¯", "£",
                                             "Ω", "Ω", "€", "–", "日", "本", "ｶ", "①", "髙", "﨑", "😀", "か\u3099"};
    std::mt19937 random(20261218);
    int exact = 0;
    constexpr int kRuns = 60;
    for (int run = 0; run < kRuns; ++run) {
        auto make = [&](size_t least) {
            std::string text;
            const size_t length = least + random() % 12;
            for (size_t i = 0; i < length; ++i)
                text += pieces[random() % pieces.size()];
            return text;
        };
        std::string account = make(1);
        while (account.front() == ' ' || account.back() == ' ')
            account = make(1);
        const std::string password = make(0);
        {
            CInetSettingDlg pop3(nullptr, kProduct);
            Type(&pop3, CInetSettingDlg::IDC_ACCOUNT, account);
            Type(&pop3, CInetSettingDlg::IDC_PASSWORD, password);
            Ctl<QCheckBox>(&pop3, CInetSettingDlg::IDC_SAVE_PASSWORD)->setChecked(true);
            pop3.ServerCombo()->SetWindowText("pop.example.jp");
            pop3.accept();
            CInetSettingImapDlg imap(nullptr, "VxMailTest");
            Type(&imap, CInetSettingImapDlg::IDC_ACCOUNT, account);
            Type(&imap, CInetSettingImapDlg::IDC_PASSWORD, password);
            Ctl<QCheckBox>(&imap, CInetSettingImapDlg::IDC_SAVE_PASSWORD)->setChecked(true);
            Type(&imap, CInetSettingImapDlg::IDC_SERVER, "imap.example.jp");
            imap.accept();
        }
        const CInetSettingDlg pop3(nullptr, kProduct);
        const CInetSettingImapDlg imap(nullptr, "VxMailTest");
        const bool same = pop3.m_strAccount == account && pop3.m_strPassword == password &&
                          imap.m_strAccount == account && imap.m_strPassword == password;
        EXPECT_TRUE(same) << account << " / " << password;
        exact += same ? 1 : 0;
    }
    EXPECT_EQ(exact, kRuns);
}

// A server the internet library cannot use is refused at OK saying why, and the dialog stays;
// host, host:port and the protocol's URLs are taken.
TEST_F(InetDlgFixture, ServersThatCannotBeUsedAreRefused)
{
    struct Case {
        const char* server;
        bool taken;
    } cases[] = {
        {"pop.example.jp", true}, {"127.0.0.1:41110", true}, {"pop3://127.0.0.1:41110", true},
        {"imap://127.0.0.1:41143", true}, {":41110", false}, {"host:99999", false}, {"a b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const bool pop3Url = std::string(c.server).rfind("pop3://", 0) == 0;
        const bool imapUrl = std::string(c.server).rfind("imap://", 0) == 0;
        CMessageBoxScript boxes;
        std::vector<std::string> expected;
        auto why = [&](vxinet::MailProtocol protocol) {
            std::string url, text;
            if (!vxinet::MailServerUrl(protocol, c.server, url, text))
                expected.push_back(text);
        };
        CInetSettingDlg pop3(nullptr, kProduct);
        Type(&pop3, CInetSettingDlg::IDC_ACCOUNT, "taro");
        pop3.ServerCombo()->SetWindowText(c.server);
        pop3.accept();
        EXPECT_EQ(pop3.result() == QDialog::Accepted, c.taken && !imapUrl);
        why(vxinet::MailProtocol::pop3);
        CInetSettingImapDlg imap(nullptr, kProduct);
        Type(&imap, CInetSettingImapDlg::IDC_ACCOUNT, "taro");
        Type(&imap, CInetSettingImapDlg::IDC_SERVER, c.server);
        imap.accept();
        EXPECT_EQ(imap.result() == QDialog::Accepted, c.taken && !pop3Url);
        why(vxinet::MailProtocol::imap);
        EXPECT_EQ(boxes.Texts(), expected);
        if (!c.taken) {
            ASSERT_FALSE(boxes.Texts().empty());
            EXPECT_NE(boxes.Texts().front().find(c.server), std::string::npos);
        }
    }
}

TEST_F(InetDlgFixture, FirstUseTakesTheDefaultAccountWhenOneExists)
{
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
        profile.DeleteSection(CInetSettingDlg::kSection);
        if (c.storedServer)
            profile.WriteProfileString(CInetSettingDlg::kSection, "Pop3Server", c.storedServer);
        CVxEmailUtil::SetDefaultMailAccountSource(
            c.source ? CVxEmailUtil::MailAccountSource([](CVxEmailUtil::MailAccount& a) {
                a = {"pop.default.example", "default", "pw"};
                return true;
            })
                     : nullptr);
        CInetSettingDlg dlg(nullptr, kProduct);
        EXPECT_EQ(dlg.m_strServer, c.server);
        EXPECT_EQ(dlg.m_strAccount, c.account);
        EXPECT_EQ(Ctl<QLineEdit>(&dlg, CInetSettingDlg::IDC_ACCOUNT)->text().toStdString(), c.account);
        EXPECT_EQ(dlg.ServerCombo()->GetWindowText(), c.server);
    }
}

TEST_F(InetDlgFixture, ImapValuesAndClearPasswordsOfAnEarlierVersion)
{
    {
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
    EXPECT_EQ(AllProfiles().find(kJapanesePassword), std::string::npos);
    {
        CInetSettingImapDlg dlg(nullptr, "VxMailTest");
        EXPECT_EQ(dlg.m_strAccount, "jiro");
        EXPECT_EQ(dlg.m_strServer, "imap.au.example");
        EXPECT_EQ(dlg.m_strPassword, kJapanesePassword);
        EXPECT_EQ(dlg.m_nSavePassword, 1);
        Ctl<QCheckBox>(&dlg, CInetSettingImapDlg::IDC_SAVE_PASSWORD)->setChecked(false);
        dlg.accept();
        EXPECT_EQ(dlg.m_strPassword, kJapanesePassword);
    }
    EXPECT_EQ(CInetSettingImapDlg(nullptr, "VxMailTest").m_strPassword, "");
    // A clear value written by an earlier version reads unchanged.
    CProfile(kProduct).WriteProfileString(CInetSettingDlg::kSection, "Pop3Password", "oldclear");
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
    for (auto [dlg, name] : {std::pair<QDialog*, const char*>{&pop3, "inetsetting.png"}, {&imap, "inetsettingimap.png"}}) {
        dlg->show();
        QApplication::processEvents();
        const QImage shot = dlg->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (std::getenv("VX_UPDATE_SCREENSHOTS"))
            shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/" + name);
        dlg->hide();
    }
}

} // namespace inetsettingdlgtest
