/*
 * Holds the address entries in memory and carries them between the book's own file, a phone-book
 * file and the contact-card folder. Load and Save both end in one Serialize, which handles
 * storing, loading and older file versions. The book owns its entries through unique pointers, so
 * the raw pointers that FindByEmail hands out, and that Delete and IndexOf take, last only until
 * that entry is deleted or the book is assigned or destroyed. Load without a path sets the file
 * path that a later Save without a path writes to.
 */
#include "mailtools/AddressBook.h"
#include "mailtools/WabLoader.h"
#include "mailtools/AddressExchange.h"
#include "mailtools/PhoneBookServer.h"

#include "core/StringTable.h"

#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

CAddressEntry::CAddressEntry(int seqNo, std::string name, std::string reading, std::string tel, std::string email,
                             std::string memo, CCarrierKey carrier, std::string model, int dispCols, int dispRows,
                             int maxRecvChars, int flag)
    : m_nSeqNo(seqNo), m_strName(std::move(name)), m_strReading(std::move(reading)), m_strTel(std::move(tel)),
      m_strEmail(std::move(email)), m_strMemo(std::move(memo)), m_carrier(carrier), m_strModel(std::move(model)),
      m_nDispCols(dispCols), m_nDispRows(dispRows), m_nMaxRecvChars(maxRecvChars), m_nFlag(flag)
{
}

CAddressBook::CAddressBook() : m_pCarriers(std::make_unique<CCarrierTable>()) {}

CAddressBook::CAddressBook(const CAddressBook& other)
    : IMailAddressBook(), m_nValid(other.m_nValid), m_strLastError(other.m_strLastError),
      m_strFilePath(other.m_strFilePath), m_pCarriers(std::make_unique<CCarrierTable>())
{
    CopyEntries(other);
}

CAddressBook& CAddressBook::operator=(const CAddressBook& other)
{
    // Without this test, assigning a book to itself would clear the entries before they could be
    // copied.
    if (this == &other)
        return *this;
    m_nValid = other.m_nValid;
    m_strLastError = other.m_strLastError;
    m_strFilePath = other.m_strFilePath;
    m_entries.clear();
    CopyEntries(other);
    return *this;
}

CAddressBook::~CAddressBook() = default;

// Clones the entries, so a change in one book does not reach the other and a pointer into one is
// not found by the other's IndexOf. It appends, which is why operator= clears the list first.
void CAddressBook::CopyEntries(const CAddressBook& other)
{
    m_entries.reserve(other.m_entries.size());
    for (const auto& e : other.m_entries)
        m_entries.push_back(std::make_unique<CAddressEntry>(*e));
}

int CAddressBook::Load(const char* path, QWidget* parent)
{
    if (path) {
        // Imports through the phone-book program; the book's file path stays as it was. The
        // result is this import's: an earlier failure must not make a later success look failed.
        if (!ImportPhoneBook(path, parent)) {
            m_nValid = 0;
            return 0;
        }
        return 1;
    }
    const std::string folder = GetMailDataFolder();
    m_strFilePath = folder.empty() ? std::string() : folder + "/" + kFileName;
    // A missing file is not a failure: m_nValid keeps its value. It becomes 0 only when the file
    // exists and cannot be read through.
    if (!m_strFilePath.empty() && vxfs::FileExists(m_strFilePath) && !LoadFile(m_strFilePath))
        m_nValid = 0;
    return m_nValid;
}

