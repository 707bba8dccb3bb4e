// Mail export into the Outlook store: folder choice, contacts for the correspondents, items
// read back by Python's mailbox and email (read_outlook_mail.py), attachment names, the
// progress window and the folder dialog's screenshot.
#include "mailtools/OutlookExporter.h"
#include "mailtools/SpecCharPicker.h"

#include "mailstore/MailBox.h"
#include "mailstore/MailRecord.h"

#include "vxext/ContactCards.h"
#include "vxext/OutlookAutomation.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ui/ControlId.h"

#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QRadioButton>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The same name in CP932 and in UTF-8. The first goes into the mails and contacts, the second is
// what the store and the attachment names must give back, so a comparison of the two proves the
// conversion.
const std::string kOeYamadaSjis = "\x8E\x52\x93\x63\x91\xBE\x98\x59";
const std::string kOeYamadaUtf8 = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E";

// Each test gets its own temporary directory with XDG_DATA_HOME pointing into it, so the exporter
// works on a store below StoreRoot() and not on the user's. A test fills a CMailBox, picks the
// dialog's answer with ChooseFolder, runs ExportMails and then checks the files through ReadMails
// and Contacts.
class OutlookExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string.
        std::string tmpl = (fs::path(::testing::TempDir()) / "vx_outlook_export_XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        m_dir = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        // Unset and empty are different states of the variable. The flag keeps them apart, and the
        // value is copied because the setenv below may invalidate the pointer from getenv.
        m_hadData = old != nullptr;
        m_oldData = old ? old : "";
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        // The store root has to exist before an export; without it ExportMails returns 0, as
        // CancelEmptyBoxAndNoStore checks.
        fs::create_directories(StoreRoot());
        ChooseFolder(0);
    }
    void TearDown() override
    {
        // The runner captures this fixture, so it must be gone before the fixture is destroyed.
        mailtools::SetDialogRunner(nullptr);
        m_hadData ? setenv("XDG_DATA_HOME", m_oldData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_dir);
    }
    std::string StoreRoot() const { return (m_dir / "data/Velantrix/OutlookStore").string(); }
    std::string Folder(const std::string& name) const { return StoreRoot() + "/Personal Folders/" + name; }
    // The folder dialog answers with button index (or Cancel for -1).
    void ChooseFolder(int index)
    {
        // The runner stands in for the user: it gets the dialog, sets a button and returns the
        // result code. index is captured by value since the lambda outlives this call.
        mailtools::SetDialogRunner([this, index](QDialog& dlg) {
            ++m_nDialogs;
            if (index < 0)
                return int(QDialog::Rejected);
            // The order matches COutlookExportDlg::GetFolder(), where 0 is the Inbox and 2 is
            // Sent.
            const int ids[3] = {COutlookExportDlg::IDC_INBOX, COutlookExportDlg::IDC_OUTBOX, COutlookExportDlg::IDC_SENT};
            FindControl<QRadioButton>(&dlg, ids[index])->setChecked(true);
            return int(QDialog::Accepted);
        });
    }
    // The mails of a Maildir folder as Python's email reads them.
    QJsonArray ReadMails(const std::string& folder)
    {
        const std::string script = std::string(vxtest::DataDir()) + "/read_outlook_mail.py";
        // The quotes keep the space in "Personal Folders" inside one argument. Python's error text
        // is merged into the output so that the check on pclose can print it.
        FILE* pipe = popen(("/usr/bin/python3 " + script + " '" + folder + "' 2>&1").c_str(), "r");
        EXPECT_TRUE(pipe);
        std::string out;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        // The status is 0 only if the script ended normally. Output that isn't a JSON array gives
        // an empty array, which the callers' size checks catch.
        EXPECT_EQ(pclose(pipe), 0) << out;
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
    }
    std::vector<vxcards::ContactCard> Contacts() const
    {
        std::vector<vxcards::ContactCard> out;
        // A card that can't be read is left out, so it shows up as a count that is too low.
        for (const std::string& f : vxcards::ListCardFiles(Folder("Contacts")))
            if (auto c = vxcards::ReadCardFile(f))
                out.push_back(*c);
        return out;
    }

    fs::path m_dir;
    std::string m_oldData;
    bool m_hadData = false;
    int m_nDialogs = 0;
};

