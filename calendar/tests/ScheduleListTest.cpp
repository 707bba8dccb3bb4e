/*
 * Checks how a schedule list loads, saves, merges, deletes and protects its items, largely by
 * comparing it with byte streams built by hand. Load() and Save() run the list through an archive
 * in memory, Fill() adds sample items, and Loaded() gives the item expected back at a position.
 * Prompts are answered from a script: a test queues its answers before the call that asks, an
 * empty queue counts as cancelled, and asked() tells which prompts came up. The password tests add
 * a fixture that lowers the shared key derivation cost and restores it afterwards.
 */
#include "ScheduleBytes.h"

#include "vxdll/PasswordDialogs.h"
#include "calendar/ScheduleList.h"
#include "core/Archive.h"
#include "core/CodePage.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <memory>
#include <set>

namespace {

using Cause = CArchiveException::Cause;

// Loads bytes into list; returns the archive error cause, or none.
Cause Load(CScheduleList& list, const std::vector<uint8_t>& bytes)
{
    CMemFile f(bytes);
    CArchive ar(&f, CArchive::load);
    try {
        // Items read before an exception may stay in the list, so a test that expects a failure
        // can still look at what arrived.
        list.Serialize(ar);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

std::vector<uint8_t> Save(CScheduleList& list)
{
    // The inner block closes and destroys the archive before Detach() takes the bytes out of the
    // file it writes to.
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    return f.Detach();
}

// The expected item after a load at position index.
CScheduleItem Loaded(CScheduleItem it, int index)
{
    // The list numbers its items by position, so the number an item was stored with is not what a
    // load gives back.
    it.m_nRecordNo = index;
    return it;
}

// Add() takes ownership of the new item when it returns true. A failed ASSERT_TRUE leaves this
// helper but not the calling test, which then goes on with a shorter list.
void Fill(CScheduleList& list, int n)
{
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(list.Add(new CScheduleItem(SampleItem(i))));
}

// Every test runs with scripted dialogs so none can block.
class ScheduleListTest : public ::testing::Test {
protected:
    // Both scripts are members, so each test starts with fresh ones and no answer queued in one
    // test can serve another.
    CMessageBoxScript m_boxes;
    CPasswordDialogScript m_passwords;
};

TEST_F(ScheduleListTest, OldFormIsReadWithoutPasswordPrompt)
{
    CScheduleItem a = SampleItem(1), b = SampleItem(2);
    b.m_nAlarmIcon = -2;  // shorts are sign-extended
    // A first number below 1000 marks the old form, in which the item count follows at once. There
    // is no password record between them, and so nothing to ask about.
    const auto bytes = Bytes().i32(999).i32(2).itemOld(a).itemOld(b).get();
    CScheduleList list;
    ASSERT_EQ(Load(list, bytes), CArchiveException::none);
    ASSERT_EQ(list.GetCount(), 2);
    // The old item layout does not carry the two repeat-until fields, so they are expected as 0
    // whatever the samples hold.
    a.m_nRepeatUntilDate = a.m_bRepeatUntil = b.m_nRepeatUntilDate = b.m_bRepeatUntil = 0;
    EXPECT_EQ(*list.GetAt(0), Loaded(a, 0));
    EXPECT_EQ(*list.GetAt(1), Loaded(b, 1));
    EXPECT_TRUE(m_passwords.asked().empty());
    EXPECT_FALSE(list.HasPassword());
}

TEST_F(ScheduleListTest, Version1000WithFields31And32)
{
    const CScheduleItem a = SampleItem(1), b = SampleItem(2);
    // Here version 1000 comes with fields 31 and 32. The same number is also used for items that
    // stop at field 30, so the version alone does not tell the two layouts apart.
    const auto bytes = Bytes().i32(1000).str("").i32(2).item1030(a, 1000).item1030(b, 1000).get();
    CScheduleList list;
    ASSERT_EQ(Load(list, bytes), CArchiveException::none);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(*list.GetAt(0), Loaded(a, 0));
    EXPECT_EQ(*list.GetAt(1), Loaded(b, 1));
}

// Builds the shorter of the two version 1000 layouts. After field 30 the next item's own version
// number, 1000, stands in the place where field 31 would be, and after the last item nothing
// follows.
std::vector<uint8_t> Version1000WithoutFields31And32(int n)
{
    Bytes b;
    b.i32(1000).str("").i32(n);
    for (int i = 0; i < n; ++i)
        b.i32(1000).fields1to30(SampleItem(i));
    return b.get();
}

TEST_F(ScheduleListTest, Version1000WithoutFields31And32ReadsEveryItem)
{
    CScheduleList list;
    ASSERT_EQ(Load(list, Version1000WithoutFields31And32(3)), CArchiveException::none);
    ASSERT_EQ(list.GetCount(), 3);
    // With three items a wrong guess about the layout of one item would shift the start of the
    // next, so checking all of them shows that the reader stays in step.
    for (int i = 0; i < 3; ++i) {
        CScheduleItem want = SampleItem(i);
        want.m_nRepeatUntilDate = want.m_bRepeatUntil = 0;
        EXPECT_EQ(*list.GetAt(i), Loaded(want, i)) << i;
    }
}

TEST_F(ScheduleListTest, EachVersion1000LoadStartsWithItsOwnLookAhead)
{
    // A load of the layout without fields 31/32 must not change how the next load reads.
    const auto withAll = Bytes().i32(1000).str("").i32(1).item1030(SampleItem(5), 1000).get();
    // Two rounds cover both orders: the long layout is loaded after the short one, and in the
    // second round the short one after the long one.
    for (int round = 0; round < 2; ++round) {
        CScheduleList without, with;
        ASSERT_EQ(Load(without, Version1000WithoutFields31And32(2)), CArchiveException::none);
        ASSERT_EQ(Load(with, withAll), CArchiveException::none);
        ASSERT_EQ(with.GetCount(), 1);
        EXPECT_EQ(*with.GetAt(0), Loaded(SampleItem(5), 0));
    }
}

TEST_F(ScheduleListTest, Version1000LastItemCutAfterField30)
{
    // No bytes where field 31 would start: the item ends there. One to three bytes: truncated.
    const auto whole = Version1000WithoutFields31And32(2);
    for (int extra = 0; extra < 4; ++extra) {
        auto bytes = whole;
        bytes.insert(bytes.end(), size_t(extra), 0x01);
        CScheduleList list;
        EXPECT_EQ(Load(list, bytes), extra == 0 ? CArchiveException::none : CArchiveException::endOfFile) << extra;
    }
}

TEST_F(ScheduleListTest, Version1030ItemVersionsUpTo1030ReadAlike)
{
    const CScheduleItem a = SampleItem(1), b = SampleItem(2), c = SampleItem(3);
    // Items carry a version of their own apart from the list's. 1001 and 1017 lie between the two
    // known numbers and must be read with the same 32 fields as 1030.
    const auto bytes = Bytes().i32(1030).str("").i32(3).item1030(a, 1001).item1030(b, 1017).item1030(c).get();
    CScheduleList list;
    ASSERT_EQ(Load(list, bytes), CArchiveException::none);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(*list.GetAt(0), Loaded(a, 0));
    EXPECT_EQ(*list.GetAt(1), Loaded(b, 1));
    EXPECT_EQ(*list.GetAt(2), Loaded(c, 2));
}

TEST_F(ScheduleListTest, WriterGivesTheHandBuiltBytes)
{
    CScheduleList list;
    const CScheduleItem a = SampleItem(1), b = SampleItem(2);
    list.Add(new CScheduleItem(a));
    list.Add(new CScheduleItem(b));
    // Loaded() is needed on the written side too, since Add() has already replaced the samples'
    // numbers with their positions 0 and 1.
    EXPECT_EQ(Save(list), Bytes().i32(1030).str("").i32(2).item1030(Loaded(a, 0)).item1030(Loaded(b, 1)).get());
}

struct BadVersionCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

void PrintTo(const BadVersionCase& c, std::ostream* os) { *os << c.name; }

class BadVersion : public ScheduleListTest, public ::testing::WithParamInterface<BadVersionCase> {};

TEST_P(BadVersion, FailsWithBadSchema)
{
    CScheduleList list;
    EXPECT_EQ(Load(list, GetParam().bytes), CArchiveException::badSchema);
}

// 1031 is one above the highest version accepted, for the list as well as for an item. A negative
// list version must not pass for the old form, although it is below 1000. In Item1031 the bad item
// comes second, after one that reads well.
INSTANTIATE_TEST_SUITE_P(Cases, BadVersion, ::testing::Values(
    BadVersionCase{"List1031", Bytes().i32(1031).str("").i32(1).item1030(SampleItem()).get()},
    BadVersionCase{"ListNegative", Bytes().i32(-1).str("").i32(0).get()},
    BadVersionCase{"Item1031", Bytes().i32(1030).str("").i32(2).item1030(SampleItem()).item1030(SampleItem(), 1031).get()},
    BadVersionCase{"ItemNegative", Bytes().i32(1030).str("").i32(1).item1030(SampleItem(), -5).get()},
    BadVersionCase{"PasswordRecordOfOtherForm", Bytes().i32(1030).str("secret").i32(0).get()}),
    [](const auto& info) { return std::string(info.param.name); });

// Every strict prefix of a valid body ends early, except that a version-1000 body cut right
// after its last item's field 30 reads as the layout without fields 31 and 32.
struct TruncCase {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t loadsWhenCutTo = SIZE_MAX;  // SIZE_MAX: no prefix loads
};

void PrintTo(const TruncCase& c, std::ostream* os) { *os << c.name; }

class Truncated : public ScheduleListTest, public ::testing::WithParamInterface<TruncCase> {};

TEST_P(Truncated, EveryPrefixFailsWithEndOfFile)
{
    const auto& whole = GetParam().bytes;
    {
        CScheduleList list;
        // The whole body has to load first. Otherwise a body that is wrong in itself would make
        // the prefixes fail for another reason.
        ASSERT_EQ(Load(list, whole), CArchiveException::none);
    }
    // The loop covers the empty prefix and stops one byte short of the whole, so a cut inside each
    // field and at each border between fields is tried.
    for (size_t n = 0; n < whole.size(); ++n) {
        CScheduleList list;
        const Cause want = n == GetParam().loadsWhenCutTo ? CArchiveException::none : CArchiveException::endOfFile;
        ASSERT_EQ(Load(list, std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(n))), want)
            << "prefix " << n;
    }
}

// For V1000 the one prefix length that loads is measured by building the same body with its last
// item stopped after field 30. It therefore follows the sample data instead of being a number to
// keep up by hand.
INSTANTIATE_TEST_SUITE_P(Forms, Truncated, ::testing::Values(
    TruncCase{"Old", Bytes().i32(3).i32(2).itemOld(SampleItem(1)).itemOld(SampleItem(2)).get()},
    TruncCase{"V1000", Bytes().i32(1000).str("").i32(2).item1030(SampleItem(1), 1000).item1030(SampleItem(2), 1000).get(),
              Bytes().i32(1000).str("").i32(2).item1030(SampleItem(1), 1000).i32(1000).fields1to30(SampleItem(2)).size()},
    TruncCase{"V1030", Bytes().i32(1030).str("").i32(2).item1030(SampleItem(1)).item1030(SampleItem(2)).get()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleListTest, CountBeyondTheRemainingBytesFailsBeforeReading)
{
    CScheduleList list;
    // The count claims 0x7FFFFFFF items while the bytes hold a single one. The list stays empty
    // although that one item is complete, so the count is compared with the remaining bytes before
    // any item is read.
    EXPECT_EQ(Load(list, Bytes().i32(1030).str("").i32(0x7FFFFFFF).item1030(SampleItem()).get()),
              CArchiveException::endOfFile);
    EXPECT_EQ(list.GetCount(), 0);
}

class StringLength : public ScheduleListTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(StringLength, PrefixBoundariesRoundTrip)
{
    CScheduleItem it = SampleItem();
    // The last character differs from the rest, so a text cut short or shifted by one does not
    // compare equal. The length must be at least 1 for the subtraction.
    it.m_strContents = std::string(GetParam() - 1, 'x') + 'y';
    const auto bytes = Bytes().i32(1030).str("").i32(1).item1030(it).get();
    CScheduleList list;
    ASSERT_EQ(Load(list, bytes), CArchiveException::none);
    EXPECT_EQ(list.GetAt(0)->m_strContents, it.m_strContents);
    EXPECT_EQ(Save(list), Bytes().i32(1030).str("").i32(1).item1030(Loaded(it, 0)).get());
}

// 254 is the longest text with a one-byte length, and 255 needs 0xFF followed by 16 bits. 65533 is
// the longest for that form, because 0xFFFE in its place is the marker for wide text and 0xFFFF
// announces a 32-bit length; 65534 therefore already takes the long form, as 70000 does.
INSTANTIATE_TEST_SUITE_P(Boundaries, StringLength, ::testing::Values(254, 255, 65533, 65534, 70000));

// Texts in the other length prefixes a reader accepts, and the marker it refuses, read as the
// archive reads them.
struct TextFormCase {
    const char* name;
    std::vector<uint8_t> form;  // counted form of the title
    Cause want;
    std::string title;
};

void PrintTo(const TextFormCase& c, std::ostream* os) { *os << c.name; }

class TextForm : public ScheduleListTest, public ::testing::WithParamInterface<TextFormCase> {};

TEST_P(TextForm, ReadsAsTheArchiveDoes)
{
    const auto& c = GetParam();
    CScheduleItem it = SampleItem();
    const auto whole = Bytes().i32(1030).str("").i32(1).item1030(it).get();
    // The sample's title in its one-byte form is replaced by the case's form.
    const auto at = std::search(whole.begin(), whole.end(), it.m_strTitle.begin(), it.m_strTitle.end()) - 1;
    // The new body is spliced from three parts: all bytes before the title's length, the form of
    // this case, and all bytes after the title. The 1 added further down skips the old length
    // byte.
    std::vector<uint8_t> bytes(whole.begin(), at);
    bytes.insert(bytes.end(), c.form.begin(), c.form.end());
    bytes.insert(bytes.end(), at + 1 + ptrdiff_t(it.m_strTitle.size()), whole.end());

    CScheduleList list;
    ASSERT_EQ(Load(list, bytes), c.want);
    if (c.want == CArchiveException::none) {
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetAt(0)->m_strTitle, c.title);
        // The contents are stored after the title, so they read correctly only if the reader took
        // exactly the bytes of the title's form.
        EXPECT_EQ(list.GetAt(0)->m_strContents, it.m_strContents);
    }
}

// ShortIn16Bits is 0xFF, the length 3 as two bytes with the low one first, then "abc". Such a
// length is accepted although one byte would do. LongerThanTheRest announces 0x7FFFFFFF bytes with
// far fewer left, which has to end as a short file and not as a huge allocation.
INSTANTIATE_TEST_SUITE_P(Cases, TextForm, ::testing::Values(
    TextFormCase{"ShortIn16Bits", {0xFF, 3, 0, 'a', 'b', 'c'}, CArchiveException::none, "abc"},
    TextFormCase{"ShortIn32Bits", {0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x89, 0xEF}, CArchiveException::none, "\x89\xEF"},
    TextFormCase{"EmptyIn16Bits", {0xFF, 0, 0}, CArchiveException::none, ""},
    TextFormCase{"WideMarker", {0xFF, 0xFE, 0xFF, 'a', 'b'}, CArchiveException::badSchema, ""},
    TextFormCase{"LongerThanTheRest", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, CArchiveException::endOfFile, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A load keeps the bytes its texts point at for as long as any list holds the items: moving
// some of them to another list and dropping the list that loaded them, or copying one out,
// leaves every text as it was read.
TEST_F(ScheduleListTest, LoadedTextsOutliveTheListThatLoadedThem)
{
    // The target is filled to ten below the cap, so the later move takes ten of the 40 items and
    // leaves the others in the list that is then destroyed.
    constexpr int kLoaded = 40, kHeld = CScheduleList::kMaxItems - 10;
    Bytes body;
    body.i32(1030).str("").i32(kLoaded);
    std::vector<CScheduleItem> want;
    for (int i = 0; i < kLoaded; ++i) {
        CScheduleItem it = SampleItem(i);
        it.m_strTitle = cp932::FromUtf8("会議 ") + std::to_string(i);
        // Lengths from 300 up need the 16-bit prefix, so texts of both prefix sizes and with
        // different lengths are covered.
        it.m_strUrl = std::string(size_t(300 + i), 'u');
        body.item1030(it);
        want.push_back(it);
    }
    auto loaded = std::make_unique<CScheduleList>();
    ASSERT_EQ(Load(*loaded, body.get()), CArchiveException::none);
    // Makes sure the test has its subject: the text must still point into the bytes of the load.
    // If it had a copy of its own, the checks below would prove nothing.
    ASSERT_TRUE(loaded->GetAt(0)->m_strTitle.IsStored());
    // Copying an item gives the copy its own texts, as the last check shows, so it does not depend
    // on the loaded bytes.
    const CScheduleItem copy = *loaded->GetAt(3);

    CScheduleList target;
    Fill(target, kHeld);
    ASSERT_EQ(target.AppendFrom(*loaded), 10);  // 30 stay in the list that loaded them
    loaded.reset();
    // The freed memory handed out again and overwritten.
    std::vector<std::unique_ptr<uint8_t[]>> junk;
    // Blocks of the body's size are likely to be given the memory just freed. A text still
    // pointing there would then read 0x5A bytes and fail the comparison, where untouched memory
    // might still look right.
    for (int k = 0; k < 8; ++k) {
        junk.emplace_back(new uint8_t[body.size()]);
        std::fill_n(junk.back().get(), body.size(), uint8_t(0x5A));
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(*target.GetAt(kHeld + i), Loaded(want[size_t(i)], kHeld + i)) << "item " << i;
    EXPECT_EQ(copy, Loaded(want[3], 3));
    EXPECT_FALSE(copy.m_strTitle.IsStored());
}

// 12000 is above the cap of 10000 that Add() keeps. A load does not apply that cap, so a large
// existing file comes in whole.
TEST_F(ScheduleListTest, TwelveThousandItemsLoad)
{
    Bytes b;
    b.i32(1030).str("").i32(12000);
    for (int i = 0; i < 12000; ++i)
        b.item1030(SampleItem(i));
    CScheduleList list;
    ASSERT_EQ(Load(list, b.get()), CArchiveException::none);
    ASSERT_EQ(list.GetCount(), 12000);
    EXPECT_EQ(list.GetAt(11999)->m_nRecordNo, 11999);
    EXPECT_EQ(list.GetAt(11999)->m_strTitle, "Title 11999");
}

TEST_F(ScheduleListTest, LoadNormalisesAndRenumbersAfterWhatTheListHeld)
{
    CScheduleList list;
    list.Add(new CScheduleItem(SampleItem(0)));
    CScheduleItem raw = SampleItem(1);
    // These two values make the stored item differ from its normalised form: an all-day entry gets
    // a new end, and a missing alarm date is replaced.
    raw.m_bAllDay = 1;
    raw.m_nAlarmDate = 0;
    ASSERT_EQ(Load(list, Bytes().i32(1030).str("").i32(1).item1030(raw).get()), CArchiveException::none);
    ASSERT_EQ(list.GetCount(), 2);
    const CScheduleItem& it = *list.GetAt(1);
    // Loading appends to what the list holds. One item was there before, so the loaded one gets
    // position and number 1.
    EXPECT_EQ(it.m_nRecordNo, 1);
    EXPECT_EQ(it.m_nEndDate, raw.m_nBeginDate);
    EXPECT_EQ(it.m_nEndTime, 235959);
    EXPECT_EQ(it.m_nAlarmDate, raw.m_nBeginDate);
    EXPECT_EQ(it.m_nAlarmTime, 0);
}

// ---- adding, the cap, references ----

TEST_F(ScheduleListTest, TheAddAfterTenThousandIsRefused)
{
    CScheduleList list;
    Fill(list, CScheduleList::kMaxItems);
    // The unique_ptr keeps ownership because Add() is expected to refuse. Had it accepted, the
    // list and the pointer would both delete the item.
    auto extra = std::make_unique<CScheduleItem>(SampleItem(1));
    EXPECT_FALSE(list.Add(extra.get()));  // not taken: still ours
    EXPECT_EQ(list.GetCount(), CScheduleList::kMaxItems);
    EXPECT_EQ(list.IndexOf(extra.get()), -1);
    EXPECT_EQ(list.GetAt(9999)->m_nRecordNo, 9999);
}

// Used by the AppendFrom and the AddAll tests. The list can take 10000 minus held items, so with
// 9980 held and 50 offered 20 go in and 30 stay behind.
struct AppendCase {
    int held, offered, wantAppended;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.offered << " into " << c.held; }

class AppendFrom : public ScheduleListTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendFrom, StopsAtTheCap)
{
    const auto& c = GetParam();
    CScheduleList list, other;
    Fill(list, c.held);
    Fill(other, c.offered);
    // The pointers are taken before the call, because afterwards the first offered item sits in
    // the other list. Comparing addresses shows that items are moved over and not copied.
    CScheduleItem* firstOffered = other.GetAt(0);
    CScheduleItem* firstLeft = c.wantAppended < c.offered ? other.GetAt(c.wantAppended) : nullptr;
    EXPECT_EQ(list.AppendFrom(other), c.wantAppended);
    EXPECT_EQ(list.GetCount(), c.held + c.wantAppended);
    EXPECT_EQ(other.GetCount(), c.offered - c.wantAppended);  // what did not fit stays there
    if (c.wantAppended > 0) {
        EXPECT_EQ(list.IndexOf(firstOffered), c.held);
        EXPECT_EQ(firstOffered->m_nRecordNo, c.held);
    }
    if (firstLeft) {
        EXPECT_EQ(other.GetAt(0), firstLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendFrom, ::testing::Values(
    AppendCase{9980, 50, 20}, AppendCase{0, 50, 50}, AppendCase{10000, 5, 0}, AppendCase{9999, 1, 1}));

// Items offered in one go: taken in order up to the cap, each numbered by its position and
// normalised (an offered item ends before it begins and has a stale number); what did not fit
// stays with the caller in order.
class AddAll : public ScheduleListTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AddAll, TakesInOrderUpToTheCapAndRenumbers)
{
    const auto& c = GetParam();
    CScheduleList list;
    Fill(list, c.held);
    std::vector<std::unique_ptr<CScheduleItem>> offered;
    for (int i = 0; i < c.offered; ++i) {
        auto it = std::make_unique<CScheduleItem>(SampleItem(i));
        // A number that fits no position in this test, so a missing renumbering cannot go
        // unnoticed.
        it->m_nRecordNo = 5000 + i;
        // Plain integer subtraction, which need not give a real calendar date. It is enough that
        // the value is below the begin date, so that normalising has to raise it.
        it->m_nEndDate = it->m_nBeginDate - 1;
        offered.push_back(std::move(it));
    }
    // AddAll() removes the items it takes from the vector, so their addresses and order are noted
    // here for the comparison.
    std::vector<CScheduleItem*> order;
    for (const auto& it : offered)
        order.push_back(it.get());

    EXPECT_EQ(list.AddAll(offered), c.wantAppended);
    ASSERT_EQ(list.GetCount(), c.held + c.wantAppended);
    for (int i = 0; i < c.wantAppended; ++i) {
        const CScheduleItem* it = list.GetAt(c.held + i);
        EXPECT_EQ(it, order[size_t(i)]);
        EXPECT_EQ(it->m_nRecordNo, c.held + i);
        EXPECT_EQ(it->m_nEndDate, it->m_nBeginDate);
        EXPECT_EQ(it->m_nEndTime, it->m_nBeginTime);
    }
    // The vector shrinks to the items that were not taken. Its first element is then the first one
    // that did not fit, and these are still freed by the caller.
    ASSERT_EQ(offered.size(), size_t(c.offered - c.wantAppended));
    for (size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(offered[i].get(), order[size_t(c.wantAppended) + i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddAll, ::testing::Values(
    AppendCase{9980, 50, 20}, AppendCase{0, 50, 50}, AppendCase{10000, 5, 0}, AppendCase{9999, 1, 1}));

TEST_F(ScheduleListTest, SelectionRenumbersInItsOwnOrderAndNeverDeletes)
{
    CScheduleList list;
    Fill(list, 4);
    {
        // A list made with refersTo holds pointers to items of another list. The inner block ends
        // its life before the owner is checked, so its destructor is covered by the test too.
        CScheduleList selection(CScheduleList::Ownership::refersTo);
        // The order of the indices is the order of the selection. Item 3 becomes number 0 and item
        // 1 becomes number 1, and the owner sees these numbers as well because both lists point at
        // the same objects.
        const int indices[] = {3, 1};
        list.CopyRefsTo(2, indices, selection);
        ASSERT_EQ(selection.GetCount(), 2);
        EXPECT_EQ(selection.GetAt(0), list.GetAt(3));
        EXPECT_EQ(list.GetAt(3)->m_nRecordNo, 0);
        EXPECT_EQ(list.GetAt(1)->m_nRecordNo, 1);

        // From here on the selection's pointers must be treated as stale. RemoveAll() can still be
        // called, since it does not follow them.
        list.DeleteItemsOf(selection);
        selection.RemoveAll();  // only drops the references
    }
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->m_strTitle, "Title 0");
    EXPECT_EQ(list.GetAt(1)->m_strTitle, "Title 2");
}

TEST_F(ScheduleListTest, ShiftItemsOfMovesOnlyReferencedItems)
{
    CScheduleList list;
    Fill(list, 3);  // begin dates 20240510, 11, 12
    CScheduleList selection(CScheduleList::Ownership::refersTo);
    const int indices[] = {0, 2};
    list.CopyRefsTo(2, indices, selection);

    // With 0 days each referenced item is moved by its own distance to the date: item 0 by 22 days
    // from 20240510, item 2 by 20 days from 20240512. The alarm goes along by the same number of
    // days, so it stays one day before the begin.
    list.ShiftItemsOf(0, 20240601, selection);  // days 0: begin on the date
    EXPECT_EQ(list.GetAt(0)->m_nBeginDate, 20240601);
    EXPECT_EQ(list.GetAt(0)->m_nAlarmDate, 20240531);  // keeps its distance
    EXPECT_EQ(list.GetAt(1)->m_nBeginDate, 20240511);
    EXPECT_EQ(list.GetAt(2)->m_nBeginDate, 20240601);

    // With a day count other than 0 the items move by that count, and the date argument, here 0,
    // plays no part.
    list.ShiftItemsOf(-2, 0, selection);
    EXPECT_EQ(list.GetAt(0)->m_nBeginDate, 20240530);
    EXPECT_EQ(list.GetAt(2)->m_nEndDate, 20240530);

    list.ShiftAll(0, 20250101);
    for (auto* it : list.Items())
        EXPECT_EQ(it->m_nBeginDate, 20250101);
}

TEST_F(ScheduleListTest, ContainsDuplicateAndDeletes)
{
    CScheduleList list;
    Fill(list, 5);
    // The sample is a separate object, so the match comes from the compared fields and not from
    // the address.
    EXPECT_TRUE(list.ContainsDuplicate(SampleItem(3)));
    CScheduleItem other = SampleItem(3);
    other.m_strTitle = "Title 33";
    EXPECT_FALSE(list.ContainsDuplicate(other));
    // Traced by title number: 0 1 2 3 4 becomes 0 2 3 4, the index 17 changes nothing, and
    // deleting from position 3 on leaves 0 2 3.
    list.DeleteAt(1);
    list.DeleteAt(17);  // outside: nothing
    list.DeleteFrom(3);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(1)->m_strTitle, "Title 2");
}

// ---- password ----

class PasswordTest : public ScheduleListTest {
protected:
    void SetUp() override
    {
        // The default cost is shared by the whole program, so it is saved here and put back in
        // TearDown(). DefaultCostIsInteractive relies on the saved value as well.
        m_savedCost = CCrypto::DefaultCost();
        CCrypto::SetDefaultCost({1, 8 * 1024});  // cheap derivations keep the suite fast
    }
    void TearDown() override { CCrypto::SetDefaultCost(m_savedCost); }

    // Setting the password asks once, which is why tests that use this helper already find one
    // entry in asked() before they load. EXPECT_TRUE is used because the ASSERT macros need a
    // function that returns void.
    std::vector<uint8_t> ProtectedFile(const std::string& password)
    {
        CScheduleList list;
        Fill(list, 2);
        m_passwords.Queue(password);
        EXPECT_TRUE(list.SetPassword());
        return Save(list);
    }

    CCrypto::Cost m_savedCost{};
};

bool Contains(const std::vector<uint8_t>& hay, const std::string& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST_F(PasswordTest, FileHoldsNeitherPasswordNorTextsInClear)
{
    const auto bytes = ProtectedFile("Open Sesame");
    for (const char* clear : {"Open Sesame", "Title 0", "Title 1", "Contents", "0312345678", "x.example", "lat=1"})
        EXPECT_FALSE(Contains(bytes, clear)) << clear;
    // Integers stay plain: the list version and the count read as plain 32-bit values.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), Bytes().i32(1030).get());
}

// The associated data a text is bound with: its item index and field, 32-bit little-endian each.
std::vector<uint8_t> PlaceOf(const ProtectedBody::Text& t)
{
    return Bytes().i32(int32_t(t.item)).i32(int32_t(t.field)).get();
}

TEST_F(PasswordTest, VerifierOpensNoText)
{
    const auto body = ProtectedBody::Parse(ProtectedFile("Open Sesame"));
    ASSERT_EQ(body.texts.size(), 12u);  // two items, six texts each
    for (const auto& t : body.texts) {
        // A stored text is a 24-byte nonce, then the encrypted bytes, then a 16-byte tag. Even an
        // empty text is therefore 40 bytes long.
        ASSERT_GE(t.bytes.size(), size_t(24 + 16));
        // The extra byte keeps the buffer from having size 0 for an empty text, where data() may
        // be null.
        std::vector<uint8_t> out(t.bytes.size() - 24 - 16 + 1);
        for (const auto& ad : {std::vector<uint8_t>{}, PlaceOf(t)}) {
            // The verifier stands readable in the file. If it worked as the key, anyone holding
            // the file could decrypt the texts without the password. A result other than 0 means
            // that authentication failed, and it has to fail both with and without the text's
            // place as associated data.
            EXPECT_NE(crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), nullptr, nullptr, t.bytes.data() + 24,
                                                                 t.bytes.size() - 24, ad.data(), ad.size(),
                                                                 t.bytes.data(), body.verifier.data()),
                      0)
                << "item " << t.item << " field " << t.field;
        }
    }
}

TEST_F(PasswordTest, NoNonceRepeatsAcrossTextsAndSaves)
{
    CScheduleList list;
    Fill(list, 3);
    m_passwords.Queue(std::string("pw"));
    ASSERT_TRUE(list.SetPassword());
    const auto first = Save(list);
    const auto second = Save(list);  // the key is kept between these saves
    std::set<std::vector<uint8_t>> nonces;
    // Counts the texts apart from the set: 3 items with 6 texts each, saved twice, make 36. The
    // set drops repeated nonces, so equal sizes mean that none occurred twice. Under one key a
    // repeated nonce would give away how two texts differ.
    size_t texts = 0;
    for (const auto* bytes : {&first, &second}) {
        for (const auto& t : ProtectedBody::Parse(*bytes).texts) {
            nonces.emplace(t.bytes.begin(), t.bytes.begin() + 24);
            ++texts;
        }
    }
    EXPECT_EQ(texts, 36u);
    EXPECT_EQ(nonces.size(), texts);
}

TEST_F(PasswordTest, EveryNewPasswordGetsANewSalt)
{
    CScheduleList list;
    Fill(list, 1);
    std::vector<std::vector<uint8_t>> salts;
    // Returning to "a" must not bring back its first salt, or the same key would be derived again.
    for (const char* password : {"a", "b", "a"}) {  // back to an earlier password too
        m_passwords.Queue(std::string(password));
        ASSERT_TRUE(list.SetPassword());
        salts.push_back(ProtectedBody::Parse(Save(list)).salt);
    }
    salts.push_back(ProtectedBody::Parse(ProtectedFile("a")).salt);  // another list, same password
    // The set drops equal salts, so its size matches the vector's only if all four differ.
    EXPECT_EQ(std::set<std::vector<uint8_t>>(salts.begin(), salts.end()).size(), salts.size());
}

// Names the two stored texts that trade places, each by item index and field number.
struct MovedTextCase {
    const char* name;
    uint32_t itemA, fieldA, itemB, fieldB;
};

void PrintTo(const MovedTextCase& c, std::ostream* os) { *os << c.name; }

class MovedText : public PasswordTest, public ::testing::WithParamInterface<MovedTextCase> {};

// Texts of one length everywhere, so that any two stored texts can trade places.
TEST_P(MovedText, RefusesTheFile)
{
    const auto& c = GetParam();
    CScheduleList list;
    for (int n = 0; n < 2; ++n) {
        auto* it = new CScheduleItem(SampleItem(n));
        // Numbering the texts gives each one its own content at the same length, for example "item
        // 0 text 3". Equal lengths keep all other offsets valid after the swap.
        int k = 0;
        for (CItemText* text : {&it->m_strTitle, &it->m_strContents, &it->m_strLocation, &it->m_strTelNo,
                                  &it->m_strUrl, &it->m_strGeoPos})
            *text = "item " + std::to_string(n) + " text " + std::to_string(k++);
        ASSERT_TRUE(list.Add(it));
    }
    m_passwords.Queue(std::string("pw"));
    ASSERT_TRUE(list.SetPassword());
    auto bytes = Save(list);
    const auto body = ProtectedBody::Parse(bytes);
    ProtectedBody::Swap(bytes, body.At(c.itemA, c.fieldA), body.At(c.itemB, c.fieldB));

    // The right password is given, so the refusal must come from the texts being out of place and
    // not from a wrong key.
    m_passwords.Queue(std::string("pw"));
    CScheduleList loaded;
    EXPECT_EQ(Load(loaded, bytes), CArchiveException::badSchema);
    // The list may keep items read before the refusal. Any that are there must carry the title
    // that belongs to their own position.
    for (const CScheduleItem* it : loaded.Items())
        EXPECT_EQ(it->m_strTitle.substr(0, 6), "item " + std::to_string(it->m_nRecordNo));
}

// The pairs cover the same field in two items, two fields in one item, and both at once, so the
// item index and the field number each have to be part of what a text is bound to.
INSTANTIATE_TEST_SUITE_P(Cases, MovedText, ::testing::Values(
    MovedTextCase{"TitlesOfTwoItems", 0, 10, 1, 10},
    MovedTextCase{"TitleAndLocationOfOneItem", 0, 10, 0, 12},
    MovedTextCase{"UrlAndPositionOfTwoItems", 0, 28, 1, 29},
    MovedTextCase{"LastTextsOfOneItem", 1, 28, 1, 29}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordTest, RecordOfTheUnboundFormIsRefusedBeforeAsking)
{
    auto bytes = ProtectedFile("pw");
    bytes[4 + 1] = 1;  // record format 1: texts without their place
    // This answer stays unused. The record is refused by its format, and the count below shows
    // that no unlock prompt came up.
    m_passwords.Queue(std::string("pw"));
    CScheduleList list;
    EXPECT_EQ(Load(list, bytes), CArchiveException::badSchema);
    EXPECT_EQ(m_passwords.asked().size(), 1u);  // the lock only
}

// An absent entry stands for a cancelled prompt. Cancelling and a wrong password give the same
// archive error, so wrongMessage is what tells them apart: a message box appears only for the
// wrong password.
struct EntryCase {
    const char* name;
    std::optional<CPasswordEntry> entered;
    Cause want;
    bool wrongMessage;
    std::string lockedWith = "Open Sesame";  // CP932
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class PasswordEntry : public PasswordTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PasswordEntry, OnLoad)
{
    const auto& c = GetParam();
    const auto bytes = ProtectedFile(c.lockedWith);
    if (c.entered)
        m_passwords.Queue(*c.entered);
    else
        m_passwords.Queue(std::nullopt);
    CScheduleList list;
    EXPECT_EQ(Load(list, bytes), c.want);
    ASSERT_EQ(m_passwords.asked().size(), 2u);  // lock, then unlock
    EXPECT_EQ(m_passwords.asked()[1].kind, CPasswordDialogScript::Kind::unlock);
    EXPECT_EQ(m_boxes.Texts(), c.wrongMessage ? std::vector<std::string>{"Incorrect Password."}
                                              : std::vector<std::string>{});
    if (c.want == CArchiveException::none) {
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetAt(1)->m_strTitle, "Title 1");
        EXPECT_EQ(list.GetAt(0)->m_strContents, "Contents\r\nline 2");
        // The password given at the prompt stays with the list, so a later save can protect the
        // file again without asking.
        EXPECT_EQ(list.GetPassword(), c.lockedWith);
    } else {
        EXPECT_EQ(list.GetCount(), 0);
    }
}

const std::string kJapanesePassword = "\x93\xFA\x96\x7B\x8C\xEA";  // CP932 of 日本語

// An unmatchable entry is what the prompt gives for typed text such as "ééé", which once
// became "???" and opened a file locked with "???".
INSTANTIATE_TEST_SUITE_P(Cases, PasswordEntry, ::testing::Values(
    EntryCase{"Cancelled", std::nullopt, CArchiveException::genericException, false},
    EntryCase{"Wrong", CPasswordEntry{"open sesame"}, CArchiveException::genericException, true},
    EntryCase{"Empty", CPasswordEntry{""}, CArchiveException::genericException, true},
    EntryCase{"Right", CPasswordEntry{"Open Sesame"}, CArchiveException::none, false},
    EntryCase{"JapaneseRight", CPasswordEntry{kJapanesePassword}, CArchiveException::none, false, kJapanesePassword},
    EntryCase{"JapaneseNotByQuestionMarks", CPasswordEntry{"???"}, CArchiveException::genericException, true,
              kJapanesePassword},
    EntryCase{"UnstorableTypedNotByQuestionMarks", CPasswordEntry{"???", false}, CArchiveException::genericException,
              true, "???"},
    EntryCase{"UnstorableTypedOpensNothing", CPasswordEntry{"", false}, CArchiveException::genericException, true,
              kJapanesePassword}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasswordTest, SavedAgainAfterUnlockOpensWithTheSamePassword)
{
    const auto first = ProtectedFile("pw");
    m_passwords.Queue(std::string("pw"));
    CScheduleList list;
    ASSERT_EQ(Load(list, first), CArchiveException::none);
    list.GetAt(0)->m_strTitle = "changed";
    // No answer is queued for this save, as the list still holds the password from the load.
    const auto second = Save(list);
    EXPECT_NE(second, first);  // texts are encrypted afresh

    m_passwords.Queue(std::string("pw"));
    CScheduleList again;
    ASSERT_EQ(Load(again, second), CArchiveException::none);
    EXPECT_EQ(again.GetAt(0)->m_strTitle, "changed");
}

TEST_F(PasswordTest, OpensWithoutAnyPerUserState)
{
    const auto bytes = ProtectedFile("pw");
    // Another account: other home and configuration folders.
    const char* vars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    // The optional keeps a variable that was not set apart from one that was set to nothing, so
    // each can be put back as it was.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* v : vars) {
        const char* old = std::getenv(v);
        saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(v, "/nonexistent/other-user", 1);
    }
    m_passwords.Queue(std::string("pw"));
    CScheduleList list;
    // The result is kept and checked after the variables are restored, so later tests find the old
    // environment whatever the outcome.
    const Cause cause = Load(list, bytes);
    for (auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    EXPECT_EQ(cause, CArchiveException::none);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(PasswordTest, DamagedBytesAreRefused)
{
    const auto bytes = ProtectedFile("pw");
    // Record: version 4, prefix 1, format 1, cost 8, salt 16, verifier 32.
    const size_t verifier = 4 + 1 + 1 + 8 + 16;
    auto badVerifier = bytes;
    // A changed verifier no longer matches the one made from the right password, so the load ends
    // like one with a wrong password and not as a format error.
    badVerifier[verifier + 3] ^= 0x01;
    m_passwords.Queue(std::string("pw"));
    CScheduleList a;
    EXPECT_EQ(Load(a, badVerifier), CArchiveException::genericException);

    auto badText = bytes;
    badText[bytes.size() - 30] ^= 0x01;  // inside the last item's encrypted texts or fields
    m_passwords.Queue(std::string("pw"));
    CScheduleList b;
    EXPECT_NE(Load(b, badText), CArchiveException::none);
}

// Every byte of a protected body is covered: the integers in clear as much as the texts.
TEST_F(PasswordTest, AnyChangedByteOfAProtectedBodyIsRefused)
{
    CCrypto::SetDefaultCost({1, 8});  // the least Argon2id takes: over a thousand opens follow
    CScheduleList source;
    Fill(source, 1);
    source.GetAt(0)->m_strTitle = cp932::FromUtf8("会議");
    m_passwords.Queue(std::string("pw"));
    ASSERT_TRUE(source.SetPassword());
    const auto bytes = Save(source);
    const auto body = ProtectedBody::Parse(bytes);
    EXPECT_EQ(body.check, bytes.size() - 32);
    {
        m_passwords.Queue(std::string("pw"));
        CScheduleList whole;
        ASSERT_EQ(Load(whole, bytes), CArchiveException::none);
        ASSERT_EQ(whole.GetCount(), 1);
    }
    int accepted = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
        // The three masks flip the lowest bit, one in the middle and the highest bit of a byte, so
        // small and large changes to a number are tried.
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x04), uint8_t(0x80)}) {
            auto changed = bytes;
            changed[at] ^= flip;
            // Some changes are refused before the prompt and leave their answer in the queue. That
            // does not disturb later rounds, since all answers are the same password.
            m_passwords.Queue(std::string("pw"));
            CScheduleList list;
            if (Load(list, changed) == CArchiveException::none) {
                ++accepted;
                // ADD_FAILURE does not end the test, so one run names all the bytes that are not
                // covered.
                ADD_FAILURE() << "byte " << at << " ^ " << int(flip) << " opened";
            }
        }
    }
    EXPECT_EQ(accepted, 0);
    // A cut body is refused too.
    m_passwords.Queue(std::string("pw"));
    CScheduleList cut;
    EXPECT_NE(Load(cut, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)), CArchiveException::none);
}

// A file may not ask for a dearer derivation than records are written with (the interactive
// cost): a crafted record would otherwise make every opening wait.
TEST_F(PasswordTest, RecordCostOutsideBoundsIsRefused)
{
    const struct {
        const char* name;
        uint32_t ops, memKiB;
    } rows[] = {{"Ops255", 255, 8 * 1024},
                {"OpsOneAboveInteractive", crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, 8 * 1024},
                {"MemoryTwiceInteractive", 1, uint32_t(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024 * 2)},
                {"OpsZero", 0, 8 * 1024}};
    const auto bytes = ProtectedFile("pw");
    // The cost follows the 4-byte list version, the length prefix and the format byte, so it
    // starts at offset 6.
    const size_t ops = 4 + 1 + 1;
    for (const auto& r : rows) {
        auto changed = bytes;
        // Writes both numbers with the low byte first, the operations at offset 6 and the memory
        // in KiB at offset 10. 8192 KiB is 0x2000 and becomes the bytes 00 20 00 00.
        for (int i = 0; i < 4; ++i) {
            changed[ops + size_t(i)] = uint8_t(r.ops >> (8 * i));
            changed[ops + 4 + size_t(i)] = uint8_t(r.memKiB >> (8 * i));
        }
        m_passwords.Queue(std::string("pw"));
        CScheduleList list;
        EXPECT_EQ(Load(list, changed), CArchiveException::badSchema) << r.name;
        // The single prompt is the one from ProtectedFile(). Refusing the record before asking
        // also means that no key is derived at the requested cost.
        EXPECT_EQ(m_passwords.asked().size(), 1u) << r.name;  // refused before asking
    }
}

TEST_F(PasswordTest, SetPasswordReportsOnlyAChange)
{
    CScheduleList list;
    EXPECT_FALSE(list.SetPassword());  // empty queue: cancelled
    m_passwords.Queue(std::string());
    EXPECT_FALSE(list.SetPassword());  // same (none)
    m_passwords.Queue(std::string("a"));
    EXPECT_TRUE(list.SetPassword());
    m_passwords.Queue(std::string("a"));
    EXPECT_FALSE(list.SetPassword());
    m_passwords.Queue(std::nullopt);
    EXPECT_FALSE(list.SetPassword());
    EXPECT_EQ(list.GetPassword(), "a");
    m_passwords.Queue(std::string());
    // Removing a password counts as a change, while giving the same one again or cancelling does
    // not and leaves the old one in force.
    EXPECT_TRUE(list.SetPassword());  // removed
    EXPECT_FALSE(list.HasPassword());
    // The dialog is told the password in force at the time, here the one about to be removed.
    EXPECT_EQ(m_passwords.asked().back().current, "a");

    Fill(list, 1);
    // After the removal the list writes the plain form again, with no trace of the earlier
    // password.
    EXPECT_EQ(Save(list), Bytes().i32(1030).str("").i32(1).item1030(Loaded(SampleItem(0), 0)).get());
}

TEST_F(PasswordTest, DefaultCostIsInteractive)
{
    // Undoes the cheap cost from SetUp() for this test, so the file is written with the cost the
    // program starts with.
    CCrypto::SetDefaultCost(m_savedCost);
    const auto bytes = ProtectedFile("pw");
    // The number of operations is the first half of the cost, four bytes from offset 6 with the
    // low byte first.
    EXPECT_EQ(Bytes().i32(int32_t(crypto_pwhash_OPSLIMIT_INTERACTIVE)).get(),
              std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 10));
}

// ---- clipboard block ----

TEST_F(PasswordTest, ClipboardBlock)
{
    CScheduleList empty;
    EXPECT_TRUE(empty.CopyToGlobal().empty());
    EXPECT_FALSE(empty.ReadFromGlobal({}));

    CScheduleList source;
    Fill(source, 3);
    const auto block = source.CopyToGlobal();
    // The block is the same byte stream as a saved file, so reading it follows the rules for
    // loading: items are appended, renumbered and normalised.
    EXPECT_EQ(block, Save(source));

    CScheduleList target;
    Fill(target, 1);
    ASSERT_TRUE(target.ReadFromGlobal(block));
    ASSERT_EQ(target.GetCount(), 4);
    EXPECT_EQ(target.GetAt(3)->m_strTitle, "Title 2");
    EXPECT_EQ(target.GetAt(3)->m_nRecordNo, 3);

    CScheduleList cut;
    // The missing last byte belongs to the third item, so the first two are read before the
    // failure. ReadFromGlobal() reports it by returning false and lets no archive exception
    // through.
    EXPECT_FALSE(cut.ReadFromGlobal(std::span(block).first(block.size() - 1)));
    EXPECT_EQ(cut.GetCount(), 2);  // what was read stays for the caller to discard
}

TEST_F(PasswordTest, ClipboardBlockWithPasswordAsksOnPaste)
{
    CScheduleList source;
    Fill(source, 2);
    m_passwords.Queue(std::string("pw"));
    ASSERT_TRUE(source.SetPassword());
    const auto block = source.CopyToGlobal();

    CScheduleList cancelled;
    // Nothing is queued at this point, which counts as cancelling the prompt, so the paste fails.
    EXPECT_FALSE(cancelled.ReadFromGlobal(block));
    m_passwords.Queue(std::string("pw"));
    CScheduleList pasted;
    EXPECT_TRUE(pasted.ReadFromGlobal(block));
    EXPECT_EQ(pasted.GetCount(), 2);
    // One prompt for setting the password, one for the cancelled paste and one for the paste that
    // worked. Copying did not ask.
    EXPECT_EQ(m_passwords.asked().size(), 3u);
}

} // namespace
