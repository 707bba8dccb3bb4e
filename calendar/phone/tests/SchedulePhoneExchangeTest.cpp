// The document's phone exchange on the simulated phone: Read, Write's range and record
// limit, Delete's question, and the supported-phone check.
#include "SchedulePhoneFixture.h"

#include "calendarphone/SchedulePhoneExchange.h"

#include "calendar/ScheduleList.h"

namespace {

using R = ScheduleRecordBytes;

class SchedulePhoneExchangeTest : public SchedulePhoneFixture {
protected:
    // Cable phone that reads, writes and erases, holding records 1..maxRecords.
    void Phone(int maxRecords = 100)
    {
        CSimPhoneConfig cfg(kKey);
        SetCaps(cfg, CE_DEVICE_CABLE, 1, 1, 1);
        // Offset 48 holds the enable flag and the highest record number, which becomes the limit
        // that WritePhone compares the selection with.
        cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 48, {1, maxRecords});
        // A failed assertion leaves only this helper, so m_phone would stay null and the calling
        // test would go on.
        ASSERT_TRUE(cfg.Save());
        m_phone = SyncedPhone();
    }
    CSchedulePhoneExchange Exchange(std::optional<std::pair<int32_t, int32_t>> range = std::nullopt)
    {
        // The first callback looks m_phone up when it is called, so it sees the phone of the
        // moment, but the exchange must not outlive the fixture. The range is captured by value,
        // and an empty one stands for a cancelled prompt.
        return CSchedulePhoneExchange([this] { return m_phone.get(); }, [range] { return range; });
    }
    // Items beginning on the given dates at 12:00, titled by their date.
    static void Fill(CScheduleList& list, std::initializer_list<int32_t> dates)
    {
        for (int32_t d : dates) {
            auto* item = new CScheduleItem;
            item->m_nBeginDate = d;
            item->m_nBeginTime = 120000;
            item->m_nEndDate = d;
            item->m_strTitle = std::to_string(d);
            ASSERT_TRUE(list.Add(item));
        }
    }
    static std::vector<std::string> StoredTitles()
    {
        std::vector<std::string> titles;
        for (const SchedulePhoneRecord& r : GetStore())
            titles.emplace_back(r.szTitle, strnlen(r.szTitle, sizeof r.szTitle));
        return titles;
    }

    std::unique_ptr<CSchedulePhone> m_phone;
};

// The titles in written are the items' begin dates, in the order the phone should receive them.
struct RangeCase {
    const char* name;
    int32_t first, last;
    std::vector<std::string> written;
};

class WriteRange : public SchedulePhoneExchangeTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(WriteRange, ItemsBeginningInTheRangeInDocumentOrder)
{
    Phone();
    CScheduleList doc;
    // Deliberately out of date order: 5 March stands before 1 March, so a sorting write would be
    // noticed.
    Fill(doc, {20240305, 20240301, 20240310, 20240311, 20240228});
    auto exchange = Exchange(std::make_pair(GetParam().first, GetParam().last));
    exchange.WritePhone(doc);
    EXPECT_EQ(StoredTitles(), GetParam().written);
    // The write works on a list of references, so the document must still hold all five items.
    EXPECT_EQ(doc.GetCount(), 5);
    // Guards against calling back() on an empty list when no message box appeared.
    const std::string said = m_script->Texts().empty() ? "" : m_script->Texts().back();
    if (GetParam().written.empty())
        EXPECT_EQ(said, "The selected range of dates does not have any Calendar data.");
    else
        EXPECT_EQ(said, std::to_string(GetParam().written.size()) + " data has been exported.");
}

// The first case takes in both edge days: the item at 12:00 on 10 March counts, while 28 February
// and 11 March fall outside. "OneDay" uses the same date for both bounds, which still covers that
// whole day.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteRange,
    ::testing::Values(RangeCase{"FirstToLastDayInclusive", 20240301, 20240310, {"20240305", "20240301", "20240310"}},
                      RangeCase{"OneDay", 20240311, 20240311, {"20240311"}},
                      RangeCase{"Empty", 20240312, 20240401, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulePhoneExchangeTest, MoreThanThePhoneHoldsAsksFirst)
{
    Phone(2);
    CScheduleList doc;
    Fill(doc, {20240301, 20240302, 20240303});
    auto exchange = Exchange(std::make_pair(20240101, 20241231));

    // The answer has to be queued before the call, because the question is asked and answered
    // inside WritePhone.
    m_script->Queue(IDNO);
    exchange.WritePhone(doc);
    ASSERT_FALSE(m_script->Texts().empty());
    EXPECT_EQ(m_script->Texts().back(), "A maximum of 2 entries can be written to the phone and any excess entries will "
                                        "be ignored.\n\nDo you want to continue?");
    EXPECT_TRUE(StoredTitles().empty());

    m_script->Queue(IDYES);
    exchange.WritePhone(doc);
    // Three items against a limit of 2: the list is cut from index 2 on, so the first two in
    // document order remain and the last is dropped.
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"20240301", "20240302"}));
    EXPECT_EQ(m_script->Texts().back(), "2 data has been exported.");
    EXPECT_EQ(doc.GetCount(), 3);  // the document keeps every item
}

