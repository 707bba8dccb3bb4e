#pragma once
// The mail exports and the ".eml" import, shared by the main window and the message window:
// CSV lines, the text form of a mail, attachments into the sibling product's archive. Texts
// are CP932; paths are local file-name bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAddressBook;
class CMailRecord;
class CStringTable;
class QWidget;
struct CInetMailAttachment;

namespace mailwindow {

enum ImportExportStringId : unsigned {
    IDS_MAIL_DATA = 10078,
    IDS_CSV_HEADER = 10085,
    IDS_TEXT_FILTER = 10086,
    IDS_EML_FILTER = 10088,
    IDS_LABEL_SENDER = 10113,
    IDS_LABEL_SUBJECT = 10114,
    IDS_LABEL_RECIPIENT = 10115,
    IDS_LABEL_RECEIVED = 10116,
    IDS_LABEL_SAVED = 10117,
    IDS_LABEL_SENT = 10118,
    IDS_EXPORT_DONE = 10124,
    IDS_PREDECESSOR_PROMPT = 10127,
    IDS_EXPORT_FAILED = 15049,
    IDS_TEXT_FAILED = 15058,
    IDS_NO_PREDECESSOR_FILES = 15070,
    IDS_LUMETTA_NOTICE = 15071,
    IDS_PREDECESSOR_FOUND = 15073,
    IDS_PREDECESSOR_FAILED = 15074,
    IDS_ARCHIVE_FILE_FAILED = 15079,
    IDS_PREDECESSOR_DONE = 15094,
    IDS_SUPPORT_ADDRESS = 57669,
};

void AddImportExportStrings(CStringTable& table);

// The CSV header: string 10085 with every "|" replaced by separator.
std::string CsvHeaderLine(char separator);
// One CSV row without its line end: date text, To, From, Subject and body, each quoted with
// inner quotes doubled, joined by separator; pictographs of set 1 become 0x81AC and line
// breaks are removed.
std::string CsvRowLine(const CMailRecord& mail, char separator);

// The text form of a mail, lines ended by CR LF (the body as it is). book may be null.
std::string MailTextForm(const CMailRecord& mail, const CAddressBook* book);
// Asks for a ".txt" file (named after the first mail's subject) and writes each mail's text
// form followed by an empty line. Message 15058 at the first failure; mails written before
// stay. False when cancelled or failed.
bool SaveMailsAsText(const std::vector<const CMailRecord*>& mails, const CAddressBook* book, QWidget* parent);

// A name for an attachment file in folder: the attachment's name made a safe base name, and
// while that exists, with "(0)" ... "(999)" before its first "." (appended without one).
// Empty when every name is taken.
std::string UniqueAttachmentFileName(const std::string& folder, const std::string& cp932Name);
// Writes the attachments into a temporary folder ("~VX~") and hands the files to the
// sibling product's archive. Message 15079 at a file that cannot be written: nothing is
// handed over then. The folder is removed at the end. False when nothing was handed over.
bool ExportAttachmentsToArchive(const std::vector<const CInetMailAttachment*>& attachments, QWidget* parent);

// The largest ".eml" file read: a mail with an attachment of the largest size a phone's record
// takes (64 MB), base64-encoded, and its headers.
inline constexpr uint64_t kMaxEmlBytes = 96u << 20;

// An ".eml" file as a new record (status 0, kind 0, origin 1, pictograph set 0, addresses
// normalised, attachments copied); null when the file cannot be read, holds no message or
// ends early or is larger than kMaxEmlBytes, with *reason (when given) saying why: the system's text or the reader's.
// A character CP932 cannot hold comes in as its plain form ("?" where none exists); *folded
// (when given) counts them.
std::unique_ptr<CMailRecord> ReadEmlFile(const std::string& path, std::string* reason = nullptr, int* folded = nullptr);

// A file the user attaches, whole into data; false with reason (the system's text, or its size
// when it is larger than a phone's record takes) when it cannot be.
bool ReadAttachmentFile(const std::string& path, std::string& data, std::string& reason);

} // namespace mailwindow
