/*
 * Reads the mail of an older program's folder into records that can be imported. COldMailStore
 * does all its reading in the constructor: first the folder list, then one mail file per listed
 * name, with the name's position serving as the folder number of its records. The caller then
 * checks validity, asks for the names and takes the records, which empties the store. A bad folder
 * list makes the store invalid with a reason, while a bad or missing mail file only costs its own
 * mails. The dialog below supplies the folder path and does not look inside it.
 */
#include "mailtools/OldMailImport.h"

#include "mailstore/FolderTree.h"
#include "mailtools/ImportStrings.h"
#include "mailtools/SpecCharPicker.h"

#include "core/Archive.h"
#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "ui/ControlId.h"
#include "vxext/MailTime.h"
#include "vxext/VxStrUtil.h"

#include <QtCore/QFile>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// Fewest bytes one record takes: six values, five string lengths, six date values.
constexpr uint64_t kOldRecordMinBytes = 4 * (6 + 5 + 6);

std::string ReadOldString(CArchive& ar)
{
    const uint32_t length = ar.ReadUInt32();
    // The length comes from the file, so it is checked at one byte per unit before that many bytes
    // are asked for.
    ar.CheckCount(length, 1);
    // One byte past the limit tells whether the last kept byte starts a double-byte character.
    const size_t kept = std::min<size_t>(length, COldMailStore::kMaxString + 1);
    std::vector<uint8_t> bytes = ar.ReadBytes(kept);
    std::string text(bytes.size(), '\0');
    // Each byte is XORed with the same key, and applying it twice gives the original back.
    // Decoding has to precede the cut below, which looks for double-byte characters in plain text.
    for (size_t i = 0; i < bytes.size(); ++i)
        text[i] = char(bytes[i] ^ COldMailStore::kOldMailKey);
    if (length > COldMailStore::kMaxString) {
        // Reading on to the full length keeps the archive at the start of the next value.
        ar.ReadBytes(length - kept);  // the rest is skipped
        text = CVxStrUtil::StrCpyMax(text, COldMailStore::kMaxString);
    }
    return text;
}

std::string OldMailPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

} // namespace

int32_t COldMailStore::StatusFromFlags(uint32_t flags)
{
    // The not-sent bit outweighs the sent bits: flags 0x1 give sent, while 0x5 and 0 give not
    // sent. Bit 0x10 adds the unread status on top, so 0x11 is sent and unread.
    const bool sentBits = (flags & 0x3) != 0;
    const bool notSentBit = (flags & 0x4) != 0;
    int32_t status = sentBits && !notSentBit ? CMailRecord::statusSent : CMailRecord::statusNotSent;
    if (flags & 0x10)
        status += CMailRecord::statusNotRead;
    return status;
}

