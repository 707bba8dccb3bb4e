#include "calendar/ScheduleList.h"

#include "vxdll/PasswordDialogs.h"
#include "calendar/ScheduleText.h"
#include "core/Archive.h"
#include "core/PieceWriter.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

} // namespace

CScheduleList::CScheduleList(Ownership ownership) : m_ownership(ownership) {}

CScheduleList::~CScheduleList()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        DeleteItem(*it);
}

void CScheduleList::DeleteItem(CScheduleItem* item) const
{
    if (OwnsItems())
        delete item;
}

void CScheduleList::DropStoresWhenEmpty()
{
    if (m_items.empty())
        m_stores.clear();
}

void CScheduleList::Renumber()
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->m_nRecordNo = int32_t(i);
        m_items[i]->Normalize();
    }
}

bool CScheduleList::Add(CScheduleItem* item)
{
    if (m_items.size() >= size_t(kMaxItems))
        return false;
    m_items.push_back(item);
    Renumber();
    return true;
}

size_t CScheduleList::Room() const
{
    return m_items.size() < size_t(kMaxItems) ? size_t(kMaxItems) - m_items.size() : 0;
}

int CScheduleList::AddAll(std::vector<std::unique_ptr<CScheduleItem>>& items)
{
    if (!OwnsItems())
        throw std::logic_error("AddAll passes ownership: the list must own its items");
    const size_t room = Room();
    const size_t n = std::min(room, items.size());
    if (n == 0)
        return 0;
    m_items.reserve(m_items.size() + n);
    for (size_t i = 0; i < n; ++i)
        m_items.push_back(items[i].release());
    items.erase(items.begin(), items.begin() + ptrdiff_t(n));
    Renumber();
    return int(n);
}

int CScheduleList::AppendFrom(CScheduleList& other)
{
    if (!OwnsItems() || !other.OwnsItems())
        throw std::logic_error("AppendFrom passes ownership: both lists must own their items");
    const size_t room = Room();
    const size_t n = std::min(room, other.m_items.size());
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.begin() + ptrdiff_t(n));
    other.m_items.erase(other.m_items.begin(), other.m_items.begin() + ptrdiff_t(n));
    // The items moved may hold texts of other's stores: both lists keep them.
    if (n > 0) {
        for (const auto& store : other.m_stores)
            if (std::find(m_stores.begin(), m_stores.end(), store) == m_stores.end())
                m_stores.push_back(store);
    }
    other.DropStoresWhenEmpty();
    Renumber();
    return int(n);
}

void CScheduleList::RemoveAll()
{
    DeleteFrom(0);
    m_strPassword.clear();
    m_crypto.Reset();
}

void CScheduleList::DeleteItemsOf(const CScheduleList& refs)
{
    for (size_t i = m_items.size(); i-- > 0;) {
        if (refs.IndexOf(m_items[i]) >= 0) {
            DeleteItem(m_items[i]);
            m_items.erase(m_items.begin() + ptrdiff_t(i));
        }
    }
    DropStoresWhenEmpty();
}

void CScheduleList::DeleteFrom(int index)
{
    const size_t from = size_t(std::max(index, 0));
    while (m_items.size() > from) {
        DeleteItem(m_items.back());
        m_items.pop_back();
    }
    DropStoresWhenEmpty();
}

void CScheduleList::DeleteAt(int index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return;
    DeleteItem(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    DropStoresWhenEmpty();
}

int CScheduleList::IndexOf(const CScheduleItem* item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void CScheduleList::CopyRefsTo(int count, const int* indices, CScheduleList& target) const
{
    if (target.OwnsItems())
        throw std::logic_error("CopyRefsTo needs a list that refers to items");
    for (int i = 0; i < count; ++i) {
        const int index = indices[i];
        if (index >= 0 && size_t(index) < m_items.size())
            target.Add(m_items[size_t(index)]);
    }
}

void CScheduleList::ShiftItemsOf(int32_t days, int32_t date, const CScheduleList& refs)
{
    for (size_t i = m_items.size(); i-- > 0;) {
        CScheduleItem* item = m_items[i];
        if (refs.IndexOf(item) < 0)
            continue;
        item->ShiftDays(days != 0 ? days : ScheduleDaysBetween(item->m_nBeginDate, date));
    }
}

void CScheduleList::ShiftAll(int32_t days, int32_t date)
{
    for (size_t i = m_items.size(); i-- > 0;) {
        CScheduleItem* item = m_items[i];
        item->ShiftDays(days != 0 ? days : ScheduleDaysBetween(item->m_nBeginDate, date));
    }
}

bool CScheduleList::ContainsDuplicate(const CScheduleItem& item) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const CScheduleItem* held) { return held->IsSameEntry(item); });
}

