// The exports and the ".eml" import shared by the main window and the message window.
#include "mailwindow/MailImportExport.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "core/StringTable.h"
#include "mailstore/MailRecord.h"
#include "mailstore/MailStoreStrings.h"
#include "mailstore/PhoneMailList.h"
#include "mailtools/AddressBook.h"
#include "mailtools/ImportStrings.h"
#include "ui/MessageBox.h"
#include "vxdll/SavePellivar.h"
#include "vxext/MyFileDialog.h"
#include "vxext/SpecChar.h"
#include "vxext/VxStrUtil.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Closes the file on every path out.
class ExportFile {
public:
    // Opening with "wb" empties an existing file at once. errno is copied straight away because
    // later library calls may change it.
    explicit ExportFile(const std::string& path) : m_fp(std::fopen(path.c_str(), "wb"))
    {
        if (!m_fp)
            m_nError = errno;
    }
    ~ExportFile()
    {
        if (m_fp)
            std::fclose(m_fp);
    }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    bool IsOpen() const { return m_fp != nullptr; }
    // Call this only when IsOpen() is true, as the stream is used without a test. The flush makes
    // a full disk show up in this call, while errno still belongs to it, and not in the
    // destructor, which has no way to report it.
    bool Write(const std::string& bytes)
    {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_fp) == bytes.size() && std::fflush(m_fp) == 0)
            return true;
        m_nError = errno;
        return false;
    }
    // errno of the failing open or write.
    int Error() const { return m_nError; }

private:
    std::FILE* m_fp;
    int m_nError = 0;
};

// A field such as say "hi" becomes "say ""hi""". Walking single bytes is enough, since the quote's
// value 0x22 lies below the range of CP932 second bytes.
std::string CsvQuoted(const std::string& field)
{
    std::string out = "\"";
    for (char c : field) {
        if (c == '"')
            out += '"';  // doubled, so a CSV reader takes the field back whole
        out += c;
    }
    return out + "\"";
}

// The address's display form: "name[address]" when a flagged entry has exactly this address.
std::string TextDisplayAddress(const std::string& address, const CAddressBook* book)
{
    // Without a book the plain address is used. Entries are tried in book order and the first
    // match wins; the comparison is exact, so a difference in letter case means no match.
    if (book)
        for (int i = 0; i < book->GetCount(); ++i) {
            const CAddressEntry* e = book->GetAt(i);
            if (e->GetFlag() != 0 && e->GetEmail() == address)
                return e->GetName() + "[" + address + "]";
        }
    return address;
}

std::string DateLabel(int32_t status)
{
    // Only the low four bits choose the label: 0x12 gives 2 and so the receipt label. A mix such
    // as 3 has no case of its own and yields an empty label.
    switch (status & 0x0F) {
    case 1:
    case 2:
        return LoadStringId(mailwindow::IDS_LABEL_RECEIVED);
    case 4:
        return LoadStringId(mailwindow::IDS_LABEL_SAVED);
    case 8:
        return LoadStringId(mailwindow::IDS_LABEL_SENT);
    default:
        return {};
    }
}

// The file name a save dialog proposes: the subject made valid, "Mail Data" without one.
std::string ProposedName(const CMailRecord& mail, const char* ext)
{
    // The name is made valid while still in CP932 and only then turned into UTF-8, the form the
    // file dialog is given.
    const std::string name =
        CVxPathUtil::GetValidFileName(mail.m_mail.GetSubject(), LoadStringId(mailwindow::IDS_MAIL_DATA));
    return cp932::ToUtf8(name) + ext;
}

// Empty when written; else why not (the system's text).
std::string WriteAttachmentFile(const std::string& path, const std::string& data)
{
    QFile f(QFile::decodeName(QByteArray::fromStdString(path)));
    // NewOnly refuses a path that already exists, so a file that appeared after the name was
    // chosen is not overwritten. The flush belongs to the test because a buffered write can fail
    // after write() has returned the full count.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
        f.write(data.data(), qint64(data.size())) == qint64(data.size()) && f.flush())
        return {};
    return f.errorString().toStdString();
}

} // namespace