// Turns the tab-indented tree into a flat list of names. The first line is the root: it supplies
// the base depth and is not returned itself. If it has one tab, a line with two or more is a
// folder, and a line with one or none is skipped. Deeper nesting is not kept, only the order of
// the lines.
std::vector<std::string> COldMailStore::ParseTree(const std::string& text)
{
    std::vector<std::string> names;
    size_t rootDepth = 0;
    bool first = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Lines may end in LF alone or in CR LF, so a CR left at the end is removed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line of tabs only has no other character to find, and the search result is then capped
        // to the line's length. The name comes out empty and is dropped.
        const size_t depth = std::min(line.find_first_not_of('\t'), line.size());
        if (first) {
            rootDepth = depth;
            first = false;
            continue;
        }
        std::string name = line.substr(depth);
        if (depth > rootDepth && !name.empty() && CMailFolderTree::IsValidFolderName(name))
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::unique_ptr<COldMailRecord>> COldMailStore::ReadMailFile(CArchive& ar, int32_t folder)
{
    // The file header is read in its fixed order and discarded, because the record count comes
    // only after it.
    ar.ReadInt32();
    ReadOldString(ar);
    ar.ReadInt32();
    ar.ReadInt32();
    const uint32_t count = ar.ReadUInt32();
    // With 17 values of 4 bytes, a record takes at least 68 bytes, so a count of 10 needs 680.
    // Checking this first stops a false count before the loop starts.
    ar.CheckCount(count, kOldRecordMinBytes);
    // Records are gathered locally. If a read throws halfway, those already built are freed and
    // the caller receives none of this file.
    std::vector<std::unique_ptr<COldMailRecord>> records;
    for (uint32_t i = 0; i < count; ++i) {
        auto rec = std::make_unique<COldMailRecord>();
        rec->m_nFolder = folder;
        ar.ReadInt32();
        ar.ReadInt32();
        // The flags are the third of six leading values; the others are read only to move past
        // them.
        const uint32_t flags = ar.ReadUInt32();
        for (int k = 0; k < 3; ++k)
            ar.ReadInt32();
        // All five strings have to be read, since each length decides where the next one starts.
        // Numbers 1, 2 and 4 are recipient, sender and body, and the other two are dropped.
        std::string strings[5];
        for (std::string& s : strings)
            s = ReadOldString(ar);
        int32_t date[6];
        for (int32_t& v : date)
            v = ar.ReadInt32();
        rec->m_mail.SetTo(std::move(strings[1]));
        rec->m_mail.SetFrom(std::move(strings[2]));
        rec->m_mail.SetBody(std::move(strings[4]));
        rec->m_mail.SetDate(CMailTime(date[0], date[1], date[2], date[3], date[4], date[5]));
        rec->m_nStatus = StatusFromFlags(flags);
        records.push_back(std::move(rec));
    }
    return records;
}

COldMailStore::COldMailStore(const std::string& folder) : m_strFolder(mailtools::RemoveTrailingSlash(folder))
{
    try {
        const std::vector<uint8_t> tree = ReadWholeFile(TreePath());
        m_folderNames = ParseTree(std::string(tree.begin(), tree.end()));
    } catch (const CFileException& e) {
        // No folder list: not valid.
        m_strReason = e.m_cause == CFileException::endOfFile ? "the file ends early" : vxfs::SystemReason(e.m_lOsError);
        return;
    } catch (const std::exception& e) {
        m_strReason = e.what();
        return;
    }
    // Validity depends on the names alone. A store whose mail files are all missing is still valid
    // and has no records.
    m_bValid = !m_folderNames.empty();
    if (!m_bValid) {
        m_strReason = "the list names no mail folder";
        return;
    }
    // The index doubles as the folder number stored in the records, so it must stay in step with
    // the list GetFolderNames gives out.
    for (size_t i = 0; i < m_folderNames.size(); ++i) {
        // Names are CP932; the file system's names are UTF-8.
        const std::string path = OldMailPath(m_strFolder, cp932::ToUtf8(m_folderNames[i]) + kMailFileExt);
        CDiskFile file;
        // A folder without a mail file is passed over, but its name and number remain.
        if (!file.Open(path, CFile::modeRead))
            continue;
        try {
            CArchive ar(&file, CArchive::load);
            for (auto& rec : ReadMailFile(ar, int32_t(i)))
                m_records.push_back(std::move(rec));
        } catch (const CArchiveException&) {
            // a damaged file adds nothing
        } catch (const CFileException&) {
        }
    }
}

std::string COldMailStore::TreePath() const
{
    return OldMailPath(m_strFolder, kTreeFileName);
}

int COldMailStore::GetFolderNames(std::vector<std::string>& names) const
{
    names = m_folderNames;
    return int(names.size());
}

std::vector<std::unique_ptr<COldMailRecord>> COldMailStore::TakeRecords()
{
    // Ownership passes to the caller and the store is left empty, so a second call returns
    // nothing.
    return std::exchange(m_records, {});
}

// ---- dialog

COldMailImportDlg::COldMailImportDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import Old Velantrix Mail"));
    setFixedSize(400, 130);
    auto* text = new QLabel(QStringLiteral("Please input or browse to the folder where the old Velantrix mail files "
                                           "are located on your computer."),
                            this);
    text->setWordWrap(true);
    text->setGeometry(10, 8, 380, 36);
    m_pEdit = new QLineEdit(this);
    SetControlId(m_pEdit, IDC_FOLDER);
    m_pEdit->setGeometry(10, 52, 290, 24);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    SetControlId(browse, IDC_BROWSE);
    browse->setGeometry(308, 51, 82, 26);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setDefault(true);
    ok->setGeometry(218, 94, 82, 26);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(308, 94, 82, 26);
    QObject::connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void COldMailImportDlg::OnBrowse()
{
    // The edit field holds Unicode, while paths are passed on as the file system's bytes.
    // encodeName and decodeName convert between the two.
    const std::string start = QFile::encodeName(m_pEdit->text()).toStdString();
    const std::string chosen = mailtools::BrowseForFolder(this, "Velantrix Mail", start);
    // An empty answer leaves the typed text alone.
    if (!chosen.empty())
        m_pEdit->setText(QFile::decodeName(QByteArray::fromStdString(mailtools::RemoveTrailingSlash(chosen))));
}

void COldMailImportDlg::accept()
{
    // Whatever was typed is accepted here. Whether it holds old mail shows only when a
    // COldMailStore reads it.
    m_strFolder = mailtools::RemoveTrailingSlash(QFile::encodeName(m_pEdit->text()).toStdString());
    QDialog::accept();
}

namespace mailtools {

std::string SelectOldMailFolder()
{
    COldMailImportDlg dlg(nullptr);
    // Cancel is reported as an empty string.
    if (RunToolDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.GetFolder();
}

} // namespace mailtools