// Cc and Bcc start empty; a test that needs them, or attachments, sets them through m_mail before
// the record moves into the box.
std::unique_ptr<CMailRecord> OeMail(const std::string& from, const std::string& to, const std::string& subject,
                                  const std::string& body = "Body")
{
    return std::make_unique<CMailRecord>(from, to, "", "", subject, body, CMailTime(2024, 5, 1, 10, 0, 0), 2,
                                         CMailRecord::kindInternet, 1, 0, 0, 0);
}

// Three mails of one sender add one contact (none when the store has it) and three items.
TEST_F(OutlookExporterTest, OneContactPerSenderAndOneItemPerMail)
{
    struct Row {
        bool contactThere;
        size_t contactsAfter;
    };
    for (const Row row : {Row{false, 1}, Row{true, 1}}) {
        // Without a fresh store the second row would find the first row's three mails and
        // contacts, and its counts would be wrong.
        fs::remove_all(StoreRoot());
        fs::create_directories(StoreRoot());
        if (row.contactThere) {
            OL8_DApplication app;
            ASSERT_TRUE(app.CreateDispatch("Outlook.Application"));
            auto contact = app.GetNamespace("MAPI")->GetDefaultFolder(kOlFolderContacts)->GetContactItems()->Add(2);
            contact->SetFullName(kOeYamadaSjis);
            contact->SetEmail1Address("taro@example.jp");
            contact->Save();
        }
        CMailBox box;
        // The subjects are in alphabetical order, so "Three" is at index 1 whether the mails are
        // listed as added or by subject.
        for (const char* subject : {"One", "Three", "Two"})
            box.Add(OeMail(kOeYamadaSjis + " <taro@example.jp>", "me@example.jp", subject));
        // Starts as true so that the check for false proves that the export wrote it.
        bool cancelled = true;
        EXPECT_EQ(COutlookExporter().ExportMails(box, &cancelled), 3);
        EXPECT_FALSE(cancelled);
        const auto contacts = Contacts();
        // The receiver "me@example.jp" is a correspondent too.
        ASSERT_EQ(contacts.size(), row.contactsAfter + 1) << row.contactThere;
        size_t taro = 0;
        // Each match adds 1. Both address and UTF-8 name must fit, so a card stored with the CP932
        // bytes wouldn't count.
        for (const auto& c : contacts)
            taro += c.email == "taro@example.jp" && c.fullName == kOeYamadaUtf8;
        EXPECT_EQ(taro, 1u) << row.contactThere;
        const QJsonArray mails = ReadMails(Folder("Inbox"));
        ASSERT_EQ(mails.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject m = mails[i].toObject();
            EXPECT_EQ(m["from"].toString(), "taro@example.jp");
            EXPECT_EQ(m["to"].toString(), "me@example.jp");
            EXPECT_EQ(m["body"].toString(), "Body\r\n\r\n") << "the body and CR LF CR LF";
        }
        EXPECT_EQ(mails[1].toObject()["subject"].toString(), "Three");
    }
}

