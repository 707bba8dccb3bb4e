// The carrier dial-up service over a peers folder of a temporary directory: the service's
// settings, the entry found or created, dialling through a stand-in dialler that records its
// arguments and runs until ended, and what is reported.
#include "mailtools/AuNetRas.h"

#include "core/Profile.h"
#include "core/StringTable.h"
#include "inet/VxInet.h"
#include "mailtools/SpecCharPicker.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace aunetrastest {

// The same user as in the shipped settings, which the first test checks; the other tests recognise
// the service's entry by it.
const std::string kUser = "dialup@au.example";

// A missing file reads as an empty string, so DialledArgs gives "" when nothing was dialled in
// time.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a private root with etc/peers for the entries, etc/pap-secrets beside it and tty
// for the modems. Dialogs and message boxes are answered by the fixture, so no test waits for a
// user.
class AuNetRasTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = m_tmp.path().toStdString();
        std::filesystem::create_directories(m_root + "/etc/peers");
        std::filesystem::create_directories(m_root + "/tty");
        mailtools::AddDialUpStrings(CStringTable::Current());
        m_boxes = std::make_unique<CMessageBoxScript>();
        // The runner holds a pointer to this fixture, so TearDown has to take it out again before
        // the fixture is destroyed. A dialog of another type is simply rejected.
        mailtools::SetDialogRunner([this](QDialog& d) {
            auto* dlg = dynamic_cast<CModemSelectDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            // Counted before the choice is looked at, so a cancelled dialog counts as shown too.
            ++m_modemDialogs;
            if (m_modemChoice < 0)
                return int(QDialog::Rejected);
            FindControl<QComboBox>(dlg, CModemSelectDlg::IDC_DEVICES)->setCurrentIndex(m_modemChoice);
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override
    {
        for (CMyRas::HRasConn c : m_started)
            CMyRas::HangUp(c);
        mailtools::SetDialogRunner({});
        m_boxes.reset();
    }
    CDialUpSystem System() const
    {
        // The stand-in dialler: writes its arguments to the record file, then waits to be ended.
        const std::string script = "import sys, os, time\n"
                                   "open(sys.argv[1] + '.tmp', 'w').write('|'.join(sys.argv[2:]))\n"
                                   "os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
                                   "time.sleep(600)\n";
        // With -c Python sees the record path as argv[1] and everything after it as the dial
        // arguments. Both "<entry>" items are replaced by the entry's name, giving for an entry
        // "mine" the record call|mine|nodetach|linkname|mine.
        return {m_root + "/etc/peers",
                {"/usr/bin/python3", "-c", script, Record(), "call", "<entry>", "nodetach", "linkname", "<entry>"},
                m_root + "/tty"};
    }
    std::string Record() const { return m_root + "/dialled"; }
    std::string DialledArgs() const
    {
        // The dialler runs as a separate process, so its record is waited for: 250 rounds of 20
        // ms, about 5 seconds at most.
        for (int i = 0; i < 250 && !std::filesystem::exists(Record()); ++i)
            ::usleep(20000);
        return ReadText(Record());
    }
    CAuNetRas Ras(const std::string& user = kUser) const { return CAuNetRas({user, "qx", "7859"}, System()); }
    // A modem is just a name in the tty folder; a directory is enough, as nothing is opened in
    // these tests.
    void Modems(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            std::filesystem::create_directories(m_root + "/tty/" + n);
    }
    // A hand-written entry as pppd reads it; with password, its line in the secrets file.
    void Entry(const std::string& name, const std::string& user, const char* password = nullptr)
    {
        std::ofstream(m_root + "/etc/peers/" + name)
            << "/dev/ttyS0\nuser \"" << user << "\"\nconnect \"chat ATDT1\"\n";
        // Appended, so several entries of a test can each have their line; without a password the
        // user has no line at all.
        if (password)
            std::ofstream(m_root + "/etc/pap-secrets", std::ios::app) << '"' << user << "\" * \"" << password << "\" *\n";
    }
    // Entry names this process alone uses: running diallers of every process are connections.
    static std::string Unique(const std::string& stem) { return stem + "-" + std::to_string(::getpid()); }
    // Sorted, because a directory is listed in no fixed order.
    std::vector<std::string> Peers() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_root + "/etc/peers"))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    QTemporaryDir m_tmp;
    std::string m_root;
    std::unique_ptr<CMessageBoxScript> m_boxes;
    int m_modemDialogs = 0;
    // Index to select in the modem dialog; a negative value plays the user who cancels.
    int m_modemChoice = 0;
    // Connections to end in TearDown. A test adds its handle as soon as it has one, before a later
    // check can end the test.
    std::vector<CMyRas::HRasConn> m_started;
};

