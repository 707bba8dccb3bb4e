#include "mailstore/MailBox.h"

#include "core/Archive.h"
#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/PieceWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Once sorted, the records of a large box lie scattered on the heap, and walking them waits on
// memory at every record. The walks below ask for records this many places ahead.
constexpr size_t kAhead = 16;
constexpr size_t kBodyAhead = 2048;
// The sort reads one line of each record, so it can ask further ahead.
constexpr size_t kDateAhead = 64;
// Records a load makes room for before it reads them.
constexpr size_t kReserveBound = size_t(1) << 20;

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
            // A body up to kBodyAhead bytes whole: copying it would otherwise wait on each line.
            const char* body = m.GetBody().data();
            const size_t bodyAhead = std::min(m.GetBody().size(), kBodyAhead);
            for (size_t offset = 0; offset < bodyAhead; offset += 64)
                __builtin_prefetch(body + offset);
        }
        visit(i);
    }
}

// Signature, version and record count; returns the count.
int32_t ReadHeader(CArchive& ar)
{
    const std::string signature = ar.ReadString();
    if (signature != CMailBox::kSignature && signature != CMailBox::kOtherSignature)
        ThrowArchiveException(CArchiveException::badSchema, "not a mail box");
    if (ar.ReadInt32() != CMailBox::kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "mail box version");
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative record count");
    return count;
}


// The bytes of a file in a window that moves along it, read through an archive. Parse runs a
// step on the archive. A step that runs out of bytes before the file ends has kept nothing (the
// readers above keep a value only once it is read whole), so the window moves to where the step
// began, takes in the bytes after it, and the step runs again; a step that held more than half
// the window doubles it. At the end of the file its endOfFile is the file's.
class MovingWindow {
public:
    MovingWindow(const CMailBox::ByteSource& source, size_t size)
        : m_source(source), m_size(std::max<size_t>(size, 1))
    {
        Refill(std::vector<uint8_t>());
    }

    template <typename Step>
    void Parse(Step step)
    {
        for (;;) {
            const uint64_t begin = m_file->GetPosition();
            try {
                step(*m_archive);
                return;
            } catch (const CArchiveException& e) {
                if (e.m_cause != CArchiveException::endOfFile || m_atEnd)
                    throw;
            }
            m_archive.reset();
            std::vector<uint8_t> bytes = m_file->Detach();
            bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(begin));
            Refill(std::move(bytes));
        }
    }

private:
    // Reads after the kept bytes until the window is full or the file ends.
    void Refill(std::vector<uint8_t> bytes)
    {
        if (bytes.size() > m_size / 2)
            m_size *= 2;
        size_t held = bytes.size();
        bytes.resize(m_size);
        while (held < m_size) {
            const size_t n = m_source(bytes.data() + held, m_size - held);
            if (n == 0) {
                m_atEnd = true;
                break;
            }
            held += n;
        }
        bytes.resize(held);
        m_file.emplace(std::move(bytes));
        m_archive.emplace(&*m_file, CArchive::load);
    }

    const CMailBox::ByteSource& m_source;
    size_t m_size;
    bool m_atEnd = false;
    std::optional<CMemFile> m_file;
    std::optional<CArchive> m_archive;
};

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
    const int32_t count = ReadHeader(ar);
    // Each record reads at least its version, so the loop ends with the bytes.
    for (int32_t i = 0; i < count; ++i)
        m_records.push_back(CMailRecord::Read(ar));
}

void CMailBox::Load(const ByteSource& source, size_t window)
{
    RequireOwning(true);
    MovingWindow bytes(source, window);
    int32_t count = 0;
    bytes.Parse([&](CArchive& ar) { count = ReadHeader(ar); });
    // Room for the records at once (a count beyond the bytes only costs untouched room, up to a
    // bound), rather than a larger array and a copy at every doubling.
    m_records.reserve(m_records.size() + std::min<size_t>(size_t(count), kReserveBound));
    for (int32_t i = 0; i < count; ++i)
        bytes.Parse([&](CArchive& ar) { m_records.push_back(CMailRecord::Read(ar)); });
}