bool CScheduleList::SetPassword()
{
    const std::string current = m_strPassword.substr(0, CPasswordDialogs::kMaxLength);
    const auto entered = VxuGetPasswordToLock(current);
    if (!entered || *entered == m_strPassword)
        return false;
    m_strPassword = *entered;
    return true;
}

// ---- stored form ----

namespace {

using IntField = int32_t CScheduleItem::*;
using StrField = CItemText CScheduleItem::*;

constexpr IntField kInts1to9[] = {
    &CScheduleItem::m_nRecordNo, &CScheduleItem::m_nEventType, &CScheduleItem::m_nBeginDate,
    &CScheduleItem::m_nBeginTime, &CScheduleItem::m_bEndDateSet, &CScheduleItem::m_bEndTimeSet,
    &CScheduleItem::m_nEndDate, &CScheduleItem::m_nEndTime, &CScheduleItem::m_bAllDay};
constexpr StrField kStrs10to13[] = {&CScheduleItem::m_strTitle, &CScheduleItem::m_strContents,
                                    &CScheduleItem::m_strLocation, &CScheduleItem::m_strTelNo};
constexpr IntField kInts14to27[] = {
    &CScheduleItem::m_bAlarm, &CScheduleItem::m_bVibrator, &CScheduleItem::m_nAlarmDate,
    &CScheduleItem::m_nAlarmTime, &CScheduleItem::m_nAlarmTimeFmt, &CScheduleItem::m_nAlarmSound,
    &CScheduleItem::m_nAlarmVolume, &CScheduleItem::m_nRepeatRule, &CScheduleItem::m_nRepeatNum,
    &CScheduleItem::m_bHoliday, &CScheduleItem::m_bSecret, &CScheduleItem::m_bProtect,
    &CScheduleItem::m_nAlarmIcon, &CScheduleItem::m_bIconDisp};
constexpr StrField kStrs28to29[] = {&CScheduleItem::m_strUrl, &CScheduleItem::m_strGeoPos};

// Smallest stored item of each form (all strings empty), for the count check.
constexpr uint64_t kMinOldItem = 4 + 9 * 4 + 4 + 5 * 4 + 2 + 6 * 4 + 2 + 4 + 2 + 4;
constexpr uint64_t kMin1000Item = 9 * 4 + 4 + 14 * 4 + 2 + 4;
constexpr uint64_t kMin1030Item = 4 + 9 * 4 + 4 + 14 * 4 + 2 + 3 * 4;

// Place of the text field at offset i of kStrs10to13 (first 10) or kStrs28to29 (first 28) in the
// item at position index of the stored list.
CipherPlace TextPlace(uint32_t index, uint32_t first, size_t i)
{
    return {index, first + uint32_t(i)};
}

// A text of the cipher form into the load's store.
void ReadText(const CCrypto& c, CArchive& ar, CipherPlace place, CItemTextStore& store, CItemText& text)
{
    c.ReadStringInto(ar, place, [&](size_t n) { return store.Add(text, n, size_t(ar.Remaining())); });
}

// A plain text into the load's store.
void ReadText(CArchive& ar, CItemTextStore& store, CItemText& text)
{
    const uint64_t n = ar.ReadStringLength();
    ar.Read(store.Add(text, size_t(n), size_t(ar.Remaining())), size_t(n));
}

// Fields 1-30 in the cipher form shared by versions 1000 to 1030; index is the item's position
// in the stored list.
void ReadCipherFields1to30(const CCrypto& c, CArchive& ar, uint32_t index, CItemTextStore& store,
                           CScheduleItem& item)
{
    int32_t ints[std::size(kInts14to27)];
    c.ReadInts(ar, std::span(ints, std::size(kInts1to9)));
    for (size_t i = 0; i < std::size(kInts1to9); ++i)
        item.*kInts1to9[i] = ints[i];
    for (size_t i = 0; i < std::size(kStrs10to13); ++i)
        ReadText(c, ar, TextPlace(index, 10, i), store, item.*kStrs10to13[i]);
    c.ReadInts(ar, ints);
    for (size_t i = 0; i < std::size(kInts14to27); ++i)
        item.*kInts14to27[i] = ints[i];
    for (size_t i = 0; i < std::size(kStrs28to29); ++i)
        ReadText(c, ar, TextPlace(index, 28, i), store, item.*kStrs28to29[i]);
    item.m_nRepeatWdays = c.ReadInt(ar);
}

void ReadOldItem(CArchive& ar, CItemTextStore& store, CScheduleItem& item)
{
    ar.ReadInt32();  // not used
    for (auto f : kInts1to9)
        item.*f = ar.ReadInt32();
    for (auto f : kStrs10to13)
        ReadText(ar, store, item.*f);
    item.m_bAlarm = ar.ReadInt32();
    item.m_bVibrator = ar.ReadInt32();
    item.m_nAlarmDate = ar.ReadInt32();
    item.m_nAlarmTime = ar.ReadInt32();
    item.m_nAlarmTimeFmt = ar.ReadInt32();
    item.m_nAlarmSound = ar.ReadInt16();
    item.m_nAlarmVolume = ar.ReadInt32();
    item.m_nRepeatRule = ar.ReadInt32();
    item.m_nRepeatNum = ar.ReadInt32();
    item.m_bHoliday = ar.ReadInt32();
    item.m_bSecret = ar.ReadInt32();
    item.m_bProtect = ar.ReadInt32();
    item.m_nAlarmIcon = ar.ReadInt16();
    item.m_bIconDisp = ar.ReadInt32();
    for (auto f : kStrs28to29)
        ReadText(ar, store, item.*f);
    item.m_nRepeatWdays = ar.ReadInt32();
    item.m_nRepeatUntilDate = 0;
    item.m_bRepeatUntil = 0;
}

// An item of the 1001-1030 form in a body without a password, decoded straight from the bytes
// the archive holds in memory. False, with nothing taken from the archive, when the item is not
// whole there or is not plainly valid: the general path then reads it and raises its error.
static_assert(offsetof(CScheduleItem, m_bAllDay) - offsetof(CScheduleItem, m_nRecordNo) == 8 * 4);
static_assert(offsetof(CScheduleItem, m_bIconDisp) - offsetof(CScheduleItem, m_bAlarm) == 13 * 4);
static_assert(offsetof(CScheduleItem, m_bRepeatUntil) - offsetof(CScheduleItem, m_nRepeatWdays) == 2 * 4);

// body: the bytes ahead where the load began; kept: the store's copy of them, which the texts
// point into.
bool DecodePlainItem(CArchive& ar, const uint8_t* body, const uint8_t* kept, CScheduleItem& item)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    const std::span<const uint8_t> bytes = ar.Ahead();
    const uint8_t* p = bytes.data();
    const uint8_t* const end = p + bytes.size();
    const auto ints = [&](int32_t* first, size_t n) __attribute__((always_inline)) {
        if (size_t(end - p) < n * 4)
            return false;
        std::memcpy(first, p, n * 4);
        p += n * 4;
        return true;
    };
    const auto text = [&](CItemText& t) __attribute__((always_inline)) {
        const uint8_t* form = p;
        size_t n = 0;
        if (!CArchive::TakeStringLength(p, end, n, true))
            return false;
        CItemTextStore::Point(t, kept + (form - body), n);
        p += n;
        return true;
    };
    int32_t version = 0;
    const bool whole = ints(&version, 1) && uint32_t(version) <= uint32_t(CScheduleList::kVersion)
        && ints(&item.m_nRecordNo, 9) && text(item.m_strTitle) && text(item.m_strContents)
        && text(item.m_strLocation) && text(item.m_strTelNo) && ints(&item.m_bAlarm, 14) && text(item.m_strUrl)
        && text(item.m_strGeoPos) && ints(&item.m_nRepeatWdays, 3);
    if (whole)
        ar.Skip(size_t(p - bytes.data()));
    return whole;
}