bool CAddressBook::LoadFile(const std::string& path)
{
    // Serialize appends each entry as soon as it is complete and does not clear the list, so the
    // entries read before a fault stay in the book although the result is false.
    try {
        CDiskFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
        return true;
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return false;
}

bool CAddressBook::Save(const char* path)
{
    const std::string target = path ? std::string(path) : m_strFilePath;
    if (target.empty())
        return false;
    return vxfs::AtomicSave(target, [this](CFile& file) {
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        ar.Flush();
    });
}

std::string CAddressBook::KeepAside(const std::string& path)
{
    return vxfs::KeepAside(path);
}

bool CAddressBook::SaveAtExit(bool loadOk)
{
    // After a failed load the unread file is kept aside before it is overwritten. If that does not
    // succeed, nothing is written and the old file stays in place.
    if (!loadOk && !m_strFilePath.empty() && vxfs::FileExists(m_strFilePath) && KeepAside(m_strFilePath).empty())
        return false;
    return Save();
}

void CAddressBook::Serialize(CArchive& ar)
{
    std::string signature(kSignature);
    // Pads the signature with zeros to its fixed size, so that storing writes, and loading
    // compares, the same number of bytes.
    signature.resize(kSignatureSize, '\0');

    if (ar.IsStoring()) {
        ar.WriteSignature(signature);
        ar << kVersion << uint32_t(m_entries.size());
        for (const auto& e : m_entries) {
            // The order of these fields is the file format and has to match the loading half
            // below. The first one is the sequence number's place, stored as 0.
            ar << int32_t(0) << e->GetName() << e->GetReading() << e->GetTel() << e->GetEmail() << e->GetMemo();
            ar << int32_t(e->GetCarrier().m_nId) << int32_t(e->GetCarrier().m_nSubId) << e->GetModel();
            ar << int32_t(e->GetDispCols()) << int32_t(e->GetDispRows());
            ar << int32_t(e->GetMaxRecvChars()) << int32_t(e->GetFlag());
        }
        return;
    }

    if (ar.ReadSignature(kSignatureSize) != signature)
        ThrowArchiveException(CArchiveException::badIndex, "not an address book");
    const int32_t version = ar.ReadInt32();
    if (version < kOldestVersion || version > kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "address book version");
    const uint32_t count = ar.ReadUInt32();
    // Every pass reads at least six fields, so the loop ends with the bytes.
    for (uint32_t i = 0; i < count; ++i) {
        auto e = std::make_unique<CAddressEntry>();
        e->SetSeqNo(ar.ReadInt32());
        e->SetName(ar.ReadString());
        // Fields are read according to the file's version. Version 300 has no reading, carrier,
        // model, display size or flag; version 401 has them but lacks the maximum received
        // characters, which then keep the value of a new entry.
        if (version > 300)
            e->SetReading(ar.ReadString());
        e->SetTel(ar.ReadString());
        e->SetEmail(ar.ReadString());
        e->SetMemo(ar.ReadString());
        if (version > 300) {
            CCarrierKey key;
            key.m_nId = ar.ReadInt32();
            key.m_nSubId = ar.ReadInt32();
            e->SetCarrier(key);
            e->SetModel(ar.ReadString());
            const int cols = ar.ReadInt32();
            const int rows = ar.ReadInt32();
            e->SetDisplay(cols, rows);
            // Only the maximum received characters came later; the flag is there from 301 on.
            if (version > 401)
                e->SetMaxRecvChars(ar.ReadInt32());
            e->SetFlag(ar.ReadInt32());
        }
        // With a model named, the carrier table's display size replaces the columns and rows just
        // read from the file.
        if (!e->GetModel().empty()) {
            const CCarrierKey key = e->GetCarrier();
            const CCarrierModel* model = m_pCarriers->FindModel(&key, e->GetModel());
            e->SetDisplay(model->m_nDispCols, model->m_nDispRows);
        }
        m_entries.push_back(std::move(e));
    }
}

// Refuses a null entry, and one whose name matches an existing entry that also shares its
// telephone number or its e-mail address; a refused entry is destroyed. Empty numbers and
// addresses do not count as shared, so two entries with the same name and nothing else are both
// kept. Returns the new index, or -1.
int CAddressBook::Add(std::unique_ptr<CAddressEntry> entry)
{
    if (!entry)
        return -1;
    for (const auto& e : m_entries) {
        if (e->GetName() != entry->GetName())
            continue;
        if (!entry->GetTel().empty() && entry->GetTel() == e->GetTel())
            return -1;
        if (!entry->GetEmail().empty() && entry->GetEmail() == e->GetEmail())
            return -1;
    }
    m_entries.push_back(std::move(entry));
    return int(m_entries.size()) - 1;
}

int CAddressBook::AddNew(const std::string& name, const std::string& tel, const std::string& email,
                         const std::string& memo)
{
    return Add(std::make_unique<CAddressEntry>(0, name, "", tel, email, memo, CCarrierKey{}, "", 0, 0, -1, 0));
}

bool CAddressBook::Delete(const CAddressEntry* entry)
{
    // The entry is matched by its address in memory, not by its contents. Erasing destroys it, so
    // the caller's pointer is invalid afterwards.
    const int i = IndexOf(entry);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    return true;
}

int CAddressBook::IndexOf(const CAddressEntry* entry) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].get() == entry)
            return int(i);
    return -1;
}

const CAddressEntry* CAddressBook::FindByEmail(const std::string& email) const
{
    for (const auto& e : m_entries)
        if (e->GetEmail() == email)
            return e.get();
    return nullptr;
}

bool CAddressBook::Contains(const CAddressEntry& entry) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        return e->GetName() == entry.GetName() && e->GetTel() == entry.GetTel() && e->GetEmail() == entry.GetEmail();
    });
}

// One more than the highest number in use: 3, 7 and 5 give 8, and an empty book gives 0. At the
// largest int the number is repeated, because adding 1 would overflow.
int CAddressBook::GetNextSeqNo() const
{
    if (m_entries.empty())
        return 0;
    int top = m_entries.front()->GetSeqNo();
    for (const auto& e : m_entries)
        top = std::max(top, e->GetSeqNo());
    return top == std::numeric_limits<int>::max() ? top : top + 1;
}

// An unknown address gives 0, while an entry made by AddNew gives -1, so callers can tell the two
// apart.
int CAddressBook::GetMaxReceiveChars(const std::string& emailAddress) const
{
    const CAddressEntry* e = FindByEmail(emailAddress);
    return e ? e->GetMaxRecvChars() : 0;
}

bool CAddressBook::ImportWab(QWidget*)
{
    CWabLoader loader(*this);
    // Clears the notice of an earlier import, so that its text is not shown again with this one.
    m_importNotice = vxtext::FoldNotice();
    return loader.Open() && loader.ImportContents();
}

bool CAddressBook::ExportWab(QWidget*)
{
    CWabLoader loader(*this);
    return loader.Open() && loader.ExportEntries();
}