// Addresses with display names become their address parts joined by ","; Cc and Bcc too.
TEST_F(OutlookExporterTest, AddressFieldsHoldTheAddressParts)
{
    CMailBox box;
    auto mail = OeMail("\"Ann Smith\" <ann@example.jp>", kOeYamadaSjis + " <taro@example.jp>, Bob <bob@example.jp>",
                     kOeYamadaSjis);
    mail->m_mail.SetCc("carol@example.jp");
    // The two Bcc addresses are separated by ";" here, while the result is expected with commas.
    mail->m_mail.SetBcc("Dan <dan@example.jp>;eve@example.jp");
    box.Add(std::move(mail));
    ChooseFolder(2);
    EXPECT_EQ(COutlookExporter().ExportMails(box, nullptr), 1);
    const QJsonArray mails = ReadMails(Folder("Sent Items"));
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject m = mails[0].toObject();
    EXPECT_EQ(m["from"].toString(), "ann@example.jp");
    EXPECT_EQ(m["to"].toString(), "taro@example.jp, bob@example.jp");
    EXPECT_EQ(m["cc"].toString(), "carol@example.jp");
    EXPECT_EQ(m["bcc"].toString(), "dan@example.jp, eve@example.jp");
    EXPECT_EQ(m["subject"].toString(), QString::fromUtf8(kOeYamadaUtf8.c_str()));
    // One from From, two from To, one from Cc and two from Bcc make six different correspondents.
    EXPECT_EQ(Contacts().size(), 6u);
}

// The dialog's three choices go to their folders.
TEST_F(OutlookExporterTest, ChoiceNamesTheFolder)
{
    // Same order as the ids in ChooseFolder, since choice indexes both.
    const char* folders[3] = {"Inbox", "Outbox", "Sent Items"};
    for (int choice = 0; choice < 3; ++choice) {
        CMailBox box;
        box.Add(OeMail("a@example.jp", "b@example.jp", folders[choice]));
        ChooseFolder(choice);
        EXPECT_EQ(COutlookExporter().ExportMails(box, nullptr), 1);
    }
    // Read only after all three exports into the same store: a mail put into the wrong folder
    // would give one folder two mails and another none.
    for (const char* name : folders) {
        const QJsonArray mails = ReadMails(Folder(name));
        ASSERT_EQ(mails.size(), 1) << name;
        EXPECT_EQ(mails[0].toObject()["subject"].toString(), name);
    }
}

// Two attachments follow the body in order, with their bytes; a name that would leave the
// temporary folder is written inside it.
TEST_F(OutlookExporterTest, AttachmentsFollowTheBodyInOrder)
{
    CMailBox box;
    auto mail = OeMail("a@example.jp", "b@example.jp", "With files");
    mail->m_mail.AddAttachment("first.txt", "one");
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    mail->m_mail.AddAttachment("../../second.bin", std::string("\x00\x01\x02\x03", 4));
    box.Add(std::move(mail));
    EXPECT_EQ(COutlookExporter().ExportMails(box, nullptr), 1);
    const QJsonArray mails = ReadMails(Folder("Inbox"));
    ASSERT_EQ(mails.size(), 1);
    const QJsonArray files = mails[0].toObject()["attachments"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toArray()[0].toString(), "first.txt");
    // Element 1 of each entry is the size in bytes: 3 for "one", 4 for the binary data.
    EXPECT_EQ(files[0].toArray()[1].toInt(), 3);
    EXPECT_EQ(files[1].toArray()[1].toInt(), 4);
    EXPECT_EQ(mails[0].toObject()["body"].toString(), "Body\r\n\r\n");
    // The place the file would reach if "../../" were followed from a folder two levels below the
    // system's temporary directory.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "second.bin"));
}

// Cancel exports nothing; an empty box asks nothing; without a store nothing is exported.
TEST_F(OutlookExporterTest, CancelEmptyBoxAndNoStore)
{
    CMailBox box;
    box.Add(OeMail("a@example.jp", "b@example.jp", "Kept"));
    bool cancelled = false;
    ChooseFolder(-1);
    EXPECT_EQ(COutlookExporter().ExportMails(box, &cancelled), 0);
    EXPECT_TRUE(cancelled);
    // Neither folder may exist, so a cancelled export must stop before it creates mails or
    // contacts.
    EXPECT_FALSE(fs::exists(Folder("Inbox")));
    EXPECT_FALSE(fs::exists(Folder("Contacts")));

    ChooseFolder(0);
    // The cancelled export above has already counted one dialog.
    m_nDialogs = 0;
    CMailBox empty;
    // cancelled is still true from the first export, so the call has to reset it even when there
    // is nothing to do.
    EXPECT_EQ(COutlookExporter().ExportMails(empty, &cancelled), 0);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(m_nDialogs, 0);

    fs::remove_all(StoreRoot());
    EXPECT_EQ(COutlookExporter().ExportMails(box, &cancelled), 0);
    EXPECT_FALSE(cancelled);
    // With a mail in the box the dialog is still shown once, and the missing store is not created
    // afterwards.
    EXPECT_EQ(m_nDialogs, 1);
    EXPECT_FALSE(fs::exists(StoreRoot()));
}

