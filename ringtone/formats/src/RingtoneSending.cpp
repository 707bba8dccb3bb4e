/*
 * Carries out the last stage of sending a melody or ringtone: it prepares files and download
 * pages, asks about size, and runs the dialogs that mail or upload the result. Helpers in rtsend
 * build checksums, markup and file copies for the phone class, which then opens one of three
 * dialogs. The two mail dialogs share one send loop that can change server settings and resume
 * after a failure, while the internet dialog uploads the melody with its page. A flag passed back
 * from the send loop keeps a failure from being reported twice.
 */
#include "ringtone/RingtoneSending.h"

#include "common/MailRecipientComboBox.h"
#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "inet/VxInet.h"
#include "ringtone/RingtonePhoneInfo.h"
#include "ui/ControlId.h"
#include "ui/Cp932Text.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingsSave.h"
#include "vxext/MyFileDialog.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace rtsend {

// The order matters: CTargetPhoneDlg fills its carrier box from this table and uses the box index
// to find the domain. The display text is also what the profile stores as the last carrier, so
// after an edit to it the stored text no longer matches and is shown as a typed domain under
// "Other".
const std::vector<SmsGatewayEntry>& SmsGateways()
{
    static const std::vector<SmsGatewayEntry> table = {
        {"txt.att.net", "AT&T (txt.att.net)"},
        {"tmomail.net", "T-Mobile (tmomail.net)"},
        {"vtext.com", "Verizon (vtext.com)"},
        {"messaging.sprintpcs.com", "Sprint (messaging.sprintpcs.com)"},
        {"sms.myboostmobile.com", "Boost Mobile (sms.myboostmobile.com)"},
        {"sms.cricketwireless.net", "Cricket Wireless (sms.cricketwireless.net)"},
        {"email.uscc.net", "U.S. Cellular (email.uscc.net)"},
        {"vmobl.com", "Virgin Mobile USA (vmobl.com)"},
        {"mymetropcs.com", "MetroPCS (mymetropcs.com)"},
        {"message.alltel.com", "Alltel (message.alltel.com)"},
        {"messaging.nextel.com", "Nextel (messaging.nextel.com)"},
        {"cingularme.com", "Cingular (cingularme.com)"},
        {"mmst5.tracfone.com", "TracFone (mmst5.tracfone.com)"},
        {"message.ting.com", "Ting (message.ting.com)"},
        {"mailmymobile.net", "Consumer Cellular (mailmymobile.net)"},
        {"cspire1.com", "C Spire (cspire1.com)"},
        {"msg.fi.google.com", "Google Fi (msg.fi.google.com)"},
        {"text.republicwireless.com", "Republic Wireless (text.republicwireless.com)"},
        {"txt.bell.ca", "Bell (txt.bell.ca)"},
        {"pcs.rogers.com", "Rogers (pcs.rogers.com)"},
        {"msg.telus.com", "Telus (msg.telus.com)"},
        {"fido.ca", "Fido (fido.ca)"},
        {"vmobile.ca", "Virgin Mobile Canada (vmobile.ca)"},
        {"sms.sasktel.com", "SaskTel (sms.sasktel.com)"},
        {"text.mts.net", "MTS (text.mts.net)"},
        {"msg.koodomobile.com", "Koodo Mobile (msg.koodomobile.com)"},
        {"mobiletxt.ca", "PC Mobile (mobiletxt.ca)"},
        {"txt.windmobile.ca", "Wind Mobile (txt.windmobile.ca)"},
        {"texto.videotron.ca", "Videotron (texto.videotron.ca)"},
        {"sms.vodafone.it", "Vodafone Italy (sms.vodafone.it)"},
        {"mobilpost.no", "Telenor Norway (mobilpost.no)"},
        {"t-mobile-sms.de", "T-Mobile Germany (t-mobile-sms.de)"},
        {"o2online.de", "O2 Germany (o2online.de)"},
        {"vodafone-sms.de", "Vodafone Germany (vodafone-sms.de)"},
        {"smsmail.eplus.de", "E-Plus (smsmail.eplus.de)"},
        {"bluewin.ch", "Swisscom (bluewin.ch)"},
        {"gsm.sunrise.ch", "Sunrise (gsm.sunrise.ch)"},
        {"gsm1800.telia.dk", "Telia Denmark (gsm1800.telia.dk)"},
        {"mobistar.be", "Mobistar (mobistar.be)"},
        {"optusmobile.com.au", "Optus (optusmobile.com.au)"},
        {"mtxt.co.nz", "Vodafone New Zealand (mtxt.co.nz)"},
        {"clarotorpedo.com.br", "Claro Brazil (clarotorpedo.com.br)"},
        {"sms.movistar.net.ar", "Movistar Argentina (sms.movistar.net.ar)"},
        {"docomo.ne.jp", "NTT docomo (docomo.ne.jp)"},
        {"ezweb.ne.jp", "au (ezweb.ne.jp)"},
        {"softbank.ne.jp", "SoftBank (softbank.ne.jp)"},
    };
    return table;
}