TEST_F(AuNetRasTest, SettingsComeFromTheProfileElseTheShippedDefaults)
{
    const std::string shipped = std::string(vxtest::DataDir()) + "/../../../data/Mail/DialUp.ini";
    const std::string ini = m_root + "/VxMail.ini";
    const char* section = CDialUpSettings::kSection;
    // The profile does not exist yet, so all three values come from the shipped file.
    CDialUpSettings s = CDialUpSettings::Load(CProfile::AtPath(ini), shipped);
    EXPECT_EQ(s.user, kUser);
    EXPECT_EQ(s.password, "qx");
    EXPECT_EQ(s.number, "7859");

    // A stored password may be protected or clear; loading must give the clear text in both cases.
    struct Case {
        const char* what;
        std::string stored;
        std::string password;
    } cases[] = {
        {"protected", vxinet::ProtectSecret("ab"), "ab"},
        {"clear, from an earlier version", "cd", "cd"},
    };
    for (const Case& c : cases) {
        CProfile profile = CProfile::AtPath(ini);
        ASSERT_TRUE(profile.WriteProfileString(section, "UserName", "other@au.example"));
        ASSERT_TRUE(profile.WriteProfileString(section, "Number", "0120"));
        ASSERT_TRUE(profile.WriteProfileString(section, "Password", c.stored));
        s = CDialUpSettings::Load(CProfile::AtPath(ini), shipped);
        EXPECT_EQ(s.user, "other@au.example") << c.what;
        EXPECT_EQ(s.number, "0120") << c.what;
        EXPECT_EQ(s.password, c.password) << c.what;
    }
    EXPECT_EQ(ReadText(ini).find("=ab"), std::string::npos);
}