namespace {

// The shell sort's first gap for n items: the first of 4, 13, 40, ... not below n / 3, or 1 for
// fewer than six items.
size_t FirstGap(size_t n)
{
    size_t gap = 1;
    if (n / 3 >= 2) {
        gap = 4;
        while (gap < n / 3)
            gap = gap * 3 + 1;
    }
    return gap;
}

// Shell sort with the gaps 1, 4, 13, 40, ...; an element moves back past every element of its
// chain that is not strictly earlier, so equal dates change their order.
template <typename Item, typename Less>
void ShellSort(std::vector<Item>& items, Less less)
{
    const size_t n = items.size();
    for (size_t gap = FirstGap(n); gap > 0; gap /= 3) {
        for (size_t i = gap; i < n; ++i) {
            const Item v = items[i];
            size_t j = i;
            while (j >= gap && !less(items[j - gap], v)) {
                items[j] = items[j - gap];
                j -= gap;
            }
            items[j] = v;
        }
    }
}

// The six fields of a date, oldest first in CMailTime::Compare's order.
std::array<int, 6> DateFields(const CMailTime& t)
{
    return {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()};
}

// The fields packed into one number of the given widths in the same order; false when one is out
// of range.
template <size_t N>
bool PackFields(const std::array<int, 6>& f, const int (&bits)[N], uint64_t& key)
{
    static_assert(N == 6);
    key = 0;
    for (size_t i = 0; i < N; ++i) {
        if (f[i] < 0 || f[i] >= (1 << bits[i]))
            return false;
        key = (key << bits[i]) | uint64_t(f[i]);
    }
    return true;
}

// Usual dates (years below 4096) and the record's index in one word: the sort moves one word
// and compares the date bits only.
constexpr int kCompactBits[6] = {12, 4, 5, 5, 6, 6};
constexpr int kIndexBits = 64 - 38;

// Any date with non-negative fields that fit (the year in 24 bits, the rest in 8).
constexpr int kPackedBits[6] = {24, 8, 8, 8, 8, 8};
struct PackedItem {
    uint64_t key;
    uint32_t index;
};

// Anything else: the six fields compared in order.
struct WideItem {
    std::array<int, 6> f;
    uint32_t index;
};

// Sorts items by less and writes the original index of each place to order.
template <typename Item, typename Less, typename Index>
void SortedOrder(std::vector<Item>& items, Less less, Index index, uint64_t* order)
{
    ShellSort(items, less);
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = index(items[i]);
}

// Word i of a buffer of 8-byte words: the sort's scratch room is also a buffer of
// 32-bit numbers, so its words go through memcpy.
[[gnu::always_inline]] inline uint64_t LoadWord(const unsigned char* words, size_t i)
{
    uint64_t w;
    std::memcpy(&w, words + 8 * i, 8);
    return w;
}
[[gnu::always_inline]] inline void StoreWord(unsigned char* words, size_t i, uint64_t w)
{
    std::memcpy(words + 8 * i, &w, 8);
}

// Sorts n words by their bits from shift up (stable), with room for n more words in tmp.
// Passes of 11 bits; a pass whose digit is the same in every word is skipped.
void RadixSortHighBits(unsigned char* words, unsigned char* tmp, size_t n, int shift)
{
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    const int passes = (64 - shift + kDigitBits - 1) / kDigitBits;
    std::vector<uint32_t> counts(size_t(passes) * kBuckets, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t w = LoadWord(words, i);
        for (int p = 0; p < passes; ++p)
            ++counts[size_t(p) * kBuckets + ((w >> (shift + p * kDigitBits)) & (kBuckets - 1))];
    }
    unsigned char* from = words;
    unsigned char* to = tmp;
    for (int p = 0; p < passes; ++p) {
        uint32_t* count = &counts[size_t(p) * kBuckets];
        const int at = shift + p * kDigitBits;
        if (count[(LoadWord(from, 0) >> at) & (kBuckets - 1)] == n)
            continue;
        uint32_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b)
            sum += std::exchange(count[b], sum);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t w = LoadWord(from, i);
            StoreWord(to, count[(w >> at) & (kBuckets - 1)]++, w);
        }
        std::swap(from, to);
    }
    if (from != words)
        std::memcpy(words, from, 8 * n);
}

