#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"

CMailRecord* CMailBox::Add(std::unique_ptr<CMailRecord> record)
{
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

std::unique_ptr<CMailRecord> CMailBox::Detach(int i)
{
    auto it = m_records.begin() + i;
    std::unique_ptr<CMailRecord> r = std::move(*it);
    m_records.erase(it);
    return r;
}

void CMailBox::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << std::string(kSignature) << kVersion << int32_t(m_records.size());
        for (auto& r : m_records)
            r->Serialize(ar);
        return;
    }

    const std::string signature = ar.ReadString();
    if (signature != kSignature && signature != kOtherSignature)
        ThrowArchiveException(CArchiveException::badSchema, "not a mail box");
    if (ar.ReadInt32() != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "mail box version");
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative record count");
    // Each record reads at least its version, so the loop ends with the bytes.
    for (int32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<CMailRecord>();
        record->Serialize(ar);  // a record that fails to read is not kept
        m_records.push_back(std::move(record));
    }
}

void CMailBox::SortByDate()
{
    // Shell sort with the gaps 1, 4, 13, 40, ...; an element moves back past every element
    // of its chain that is not strictly earlier, so equal dates change their order.
    const size_t n = m_records.size();
    size_t gap = 1;
    if (n / 3 >= 2) {
        gap = 4;
        while (gap < n / 3)
            gap = gap * 3 + 1;
    }
    for (; gap > 0; gap /= 3) {
        for (size_t i = gap; i < n; ++i) {
            std::unique_ptr<CMailRecord> v = std::move(m_records[i]);
            const CMailTime& date = v->m_mail.GetDate();
            size_t j = i;
            while (j >= gap && m_records[j - gap]->m_mail.GetDate().Compare(date) >= 0) {
                m_records[j] = std::move(m_records[j - gap]);
                j -= gap;
            }
            m_records[j] = std::move(v);
        }
    }
}

int CMailBox::CollectAttachmentNames(std::vector<std::string>& names) const
{
    for (const auto& r : m_records)
        for (const auto& a : r->m_mail.GetAttachments())
            names.push_back(a.name);
    return int(names.size());
}

void CMailBox::MatchAttachments(const std::vector<CInetMailAttachment>& list)
{
    for (auto& r : m_records)
        r->MatchAttachments(list);
}

void LoadMailBoxFile(CMailBox& box, const std::string& path)
{
    // Parsing from memory: the disk file asks the system for its length at every check.
    CMemFile file(ReadWholeFile(path));
    CArchive ar(&file, CArchive::load);
    box.Serialize(ar);
}

bool SaveMailBoxFile(CMailBox& box, const std::string& path)
{
    return vxfs::AtomicSave(path, [&](CFile& f) {
        CArchive ar(&f, CArchive::store);
        box.Serialize(ar);
        ar.Flush();
    });
}

std::string GetMailDataFolder()
{
    const std::string folder = vxfs::DocumentsFolder() + "/Velantrix/Mail";
    return vxfs::MakeDirectories(folder) ? folder : std::string();
}