// An item of a body without a password in its stored form: the bytes the cipher's WriteInt /
// WriteString give without a key (a text as the archive writes a string). Written through a
// CPieceWriter, so the archive takes one write per piece instead of one per field.
struct PlainItemForm {
    static constexpr size_t kInts = 1 + 9 + 14 + 3;  // the item's version, fields 1-9, 14-27, 30-32

    static size_t Size(const CScheduleItem& item)
    {
        size_t n = kInts * 4;
        for (const CItemText* t : {&item.m_strTitle, &item.m_strContents, &item.m_strLocation, &item.m_strTelNo,
                                   &item.m_strUrl, &item.m_strGeoPos})
            n += CArchive::StoredStringSize(t->view());
        return n;
    }
    static uint8_t* Ints(uint8_t* out, const int32_t* first, size_t n)
    {
        std::memcpy(out, first, n * 4);
        return out + n * 4;
    }
    static uint8_t* Encode(const CScheduleItem& item, uint8_t* out)
    {
        const int32_t version = CScheduleList::kVersion;
        out = Ints(out, &version, 1);
        out = Ints(out, &item.m_nRecordNo, 9);
        out = CArchive::StoreString(out, item.m_strTitle.view());
        out = CArchive::StoreString(out, item.m_strContents.view());
        out = CArchive::StoreString(out, item.m_strLocation.view());
        out = CArchive::StoreString(out, item.m_strTelNo.view());
        out = Ints(out, &item.m_bAlarm, 14);
        out = CArchive::StoreString(out, item.m_strUrl.view());
        out = CArchive::StoreString(out, item.m_strGeoPos.view());
        return Ints(out, &item.m_nRepeatWdays, 3);
    }
};