TEST_F(AuNetRasTest, PreparingFindsOrCreatesTheServiceEntry)
{
    const std::string created = "carrier-mail";  // string 10133
    // The state of the folders and the user's choice, then the result. An empty device means that
    // the peers folder must stay as it was, whether or not the call succeeds.
    struct Case {
        const char* what;
        std::vector<const char*> modems;
        std::vector<std::pair<std::string, std::string>> entries;  // name, user
        int choice;
        bool ok;
        std::string device;  // of the created entry; empty: none created
        int dialogs;
    } cases[] = {
        {"an entry of any name with the user", {"ttyACM0", "ttyUSB0"}, {{"provider", "x@isp"}, {"mine", kUser}}, 0,
         true, "", 0},
        {"no match, the name taken", {"ttyACM0"}, {{created, "x@isp"}}, 0, false, "", 0},
        {"one modem, no dialog", {"ttyACM0"}, {{"provider", "x@isp"}}, 0, true, "/dev/ttyACM0", 0},
        {"the modem chosen", {"ttyACM0", "rfcomm0", "ttyUSB1"}, {}, 2, true, "/dev/ttyUSB1", 1},
        {"modem dialog cancelled", {"ttyACM0", "ttyUSB1"}, {}, -1, false, "", 1},
        {"no modem", {}, {}, 0, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing etc also removes the secrets file beside the peers, so a password from an
        // earlier case cannot satisfy the check below.
        std::filesystem::remove_all(m_root + "/etc");
        std::filesystem::remove_all(m_root + "/tty");
        std::filesystem::create_directories(m_root + "/etc/peers");
        std::filesystem::create_directories(m_root + "/tty");
        for (const char* m : c.modems)
            std::filesystem::create_directories(m_root + "/tty/" + m);
        std::vector<std::string> before;
        for (const auto& [name, user] : c.entries) {
            Entry(name, user);
            before.push_back(name);
        }
        std::sort(before.begin(), before.end());
        m_modemDialogs = 0;
        m_modemChoice = c.choice;
        CAuNetRas ras = Ras();
        EXPECT_EQ(ras.PrepareEntry(), c.ok);
        EXPECT_EQ(m_modemDialogs, c.dialogs);
        // Preparing reports failure by its result alone; no message box comes up, even in the
        // failing cases.
        EXPECT_TRUE(m_boxes->asked().empty());
        if (c.device.empty()) {
            EXPECT_EQ(Peers(), before);
            continue;
        }
        const std::string peer = ReadText(m_root + "/etc/peers/" + created);
        // Equal positions mean that the first device path in the file is the chosen one. The line
        // break in the search keeps a longer name with the same beginning from matching.
        EXPECT_EQ(peer.find(c.device + "\n"), peer.find("/dev/"));  // the device line
        EXPECT_NE(peer.find("ATDT7859"), std::string::npos);
        EXPECT_NE(peer.find("user \"" + kUser + "\""), std::string::npos);
        EXPECT_NE(peer.find("defaultroute"), std::string::npos);
        EXPECT_NE(ReadText(m_root + "/etc/pap-secrets").find("\"" + kUser + "\" * \"qx\""), std::string::npos);
        // Prepared again, the entry is found by its user.
        EXPECT_TRUE(Ras().PrepareEntry());
    }
}

TEST_F(AuNetRasTest, AnUnreadableEntryEndsThePreparation)
{
    Modems({"ttyACM0"});
    // A modem is there, so an entry could be created; the broken one is nevertheless not skipped
    // but stops the search, and nothing is written.
    std::ofstream(m_root + "/etc/peers/broken") << "user \"x@isp\"\n";  // no device
    EXPECT_FALSE(Ras().PrepareEntry());
    EXPECT_EQ(Peers(), std::vector<std::string>{"broken"});
}

TEST_F(AuNetRasTest, ConnectingDialsTheServiceEntryOnce)
{
    const std::string match = Unique("match");
    // An entry of another user with a password of its own, so it could be dialled; the recorded
    // arguments show that it was not.
    Entry(Unique("a-other"), "x@isp", "pw");
    Entry(match, kUser, "qx");
    CAuNetRas ras = Ras();
    const CMyRas::HRasConn conn = ras.Connect();
    ASSERT_GT(conn, 0);
    m_started.push_back(conn);
    EXPECT_EQ(DialledArgs(), "call|" + match + "|nodetach|linkname|" + match);
    // True means that there is nothing to report; no message box may have been shown.
    EXPECT_TRUE(ras.ReportError());

    // Up already: nothing is dialled and nothing is an error; the connection stays.
    std::filesystem::remove(Record());
    CAuNetRas again = Ras();
    // Connect gives 0 both for a failure and for a connection that is already up; only ReportError
    // tells the two apart. This is a new object, so it knows of the connection from the running
    // dialler and not from its own state.
    EXPECT_EQ(again.Connect(), 0);
    EXPECT_TRUE(again.ReportError());
    EXPECT_FALSE(std::filesystem::exists(Record()));
    bool stands = false;
    // Looks for handle and entry name together, to be sure that it is the first connection that
    // still stands.
    for (const auto& c : again.EnumConnections())
        stands = stands || (c.handle == conn && c.entry == match);
    EXPECT_TRUE(stands);
    EXPECT_TRUE(m_boxes->asked().empty());
}

TEST_F(AuNetRasTest, AnEntryWithoutPasswordBeforeTheMatchDoesNotFailTheConnection)
{
    // The prefixes a- and b- put this entry before the match in name order. The error recorded
    // while passing it must not remain once the match is dialled.
    Entry(Unique("a-nopass"), "x@isp");  // records error 86 when passed
    Entry(Unique("b-match"), kUser, "qx");
    CAuNetRas ras = Ras();
    const CMyRas::HRasConn conn = ras.Connect();
    ASSERT_GT(conn, 0);
    m_started.push_back(conn);
    EXPECT_TRUE(ras.ReportError());
    EXPECT_TRUE(m_boxes->asked().empty());
}

TEST_F(AuNetRasTest, FailuresAreReported)
{
    const std::string notFound = CStringTable::Current().Get(mailtools::IDS_DIALUP_NOT_FOUND);
    // Hides the fixture's Entry method inside this test, which is why the call below is written
    // with the class name.
    struct Entry {
        std::string name, user;
        const char* password;
    };
    // A missing entry and a missing password give the same plain message; only a dialler that
    // fails to start brings the dialling error with its warning icon.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        bool dialler;
        std::string message;
        unsigned type;
    } cases[] = {
        {"no entries", {}, true, notFound, MB_OK},
        {"the match has no saved password", {{Unique("m"), kUser, nullptr}}, true, notFound, MB_OK},
        {"no entry of the user", {{Unique("m"), "x@isp", "pw"}}, true, notFound, MB_OK},
        {"the dialler does not start", {{Unique("m"), kUser, "qx"}}, false,
         CMyRas::GetErrorString(CMyRas::errorCannotDial), MB_OK | MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_root + "/etc");
        std::filesystem::create_directories(m_root + "/etc/peers");
        for (const Entry& e : c.entries)
            AuNetRasTest::Entry(e.name, e.user, e.password);
        CDialUpSystem system = System();
        if (!c.dialler)
            system.dialler = {"/nonexistent/dialler"};
        CAuNetRas ras({kUser, "qx", "7859"}, system);
        // A new script for each case, so that asked() holds only the boxes of this case and the
        // count of one is exact.
        m_boxes = std::make_unique<CMessageBoxScript>();
        // Connect itself only records the failure; the box checked below must have come up by the
        // time ReportError has returned false.
        EXPECT_EQ(ras.Connect(), 0);
        EXPECT_FALSE(ras.ReportError());
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        EXPECT_EQ(m_boxes->asked()[0].text, c.message);
        EXPECT_EQ(m_boxes->asked()[0].type, c.type);
    }
}

TEST_F(AuNetRasTest, Screenshots)
{
    CModemSelectDlg modems({"/dev/ttyACM0", "/dev/rfcomm0"});
    EXPECT_EQ(modems.SelectedIndex(), 0);
    CDialUpStatusDlg status;
    status.SetText(CStringTable::Current().Get(mailtools::IDS_DIALUP_CONNECTING));
    // Escape leads to reject in a Qt dialog, so the status window must stay usable after it; the
    // loop below still shows it.
    status.reject();  // does nothing
    for (auto [dlg, name] : {std::pair<QDialog*, const char*>{&modems, "modemselect.png"}, {&status, "dialupstatus.png"}}) {
        dlg->show();
        // Lets the pending show and paint events run before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(dlg->isVisible()) << name;
        const QImage shot = dlg->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // Files are written only when the variable is set. A normal run compares no pixels; it
        // checks that each dialog shows and can be drawn.
        if (std::getenv("VX_UPDATE_SCREENSHOTS"))
            shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/" + name);
        dlg->hide();
    }
}

} // namespace aunetrastest