// Exact quotient by a divisor of 2 or more through one multiply (m is 2^64 / divisor rounded
// up), while p * divisor < 2^64.
struct Divisor {
    explicit Divisor(uint64_t d) : m(UINT64_MAX / d + 1) {}
    [[gnu::always_inline]] uint64_t Quotient(uint64_t p) const { return uint64_t((unsigned __int128)p * m >> 64); }
    uint64_t m;
};

// The order the shell sort above leaves the words in (keys above kIndexBits, each word's index
// below), without its compare-and-move steps. A gap pass leaves each chain (the places of one
// remainder) sorted by key, equal keys in the reverse of their order before the pass. Given the
// sorted order of all keys, a pass is then one walk over it: each element takes the next free
// place of its chain, equal keys visited latest place first. Only equal keys need the passes:
// with none, the sorted order is the answer. words ends holding the index of each place; room
// holds n more words (8 * n bytes).
void ShellSortOrder(uint64_t* words, unsigned char* room, size_t n, int indexBits)
{
    const uint64_t indexMask = (uint64_t(1) << indexBits) - 1;
    if (n < 2) {
        for (size_t i = 0; i < n; ++i)
            words[i] &= indexMask;
        return;
    }
    RadixSortHighBits(reinterpret_cast<unsigned char*>(words), room, n, indexBits);
    // Runs of equal keys in the sorted order: start and length.
    std::vector<std::pair<uint32_t, uint32_t>> ties;
    for (size_t i = 1; i < n;) {
        if ((words[i] ^ words[i - 1]) > indexMask) {
            ++i;
            continue;
        }
        const size_t start = i - 1;
        while (i < n && (words[i] ^ words[start]) <= indexMask)
            ++i;
        ties.emplace_back(uint32_t(start), uint32_t(i - start));
    }
    if (ties.empty()) {
        for (size_t i = 0; i < n; ++i)
            words[i] &= indexMask;
        return;
    }
    // Element e (its index) is sorted[k] in the key order and stands at place at[e]. The key
    // words are done with: filled counts the places of each chain a pass has taken.
    uint32_t* sorted = reinterpret_cast<uint32_t*>(room);
    uint32_t* at = sorted + n;
    uint64_t* filled = words;
    for (size_t k = 0; k < n; ++k) {
        sorted[k] = uint32_t(words[k] & indexMask);
        at[k] = uint32_t(k);
    }
    const auto latestFirst = [&] {
        for (const auto& [start, length] : ties)
            std::sort(sorted + start, sorted + start + length, [at](uint32_t a, uint32_t b) { return at[a] > at[b]; });
    };
    size_t gap = FirstGap(n);
    for (; gap > 1; gap /= 3) {
        latestFirst();
        std::fill(filled, filled + gap, 0);
        const Divisor chains(gap);
        for (size_t k = 0; k < n; ++k) {
            const uint32_t e = sorted[k];
            const uint32_t chain = uint32_t(at[e] - chains.Quotient(at[e]) * gap);
            at[e] = uint32_t(chain + gap * filled[chain]++);
        }
    }
    // Gap 1: one chain, so the key order with equal keys latest place first.
    latestFirst();
    for (size_t k = 0; k < n; ++k)
        words[k] = sorted[k];
}

// Moves the records so that place i holds the one that was at order[i]. The records are taken
// out in the new order first, each read apart from the others (following the permutation's
// cycles instead would wait on one scattered read after another). Clobbers order.
void Permute(std::vector<std::unique_ptr<CMailRecord>>& records, uint64_t* order)
{
    const size_t n = records.size();
    for (size_t i = 0; i < n; ++i)
        order[i] = reinterpret_cast<uintptr_t>(records[size_t(order[i])].release());
    for (size_t i = 0; i < n; ++i)
        records[i].reset(reinterpret_cast<CMailRecord*>(uintptr_t(order[i])));
}

} // namespace

