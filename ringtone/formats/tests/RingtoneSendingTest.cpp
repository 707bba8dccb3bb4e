// Sending melodies: the CRC, the download pages as Python's html.parser reads them, the size
// questions, and the three dialogs against an SMTP sink and a PUT server on loopback.
#include "RingtoneTestSupport.h"

#include "vxtest/Screenshot.h"
#include "common/MailRecipientComboBox.h"
#include "core/Profile.h"
#include "inet/VxInet.h"
#include "ringtone/RingtoneSending.h"
#include "ringtone/SmafSettingDlg.h"
#include "ui/ControlId.h"
#include "vxext/MyFileDialog.h"
#include "vxtest/DataDir.h"
#include "vxtest/LoopbackServer.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <functional>
#include <cstring>
#include <optional>
#include <sstream>

namespace sendingtest {

using vxtest::LoopbackServer;

// Reads the whole file without newline translation. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison in the caller.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lets an independent HTML parser judge a page: the script prints one line per element or text it
// meets, and each line becomes one entry. Comparing entries tests what a reader understands, not
// how the page is spelled.
std::vector<std::string> ParsePage(const std::string& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QString::fromStdString(std::string(vxtest::DataDir()) + "/parse_page.py"), QString::fromStdString(path)});
    // Waits up to 30 seconds. Without this wait the exit code and the output read below would not
    // be complete.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<std::string> lines;
    std::istringstream in(p.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs action once the next modal dialog is up.
template <class Dlg>
void WhenUp(std::function<void(Dlg&)> action)
{
    // The timer can fire only once an event loop runs, which is the one the modal dialog starts.
    // So WhenUp is called before the blocking call that opens the dialog. The action is captured
    // by value because WhenUp has long returned when it runs.
    QTimer::singleShot(0, [action] {
        auto* dlg = dynamic_cast<Dlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        action(*dlg);
    });
}

// --- CRC, pages, questions ---

TEST(SendingRules, CrcIsCcittFalseAppendedHighByteFirst)
{
    // The nine digits are the usual check input of this CRC. The empty input returns the start
    // value 0xFFFF unchanged, which fixes the initial value and shows that nothing is XORed in at
    // the end.
    const struct {
        const char* data;
        uint16_t crc;
    } rows[] = {{"123456789", 0x29B1}, {"", 0xFFFF}, {"A", 0xB915}};
    for (const auto& r : rows)
        EXPECT_EQ(rtsend::Crc16CcittFalse(reinterpret_cast<const uint8_t*>(r.data), std::strlen(r.data)), r.crc)
            << r.data;

    QTemporaryDir tmp;
    const std::string path = tmp.filePath("melody.mmf").toStdString();
    std::ofstream(path, std::ios::binary) << "123456789";
    ASSERT_TRUE(rtsend::AppendSmafCrc(path));
    // The CRC of the nine digits is 0x29B1, so 0x29 comes first and 0xB1 second, and the file
    // grows from 9 to 11 bytes.
    EXPECT_EQ(ReadText(path), std::string("123456789\x29\xB1"));
    EXPECT_FALSE(rtsend::AppendSmafCrc(tmp.filePath("missing.mmf").toStdString()));
}

TEST(SendingRules, DownloadPagesCarryThePartsElementsEscaped)
{
    QTemporaryDir tmp;
    const std::string folder = tmp.path().toStdString();
    struct PageCase {
        const char* carrier;
        const char* melody;
        const char* page;
        std::vector<std::string> parsed;
    };
    // Two page kinds: au and Tu-Ka get index.hdml, which shows the melody as an image element and
    // takes its title from the file name without extension; others get index.html with a link. The
    // model text holds a blank, <, & and >, and must come back from the parser unchanged.
    const PageCase cases[] = {
        {"au", "melody.pmd", "index.hdml",
         {"<hdml version=3.0 markable=true>", "<display title=melody>", "text:Set Model:A5501T <&>", "<br>", "<br>",
          "text:Press EZ button to display menu.  Save voice file by selecting the menu to save data.",
          "<img src=melody.pmd>", "</display>", "</hdml>"}},
        {"Tu-Ka", "melody.mid", "index.hdml",
         {"<hdml version=3.0 markable=true>", "<display title=melody>", "text:Set Model:A5501T <&>", "<br>", "<br>",
          "text:Press EZ button to display menu.  Save voice file by selecting the menu to save data.",
          "<img src=melody.mid>", "</display>", "</hdml>"}},
        {"DoCoMo", "melody.mld", "index.html",
         {"<html>", "<head>", "</head>", "<body>", "text:Set Model:A5501T <&>", "<br>", "<a href=melody.mld>",
          "text:Download", "</a>", "</body>", "</html>"}},
        // A carrier compared as text: another case is not au.
        {"AU", "a\"b.mid", "index.html",
         {"<html>", "<head>", "</head>", "<body>", "text:Set Model:A5501T <&>", "<br>", "<a href=a\"b.mid>",
          "text:Download", "</a>", "</body>", "</html>"}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.carrier);
        std::string page;
        // The page path is handed back through the last argument. The folder is shared by the
        // rows, so a later row overwrites the page of the same name.
        ASSERT_TRUE(rtsend::WriteDownloadPage(folder, folder + "/" + c.melody, c.carrier, "A5501T <&>", page));
        EXPECT_EQ(page, folder + "/" + c.page);
        // One line, no white space between elements.
        const std::string text = ReadText(page);
        EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos);
        EXPECT_EQ(text.find("> "), std::string::npos);
        // This also tests the escaping: the model "A5501T <&>" written raw would put a blank right
        // before a <.
        EXPECT_EQ(text.find(" <"), std::string::npos);
        EXPECT_EQ(ParsePage(page), c.parsed);
    }
    std::string page;
    // The folder does not exist and is not created; the call reports failure.
    EXPECT_FALSE(rtsend::WriteDownloadPage(folder + "/missing", folder + "/m.mid", "au", "X", page));
}

class SendingPhoneTest : public rttest::PhoneFolders {
protected:
    // The base prepares the folders first, then the phone is built. The settings dialog is
    // replaced by one that answers Cancel, so a send without settings comes back at once and does
    // not wait for a user.
    void SetUp() override
    {
        PhoneFolders::SetUp();
        m_phone = std::make_unique<CRingtonePhone>();
        m_info = m_phone->GetCurRingtoneInfo();
        VxiSetSettingsDialog([](VxiServerKind, VxiServerSettings&, QWidget*) { return false; });
    }
    void TearDown() override
    {
        // Tests install handlers that capture their local variables by reference. Those locals are
        // gone by now, so the handler is removed before anything else happens.
        VxiSetSettingsDialog(nullptr);
        // The phone goes before the base class takes down the surroundings it was built in, the
        // reverse of SetUp.
        m_phone.reset();
        PhoneFolders::TearDown();
    }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    std::unique_ptr<CRingtonePhone> m_phone;
    // Belongs to the phone, not to the fixture. Tests write the format and the size limit here,
    // and the phone's own calls then follow them.
    CRingtonePhoneInfo* m_info = nullptr;
};