// The phone keeps what it holds: a write that fits the record range alone but not beside the
// records already there is refused whole, and the user is told it was not written.
TEST_F(SchedulePhoneExchangeTest, WriteThatDoesNotFitBesideTheHeldRecordsIsRefused)
{
    Phone(3);
    CScheduleList first;
    Fill(first, {20240301, 20240302});
    auto exchange = Exchange(std::make_pair(20240101, 20241231));
    // Two items are within the limit of 3, so no question is asked. The second write passes the
    // same check, yet 2 held plus 2 new would make 4, and only the phone's own write step refuses
    // it.
    exchange.WritePhone(first);
    EXPECT_EQ(m_script->Texts().back(), "2 data has been exported.");
    CScheduleList second;
    Fill(second, {20240303, 20240304});
    exchange.WritePhone(second);
    // Still the first two titles, so not even the one record that would have fitted was written.
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"20240301", "20240302"}));
    ASSERT_FALSE(m_script->Texts().empty());
    // Searches for the sentence instead of comparing the whole text, so the message may carry more
    // around it.
    EXPECT_NE(m_script->Texts().back().find("The data is larger than the mobile phone accepts; it was not written."),
              std::string::npos)
        << m_script->Texts().back();
}

TEST_F(SchedulePhoneExchangeTest, CancelledRangeWritesNothing)
{
    Phone();
    CScheduleList doc;
    Fill(doc, {20240301});
    auto exchange = Exchange(std::nullopt);
    exchange.WritePhone(doc);
    EXPECT_TRUE(StoredTitles().empty());
    // Cancelling is silent: not even the message about an empty range may appear.
    EXPECT_TRUE(m_script->Texts().empty());
}

TEST_F(SchedulePhoneExchangeTest, DeleteAnsweredNoErasesNothing)
{
    Phone();
    // Offset 12 is the begin date and 40 the title in the schedule record.
    SetStore({R().Int(12, 20240301).Text(40, "kept").Record()});
    auto exchange = Exchange();
    m_script->Queue(IDNO);
    EXPECT_FALSE(exchange.DeletePhone());
    EXPECT_EQ(m_script->Texts().back(), CSchedulePhoneExchange::kDeleteQuestion);
    // Checks the store as well as the return value, as false alone would not show that the record
    // survived.
    EXPECT_EQ(GetStore().size(), 1u);
    m_script->Queue(IDYES);
    EXPECT_TRUE(exchange.DeletePhone());
    EXPECT_TRUE(GetStore().empty());
}

TEST_F(SchedulePhoneExchangeTest, DocumentReadTwiceAddsNothingAndKeepsTheFlag)
{
    Phone();
    SetStore({R().Int(12, 20240301).Int(16, 90000).Text(40, "a").Record(),
              R().Int(12, 20240302).Text(40, "b").Record()});
    auto exchange = Exchange();
    CVxScheduleDoc doc;
    doc.SetExchange(&exchange);
    doc.OnCommRead();
    EXPECT_EQ(doc.GetList().GetCount(), 2);
    EXPECT_TRUE(doc.IsModified());
    // Cleared by hand, so a flag found set after the second read could only have come from that
    // read.
    doc.SetModifiedFlag(false);
    doc.OnCommRead();
    // The phone still holds the same two records, so equal items must be recognised and not added
    // again.
    EXPECT_EQ(doc.GetList().GetCount(), 2);
    EXPECT_FALSE(doc.IsModified());
}

struct SupportCase {
    const char* name;
    int model;
    const char* message;  // null: supported
};

class PhoneSupport : public SchedulePhoneExchangeTest, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(PhoneSupport, MessageNamesTheModel)
{
    CCommSet set;
    set.SetPHONEID(GetParam().model);
    // The check reads the selection through a CCommSet of its own, so the model must be saved to
    // the profile to be seen.
    ASSERT_TRUE(set.SaveProfileSettings());
    EXPECT_EQ(CSchedulePhoneExchange::IsPhoneSupported(), GetParam().message == nullptr);
    if (GetParam().message) {
        // Exactly one box may appear; asserting it first also makes the index below valid.
        ASSERT_EQ(m_script->asked().size(), 1u);
        EXPECT_EQ(m_script->asked()[0].text, GetParam().message);
        EXPECT_EQ(m_script->asked()[0].caption, "Calendar");
    }
}

// The cases cover the three ways through the check: a supported model, no id and so no name, and
// an id that has a name but lacks calendar support.
INSTANTIATE_TEST_SUITE_P(
    Table, PhoneSupport,
    ::testing::Values(SupportCase{"Supported", 13001, nullptr},
                      SupportCase{"NoPhoneId", 0,
                                  "The currently selected phone is not supported by Calendar.\n\nPlease select a "
                                  "different phone."},
                      SupportCase{"PseudoModelNamed", 1,
                                  "The currently selected phone (Outlook) is not supported by Calendar.\n\nPlease "
                                  "select a different phone."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
