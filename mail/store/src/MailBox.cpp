#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace {

// Once sorted, the records of a large box lie scattered on the heap, and walking them waits on
// memory at every record. The walks below ask for records this many places ahead.
constexpr size_t kAhead = 8;

// Calls visit(i) for every record in order, with the records ahead prefetched: their own bytes
// kAhead places ahead, the texts they point to half as far. (The prefetches stay in this body:
// a helper holding only prefetches has no effect the compiler must keep.)
template <typename Visit>
void WalkRecords(const std::vector<std::unique_ptr<CMailRecord>>& records, Visit visit)
{
    const size_t n = records.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const char* p = reinterpret_cast<const char*>(records[i + kAhead].get());
            for (size_t offset = 0; offset < sizeof(CMailRecord); offset += 64)
                __builtin_prefetch(p + offset);
        }
        if (i + kAhead / 2 < n) {
            const CInetMailMsg& m = records[i + kAhead / 2]->m_mail;
            __builtin_prefetch(m.GetFrom().data());
            __builtin_prefetch(m.GetSubject().data());
            __builtin_prefetch(m.GetBody().data());
        }
        visit(i);
    }
}

} // namespace

CMailBox::~CMailBox()
{
    RemoveAll();
}

void CMailBox::RequireOwning(bool owning) const
{
    if (m_bOwning != owning)
        throw std::logic_error(owning ? "a non-owning mail box cannot take or give records"
                                      : "an owning mail box takes records whole");
}

CMailRecord* CMailBox::Add(std::unique_ptr<CMailRecord> record)
{
    RequireOwning(true);
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

void CMailBox::AddRef(CMailRecord* record)
{
    RequireOwning(false);
    m_records.emplace_back(record);
}

void CMailBox::RemoveAll()
{
    if (!m_bOwning)
        for (auto& r : m_records)
            (void)r.release();
    else  // in the order of their addresses, so that the allocator merges neighbours it has at hand
        std::sort(m_records.begin(), m_records.end(),
                  [](const auto& a, const auto& b) { return std::less<const CMailRecord*>()(a.get(), b.get()); });
    m_records.clear();
}

std::unique_ptr<CMailRecord> CMailBox::Detach(int i)
{
    RequireOwning(true);
    auto it = m_records.begin() + i;
    std::unique_ptr<CMailRecord> r = std::move(*it);
    m_records.erase(it);
    return r;
}

void CMailBox::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << std::string(kSignature) << kVersion << int32_t(m_records.size());
        WalkRecords(m_records, [&](size_t i) { m_records[i]->Serialize(ar); });
        return;
    }

    RequireOwning(true);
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

namespace {

// Shell sort of keys with the gaps 1, 4, 13, 40, ...; an element moves back past every
// element of its chain that is not strictly earlier, so equal dates change their order.
// Sorts the compact keys only; order receives the original index of each place.
template <typename Key>
void ShellSortKeys(std::vector<Key>& keys, std::vector<uint32_t>& order)
{
    const size_t n = keys.size();
    order.resize(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = uint32_t(i);
    size_t gap = 1;
    if (n / 3 >= 2) {
        gap = 4;
        while (gap < n / 3)
            gap = gap * 3 + 1;
    }
    for (; gap > 0; gap /= 3) {
        for (size_t i = gap; i < n; ++i) {
            const Key v = keys[i];
            const uint32_t vi = order[i];
            size_t j = i;
            while (j >= gap && !(keys[j - gap] < v)) {
                keys[j] = keys[j - gap];
                order[j] = order[j - gap];
                j -= gap;
            }
            keys[j] = v;
            order[j] = vi;
        }
    }
}

// A date as one number in CMailTime::Compare's order; false when a field is out of range.
bool PackDate(const CMailTime& t, uint64_t& key)
{
    const int f[6] = {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()};
    const int bits[6] = {24, 8, 8, 8, 8, 8};
    key = 0;
    for (int i = 0; i < 6; ++i) {
        if (f[i] < 0 || f[i] >= (1 << bits[i]))
            return false;
        key = (key << bits[i]) | uint64_t(f[i]);
    }
    return true;
}

// Fallback key for dates a packed number cannot hold: the six fields compared in order.
struct WideDate {
    std::array<int, 6> f;
    bool operator<(const WideDate& o) const { return f < o.f; }
};

} // namespace

void CMailBox::SortByDate()
{
    // The records are scattered on the heap: sort a compact array of the dates, then move the
    // records once.
    const size_t n = m_records.size();
    std::vector<uint32_t> order;
    std::vector<uint64_t> packed(n);
    bool fits = true;
    for (size_t i = 0; i < n && fits; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(&m_records[i + kAhead]->m_mail.GetDate());
        fits = PackDate(m_records[i]->m_mail.GetDate(), packed[i]);
    }
    if (fits) {
        ShellSortKeys(packed, order);
    } else {
        std::vector<WideDate> wide(n);
        for (size_t i = 0; i < n; ++i) {
            const CMailTime& t = m_records[i]->m_mail.GetDate();
            wide[i].f = {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()};
        }
        ShellSortKeys(wide, order);
    }
    std::vector<std::unique_ptr<CMailRecord>> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = std::move(m_records[order[i]]);
    m_records = std::move(sorted);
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
    // Parsed from one image in memory, which the archive takes its values from.
    CMemFile file(ReadWholeFile(path));
    CArchive ar(&file, CArchive::load);
    box.Serialize(ar);
}

bool SaveMailBoxFile(CMailBox& box, const std::string& path, int* osError)
{
    if (osError)
        *osError = 0;
    // Streamed through the disk file's buffer: no image of the whole box in memory.
    bool notFileError = false;
    const bool saved = vxfs::AtomicSave(
        path,
        [&](CFile& f) {
            try {
                CArchive ar(&f, CArchive::store);
                box.Serialize(ar);
                ar.Close();
            } catch (const CFileException&) {
                throw;
            } catch (...) {  // archive or memory: no system error to give
                notFileError = true;
                throw;
            }
        },
        osError);
    if (!saved && notFileError && osError)
        *osError = 0;
    return saved;
}

std::string GetMailDataFolder()
{
    const std::string folder = vxfs::DocumentsFolder() + "/Velantrix/Mail";
    return vxfs::MakeDirectories(folder) ? folder : std::string();
}