TEST_F(SendingPhoneTest, SizeQuestionsByMaxDataSizeAndFormat)
{
    // Kept in named strings because the table below stores their c_str() pointers.
    const std::string sizeText = rtsend::SendingText(IDS_SIZE_EXCEEDS);
    const std::string mfiText = rtsend::SendingText(IDS_SEND_MFI_NOW);
    struct SizeCase {
        int max;
        size_t size;
        int format;
        int answer;
        const char* asked;  // null: no question
        bool result;
    };
    // With a limit of 100, 100 bytes pass and 101 ask; a limit of 0 means none, so 100000 bytes
    // pass unasked. Formats 1 and 3 ask the other question even at 50 bytes. Format 2 at 101 bytes
    // asks about the size, and after OK no second question follows. Cancel makes the result false.
    const SizeCase cases[] = {
        {100, 100, 5, IDOK, nullptr, true},      {100, 101, 5, IDOK, sizeText.c_str(), true},
        {100, 101, 5, IDCANCEL, sizeText.c_str(), false}, {0, 100000, 6, IDOK, nullptr, true},
        {100, 50, 1, IDCANCEL, mfiText.c_str(), false},   {100, 50, 3, IDOK, mfiText.c_str(), true},
        {100, 101, 2, IDOK, sizeText.c_str(), true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.size) + " " + std::to_string(c.format));
        m_info->MaxDataSize = c.max;
        const size_t before = m_boxes.asked().size();
        // Queued for each row, even one that expects no question, so that an unexpected question
        // gets an answer too.
        m_boxes.Queue(c.answer);
        EXPECT_EQ(rtsend::ConfirmSize(c.size, c.format, m_info), c.result);
        if (c.asked) {
            ASSERT_EQ(m_boxes.asked().size(), before + 1);
            EXPECT_EQ(m_boxes.asked().back().text, c.asked);
        } else {
            // No question used up the queued answer, so it is taken out by hand; left in the queue
            // it would answer the next row's question.
            EXPECT_EQ(m_boxes.asked().size(), before);
            (void)m_boxes.Answer("drain", 0, "");
        }
    }
}

// --- SMS ---

TEST_F(SendingPhoneTest, SmsGoesToNumberAtGatewayAndTheDialogRemembers)
{
    // The sink picks its port itself, so the settings are made from Port() after the start. A port
    // of 0 means it did not start, and Error() says why.
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                {"smtp://127.0.0.1:" + std::to_string(sink.Port()), "me@example.org", "", ""}));
    CProfile profile = CProfile::AtPath(Path("ringtone.ini"));
    // The carrier list starts with these gateways, so index 1 in the combo box is
    // SmsGateways()[1], which the expected recipient below relies on.
    ASSERT_EQ(rtsend::SmsGateways().size(), 46u);
    {
        CTargetPhoneDlg dlg({"text one", "text two"}, profile);
        auto* send = FindControl<QWidget>(&dlg, IDOK);
        EXPECT_FALSE(send->isEnabled());  // no number yet
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText("5551234");
        EXPECT_TRUE(send->isEnabled());
        FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER)->setCurrentIndex(1);
        // A listed carrier brings its own domain, so the edit is closed to typing; it opens for
        // "Other".
        EXPECT_FALSE(FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_DOMAIN)->isEnabled());
        // accept() is called through QDialog, where it is public; being virtual, it still runs the
        // dialog's own version, as a click on OK would.
        WhenUp<CTargetPhoneDlg>([](CTargetPhoneDlg& d) { static_cast<QDialog&>(d).accept(); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
    const auto mails = sink.Mails();
    // One mail for each text, sent in the order given.
    ASSERT_EQ(mails.size(), 2u);
    const std::string to = std::string("5551234@") + rtsend::SmsGateways()[1].domain;
    EXPECT_EQ(mails[0].envelope, (std::vector<std::string>{"me@example.org", to}));
    // ReadMail returns sender, recipient, subject and body in this order. The subject of an SMS
    // mail stays empty.
    EXPECT_EQ(LoopbackServer::ReadMail(mails[0].path), (std::vector<std::string>{"me@example.org", to, "", "text one"}));
    EXPECT_EQ(LoopbackServer::ReadMail(mails[1].path), (std::vector<std::string>{"me@example.org", to, "", "text two"}));

    // Reopened: the last number and carrier; then "Other" with a typed domain.
    {
        // A new dialog object on the same profile: what it shows can have come only from the
        // stored values.
        CTargetPhoneDlg dlg({"x"}, profile);
        EXPECT_EQ(FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->text(), "5551234");
        auto* carrier = FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER);
        EXPECT_EQ(carrier->currentIndex(), 1);
        // "Other" is the last entry, behind the gateways, so it is found by count and not by a
        // fixed index.
        carrier->setCurrentIndex(carrier->count() - 1);
        EXPECT_EQ(carrier->currentText(), "Other");
        EXPECT_TRUE(FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_DOMAIN)->isEnabled());
        EXPECT_TRUE(FindControl<QLabel>(&dlg, CTargetPhoneDlg::IDC_DOMAIN_LABEL)->isEnabled());
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_DOMAIN)->setText("sms.example.jp");
        EXPECT_EQ(dlg.Recipient(), "5551234@sms.example.jp");
    }
    // A domain the code page cannot hold is not remembered changed: the last one stays.
    {
        CTargetPhoneDlg dlg({"x"}, profile);
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_DOMAIN)->setText(QString::fromUtf8("sms.ex\xC3\xA4mple.jp"));
    }
    // Neither of the two dialogs before was sent, yet carrier and domain are remembered: values
    // are kept when a dialog is merely closed. The domain is the one from the first of them,
    // because the second held a character the code page lacks.
    CTargetPhoneDlg again({"x"}, profile);
    auto* carrier = FindControl<QComboBox>(&again, CTargetPhoneDlg::IDC_CARRIER);
    EXPECT_EQ(carrier->currentIndex(), carrier->count() - 1);
    EXPECT_EQ(FindControl<QLineEdit>(&again, CTargetPhoneDlg::IDC_DOMAIN)->text(), "sms.example.jp");
}