// Version-1000 items come with or without fields 31 and 32. Reading field 31 as 1000 means it
// was the next item's version word: that item is then read without one. No bytes left where
// field 31 would start means the last item of the layout without them.
class CItem1000Reader {
public:
    CItem1000Reader(const CCrypto& c, CItemTextStore& store) : m_c(c), m_store(store) {}

    void Read(CArchive& ar, uint32_t index, CScheduleItem& item)
    {
        if (m_versionAhead)
            m_c.ReadInt(ar);  // the item's version word
        ReadCipherFields1to30(m_c, ar, index, m_store, item);
        if (ar.Remaining() == 0) {
            item.m_nRepeatUntilDate = item.m_bRepeatUntil = 0;
            return;
        }
        const int32_t v = m_c.ReadInt(ar);
        if (v == 1000) {
            item.m_nRepeatUntilDate = item.m_bRepeatUntil = 0;
            m_versionAhead = false;
        } else {
            item.m_nRepeatUntilDate = v;
            item.m_bRepeatUntil = m_c.ReadInt(ar);
            m_versionAhead = true;
        }
    }

private:
    const CCrypto& m_c;
    CItemTextStore& m_store;
    bool m_versionAhead = true;  // one reader per load: a second load starts afresh
};

} // namespace

void CScheduleList::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar, nullptr);
}

void CScheduleList::Store(CArchive& ar) const
{
    ar << int32_t(kVersion);
    {
        const CWaitCursor wait;
        m_crypto.WritePassword(ar, m_strPassword);
    }
    m_crypto.StartCheck(kVersion);
    m_crypto.WriteInt(ar, int32_t(m_items.size()));
    if (!m_crypto.HasKey() && std::endian::native == std::endian::little) {
        CPieceWriter pieces(ar, 64 * 1024);
        for (const CScheduleItem* item : m_items)
            pieces.Put(PlainItemForm::Size(*item), [item](uint8_t* out) { return PlainItemForm::Encode(*item, out); });
        pieces.Flush();
        m_crypto.WriteCheck(ar);
        return;
    }
    for (size_t n = 0; n < m_items.size(); ++n) {
        const CScheduleItem* item = m_items[n];
        const auto index = uint32_t(n);
        m_crypto.WriteInt(ar, kVersion);
        for (auto f : kInts1to9)
            m_crypto.WriteInt(ar, item->*f);
        for (size_t i = 0; i < std::size(kStrs10to13); ++i)
            m_crypto.WriteString(ar, (item->*kStrs10to13[i]).view(), TextPlace(index, 10, i));
        for (auto f : kInts14to27)
            m_crypto.WriteInt(ar, item->*f);
        for (size_t i = 0; i < std::size(kStrs28to29); ++i)
            m_crypto.WriteString(ar, (item->*kStrs28to29[i]).view(), TextPlace(index, 28, i));
        m_crypto.WriteInt(ar, item->m_nRepeatWdays);
        m_crypto.WriteInt(ar, item->m_nRepeatUntilDate);
        m_crypto.WriteInt(ar, item->m_bRepeatUntil);
    }
    m_crypto.WriteCheck(ar);
}