// Attachment names from the mail never leave the folder they are written to.
TEST(OutlookAttachmentNameTest, NamesStayInsideTheFolder)
{
    const std::string hyo = "\x95\x5C";  // a double-byte character whose trail byte is '\'
    // Each row holds the mail's name and the name to write. Only the part after the last separator
    // counts; if that is empty or "..", the name becomes "attachment". The hyo row fails if the
    // split at '\' goes byte by byte, and 300 characters are cut to 160.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"photo.jpg", "photo.jpg"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\report.doc", "report.doc"},
        {"/abs/name.txt", "name.txt"},
        {"..", "attachment"},
        {"dir/", "attachment"},
        {"", "attachment"},
        {"a*b?.txt", "a_b_.txt"},
        {hyo + ".txt", "\xE8\xA1\xA8.txt"},
        {kOeYamadaSjis + ".jpg", kOeYamadaUtf8 + ".jpg"},
        {std::string(300, 'x'), std::string(160, 'x')},
    };
    for (const auto& [name, expected] : rows)
        EXPECT_EQ(COutlookExporter::SafeAttachmentName(name), expected) << name;
}

// Correspondents: every address of the four fields, repeats of address and name dropped.
TEST(OutlookCorrespondentTest, CollectsEachPairOnce)
{
    CMailBox box;
    // Ann is both sender and receiver here and counts once. The second mail repeats her address
    // under the name "Annie", which makes a new pair. The vectors are compared in order, so pairs
    // must come out as first met.
    box.Add(OeMail("Ann <ann@example.jp>", "bob@example.jp, Ann <ann@example.jp>", "1"));
    box.Add(OeMail("Annie <ann@example.jp>", "", "2"));
    const std::vector<CCorrespondent> expected = {
        {"ann@example.jp", "Ann"}, {"bob@example.jp", ""}, {"ann@example.jp", "Annie"}};
    EXPECT_EQ(COutlookExporter::CollectCorrespondents(box), expected);
}

// The counter shows "n/total"; Enter and Escape leave the window open.
TEST(OutlookProgressTest, CounterAndKeys)
{
    COutlookExportProgressDlg dlg;
    dlg.show();
    dlg.SetRange(3);
    dlg.SetPos(2);
    EXPECT_EQ(dlg.GetCounterText(), "2/3");
    EXPECT_EQ(FindControl<QProgressBar>(&dlg, COutlookExportProgressDlg::IDC_PROGRESS)->value(), 2);
    EXPECT_FALSE(FindControl<QLabel>(&dlg, COutlookExportProgressDlg::IDC_FORMAT)->isVisible());
    // A plain QDialog closes on Escape, and Enter can press its default button, so the window has
    // to handle both keys itself. sendEvent delivers at once, which lets the next line check the
    // result.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &press);
        EXPECT_TRUE(dlg.isVisible()) << key;
    }
}

TEST(OutlookExportDlgTest, StartsAtInboxAndScreenshot)
{
    COutlookExportDlg dlg;
    EXPECT_EQ(dlg.GetFolder(), 0);
    dlg.show();
    // Lets the pending show and layout events run before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    FindControl<QRadioButton>(&dlg, COutlookExportDlg::IDC_SENT)->setChecked(true);
    EXPECT_EQ(dlg.GetFolder(), 2);
    // A normal run only checks that the image isn't null. With the variable set, the picture in
    // the data directory is replaced; it shows the Inbox choice, as it was taken before Sent was
    // checked.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/outlookexport.png");
}

} // namespace