// A sender the settings file holds from before the check ("jürgen@example.de", "山田@example.jp")
// is told at Send in both dialogs, naming its characters, as the only message, and nothing goes
// out garbled; with no settings and the settings dialog cancelled the send says it failed, once.
TEST_F(SendingPhoneTest, NoUsableSettingsGiveOneMessageAndNothingSent)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    CProfile profile = CProfile::AtPath(Path("ringtone.ini"));
    const std::string refused = "The sender address of the mail server settings cannot be used.\n";
    // Gives the messages shown since a remembered count. The min keeps the start inside the list,
    // so a wrong count gives an empty result and not an invalid iterator.
    const auto TextsFrom = [this](size_t first) {
        const std::vector<std::string> texts = m_boxes.Texts();
        return std::vector<std::string>(texts.begin() + long(std::min(first, texts.size())), texts.end());
    };
    // Each character that cannot be used is named, separated by blanks, so a sender with two of
    // them lists both. The last row has no settings, and there the fixture's dialog handler
    // answers Cancel.
    const struct {
        const char* sender;  // nullptr: no settings stored (the dialog is cancelled)
        std::string told;
    } cases[] = {
        {"j\xC3\xBCrgen@example.de", refused + "\xC3\xBC cannot be used in a mail address."},
        {"\xE5\xB1\xB1\xE7\x94\xB0@example.jp", refused + "\xE5\xB1\xB1 \xE7\x94\xB0 cannot be used in a mail address."},
        {nullptr, "Failed to send via mail."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sender ? c.sender : "no settings");
        // Clears what the row before stored; without this the last row would still find a server.
        ASSERT_TRUE(CProfile("VxInet").DeleteSection("Smtp"));
        if (c.sender) {
            ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                        {"smtp://127.0.0.1:" + std::to_string(sink.Port()), "me@example.org", "", ""}));
            // Written straight into the profile, past VxiSaveSettings, to get a sender that the
            // send has to refuse by itself.
            ASSERT_TRUE(CProfile("VxInet").WriteProfileString("Smtp", "User", c.sender));
        }
        size_t before = m_boxes.asked().size();
        {
            // The modal dialog comes first, driven by WhenUp. Its result is ignored here; what
            // counts is the single message.
            CTargetPhoneDlg dlg({"text one"}, profile);
            FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText("5551234");
            FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER)->setCurrentIndex(1);
            WhenUp<CTargetPhoneDlg>([](CTargetPhoneDlg& d) { static_cast<QDialog&>(d).accept(); });
            (void)dlg.DoModal();
        }
        EXPECT_EQ(TextsFrom(before), std::vector<std::string>{c.told})
            << "Send Melody via SMS";
        before = m_boxes.asked().size();
        {
            // The mail dialog is shown without a modal loop, so accept() can be called directly
            // and returns when the attempt is over.
            CSendMailDlg dlg("", "tone.mmf");
            dlg.show();
            FindControl<QComboBox>(&dlg, CSendMailDlg::IDC_RECIPIENT)->setEditText("you@example.net");
            FindControl<QLineEdit>(&dlg, CSendMailDlg::IDC_SUBJECT)->setText("tone");
            static_cast<QDialog&>(dlg).accept();
        }
        EXPECT_EQ(TextsFrom(before), std::vector<std::string>{c.told})
            << "Send via Mail";
    }
    // One sink serves all the rows, so this covers both dialogs in each of them.
    EXPECT_TRUE(sink.Mails().empty());
}

// Send with a number@domain that is not one plain ASCII address says why, naming the character,
// sends nothing and keeps the dialog open; a server that is gone gives 10091 and closes.
TEST_F(SendingPhoneTest, SmsRefusedRecipientKeepsTheDialogOpen)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                {"smtp://127.0.0.1:" + std::to_string(sink.Port()), "me@example.org", "", ""}));
    CProfile profile = CProfile::AtPath(Path("ringtone.ini"));
    // The focus column says which edit the dialog must put the cursor in after the message, so
    // that the user lands on the part to correct.
    struct Refused {
        const char* number;  // UTF-8
        const char* domain;
        const char* told;
        int focus;  // the edit that holds the fault
    };
    const std::string head = "The address \"";
    // Only the first character at fault is named: three full-width digits give one, and a domain
    // that starts with two Japanese characters gives just the first. A second @ is put down to the
    // domain, since the number and the first @ come before it, and so is a domain that is missing.
    const Refused rows[] = {
        {"5551234", "sms.caf\xC3\xA9.example",
         "The address \"5551234@sms.caf\xC3\xA9.example\" cannot be used: it holds \"\xC3\xA9\", which a mail address "
         "cannot hold.",
         CTargetPhoneDlg::IDC_DOMAIN},
        {"\xEF\xBC\x95\xEF\xBC\x95\xEF\xBC\x95", "sms.example.jp",
         "The address \"\xEF\xBC\x95\xEF\xBC\x95\xEF\xBC\x95@sms.example.jp\" cannot be used: it holds "
         "\"\xEF\xBC\x95\", which a mail address cannot hold.",
         CTargetPhoneDlg::IDC_NUMBER},
        {"5551234", "\xE6\x90\xBA\xE5\xB8\xAF.jp",
         "The address \"5551234@\xE6\x90\xBA\xE5\xB8\xAF.jp\" cannot be used: it holds \"\xE6\x90\xBA\", which a mail "
         "address cannot hold.",
         CTargetPhoneDlg::IDC_DOMAIN},
        {"555 1234", "sms.example.jp", "The address \"555 1234@sms.example.jp\" cannot be used: it holds a blank.",
         CTargetPhoneDlg::IDC_NUMBER},
        {"555\t1234", "sms.example.jp",
         "The address \"555\t1234@sms.example.jp\" cannot be used: it holds a control character.",
         CTargetPhoneDlg::IDC_NUMBER},
        {"5551234", "sms.example.jp,x", "The address \"5551234@sms.example.jp,x\" cannot be used: it holds \",\", which "
         "a mail address cannot hold.", CTargetPhoneDlg::IDC_DOMAIN},
        {"5551234", "a@b.example", "The address \"5551234@a@b.example\" cannot be used: it holds a second \"@\".",
         CTargetPhoneDlg::IDC_DOMAIN},
        {"5551234", "", "The address \"5551234@\" cannot be used: it has no domain after \"@\".",
         CTargetPhoneDlg::IDC_DOMAIN},
    };
    for (const Refused& r : rows) {
        SCOPED_TRACE(r.number + std::string("@") + r.domain);
        CTargetPhoneDlg dlg({"text"}, profile);
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText(QString::fromUtf8(r.number));
        auto* carrier = FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER);
        // With "Other" chosen, the typed domain is used and not that of a listed carrier.
        carrier->setCurrentIndex(carrier->count() - 1);
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_DOMAIN)->setText(QString::fromUtf8(r.domain));
        std::string why;
        // Recipient() returns an empty string on a fault and puts the reason into the argument.
        // Send must show that same text, which is checked again on the message box.
        EXPECT_EQ(dlg.Recipient(&why), "");
        EXPECT_EQ(why, r.told);
        // Shown without a modal loop: after accept() the test can look at the dialog, which has to
        // be still visible.
        dlg.show();
        const size_t before = m_boxes.asked().size();
        static_cast<QDialog&>(dlg).accept();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(m_boxes.asked().size(), before + 1);
        EXPECT_EQ(m_boxes.asked().back().text, r.told);
        // A plain notice with one button: there is nothing to choose, as the address has to be
        // corrected in the dialog.
        EXPECT_EQ(m_boxes.asked().back().type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        // With no focus widget the value is -1, which differs from the expected ids, so the row
        // fails without a null access.
        EXPECT_EQ(dlg.focusWidget() ? GetControlId(dlg.focusWidget()) : -1, r.focus);
        dlg.reject();
    }
    EXPECT_TRUE(sink.Mails().empty());

    // A server that is gone: 10091 with the reason, and the dialog closes (No to the settings).
    sink.Stop();
    CTargetPhoneDlg dlg({"text"}, profile);
    FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText("5551234");
    // A listed carrier again, so the faulty domains typed in the rows above play no part.
    FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER)->setCurrentIndex(1);
    const size_t before = m_boxes.asked().size();
    // Answers the question whether to change the mail server settings.
    m_boxes.Queue(IDNO);
    WhenUp<CTargetPhoneDlg>([](CTargetPhoneDlg& d) { static_cast<QDialog&>(d).accept(); });
    // The dialog ends with OK although the send failed: once the address is accepted, a failing
    // server does not keep it open.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(m_boxes.asked().size(), before + 1);
    // rfind with position 0 tests whether the text starts with these words; the reason and the
    // question follow them.
    EXPECT_EQ(m_boxes.asked().back().text.rfind("Failed to send via mail.", 0), 0u);
}