namespace mailwindow {

void AddImportExportStrings(CStringTable& t)
{
    mailtools::AddImportStrings(t);
    t.Add(IDS_MAIL_DATA, "Mail Data");
    // The bars stand for the separator and CsvHeaderLine replaces each one, so a column title
    // cannot contain a bar itself. The order of the titles has to match the fields in CsvRowLine.
    t.Add(IDS_CSV_HEADER, "\"Date/Time\"|\"Recipient\"|\"Sender\"|\"Subject\"|\"Text Body\"");
    t.Add(IDS_TEXT_FILTER, "Text file(*.txt)|*.txt||");
    t.Add(IDS_EML_FILTER, "Eml???" "?(*.eml)|*.eml||");  // split: no trigraph
    t.Add(IDS_LABEL_SENDER, "Sender");
    t.Add(IDS_LABEL_SUBJECT, "Subject");
    t.Add(IDS_LABEL_RECIPIENT, "Receipient");
    t.Add(IDS_LABEL_RECEIVED, "Date and Time of Receipt");
    t.Add(IDS_LABEL_SAVED, "Date and Time when mail was saved");
    t.Add(IDS_LABEL_SENT, "Date and Time when mail was sent");
    t.Add(IDS_EXPORT_DONE, "Export successful.");
    t.Add(IDS_PREDECESSOR_PROMPT,
          "Mail data of previous version is normally located in folder where application is installed.");
    t.Add(IDS_EXPORT_FAILED, "Failed to write file.\nFailed to export.");
    t.Add(IDS_TEXT_FAILED, "Failed to save text file.");
    t.Add(IDS_NO_PREDECESSOR_FILES, "No mail data of previous version is found in selected folder.");
    t.Add(IDS_LUMETTA_NOTICE, "Import Lumetta mail file.\n\nFollowing items can be imported.\n\n  Recipient/Sender\n  "
                              "Date/Time\n  TO\n  CC(outgoing mail)\n  Subject\n  Text Body\n  Status(unread/read)\n\n"
                              "  Folder Name\n");
    t.Add(IDS_PREDECESSOR_FOUND, "Mail data of previous version is found.\nRead this data.\n\nLocation:");
    t.Add(IDS_PREDECESSOR_FAILED, "Failed to export mail data of previous version.");
    t.Add(IDS_ARCHIVE_FILE_FAILED, "Unable to open file.");
    t.Add(IDS_PREDECESSOR_DONE, "Successfully imported mail data of previous version.");
    t.Add(IDS_SUPPORT_ADDRESS, "https://support.velantrix.example/");
}

std::string CsvHeaderLine(char separator)
{
    std::string header = LoadStringId(IDS_CSV_HEADER);
    for (char& c : header)
        if (c == '|')
            c = separator;
    return header;
}

// Fields come in the header's order: date, recipient, sender, subject, body. Each is quoted before
// joining, so a separator inside a field does not split it. The result has no line end; the code
// that writes the row adds it.
std::string CsvRowLine(const CMailRecord& mail, char separator)
{
    const CInetMailMsg& m = mail.m_mail;
    const std::string sep(1, separator);
    const std::string line = CsvQuoted(mail.GetDateText()) + sep + CsvQuoted(m.GetTo()) + sep +
                             CsvQuoted(m.GetFrom()) + sep + CsvQuoted(m.GetSubject()) + sep + CsvQuoted(m.GetBody());
    return CVxStrUtil::EliminateReturnCode(CSpecChar(1).TransSpecialChar(line));
}

// The form depends on the direction. A received mail gets a sender line and leaves the recipient
// line blank, while any other mail has no sender line and shows its recipient. Subject and body
// are translated with the mail's own m_nPictSet, where the CSV row uses a fixed 1.
std::string MailTextForm(const CMailRecord& mail, const CAddressBook* book)
{
    const CInetMailMsg& m = mail.m_mail;
    const bool received = mail.IsReceived();
    const std::string display = TextDisplayAddress(received ? m.GetFrom() : m.GetTo(), book);
    const CSpecChar pict(mail.m_nPictSet);
    std::string out;
    if (received)
        out += LoadStringId(IDS_LABEL_SENDER) + ": " + display + "\r\n";
    out += DateLabel(mail.m_nStatus) + ": " + m.GetDate().FormatTime(LoadStringId(mailstore::IDS_DATE_FORMAT)) +
           "\r\n";
    out += LoadStringId(IDS_LABEL_RECIPIENT) + ": " + (received ? std::string() : display) + "\r\n";
    out += LoadStringId(IDS_LABEL_SUBJECT) + ": " + pict.TransSpecialChar(m.GetSubject()) + "\r\n";
    out += "\r\n";
    out += pict.TransSpecialChar(m.GetBody());
    return out;
}

// All mails go into one file, whose proposed name comes from the first mail. False covers an empty
// list and a cancelled dialog as well as a failure, but only a failure shows a message.
bool SaveMailsAsText(const std::vector<const CMailRecord*>& mails, const CAddressBook* book, QWidget* parent)
{
    if (mails.empty())
        return false;
    CMyFileDialog dlg(false, "txt", ProposedName(*mails.front(), ".txt"),
                      CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_OVERWRITEPROMPT,
                      LoadStringId(IDS_TEXT_FILTER), parent);
    if (dlg.DoModal() != IDOK)
        return false;
    ExportFile file(dlg.GetPathName());
    bool ok = file.IsOpen();
    for (const CMailRecord* mail : mails) {
        if (!ok)
            break;
        // The first line end closes the last body line and the second leaves a blank line before
        // the next mail. After a failed write the loop stops, and the mails already written stay
        // in the file.
        ok = file.Write(MailTextForm(*mail, book) + "\r\n\r\n");
    }
    if (!ok)
        VxFileErrorBox(LoadStringId(IDS_TEXT_FAILED), dlg.GetPathName(),
                                         vxfs::SystemReason(file.Error()),
                     MB_OK | MB_ICONEXCLAMATION, parent);
    return ok;
}

std::string UniqueAttachmentFileName(const std::string& folder, const std::string& cp932Name)
{
    // A base name of whole CP932 characters, then the file name's UTF-8.
    const std::string name =
        cp932::ToUtf8(vxfs::MakeSafeFileName(CVxPathUtil::GetValidFileName(cp932Name, "attachment")));
    std::error_code ec;
    auto taken = [&](const std::string& n) { return fs::exists(fs::path(folder) / n, ec); };
    if (!taken(name))
        return name;
    // The mark goes before the first dot, not the last, so "a.tar.gz" becomes "a(0).tar.gz" and
    // keeps its whole ending. A name without a dot gets the mark at its end. When (0) to (999) are
    // all taken, the result is empty and the caller has to treat that as a failure.
    const size_t dot = name.find('.');
    for (int n = 0; n <= 999; ++n) {
        const std::string mark = "(" + std::to_string(n) + ")";
        const std::string tried =
            dot == std::string::npos ? name + mark : name.substr(0, dot) + mark + name.substr(dot);
        if (!taken(tried))
            return tried;
    }
    return {};
}

bool ExportAttachmentsToArchive(const std::vector<const CInetMailAttachment*>& attachments, QWidget* parent)
{
    // Held until the function returns, so the folder object outlives the VxuSavePellivar call that
    // is given paths inside it.
    CVxTempFolder folder("~VX~");
    std::vector<std::string> paths;
    for (const CInetMailAttachment* a : attachments) {
        // Each file is written before the next name is chosen, which keeps equal names apart: two
        // attachments called "photo.jpg" become "photo.jpg" and "photo(0).jpg".
        const std::string name = folder.IsValid() ? UniqueAttachmentFileName(folder.GetPath(), a->name) : std::string();
        const std::string path = name.empty() ? std::string() : folder.FilePath(name);
        std::string reason;
        if (!folder.IsValid())
            reason = "no work folder could be made";
        else if (path.empty())
            reason = "every file name for the attachment is taken";
        else
            reason = WriteAttachmentFile(path, a->data);
        if (!reason.empty()) {
            const std::string shown = path.empty() ? folder.GetPath() : path;
            VxFileErrorBox(LoadStringId(IDS_ARCHIVE_FILE_FAILED), shown, reason,
                         MB_OK | MB_ICONEXCLAMATION, parent);
            // One attachment that cannot be written ends the export before any archive is made, so
            // no archive silently lacks a part.
            return false;
        }
        paths.push_back(path);
    }
    return !paths.empty() && VxuSavePellivar(paths, parent);
}

namespace {

// The file whole into data, when it is a readable file of at most limit bytes; else why not.
bool ReadBoundedFile(const std::string& path, uint64_t limit, const char* what, std::string& data, std::string& why)
{
    why = vxfs::ReadFailureReason(path);
    // The size is asked for only when no reason stands yet, so the first reason found is the one
    // reported. A nonzero size here means the limit was passed.
    if (const uint64_t size = why.empty() ? vxfs::SizeOver(path, limit) : 0)
        why = vxfs::TooLargeReason(size, limit, what);
    if (!why.empty())
        return false;
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString().toStdString();
        return false;
    }
    if (file.size() > qint64(limit)) {  // grown since it was looked at
        why = vxfs::TooLargeReason(uint64_t(file.size()), limit, what);
        return false;
    }
    // Read once, into the text that is kept.
    data.assign(size_t(file.size()), '\0');
    // The buffer was sized from the open file, so a shorter read means the file changed meanwhile
    // or could not be read to its end. On failure data may already hold bytes, and callers must go
    // by the return value.
    const qint64 got = file.read(data.data(), qint64(data.size()));
    if (got < 0 || file.error() != QFileDevice::NoError)
        why = file.errorString().toStdString();
    else if (got != qint64(data.size()))
        why = "the file could not be read whole";
    return why.empty();
}

} // namespace

