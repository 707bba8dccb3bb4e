/*
 * Recognises mails in dragged data and reads them into a CMailBox. The constructor only classifies
 * the data and collects the .eml paths; ReadMails does the reading later and needs the same mime
 * data again. Files and the virtual file both end in AddMail, which parses the text and hands the
 * finished record to the box.
 */
#include "mailstore/MailDropData.h"

#include "mailstore/MailBox.h"

#include "ui/DragDrop.h"
#include "ui/QtText.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>

#include <algorithm>
#include <memory>

namespace vxmaildrop {

bool EndsWithEml(const std::string& path)
{
    if (path.size() < 4)
        return false;
    // A path that is just ".eml" passes too, as four bytes are enough.
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return tail == ".eml";
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A read that came up short counts as a failure, so half a mail is never parsed; a sequential
    // device has no size to compare with. On failure out stays as it was.
    if (file.error() != QFileDevice::NoError || (!file.isSequential() && bytes.size() != file.size()))
        return false;
    out = bytes.toStdString();
    return true;
}

// The mime data's bytes as a stream.
class CByteStream : public IMailDropStream {
public:
    explicit CByteStream(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    int64_t Read(char* buffer, int64_t size) override
    {
        // At the end of the bytes n is 0, and Read goes on returning 0.
        const int64_t n = std::min<int64_t>(size, m_bytes.size() - m_pos);
        std::copy_n(m_bytes.constData() + m_pos, n, buffer);
        m_pos += n;
        return n;
    }

private:
    QByteArray m_bytes;
    int64_t m_pos = 0;
};

} // namespace vxmaildrop

CMailDropData::CMailDropData(const QMimeData& data)
{
    // A drag begun by a mail list carries .eml files as well (MakeDragData). Returning here keeps
    // m_paths empty for it.
    if (VxHasPrivateBlock(data, kPrivateFormat)) {
        m_bOwnDrag = true;
        return;
    }
    for (std::string& path : VxGetDropFiles(data))
        if (vxmaildrop::EndsWithEml(path))
            m_paths.push_back(std::move(path));
    m_bEmail = !m_paths.empty() || data.hasFormat(QString::fromLatin1(kVirtualFileMime));
}

bool CMailDropData::ReadBlocks(IMailDropStream& stream, std::string& out)
{
    char block[kBlockSize];
    for (;;) {
        const int64_t n = stream.Read(block, kBlockSize);
        if (n < 0 || n > kBlockSize)
            return false;
        out.append(block, size_t(n));
        // A short block marks the end, so a stream must fill each block until its data runs out.
        // Data of exactly two blocks takes a third read, which returns 0.
        if (n < kBlockSize)
            return true;
    }
}

bool CMailDropData::AddMail(const std::string& text, CMailBox& box, int* folded)
{
    auto record = std::make_unique<CMailRecord>();
    if (!record->m_mail.ParseMimeString(text, nullptr, folded))
        return false;
    record->m_nStatus = 0;
    record->m_nKind = CMailRecord::kindLocal;
    // A nonzero origin keeps the row out of the bold ones (RebuildBoldRows).
    record->m_nOrigin = 1;
    record->m_nDeliveryReport = 0;
    record->m_nNewsflash = 0;
    record->m_nPictSet = 0;
    record->NormalizeAddresses();
    box.Add(std::move(record));
    return true;
}

// Paths win over the virtual file when both are there. A file that can't be read or parsed is
// skipped without stopping the others. The result counts all of box, including mails it held
// before the call.
int CMailDropData::ReadMails(const QMimeData& data, CMailBox& box, vxtext::FoldNotice* notice) const
{
    if (!m_bEmail)
        return 0;
    // Each mail is named by its file, or by its sender and subject as stored.
    auto add = [&box, notice](const std::string& text, const QString& fileName) {
        int folded = 0;
        if (!AddMail(text, box, &folded) || !notice)
            return;
        const CInetMailMsg& m = box.GetAt(box.GetCount() - 1)->m_mail;
        notice->Add(fileName.isEmpty() ? Cp932ToQString(m.GetFrom()) + QStringLiteral(", \"") +
                                             Cp932ToQString(m.GetSubject()) + QLatin1Char('"')
                                       : fileName,
                    folded);
    };
    if (!m_paths.empty()) {
        for (const std::string& path : m_paths) {
            std::string text;
            if (vxmaildrop::ReadWholeFile(path, text))
                add(text, QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName());
        }
    } else {
        vxmaildrop::CByteStream stream(data.data(QString::fromLatin1(kVirtualFileMime)));
        std::string text;
        if (ReadBlocks(stream, text))
            add(text, QString());
    }
    return box.GetCount();
}