void CScheduleList::CheckPassword(int32_t version)
{
    const auto entered = VxuGetPasswordToUnlock();
    if (!entered)
        ThrowArchiveException(CArchiveException::genericException, "password entry cancelled");
    const std::string password = entered->password.substr(0, CPasswordDialogs::kMaxLength);
    bool unlocked = false;
    if (entered->matchable) {
        const CWaitCursor wait;
        unlocked = m_crypto.Unlock(password);
    }
    if (!unlocked) {
        VxMessageBox(ScheduleString(IDS_SCHED_WRONG_PASSWORD), MB_OK);
        ThrowArchiveException(CArchiveException::genericException, "wrong password");
    }
    m_strPassword = password;
    m_crypto.StartCheck(version);
}

void CScheduleList::Load(CArchive& ar, std::shared_ptr<const void> bytesOwner)
{
    const uint32_t version = ar.ReadUInt32();
    if (version > uint32_t(kVersion))
        ThrowArchiveException(CArchiveException::badSchema, "list version " + std::to_string(version));

    uint64_t minItem = kMin1030Item;
    if (version <= 999) {
        minItem = kMinOldItem;
        m_strPassword.clear();
        m_crypto.Reset();
    } else {
        m_strPassword.clear();
        if (m_crypto.ReadPassword(ar))
            CheckPassword(int32_t(version));
        if (version == 1000)
            minItem = kMin1000Item;
    }

    const uint32_t count = version <= 999 ? ar.ReadUInt32() : uint32_t(m_crypto.ReadInt(ar));
    ar.CheckCount(count, minItem);
    m_items.reserve(m_items.size() + count);

    // Items already held are renumbered after the load; each item loaded is numbered and
    // normalised as soon as it is read, while it is in the cache.
    const size_t before = m_items.size();
    // The texts go to a store of this load's, which the list keeps from now on: the items read
    // so far stay when a later one fails.
    auto store = std::make_shared<CItemTextStore>();
    if (count > 0)
        m_stores.push_back(store);
    CItem1000Reader reader1000(m_crypto, *store);
    // Without a password, items of the 1001-1030 form are decoded in place, and their texts
    // point into the archive's bytes when their owner is given, else into one copy of them.
    const uint8_t* body = nullptr;
    const uint8_t* kept = nullptr;
    if (version > 1000 && count > 0 && !m_crypto.HasKey()) {
        const std::span<const uint8_t> ahead = ar.Ahead();
        if (!ahead.empty()) {
            body = ahead.data();
            if (bytesOwner) {
                store->Hold(std::move(bytesOwner));
                kept = body;
            } else {
                kept = store->Keep(ahead);
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto item = std::make_unique_for_overwrite<CScheduleItem>();  // the members set their defaults
        if (version <= 999) {
            ReadOldItem(ar, *store, *item);
        } else if (version == 1000) {
            reader1000.Read(ar, i, *item);
        } else if (!kept || !DecodePlainItem(ar, body, kept, *item)) {
            const uint32_t itemVersion = uint32_t(m_crypto.ReadInt(ar));
            if (itemVersion > uint32_t(kVersion))
                ThrowArchiveException(CArchiveException::badSchema, "item version " + std::to_string(itemVersion));
            ReadCipherFields1to30(m_crypto, ar, i, *store, *item);
            item->m_nRepeatUntilDate = m_crypto.ReadInt(ar);
            item->m_bRepeatUntil = m_crypto.ReadInt(ar);
        }
        item->m_nRecordNo = int32_t(m_items.size());
        item->Normalize();
        m_items.push_back(item.release());  // a load takes more than kMaxItems
    }
    if (version > 999)
        m_crypto.ReadCheck(ar);
    for (size_t i = 0; i < before; ++i) {
        m_items[i]->m_nRecordNo = int32_t(i);
        m_items[i]->Normalize();
    }
}

std::vector<uint8_t> CScheduleList::CopyToGlobal() const
{
    if (m_items.empty())
        return {};
    try {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        Store(ar);
        ar.Close();
        return file.Detach();
    } catch (const std::exception&) {
        return {};
    }
}

bool CScheduleList::ReadFromGlobal(std::span<const uint8_t> block)
{
    if (block.empty())
        return false;
    try {
        CMemFile file(block.data(), block.size());
        CArchive ar(&file, CArchive::load);
        Load(ar, nullptr);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