// The SMS recipient is number@domain as typed: only one plain ASCII address goes out.
TEST_F(SendingPhoneTest, SmsRecipientIsOnePlainAsciiAddress)
{
    CProfile profile = CProfile::AtPath(Path("ringtone.ini"));
    const struct {
        const char* number;  // UTF-8
        const char* domain;
        const char* recipient;
    } rows[] = {
        {"5551234", "sms.example.jp", "5551234@sms.example.jp"},
        {"5551234", "sms.ex\xC3\xA4mple.jp", ""},
        {"5551234", "sms.caf\xC3\xA9.example", ""},
        {"\xEF\xBC\x95\xEF\xBC\x95\xEF\xBC\x95", "sms.example.jp", ""},  // full-width digits
        {"5551234", "\xE6\x90\xBA\xE5\xB8\xAF.jp", ""},
        {"5551234", "a<b.jp", ""},
        {"5551234", "a\"b.jp", ""},
        {"", "sms.example.jp", ""},
    };
    for (const auto& row : rows) {
        CTargetPhoneDlg dlg({"x"}, profile);
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText(QString::fromUtf8(row.number));
        auto* carrier = FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER);
        carrier->setCurrentIndex(carrier->count() - 1);
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_DOMAIN)->setText(QString::fromUtf8(row.domain));
        EXPECT_EQ(dlg.Recipient(), row.recipient) << row.number << "@" << row.domain;
    }
}

// The first send asks for the mail server: one typed as host:port reaches the sink. A failed
// send names the library's reason and offers the settings, whose Yes opens them with what is
// stored; a server an earlier version stored that cannot be used is said the same way.
TEST_F(SendingPhoneTest, TypedServerReachesTheSinkAndAFailureOffersTheSettings)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    const std::string port = std::to_string(sink.Port());
    // Counts how often the settings dialog is opened over the whole test; the checks below compare
    // the running total.
    int asked = 0;
    std::string shown;
    VxiSetSettingsDialog([&](VxiServerKind, VxiServerSettings& s, QWidget*) {
        ++asked;
        // Taken before the address is replaced, so it holds what the dialog was opened with.
        shown = s.address;
        // The address is given as host:port without a scheme, as a user might type it.
        s = {"127.0.0.1:" + port, "me@example.org", "", ""};
        return true;
    });
    CProfile profile = CProfile::AtPath(Path("ringtone.ini"));
    // One complete send with a new dialog. It expects OK each time, for sends that fail too,
    // because the dialog closes either way.
    auto sendSms = [&] {
        CTargetPhoneDlg dlg({"text one"}, profile);
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText("5551234");
        FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER)->setCurrentIndex(1);
        WhenUp<CTargetPhoneDlg>([](CTargetPhoneDlg& d) { static_cast<QDialog&>(d).accept(); });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    };
    sendSms();
    // Nothing was stored, so the settings were asked for once, before the send, and the send then
    // went through without a message.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_boxes.Texts().empty());
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_EQ(LoopbackServer::ReadMail(sink.Mails()[0].path).back(), "text one");

    // From here on the stored address leads nowhere, so each send to it fails on connecting.
    sink.Stop();
    const std::string change = "\n\nChange the mail server settings?";
    m_boxes.Queue(IDNO);
    sendSms();
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    const std::string text = m_boxes.asked().back().text;
    EXPECT_EQ(text.rfind("Failed to send via mail.\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("Couldn't connect to server"), std::string::npos) << text;
    // The question stands at the very end, after the reason.
    EXPECT_EQ(text.substr(text.size() - change.size()), change);
    // The low four bits of the type hold the button set; the mask drops the icon bits.
    EXPECT_EQ(m_boxes.asked().back().type & 0xF, unsigned(MB_YESNO));
    // Still 1: with settings stored the dialog is not opened beforehand, and No does not open it
    // afterwards.
    EXPECT_EQ(asked, 1);
    // Yes, and the settings dialog's Cancel: nothing more is sent or said.
    VxiSetSettingsDialog([&](VxiServerKind, VxiServerSettings& s, QWidget*) {
        ++asked;
        shown = s.address;
        return false;
    });
    m_boxes.Queue(IDYES);
    sendSms();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shown, "smtp://127.0.0.1:" + port);
    // One box from the send before and one from this send: Cancel in the settings ends the matter
    // without a further message.
    EXPECT_EQ(m_boxes.asked().size(), 2u);

    // Yes, and OK on a server that works: the melody goes again with it, and the dialog closes
    // as after any send that succeeded.
    LoopbackServer second(LoopbackServer::Kind::smtp, Path("second"));
    ASSERT_GT(second.Port(), 0) << second.Error();
    VxiSetSettingsDialog([&](VxiServerKind, VxiServerSettings& s, QWidget*) {
        ++asked;
        // Leads to the second sink, so a mail that arrives there proves that the new settings were
        // used for the repeated send.
        s = {"127.0.0.1:" + std::to_string(second.Port()), "me@example.org", "", ""};
        return true;
    });
    m_boxes.Queue(IDYES);
    sendSms();
    EXPECT_EQ(asked, 3);
    // Only the box about the first failure was added; the repeat succeeded and stays silent.
    EXPECT_EQ(m_boxes.asked().size(), 3u);
    ASSERT_EQ(second.Mails().size(), 1u);
    EXPECT_EQ(LoopbackServer::ReadMail(second.Mails()[0].path).back(), "text one");

    // Yes and OK on a server that fails too: asked again, and No ends it.
    second.Stop();
    // Two answers for two boxes: Yes to the first failure, which opens the settings and sends
    // again, then No to the second failure.
    m_boxes.Queue(IDYES);
    m_boxes.Queue(IDNO);
    sendSms();
    EXPECT_EQ(asked, 4);
    // Three boxes before plus two from this send, so indices 3 and 4 are the new ones.
    ASSERT_EQ(m_boxes.asked().size(), 5u);
    EXPECT_EQ(m_boxes.asked()[3].text.rfind("Failed to send via mail.\n\n", 0), 0u);
    EXPECT_EQ(m_boxes.asked()[4].text.rfind("Failed to send via mail.\n\n", 0), 0u);

    // Put into the profile directly, to get a stored address with a port out of range. The reason
    // then names the address and does not speak of a connection.
    ASSERT_TRUE(CProfile("VxInet").WriteProfileString("Smtp", "Address", "host:0"));
    m_boxes.Queue(IDNO);
    sendSms();
    EXPECT_EQ(m_boxes.asked().back().text,
              "Failed to send via mail.\n\nThe mail server \"host:0\" cannot be used: give a port from 1 to 65535." +
                  change);
    EXPECT_EQ(asked, 4);
}