const std::string& SendingText(unsigned id)
{
    static const CStringTable own{
        {IDS_SMS_NOT_SUPPORTED, "Melody cannot be sent via mail by the selected model.\nCheck Model Setting"},
        {IDS_INET_NOT_SUPPORTED, "Melody cannot be sent via Internet by the selected model.\nCheck Model Setting"},
        {IDS_RINGTONE_NOT_SUPPORTED, "The selected phone model does not support ringtone transfer."},
        {IDS_INPUT_RECIPIENT, "Input recipient's address."},
        {IDS_MAIL_FAILED, "Failed to send via mail."},
        {IDS_UPLOAD_FAILED, "Failed to upload."},
        {IDS_SEND_COMPLETED, "Send completed."},
        {IDS_PAGE_SET_MODEL, "Set Model:"},
        {IDS_PAGE_PRESS_EZ, "Press EZ button to display menu.  Save voice file by selecting the menu to save data."},
        {IDS_PAGE_DOWNLOAD, "Download"},
        {IDS_RINGTONE_CREATE_FAILED, "Failed to create RingTone."},
        {IDS_SIZE_EXCEEDS, "The ringtone size exceeds the recommended file size and might not sound right on the "
                           "phone.\nWould you like to send the ringtone anyway?"},
        {IDS_SEND_MFI_NOW, "Send the MFi melody now?"},
        {IDS_CHANGE_MAIL_SETTINGS, "Change the mail server settings?"},
    };
    // The program's table wins for each id it contains; otherwise the built-in English text is
    // used.
    const CStringTable& program = CStringTable::Current();
    return program.Contains(id) ? program.Get(id) : own.Get(id);
}