void CMailBox::SortByDate()
{
    // The records are scattered on the heap: sort a compact array of the dates, then move the
    // records once. One array of words, not zero-filled, serves for the keys and then the order:
    // fresh memory costs a page fault a page. Usual dates take the shell sort's order without
    // its steps (ShellSortOrder); others go through the steps.
    const size_t n = m_records.size();
    const auto date = [&](size_t i) {
        if (i + kDateAhead < n) {  // the date may cross a line
            const CMailTime* ahead = &m_records[i + kDateAhead]->m_mail.GetDate();
            __builtin_prefetch(ahead);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead + 1) - 1);
        }
        return DateFields(m_records[i]->m_mail.GetDate());
    };
    // The words, then as many again as room for the sort, in one block: two blocks would be
    // handed back to the system at every sort as their sum passes the allocator's threshold,
    // and fresh pages cost a fault each.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[16 * std::max<size_t>(n, 1)]);
    uint64_t* const words = reinterpret_cast<uint64_t*>(block.get());
    bool fits = n < (size_t(1) << kIndexBits);
    for (size_t i = 0; i < n && fits; ++i) {
        uint64_t key = 0;
        fits = PackFields(date(i), kCompactBits, key);
        words[i] = key << kIndexBits | i;
    }
    if (fits) {
        ShellSortOrder(words, block.get() + 8 * n, n, kIndexBits);
    } else {
        std::vector<PackedItem> packed(n);
        fits = true;
        for (size_t i = 0; i < n && fits; ++i) {
            packed[i].index = uint32_t(i);
            fits = PackFields(date(i), kPackedBits, packed[i].key);
        }
        if (fits) {
            SortedOrder(
                packed, [](const PackedItem& a, const PackedItem& b) { return a.key < b.key; },
                [](const PackedItem& v) { return v.index; }, words);
        } else {
            packed = {};
            std::vector<WideItem> wide(n);
            for (size_t i = 0; i < n; ++i)
                wide[i] = {date(i), uint32_t(i)};
            SortedOrder(
                wide, [](const WideItem& a, const WideItem& b) { return a.f < b.f; },
                [](const WideItem& v) { return v.index; }, words);
        }
    }
    Permute(m_records, words);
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


void CMailBox::Store(CFile& file) const
{
    const std::string_view signature = kSignature;
    CPieceWriter pieces(file, 256u << 10);
    pieces.Put(CArchive::StoredStringSize(signature) + 8, [&](uint8_t* out) {
        out = CArchive::StoreString(out, signature);
        return CArchive::StoreInt(CArchive::StoreInt(out, kVersion), int32_t(m_records.size()));
    });
    WalkRecords(m_records, [&](size_t i) {
        const CMailRecord& r = *m_records[i];
        pieces.Put(r.ArchiveSize(), [&](uint8_t* out) { return r.StoreArchive(out); });
    });
    pieces.Flush();
    file.Flush();
}

void LoadMailBoxFile(CMailBox& box, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileErrno(errno, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        ThrowFileErrno(errno, path);
    if (S_ISDIR(st.st_mode))
        ThrowFileErrno(EISDIR, path);
    // A file smaller than the window is read whole, with its end seen at once.
    const size_t window = S_ISREG(st.st_mode) && uint64_t(st.st_size) < CMailBox::kLoadWindow
                              ? size_t(st.st_size) + 1
                              : CMailBox::kLoadWindow;
    box.Load(
        [&](uint8_t* buf, size_t max) -> size_t {
            for (;;) {
                const ssize_t n = ::read(fd, buf, max);
                if (n >= 0)
                    return size_t(n);
                if (errno != EINTR)
                    ThrowFileErrno(errno, path);
            }
        },
        window);
}

bool SaveMailBoxFile(CMailBox& box, const std::string& path, int* osError)
{
    if (osError)
        *osError = 0;
    // Laid out in pieces: no image of the whole box in memory.
    bool notFileError = false;
    const bool saved = vxfs::AtomicSave(
        path,
        [&](CFile& f) {
            try {
                box.Store(f);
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