// A melody of several texts whose second or third text the server refuses: the box says how
// many went and still offers the settings; Yes and OK send only the texts not yet taken, so the
// server holds each text once.
TEST_F(SendingPhoneTest, SmsTextsRefusedPartWayGoAgainFromTheFirstNotTaken)
{
    // OK without a change sends again to the same server. That works here because the server
    // refuses one DATA command and takes the next.
    VxiSetSettingsDialog([](VxiServerKind, VxiServerSettings&, QWidget*) { return true; });  // OK, unchanged
    CProfile profile = CProfile::AtPath(Path("ringtone.ini"));
    const std::string change = "Change the mail server settings?";
    // Example with 3 texts and the second DATA refused: text 1 goes with DATA 1, text 2 fails on
    // DATA 2, and the box says 1 of 3. After Yes, text 2 goes with DATA 3 and text 3 with DATA 4.
    // Where the refused number is above the number of texts, it is not reached and no box comes.
    struct Row {
        int texts;
        int refused;  // the DATA command the server refuses, counted over the whole run
        std::string said;  // the count the box gives; empty: no box
    } rows[] = {
        {2, 1, "0 of 2 texts were sent."}, {2, 2, "1 of 2 texts were sent."}, {2, 3, ""},
        {3, 2, "1 of 3 texts were sent."}, {3, 3, "2 of 3 texts were sent."}, {3, 4, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.texts) + " texts, refuse-data:" + std::to_string(r.refused));
        // A folder for each row, such as cut3-2, so the mails counted below belong to this row
        // alone.
        const std::string folder = Path("cut" + std::to_string(r.texts) + "-" + std::to_string(r.refused));
        auto server = LoopbackServer::StartCutSmtp(folder, "refuse-data:" + std::to_string(r.refused));
        ASSERT_GT(server->Port(), 0) << server->Error();
        ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                    {"smtp://127.0.0.1:" + std::to_string(server->Port()), "me@example.org", "", ""}));
        std::vector<std::string> texts;
        for (int i = 1; i <= r.texts; ++i)
            texts.push_back("text " + std::to_string(i));
        const size_t before = m_boxes.asked().size();
        // An answer is queued only if a box is expected; one left over would be given to a box of
        // a later row.
        if (!r.said.empty())
            m_boxes.Queue(IDYES);
        {
            CTargetPhoneDlg dlg(texts, profile);
            FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText("5551234");
            FindControl<QComboBox>(&dlg, CTargetPhoneDlg::IDC_CARRIER)->setCurrentIndex(1);
            WhenUp<CTargetPhoneDlg>([](CTargetPhoneDlg& d) { static_cast<QDialog&>(d).accept(); });
            EXPECT_EQ(dlg.DoModal(), IDOK);
        }
        if (r.said.empty()) {
            EXPECT_EQ(m_boxes.asked().size(), before);
        } else {
            ASSERT_EQ(m_boxes.asked().size(), before + 1);
            const std::string text = m_boxes.asked().back().text;
            EXPECT_EQ(text.rfind("Failed to send via mail.\n\n", 0), 0u) << text;
            EXPECT_NE(text.find("554 5.7.1"), std::string::npos) << text;
            // The count stands in a paragraph of its own between the server's reason and the
            // question.
            EXPECT_NE(text.find("\n\n" + r.said + "\n\n" + change), std::string::npos) << text;
        }
        std::vector<std::string> stored;
        for (const LoopbackServer::Mail& m : server->Mails())
            stored.push_back(LoopbackServer::ReadMail(m.path).back());
        // Sorted because the check is about which texts arrived, not in what order they are
        // listed. The numbers have one digit, so the expected list is in sorted order already.
        std::sort(stored.begin(), stored.end());
        // Equal lists mean no text is lost and none is there twice; sending everything again would
        // give "text 1" a second time.
        EXPECT_EQ(stored, texts);
    }
}

TEST_F(SendingPhoneTest, SmsByMelodyFormat)
{
    auto song = rttest::MakeSong({{0, {60, 62}}});
    CScoreEditor editor(nullptr, 120);
    editor.SetSong(*song, false);
    // The format alone decides here: the same short song is refused under both formats, with a
    // message each time and no dialog to wait for.
    m_info->MelodyFormat = 0;
    EXPECT_FALSE(m_phone->SendMelodyBySms(editor));
    m_info->MelodyFormat = 3010;
    EXPECT_FALSE(m_phone->SendMelodyBySms(editor));
    // Format 10 with a track the encoder refuses (more instructions than its count holds):
    // 10091 and no dialog.
    m_info->MelodyFormat = 10;
    // 400 notes that run through pitches 60 to 71 again and again, so neighbouring notes differ.
    std::vector<int32_t> many(400);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = 60 + int32_t(i % 12);
    // The song is built note by note on one track, so all 400 notes meet the limit of a single
    // track.
    auto longSong = std::make_unique<CSong>(120);
    longSong->InsertNewTrack(0, 0, 100, {});
    for (int32_t p : many)
        longSong->AddNote(0, 5, p);
    CScoreEditor refused(nullptr, 120);
    refused.SetSong(*longSong, false);
    EXPECT_FALSE(m_phone->SendMelodyBySms(refused));
    // The messages of all three calls in order; the last is the one for the track that is too
    // long.
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{rtsend::SendingText(IDS_SMS_NOT_SUPPORTED),
                                                          "Failed to send via mail.", "Failed to send via mail."}));
}

// --- Upload ---