bool ReadAttachmentFile(const std::string& path, std::string& data, std::string& reason)
{
    return ReadBoundedFile(path, uint64_t(phonemail::kMaxAttachmentSize), "an attachment", data, reason);
}

std::unique_ptr<CMailRecord> ReadEmlFile(const std::string& path, std::string* reason, int* folded)
{
    std::string why, bytes;
    CInetMailMsg msg;
    // Success is judged by why staying empty. That one test below covers both a file that could
    // not be read and a text that could not be parsed.
    if (ReadBoundedFile(path, kMaxEmlBytes, "a mail file", bytes, why))
        (void)msg.ParseMimeString(bytes, &why, folded);
    if (!why.empty()) {
        // Callers may pass null when they do not want the text of the reason.
        if (reason)
            *reason = why;
        return nullptr;
    }
    auto record = std::make_unique<CMailRecord>(msg.GetFrom(), msg.GetTo(), msg.GetCc(), msg.GetBcc(),
                                                msg.GetSubject(), msg.GetBody(), msg.GetDate(), 0,
                                                CMailRecord::kindLocal, 1, 0, 0, 0);
    record->NormalizeAddresses();
    // The constructor takes no attachments, so they are set separately here; without this line the
    // imported mail would lose them.
    record->m_mail.GetAttachments() = msg.GetAttachments();
    return record;
}

} // namespace mailwindow