uint16_t Crc16CcittFalse(const uint8_t* data, size_t size)
{
    // Starts at 0xFFFF, takes bits from the top down with polynomial 0x1021 and applies no final
    // inversion. Empty input gives 0xFFFF, a single zero byte gives 0xE1F0, and the ASCII digits 1
    // to 9 give 0x29B1.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc = uint16_t(crc ^ (uint16_t(data[i]) << 8));
        // The shift is done in int, so the cast back to 16 bits is what drops the bit moved out at
        // the top.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Call it once per file: a second call would sum over the first checksum as well and append
// another two bytes.
bool AppendSmafCrc(const std::string& path)
{
    CDiskFile file;
    if (!file.Open(path, CFile::modeReadWrite))
        return false;
    try {
        std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
        // A short read stops here, before anything is written, so the file keeps its old contents.
        if (file.Read(bytes.data(), bytes.size()) != bytes.size())
            return false;
        const uint16_t crc = Crc16CcittFalse(bytes.data(), bytes.size());
        // High byte first: a sum of 0x29B1 is appended as 0x29, 0xB1.
        const uint8_t tail[2] = {uint8_t(crc >> 8), uint8_t(crc & 0xFF)};
        file.Seek(0, CFile::end);
        file.Write(tail, 2);
        // Closed inside the try, so an exception thrown while closing is also turned into false.
        file.Close();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

std::string EscapeMarkup(const std::string& text)
{
    std::string out;
    // Each input character is looked at once and the replacements are not scanned again, so the
    // ampersands they introduce are not escaped a second time. "A&B" becomes "A&amp;B".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Decides the page language in WriteDownloadPage and, for ready ringtones, whether a checksum is
// appended. The comparison is exact, including case.
bool IsHdmlCarrier(const std::string& carrier) { return carrier == "au" || carrier == "Tu-Ka"; }

bool WriteDownloadPage(const std::string& folder, const std::string& melodyPath, const std::string& carrier,
                       const std::string& model, std::string& pagePath)
{
    // The page links to the melody by bare file name, so it works only while both files lie side
    // by side. CSendInternetDlg registers them for upload under those same names.
    const std::string file = EscapeMarkup(std::filesystem::path(melodyPath).filename().string());
    // Texts and model name come from tables and settings, so they are escaped before being joined
    // into the markup.
    const std::string setModel = EscapeMarkup(SendingText(IDS_PAGE_SET_MODEL)) + EscapeMarkup(model);
    std::string page;
    std::string name;
    if (IsHdmlCarrier(carrier)) {
        name = "index.hdml";
        page = "<HDML VERSION=\"3.0\" MARKABLE=\"true\"><DISPLAY TITLE=\"melody\">" + setModel + "<BR><BR>" +
               EscapeMarkup(SendingText(IDS_PAGE_PRESS_EZ)) + "<IMG SRC=\"" + file + "\"></DISPLAY></HDML>";
    } else {
        name = "index.html";
        page = "<HTML><HEAD></HEAD><BODY>" + setModel + "<BR><A HREF=\"" + file + "\">" +
               EscapeMarkup(SendingText(IDS_PAGE_DOWNLOAD)) + "</A></BODY></HTML>";
    }
    const std::string path = folder + "/" + name;
    if (!vxfs::AtomicWriteBytes(path, std::vector<uint8_t>(page.begin(), page.end())))
        return false;
    // Set only after the page has been written; on failure the caller's value is untouched.
    pagePath = path;
    return true;
}

bool ConfirmSize(size_t size, int format, const CRingtonePhoneInfo* info, QWidget* parent)
{
    // A missing record or a limit of 0 or less means no size check.
    const int max = info ? info->MaxDataSize : 0;
    // At most one question is asked, and the size warning comes before the MFi one. With a limit
    // of 1000 and format 2, 1001 bytes bring the size warning, while exactly 1000 bytes bring only
    // the MFi question.
    if (max > 0 && size > size_t(max))
        return VxMessageBox(SendingText(IDS_SIZE_EXCEEDS), MB_OKCANCEL | MB_ICONQUESTION, parent) == IDOK;
    if (format >= 1 && format <= 3)
        return VxMessageBox(SendingText(IDS_SEND_MFI_NOW), MB_OKCANCEL | MB_ICONINFORMATION, parent) == IDOK;
    return true;
}

// Returns false both when the user cancels and when the copy fails, without a message. filePath
// and size are set only on success.
bool MakeRingtoneFile(const std::string& folder, std::string& filePath, size_t& size, QWidget* parent)
{
    CMyFileDialog dlg(true, "mmf", {}, CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_FILEMUSTEXIST,
                      "MMF Files (*.mmf)|*.mmf||", parent);
    if (dlg.DoModal() != IDOK)
        return false;
    // Works on a copy in the given folder, so a checksum appended later changes the copy and not
    // the user's own file.
    const std::string target = folder + "/" + vxfs::MakeSafeFileName(dlg.GetFileName());
    std::error_code ec;
    // With an error code argument a failed copy is reported through the result instead of an
    // exception. A file of that name already in the folder is replaced.
    if (!std::filesystem::copy_file(dlg.GetPathName(), target, std::filesystem::copy_options::overwrite_existing, ec))
        return false;
    const auto bytes = std::filesystem::file_size(target, ec);
    if (ec)
        return false;
    filePath = target;
    size = size_t(bytes);
    return true;
}

} // namespace rtsend

namespace {

QPushButton* AddSendButton(QDialog* dlg, const CDialogUnits& du, const char* text, int id, int x, int y)
{
    auto* button = new QPushButton(QString::fromLatin1(text), dlg);
    SetControlId(button, id);
    du.Place(button, x, y, 50, 14);
    return button;
}

QLabel* AddSendLabel(QDialog* dlg, const CDialogUnits& du, const char* text, int x, int y, int cx)
{
    auto* label = new QLabel(QString::fromLatin1(text), dlg);
    du.Place(label, x, y, cx, 10);
    return label;
}

// The typed address as it is sent and kept, or nullopt after telling the user: the box is
// empty, or its text is not one plain ASCII address (a character that is not ASCII named).
std::optional<std::string> TakeAddress(CMailRecipientComboBox& box, QWidget* dlg)
{
    const QString typed = box.currentText();
    // Trimming serves only the test for an empty box; the text goes on to TakePlainAddress exactly
    // as typed.
    if (typed.trimmed().isEmpty()) {
        VxMessageBox(rtsend::SendingText(IDS_INPUT_RECIPIENT), MB_OK, dlg);
        return std::nullopt;
    }
    QString why;
    auto address = vxinet::TakePlainAddress(typed, &why);
    if (!address) {
        VxMessageBoxQt(why, MB_OK | MB_ICONEXCLAMATION, dlg);
        // The box gets the focus with its text selected, so typing replaces the refused address.
        box.setFocus();
        box.lineEdit()->selectAll();
    }
    return address;
}

// A failed send: the failure, the library's reason, of several texts how many went, and the
// offer to change the mail server settings, which Yes opens (the way back to them once stored).
// True when the user stored new settings there (Yes, then OK), to send again with them.
bool ReportMailFailure(QWidget* owner, const std::string& reason, size_t sent = 0, size_t total = 1)
{
    // The count appears only when there is more than one mail, for example "2 of 5 texts were
    // sent."
    const std::string count = total > 1 ? std::to_string(sent) + " of " + std::to_string(total) +
                                               " texts were sent.\n\n"
                                         : std::string();
    const std::string text = rtsend::SendingText(IDS_MAIL_FAILED) + "\n\n" + reason + "\n\n" + count +
                             rtsend::SendingText(IDS_CHANGE_MAIL_SETTINGS);
    // The second button, No, is the default, so pressing Enter does not open the settings. The
    // settings call runs only after Yes, and cancelling there also gives false.
    return VxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, owner) == IDYES &&
           VxiGetSmtpSetting(nullptr, 0, nullptr, 0, 1) != 0;
}

// The SMTP server and sender, the handle and one send; false when anything failed (a failure
// after the settings were given, or a stored sender the settings refused, already reported).
// After a failure whose offer the user took and whose settings he stored, the mails the server
// has not taken go again with those settings, from the first of them: none goes twice.
bool SendMails(QWidget* owner, const std::vector<std::pair<std::string, std::string>>& toAndBody,
               const std::string& subject, const std::string& attachment, bool& reported)
{
    reported = false;
    // Lives outside the loop, so progress survives a change of settings. It is also the index of
    // the first mail still to go.
    size_t sent = 0;  // the mails the server took, in order
    for (;;) {
        std::string server, sender;
        bool told = false;
        // Read again in each round, because ReportMailFailure may have stored new settings since
        // the last one.
        if (!VxiGetSmtpSetting(&server, 256, &sender, 256, 0, &told)) {
            // Keeps an earlier true: once a round has reported a failure, giving up at the
            // settings must not bring a second message from the caller.
            reported = reported || told;
            return false;
        }
        // From here on each failure goes through ReportMailFailure, so the caller has nothing left
        // to tell.
        reported = true;
        VxiSmtp* smtp = VxiSmtpCreate(server, owner);
        if (!smtp) {
            // Called only for the explanation it leaves in why; its result and the URL are not
            // used.
            std::string url, why;
            (void)vxinet::MailServerUrl(vxinet::MailProtocol::smtp, server, url, why);
            if (ReportMailFailure(owner, why, sent, toAndBody.size()))
                continue;
            return false;
        }
        bool registered = true;
        // Starts at the first mail not yet taken. If the server took one of three, the next round
        // registers only indices 1 and 2. The first refused registration ends the loop, and then
        // nothing is sent in this round.
        for (size_t i = sent; i < toAndBody.size() && registered; ++i) {
            const auto& [to, body] = toAndBody[i];
            registered = attachment.empty()
                             ? VxiSmtpRegisterMsg(smtp, sender, to, "", "", subject, body)
                             : VxiSmtpRegisterMsgEx(smtp, sender, to, "", "", subject, body, attachment);
        }
        // The library sends in order and stops at the first mail the server does not take.
        if (registered)
            sent += size_t(std::max(0, VxiSmtpSendMessages(smtp)));
        // Fetched before the handle is destroyed, because the message box that shows it comes
        // afterwards.
        const std::string reason = VxiSmtpGetLastError(smtp);
        VxiSmtpDestroy(smtp);
        // Both conditions are needed: the server may take only part of a list that was registered
        // in full.
        if (registered && sent >= toAndBody.size())
            return true;
        // A true result means new settings were stored, and the loop goes round again with them.
        if (!ReportMailFailure(owner, reason, sent, toAndBody.size()))
            return false;
    }
}

// Why address (as typed) is not one plain ASCII mail address, naming the first character such
// an address cannot hold; empty when it is one.
std::string AddressRefusal(const QString& address)
{
    const std::string quoted = "The address \"" + address.toStdString() + "\" cannot be used: ";
    // Characters are checked before the structure, so an address with both kinds of fault is
    // refused for its first bad character.
    for (const QChar ch : address) {
        const char16_t c = ch.unicode();
        if (c == u' ')
            return quoted + "it holds a blank.";
        if (c < 0x20 || c == 0x7F)
            return quoted + "it holds a control character.";
        if (c > 0x7F || c == u',' || c == u'<' || c == u'>' || c == u'"') {
            // The loop returns at the first offending character, so the first occurrence found
            // here is the one being looked at.
            const qsizetype at = address.indexOf(ch);
            // A character outside the basic plane takes two UTF-16 units; both are quoted, as half
            // a pair would not be readable text.
            const qsizetype size = ch.isHighSurrogate() ? 2 : 1;
            return quoted + "it holds \"" + address.mid(at, size).toStdString() +
                   "\", which a mail address cannot hold.";
        }
    }
    // From here exactly one "@" is required, with text on both sides. In "a@" it stands at index 1
    // of size 2, the last position, so the missing domain is reported.
    const qsizetype at = address.indexOf(u'@');
    if (at < 0)
        return quoted + "it has no \"@\".";
    if (address.indexOf(u'@', at + 1) >= 0)
        return quoted + "it holds a second \"@\".";
    if (at == 0)
        return quoted + "it has nothing before \"@\".";
    if (at == address.size() - 1)
        return quoted + "it has no domain after \"@\".";
    // Whatever the tests above let through still has to pass the mail library's own rule; a
    // refusal there gets the general wording.
    return vxinet::IsPlainAddress(address.toStdString()) ? std::string() : quoted + rtsend::kInvalidAddress;
}

} // namespace

// --- 527 ---

CTargetPhoneDlg::CTargetPhoneDlg(std::vector<std::string> texts, CProfile& profile, QWidget* parent)
    : QDialog(parent), m_texts(std::move(texts)), m_profile(profile)
{
    setWindowTitle(QStringLiteral("Target Mobile Phone"));
    const CDialogUnits du = CDialogUnits::For(this);
    AddSendLabel(this, du, "Phone number:", 7, 9, 60);
    m_pNumber = new QLineEdit(this);
    m_pNumber->setMaxLength(32);
    SetControlId(m_pNumber, IDC_NUMBER);
    du.Place(m_pNumber, 70, 7, 150, 12);
    AddSendLabel(this, du, "Carrier:", 7, 27, 60);
    m_pCarrier = new QComboBox(this);
    SetControlId(m_pCarrier, IDC_CARRIER);
    du.Place(m_pCarrier, 70, 25, 150, 12);
    m_pDomainLabel = AddSendLabel(this, du, "Domain:", 7, 45, 60);
    SetControlId(m_pDomainLabel, IDC_DOMAIN_LABEL);
    m_pDomain = new QLineEdit(this);
    SetControlId(m_pDomain, IDC_DOMAIN);
    du.Place(m_pDomain, 70, 43, 150, 12);
    m_pSend = AddSendButton(this, du, "Send", IDOK, 116, 64);
    m_pSend->setDefault(true);
    QPushButton* cancel = AddSendButton(this, du, "Cancel", IDCANCEL, 170, 64);
    du.Resize(this, 227, 85);
    connect(m_pSend, &QPushButton::clicked, this, &CTargetPhoneDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTargetPhoneDlg::reject);

    for (const rtsend::SmsGatewayEntry& g : rtsend::SmsGateways())
        m_pCarrier->addItem(QString::fromUtf8(g.display));
    // Appended last, so "Other" is the item at count() - 1, which is how the other methods
    // recognise it.
    m_pCarrier->addItem(QStringLiteral("Other"));
    m_pNumber->setText(Cp932ToQString(m_profile.GetProfileString(kSection, "TargetNumber", "")));
    const QString saved = Cp932ToQString(m_profile.GetProfileString(kSection, "TargetProvider", ""));
    const int index = m_pCarrier->findText(saved);
    // The stored text is either a carrier's display text or a typed domain. No match gives -1, and
    // a match with "Other" itself is excluded; in both cases the text goes into the domain field.
    if (index >= 0 && index < m_pCarrier->count() - 1) {
        m_pCarrier->setCurrentIndex(index);
    } else {
        m_pCarrier->setCurrentIndex(m_pCarrier->count() - 1);
        m_pDomain->setText(saved);
    }
    // Connected only after the stored values are in place, so restoring them does not trigger the
    // handlers. The direct call below then sets the first state of the controls.
    connect(m_pNumber, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(m_pCarrier, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

// Runs after Cancel too, so the entered target is remembered even when nothing was sent. The
// fields still exist at this point, as QObject deletes child widgets in its own destructor.
CTargetPhoneDlg::~CTargetPhoneDlg() { WriteTarget(); }

void CTargetPhoneDlg::WriteTarget()
{
    // Number and carrier (the typed domain for "Other") are kept for the next time; a text the
    // code page cannot hold is not, as it would come back changed.
    const bool other = m_pCarrier->currentIndex() == m_pCarrier->count() - 1;
    std::string number, provider;
    // Number and provider are checked separately, so one that cannot be encoded does not keep the
    // other from being stored.
    if (vxtext::ToCp932Strict(m_pNumber->text(), number))
        m_profile.WriteProfileString(kSection, "TargetNumber", number);
    if (vxtext::ToCp932Strict(other ? m_pDomain->text() : m_pCarrier->currentText(), provider))
        m_profile.WriteProfileString(kSection, "TargetProvider", provider);
}

void CTargetPhoneDlg::UpdateControls()
{
    const bool other = m_pCarrier->currentIndex() == m_pCarrier->count() - 1;
    m_pDomain->setEnabled(other);
    m_pDomainLabel->setEnabled(other);
    // Only an empty number blocks the button; the full address is checked by Recipient when the
    // user presses Send.
    m_pSend->setEnabled(!m_pNumber->text().isEmpty());
}

int CTargetPhoneDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

std::string CTargetPhoneDlg::Recipient(std::string* why) const
{
    const int index = m_pCarrier->currentIndex();
    const auto& gateways = rtsend::SmsGateways();
    const QString domain = index >= 0 && index < int(gateways.size()) ? QString::fromUtf8(gateways[size_t(index)].domain)
                                                                      : m_pDomain->text();
    const QString address = m_pNumber->text() + u'@' + domain;
    std::string refusal = AddressRefusal(address);
    // Written on success as well, so a reason left from an earlier call is cleared.
    if (why)
        *why = refusal;
    return refusal.empty() ? address.toStdString() : std::string();
}

void CTargetPhoneDlg::accept()
{
    std::string why;
    const std::string to = Recipient(&why);
    if (to.empty()) {
        VxMessageBoxQt(QString::fromStdString(why), MB_OK | MB_ICONEXCLAMATION, this);
        // To find the faulty half, the typed domain is tried with the harmless number 0. If "0@"
        // plus the domain is refused, the focus goes to the domain field, otherwise to the number.
        // For a listed carrier it is the number.
        const bool other = m_pCarrier->currentIndex() == m_pCarrier->count() - 1;
        (other && !AddressRefusal(QStringLiteral("0@") + m_pDomain->text()).empty() ? m_pDomain : m_pNumber)->setFocus();
        return;
    }
    // The target the user sent to is on disk before the send starts.
    WriteTarget();
    VxSaveSettings(this);
    // One mail per text, in the order given, because SendMails resumes after a failure by position
    // in this list.
    std::vector<std::pair<std::string, std::string>> mails;
    for (const std::string& text : m_texts)
        mails.emplace_back(to, text);
    bool reported = false;
    // A message is shown here only when SendMails has not already told the user why it failed.
    if (!SendMails(this, mails, "", "", reported) && !reported)
        VxMessageBox(rtsend::SendingText(IDS_MAIL_FAILED), MB_OK, this);
    // The dialog closes as accepted however the sending ended, so IDOK from DoModal means that
    // sending was tried, not that it succeeded.
    QDialog::accept();
}

// --- 512 ---

CSendInternetDlg::CSendInternetDlg(std::string melodyPath, std::string pagePath, QWidget* parent)
    : QDialog(parent), m_melodyPath(std::move(melodyPath)), m_pagePath(std::move(pagePath))
{
    setWindowTitle(QStringLiteral("Send Tones via Internet"));
    const CDialogUnits du = CDialogUnits::For(this);
    AddSendLabel(this, du, "Notify address:", 7, 9, 60);
    m_pAddress = new CMailRecipientComboBox(this);
    m_pAddress->SetTextLimit(200);
    SetControlId(m_pAddress, IDC_ADDRESS);
    du.Place(m_pAddress, 70, 7, 170, 12);
    QPushButton* send = AddSendButton(this, du, "Send", IDOK, 136, 28);
    send->setDefault(true);
    QPushButton* cancel = AddSendButton(this, du, "Cancel", IDCANCEL, 190, 28);
    du.Resize(this, 247, 49);
    connect(send, &QPushButton::clicked, this, &CSendInternetDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSendInternetDlg::reject);
    m_pAddress->LoadHistory();
    // No entry of the history is preselected, so an address has to be chosen or typed before
    // sending.
    m_pAddress->setCurrentIndex(-1);
}

int CSendInternetDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CSendInternetDlg::accept()
{
    const auto typed = TakeAddress(*m_pAddress, this);
    if (!typed)
        return;
    const std::string& address = *typed;
    // Stored before the upload starts, so the address is kept in the history even if the upload
    // fails.
    m_pAddress->AddString(address);
    m_pAddress->SaveHistory();
    std::string base, account;
    // Missing settings and a refused connection handle both end as null and share the failure
    // message below; the dialog stays open for another try.
    VxiHttp* http = VxiGetHttpSetting(&base, 256, &account, 64, 0) ? VxiHttpCreate(base, account, "melody", this)
                                                                      : nullptr;
    if (!http) {
        VxMessageBox(rtsend::SendingText(IDS_UPLOAD_FAILED), MB_OK, this);
        return;
    }
    // Bare file names are registered, without the temporary folder, so that the page's link to the
    // melody still fits after the upload.
    for (const std::string* path : {&m_melodyPath, &m_pagePath})
        VxiHttpRegisterFileName(http, *path, std::filesystem::path(*path).filename().string());
    VxiHttpRegisterNotificatioin(http, address);
    const bool put = VxiHttpPutFiles(http);
    // The result was saved first, so the handle can be released in one place for success and
    // failure alike.
    VxiHttpDestroy(http);
    if (!put) {
        // Unlike a silent close, a failed upload is reported and the dialog stays.
        VxMessageBox(rtsend::SendingText(IDS_UPLOAD_FAILED), MB_OK, this);
        return;
    }
    VxMessageBox(rtsend::SendingText(IDS_SEND_COMPLETED), MB_OK | MB_ICONINFORMATION, this);
    QDialog::accept();
}

// --- 513 ---

CSendMailDlg::CSendMailDlg(std::string body, std::string attachmentPath, QWidget* parent)
    : QDialog(parent), m_body(std::move(body)), m_attachmentPath(std::move(attachmentPath))
{
    setWindowTitle(QStringLiteral("Send via Mail"));
    const CDialogUnits du = CDialogUnits::For(this);
    AddSendLabel(this, du, "To:", 7, 9, 50);
    m_pRecipient = new CMailRecipientComboBox(this);
    m_pRecipient->SetTextLimit(200);
    SetControlId(m_pRecipient, IDC_RECIPIENT);
    du.Place(m_pRecipient, 60, 7, 180, 12);
    AddSendLabel(this, du, "Subject:", 7, 27, 50);
    m_pSubject = new QLineEdit(this);
    m_pSubject->setMaxLength(200);
    SetControlId(m_pSubject, IDC_SUBJECT);
    du.Place(m_pSubject, 60, 25, 180, 12);
    QPushButton* send = AddSendButton(this, du, "Send", IDOK, 136, 46);
    send->setDefault(true);
    QPushButton* cancel = AddSendButton(this, du, "Cancel", IDCANCEL, 190, 46);
    du.Resize(this, 247, 67);
    connect(send, &QPushButton::clicked, this, &CSendMailDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSendMailDlg::reject);
    m_pRecipient->LoadHistory();
    m_pRecipient->setCurrentIndex(-1);
}

int CSendMailDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CSendMailDlg::accept()
{
    const auto typed = TakeAddress(*m_pRecipient, this);
    if (!typed)
        return;
    const std::string& to = *typed;
    // Checked before the history is touched: a refused subject returns to the open dialog with
    // nothing stored or sent.
    const auto subject = vxtext::TakeTyped(m_pSubject->text(), *m_pSubject, vxtext::TextUse::Sent);
    if (!subject)
        return;
    m_pRecipient->AddString(to);
    m_pRecipient->SaveHistory();
    bool reported = false;
    // The same send loop as for text messages, with a list of one mail; here the subject is passed
    // on, and a non-empty path makes SendMails register the mail with its attachment.
    if (!SendMails(this, {{to, m_body}}, *subject, m_attachmentPath, reported) && !reported)
        VxMessageBox(rtsend::SendingText(IDS_MAIL_FAILED), MB_OK, this);
    // Closes after a failed send as well; by then the user has been told, either by SendMails or
    // by the message above.
    QDialog::accept();
}