TEST_F(SendingPhoneTest, UploadSendsBothFilesAndTheAddress)
{
    LoopbackServer server(LoopbackServer::Kind::put, Path("www"));
    ASSERT_GT(server.Port(), 0) << server.Error();
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    // Account and password are given here because the request log below shows the credentials each
    // PUT carried.
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {base, "acct", "", "pw"}));
    std::ofstream(Path("melody.mid"), std::ios::binary) << "MThd-bytes";
    std::string page;
    // The page lies beside the melody, and its path goes to the dialog as the second file to send.
    ASSERT_TRUE(rtsend::WriteDownloadPage(m_root, Path("melody.mid"), "DoCoMo", "N503i", page));

    CSendInternetDlg dlg(Path("melody.mid"), page);
    auto* address = FindControl<QComboBox>(&dlg, CSendInternetDlg::IDC_ADDRESS);
    // Captures by reference, which is fine because the action runs inside DoModal(), while the
    // test's locals are alive.
    WhenUp<CSendInternetDlg>([&](CSendInternetDlg& d) {
        static_cast<QDialog&>(d).accept();  // empty address: asks for one and stays
        EXPECT_TRUE(d.isVisible());
        address->setEditText(QStringLiteral("0901@phone.example.net"));
        static_cast<QDialog&>(d).accept();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"Input recipient's address.", "Send completed."}));
    // On the server both files lie in a folder called after the melody file without its extension:
    // melody.mid goes to melody/melody.mid.
    EXPECT_EQ(ReadText(Path("www/files/melody/melody.mid")), "MThd-bytes");
    EXPECT_EQ(ReadText(Path("www/files/melody/index.html")), ReadText(page));
    // Two requests, the melody first and the page second, each with the recipient's address and
    // the credentials from the settings.
    EXPECT_EQ(ReadText(Path("www/requests.log")),
              "PUT /melody/melody.mid 0901@phone.example.net Basic_YWNjdDpwdw==\n"
              "PUT /melody/index.html 0901@phone.example.net Basic_YWNjdDpwdw==\n");
    // A new combo box that loads the stored history: the address used last comes first.
    CMailRecipientComboBox history;
    history.LoadHistory();
    EXPECT_EQ(history.GetItemText(0), "0901@phone.example.net");
}

// A failed upload reports 10092 and keeps the dialog open (it closed silently before).
TEST_F(SendingPhoneTest, FailedUploadKeepsTheDialogOpen)
{
    // The extra setting makes the server answer uploads with a failure.
    LoopbackServer server(LoopbackServer::Kind::put, Path("www"), {"FAIL=1"});
    ASSERT_GT(server.Port(), 0) << server.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {"http://127.0.0.1:" + std::to_string(server.Port()), "", "", ""}));
    std::ofstream(Path("melody.mid"), std::ios::binary) << "x";
    // The same file serves as melody and page, since what is sent does not matter here.
    CSendInternetDlg dlg(Path("melody.mid"), Path("melody.mid"));
    bool stayed = false;
    WhenUp<CSendInternetDlg>([&](CSendInternetDlg& d) {
        FindControl<QComboBox>(&d, CSendInternetDlg::IDC_ADDRESS)->setEditText("a@example.org");
        static_cast<QDialog&>(d).accept();
        // Noted before reject(): after DoModal() returns the dialog is closed in any case and
        // could no longer show whether it had stayed open.
        stayed = d.isVisible();
        d.reject();
    });
    // Cancel comes from the test's own reject(); had the failed send closed the dialog with OK,
    // the result would differ.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Failed to upload."});
}

// The melody file's extension by format and carrier, the page by carrier, the CRC after an
// au SMAF file; both files reach the server.
TEST_F(SendingPhoneTest, MelodyUploadByFormatAndCarrier)
{
    LoopbackServer server(LoopbackServer::Kind::put, Path("www"));
    ASSERT_GT(server.Port(), 0) << server.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {"http://127.0.0.1:" + std::to_string(server.Port()), "", "", ""}));
    struct UploadCase {
        const char* carrier;
        int format;
        const char* melody;
        const char* page;
        const char* magic;
    };
    // Format 5 is the same kind of data for all three carriers, as the first four bytes show; only
    // au names it .pmd. Format 3 gives .mld and format 6 gives .mmf. The page kind depends on the
    // carrier alone.
    const UploadCase cases[] = {
        {"au", 5, "melody.pmd", "index.hdml", "MThd"},  {"Tu-Ka", 5, "melody.mid", "index.hdml", "MThd"},
        {"DoCoMo", 5, "melody.mid", "index.html", "MThd"}, {"DoCoMo", 3, "melody.mld", "index.html", "melo"},
        {"au", 6, "melody.mmf", "index.hdml", "MMMD"},
    };
    auto song = rttest::MakeSong({{0, {60, 62, 64}}});
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(std::string(c.carrier) + " " + std::to_string(c.format));
        // The phone was built in SetUp, before this file is written, so the carrier has to be
        // looked up when sending and not remembered from the start.
        WriteProgramFile("PhoneSpecList.ini", std::string("[") + kKey + "]\nCarrier=" + c.carrier + "\n");
        // Without this the melody.mid of the Tu-Ka row would still be there and satisfy the DoCoMo
        // row even if nothing arrived.
        std::filesystem::remove_all(Path("www/files"));
        m_info->SetMelodyFormat(c.format);
        // No limit, so no size question comes before the dialog.
        m_info->MaxDataSize = 0;
        CScoreEditor editor(nullptr, 120);
        editor.SetSong(*song, false);
        const auto upload = [](CSendInternetDlg& d) {
            FindControl<QComboBox>(&d, CSendInternetDlg::IDC_ADDRESS)->setEditText("0901@phone.example.net");
            static_cast<QDialog&>(d).accept();
        };
        if (c.format == 6) {
            // Format 6 opens two dialogs one after the other. The step for the second is set up
            // inside the first, right before it is accepted; set up at the same time, it would
            // find the settings dialog on top and fail.
            WhenUp<CSmafSettingDlg>([upload](CSmafSettingDlg& d) {
                WhenUp<CSendInternetDlg>(upload);
                static_cast<QDialog&>(d).accept();
            });
        } else {
            WhenUp<CSendInternetDlg>(upload);
        }
        EXPECT_TRUE(m_phone->SendMelodyByInternet(editor));
        const std::string melody = ReadText(Path(std::string("www/files/melody/") + c.melody));
        // Four bytes for the start mark and two for the CRC: a shorter or missing file stops here,
        // before substr() and size() - 2 go wrong.
        ASSERT_GE(melody.size(), 6u);
        EXPECT_EQ(melody.substr(0, 4), c.magic);
        // The page has to name the melody file as it was uploaded, or the phone could not fetch
        // it.
        EXPECT_NE(ReadText(Path(std::string("www/files/melody/") + c.page)).find(c.melody), std::string::npos);
        if (c.format == 6) {
            // The CRC covers everything except the two bytes that hold it, and these follow with
            // the high byte first.
            const uint16_t crc = rtsend::Crc16CcittFalse(reinterpret_cast<const uint8_t*>(melody.data()), melody.size() - 2);
            EXPECT_EQ(uint8_t(melody[melody.size() - 2]), crc >> 8);
            EXPECT_EQ(uint8_t(melody[melody.size() - 1]), crc & 0xFF);
        }
    }
}

// --- Ready ringtones ---

class ScriptedOpen final : public IFileDialogScript {
public:
    // Stands in for the file dialog: it notes the filter it was asked with and returns the set
    // answer at once. No value means the user cancelled.
    std::optional<std::string> Answer(const CMyFileDialog::Request& request) override
    {
        filters.push_back(request.filter);
        return answer;
    }
    // Empty at the start, so a test that sets nothing acts as a user who cancels.
    std::optional<std::string> answer;
    std::vector<std::string> filters;
};

TEST_F(SendingPhoneTest, RingtoneByMailArrivesByteForByte)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                {"smtp://127.0.0.1:" + std::to_string(sink.Port()), "me@example.org", "", ""}));
    ScriptedOpen script;
    // Install() hands back the script that was in place. It has to be put back before this local
    // one goes out of scope.
    IFileDialogScript* previous = IFileDialogScript::Install(&script);

    m_info->MelodyFormat = 5;
    EXPECT_FALSE(m_phone->SendRingtoneByMail());
    EXPECT_FALSE(m_phone->SendRingtoneByInternet());
    // Both ways refuse format 5 with the same text, and the list of filters stays empty: the
    // format is checked before a file is asked for.
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>(2, rtsend::SendingText(IDS_RINGTONE_NOT_SUPPORTED))));
    EXPECT_TRUE(script.filters.empty());

    m_info->MelodyFormat = 6;
    m_info->MaxDataSize = 0;
    // Mail adds no message here and the upload adds one, so the total goes from two to three.
    EXPECT_FALSE(m_phone->SendRingtoneByMail());  // cancelled: silently
    EXPECT_FALSE(m_phone->SendRingtoneByInternet());  // cancelled: 10097
    EXPECT_EQ(m_boxes.Texts().back(), "Failed to create RingTone.");
    EXPECT_EQ(m_boxes.Texts().size(), 3u);
    EXPECT_EQ(script.filters, (std::vector<std::string>(2, "MMF Files (*.mmf)|*.mmf||")));

    // The length is given because the data holds zeros: 4 + 4 + 3 = 11 bytes. Without it the
    // string would end after the first four.
    const std::string tone("MMMD\0\0\0\x10\xFF\x00\x01", 11);
    std::ofstream(Path("\xe7\x9d\x80\xe4\xbf\xa1.mmf"), std::ios::binary) << tone;  // a Japanese name
    script.answer = Path("\xe7\x9d\x80\xe4\xbf\xa1.mmf");
    // Set up after the two cancelled calls, which opened no mail dialog and would have left the
    // timer without its target.
    WhenUp<CSendMailDlg>([](CSendMailDlg& d) {
        FindControl<QComboBox>(&d, CSendMailDlg::IDC_RECIPIENT)->setEditText("you@example.net");
        FindControl<QLineEdit>(&d, CSendMailDlg::IDC_SUBJECT)->setText("tone");
        static_cast<QDialog&>(d).accept();
    });
    EXPECT_TRUE(m_phone->SendRingtoneByMail());
    IFileDialogScript::Install(previous);
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // The folder must exist before ReadMail is asked to save the attachment there.
    std::filesystem::create_directories(Path("saved"));
    const auto read = LoopbackServer::ReadMail(mails[0].path, Path("saved"));
    // Sender, recipient, subject and body as for an SMS, and as the fifth entry the attachment
    // with its name and size in bytes.
    ASSERT_EQ(read.size(), 5u) << testing::PrintToString(read);
    EXPECT_EQ(read[2], "tone");
    EXPECT_EQ(read[4], "\xe7\x9d\x80\xe4\xbf\xa1.mmf 11");
    // The size alone would not show a changed byte, so the saved attachment is compared with the
    // original in full.
    EXPECT_EQ(ReadText(Path("saved/\xe7\x9d\x80\xe4\xbf\xa1.mmf")), tone);
}

// A typed subject the mail cannot carry in the code page is refused at Send naming the
// characters and saying it cannot be sent (no file is involved), before anything is sent;
// the dialog stays open.
TEST_F(SendingPhoneTest, MailSubjectTheCodePageCannotHoldIsRefused)
{
    struct Case {
        const char* subject;  // UTF-8
        const char* refusal;
    };
    // Each character the code page lacks is named, separated by blanks; the others, such as the
    // digit 5, are left out. The literals are split before a digit because a hex escape would take
    // the digit as part of itself.
    const Case cases[] = {
        {"F\xC3\xBCr Elise", "\xC3\xBC cannot be sent."},
        {"Caf\xC3\xA9 \xE2\x82\xAC" "5", "\xC3\xA9 \xE2\x82\xAC cannot be sent."},
        {"1\xE2\x80\x93" "2", "\xE2\x80\x93 cannot be sent."},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80 cannot be sent."},
    };
    for (const Case& c : cases) {
        const size_t before = m_boxes.asked().size();
        CSendMailDlg dlg("", "tone.mmf");
        dlg.show();
        FindControl<QComboBox>(&dlg, CSendMailDlg::IDC_RECIPIENT)->setEditText("you@example.net");
        FindControl<QLineEdit>(&dlg, CSendMailDlg::IDC_SUBJECT)->setText(QString::fromUtf8(c.subject));
        static_cast<QDialog&>(dlg).accept();
        EXPECT_TRUE(dlg.isVisible()) << c.subject;
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(m_boxes.asked().size(), before + 1) << c.subject;
        // The text is marked as UTF-8: it names the very characters the code page cannot hold, so
        // it could not be shown through the code page.
        EXPECT_TRUE(m_boxes.asked()[before].utf8);
        EXPECT_EQ(m_boxes.asked()[before].text, c.refusal);
    }
}

// A typed address that is not one plain ASCII address is refused at Send in both dialogs, a
// character that is not ASCII named: nothing goes to the server or the history, and the dialog
// stays open.
TEST_F(SendingPhoneTest, TypedAddressesAreRefusedUnsent)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    LoopbackServer web(LoopbackServer::Kind::put, Path("www"));
    ASSERT_GT(web.Port(), 0) << web.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                {"smtp://127.0.0.1:" + std::to_string(sink.Port()), "me@example.org", "", ""}));
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {"http://127.0.0.1:" + std::to_string(web.Port()), "", "", ""}));
    // The file exists, so a refusal can only be due to the address.
    std::ofstream(Path("melody.mid"), std::ios::binary) << "MThd-bytes";
    struct Case {
        const char* typed;  // UTF-8
        const char* told;
    };
    // Characters outside ASCII are named. The last three hold none and get the general text: one
    // has more text after a blank, one is two addresses, one has no @.
    const Case cases[] = {
        {"j\xC3\xBCrgen@example.net", "\xC3\xBC cannot be used in a mail address."},
        {"caf\xC3\xA9@phone.example.net", "\xC3\xA9 cannot be used in a mail address."},
        // held by the code page, not by mail
        {"\xE5\x86\x99\xE7\x9C\x9F@example.jp", "\xE5\x86\x99 \xE7\x9C\x9F cannot be used in a mail address."},
        {"a@b.org X-Evil: 1", rtsend::kInvalidAddress},
        {"a@b.org, c@d.org", rtsend::kInvalidAddress},
        {"name.example.net", rtsend::kInvalidAddress},
    };
    // Both dialogs go through the same rows and must answer each with the same text.
    for (const bool mail : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mail ? "mail " : "upload ") + c.typed);
            const size_t before = m_boxes.asked().size();
            // Held as QDialog, so one body serves both types; accept() is public there and still
            // runs the dialog's own version.
            std::unique_ptr<QDialog> dlg;
            if (mail)
                dlg = std::make_unique<CSendMailDlg>("", Path("melody.mid"));
            else
                dlg = std::make_unique<CSendInternetDlg>(Path("melody.mid"), Path("melody.mid"));
            dlg->show();
            // The two ids are enumerators of different classes, so they are converted to int to
            // give the expression one type.
            auto* box = FindControl<QComboBox>(dlg.get(), mail ? int(CSendMailDlg::IDC_RECIPIENT)
                                                               : int(CSendInternetDlg::IDC_ADDRESS));
            box->setEditText(QString::fromUtf8(c.typed));
            dlg->accept();
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            const std::vector<std::string> texts = m_boxes.Texts();
            EXPECT_EQ(std::vector<std::string>(texts.begin() + long(before), texts.end()), std::vector<std::string>{c.told});
            // Loaded anew after each row: a refused address must not be offered the next time.
            CMailRecipientComboBox history;
            history.LoadHistory();
            EXPECT_EQ(history.count(), 0);
        }
    }
    EXPECT_TRUE(sink.Mails().empty());
    // The server writes this log for the requests it gets, so without the file not one PUT
    // arrived.
    EXPECT_FALSE(std::filesystem::exists(Path("www/requests.log")));
}

// A ringtone mail names its attachment after the chosen file in the code page: a name it
// cannot hold is folded and the user told once, before the mail is written.
TEST_F(SendingPhoneTest, AttachmentNameTheCodePageCannotHoldIsTold)
{
    LoopbackServer sink(LoopbackServer::Kind::smtp, Path("sink"));
    ASSERT_GT(sink.Port(), 0) << sink.Error();
    ASSERT_TRUE(VxiSaveSettings(VxiServerKind::smtp,
                                {"smtp://127.0.0.1:" + std::to_string(sink.Port()), "me@example.org", "", ""}));
    m_info->MelodyFormat = 6;
    m_info->MaxDataSize = 0;
    const std::string tone("MMMD\0\0\0\x10\xFF\x00\x01", 11);
    struct Case {
        const char* file;      // UTF-8
        const char* attached;  // the name the mail carries, UTF-8
        std::vector<std::string> told;
    };
    // The code page has no u with two dots, so the letter is folded to a plain u, and the message
    // gives the count and the original name. The Japanese name fits the code page, is kept as it
    // is and causes no message.
    const Case cases[] = {
        {"F\xC3\xBCr Elise.mmf", "Fur Elise.mmf",
         {"1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise.mmf: 1"}},
        {"\xE7\x9D\x80\xE4\xBF\xA1.mmf", "\xE7\x9D\x80\xE4\xBF\xA1.mmf", {}},
    };
    ScriptedOpen script;
    IFileDialogScript* previous = IFileDialogScript::Install(&script);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(Path(c.file), std::ios::binary) << tone;
        script.answer = Path(c.file);
        // Boxes and mails pile up over the rows, so both counts are noted before the send.
        const size_t before = m_boxes.asked().size();
        const size_t sent = sink.Mails().size();
        WhenUp<CSendMailDlg>([](CSendMailDlg& d) {
            FindControl<QComboBox>(&d, CSendMailDlg::IDC_RECIPIENT)->setEditText("you@example.net");
            static_cast<QDialog&>(d).accept();
        });
        // The replaced character is only reported; the mail still goes out and the call succeeds.
        EXPECT_TRUE(m_phone->SendRingtoneByMail());
        const std::vector<std::string> texts = m_boxes.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + long(before), texts.end()), c.told);
        const auto mails = sink.Mails();
        ASSERT_EQ(mails.size(), sent + 1);
        std::filesystem::create_directories(Path("saved"));
        const auto read = LoopbackServer::ReadMail(mails.back().path, Path("saved"));
        ASSERT_EQ(read.size(), 5u) << testing::PrintToString(read);
        // The name the receiver sees, then the size, 11 bytes in both rows.
        EXPECT_EQ(read[4], std::string(c.attached) + " 11");
    }
    IFileDialogScript::Install(previous);
}

// --- Pictures ---

TEST(SendingPictures, MatchTheReferences)
{
    // The pictures contain text, so with another font each comparison would fail for a reason that
    // has nothing to do with the dialogs.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    QTemporaryDir tmp;
    // Settings and the address history come from an empty folder, not from those of the user who
    // runs the test. It is set before the first dialog is made.
    setenv("XDG_CONFIG_HOME", tmp.path().toUtf8().constData(), 1);
    QWidget parent;
    parent.setFont(vxtest::FixedFont());
    // A new, empty profile, so no number or carrier from an earlier dialog gets into the picture.
    CProfile profile = CProfile::AtPath(tmp.filePath("p.ini").toStdString());
    {
        CTargetPhoneDlg dlg({"x"}, profile, &parent);
        FindControl<QLineEdit>(&dlg, CTargetPhoneDlg::IDC_NUMBER)->setText("5551234");
        // grab() draws the dialog into an image without showing it, so no window frame and no
        // position on the screen comes into the comparison.
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "targetphone.png");
    }
    {
        CSendInternetDlg dlg("m.mid", "index.html", &parent);
        FindControl<QComboBox>(&dlg, CSendInternetDlg::IDC_ADDRESS)->setEditText("0901@phone.example.net");
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "sendinternet.png");
    }
    {
        CSendMailDlg dlg("", "tone.mmf", &parent);
        FindControl<QComboBox>(&dlg, CSendMailDlg::IDC_RECIPIENT)->setEditText("you@example.net");
        FindControl<QLineEdit>(&dlg, CSendMailDlg::IDC_SUBJECT)->setText("My ringtone");
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "sendmail.png");
    }
}

} // namespace sendingtest
