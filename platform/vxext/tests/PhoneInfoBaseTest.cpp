// Capability records: engine records read within their size, item kinds, profile values.
#include "PhoneTestSupport.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Builds a raw record of actual bytes whose first four bytes hold the declared size. The two sizes
// are separate so that a test can put values in memory that the record does not claim to have.
// Each pair is an offset and a value; one that would run past the buffer is left out. The buffer
// needs at least four bytes for the size itself.
std::vector<uint8_t> EngineRecord(int32_t declared, size_t actual, const std::vector<std::pair<size_t, int32_t>>& values) {
    std::vector<uint8_t> r(actual, 0);
    std::memcpy(r.data(), &declared, 4);
    for (const auto& [off, v] : values)
        if (off + 4 <= actual)
            std::memcpy(r.data() + off, &v, 4);
    return r;
}

class PhoneInfo : public PhoneFolders {};

TEST_F(PhoneInfo, FieldsBeyondTheDeclaredSizeKeepTheirValues) {
    CTestPhoneInfo info(CE_DEVICE_CABLE);
    // Set to 7, unlike the default 0 and the record's 1, so a kept value can be told from a read
    // one.
    info.Lengths[2] = 7;
    info.Lengths[3] = 7;
    // Declares 52 bytes: CanSet and Lengths[0..1] are inside, the rest is not.
    auto rec = EngineRecord(52, 100, {{16, 2}, {36, 1}, {40, 1}, {44, 1}, {48, 1}, {52, 1}, {72, 99}});
    // A field is taken when its last byte lies within the declared size: 48 + 4 = 52 fits, 52 + 4
    // = 56 does not. The 99 at 72 is present in the 100-byte buffer, yet Title keeps its default
    // length of 64.
    ASSERT_EQ(info.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(rec.data())), 1);
    EXPECT_EQ(info.GetFileFlags(), 2);
    EXPECT_EQ(info.CanSet, 1);
    EXPECT_EQ(info.Lengths[0], 1);
    EXPECT_EQ(info.Lengths[1], 1);
    EXPECT_EQ(info.Lengths[2], 1);  // at 48, inside
    EXPECT_EQ(info.Lengths[3], 7);  // at 52, outside
    EXPECT_EQ(info.Title.MaxLen, 64);
}

TEST_F(PhoneInfo, RecordShorterThanItsHeadIsRefused) {
    CTestPhoneInfo info(CE_DEVICE_CABLE);
    // The value at 36 is in the buffer, but a declared size of 20 ends before the common head
    // does, so the whole record is refused and CanSet stays 0. The next test shows that 36 bytes
    // are enough.
    auto rec = EngineRecord(20, 40, {{36, 1}});
    EXPECT_EQ(info.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(rec.data())), 0);
    EXPECT_EQ(info.FillByCommEng(nullptr), 0);
    EXPECT_EQ(info.CanSet, 0);
}

TEST_F(PhoneInfo, DeviceAndModelStayTheRecordsOwn) {
    CTestPhoneInfo info(CE_DEVICE_IRDA);
    // The record carries other numbers at offsets 4 and 8; neither may replace the device given to
    // the constructor or the model chosen in SetUp.
    auto rec = EngineRecord(36, 36, {{4, 6}, {8, 99999}});
    ASSERT_EQ(info.FillByCommEng(reinterpret_cast<const CE_PhoneInfoBase*>(rec.data())), 1);
    EXPECT_EQ(info.DeviceType(), CE_DEVICE_IRDA);
    EXPECT_EQ(info.GetPhoneId(), kModel);
}

struct RangeCase {
    int lo, hi;
    // Expected number of names; first is compared only when this is not zero.
    size_t names;
    const char* first;
};

class PhoneItemIntRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PhoneItemIntRange, DisplayNamesAreBounded) {
    const auto& c = GetParam();
    CPhoneInfoBase::CItemInt item;
    item.SetDispFormat("Volume %d");
    item.SetRange(c.lo, c.hi);
    ASSERT_EQ(item.DispNames.size(), c.names);
    if (c.names) {
        EXPECT_EQ(item.DispNames.front(), c.first);
    }
}

// The count is hi - lo + 1, so -2 to 0 gives 3, and a reversed range gives none. It is cut at 256
// names, which also covers INT_MIN to INT_MAX, where the difference does not fit in an int.
INSTANTIATE_TEST_SUITE_P(Ranges, PhoneItemIntRange,
                         ::testing::Values(RangeCase{1, 3, 3, "Volume 1"}, RangeCase{5, 5, 1, "Volume 5"},
                                           RangeCase{3, 1, 0, ""}, RangeCase{-2, 0, 3, "Volume -2"},
                                           RangeCase{INT_MIN, INT_MAX, 256, "Volume -2147483648"},
                                           RangeCase{0, 100000, 256, "Volume 0"}));

TEST(PhoneItemInt, FormatWithoutPlaceholderAppendsTheValue) {
    CPhoneInfoBase::CItemInt item;
    item.SetDispFormat("Icon ");
    item.SetRange(1, 2);
    EXPECT_EQ(item.DispNames, (std::vector<std::string>{"Icon 1", "Icon 2"}));
    // Changing the format rebuilds the existing names, so no second SetRange is needed.
    item.SetDispFormat("%s %n %d");  // not a printf format: only "%d" is replaced
    EXPECT_EQ(item.DispNames[0], "%s %n 1");
}

struct RecCase {
    int minNo, maxNo, num;
};

class PhoneRecStdCount : public ::testing::TestWithParam<RecCase> {};

TEST_P(PhoneRecStdCount, NumValues) {
    const auto& c = GetParam();
    EXPECT_EQ(CPhoneInfoBase::CRecStd(c.minNo, c.maxNo).NumValues(), c.num);
}

// Both ends count, so 5 to 9 gives 5 and 0 to 9 gives 10. The pair 0, 0 means no records rather
// than one, a reversed pair gives 0, and a count too large for an int stops at INT_MAX.
INSTANTIATE_TEST_SUITE_P(Ranges, PhoneRecStdCount,
                         ::testing::Values(RecCase{1, 100, 100}, RecCase{0, 0, 0}, RecCase{5, 9, 5},
                                           RecCase{9, 5, 0}, RecCase{0, 9, 10}, RecCase{INT_MIN, INT_MAX, INT_MAX}));

TEST(PhoneItemStr, NegativeLengthFromEngineBecomesZero) {
    std::vector<uint8_t> bytes(8, 0);
    int32_t v[2] = {1, -5};
    std::memcpy(bytes.data(), v, 8);
    CPhoneInfoBase::CItemStr item(false, 10);
    // The item takes two 32-bit values, the enabled flag and the length, and returns the offset
    // behind them, where a following item would start.
    EXPECT_EQ(item.FillByCommEng(CEngineRecordView(bytes.data(), 8), 0), 8u);
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_EQ(item.MaxLen, 0);
}

TEST_F(PhoneInfo, ArrayProfileValuesAreClampedToTheArray) {
    {
        CTestPhoneInfo info(CE_DEVICE_CABLE);
        // Six values go to the file although the member array has four, so the next object has to
        // cut them on loading.
        info.SaveProfileValue("Lengths", std::vector<int>{1, 2, 3, 4, 5, 6}.data(), 6);
        ASSERT_TRUE(info.FlushProfile());
    }
    CTestPhoneInfo info(CE_DEVICE_CABLE);
    EXPECT_EQ(info.Lengths[0], 1);
    EXPECT_EQ(info.Lengths[3], 4);
    int few[8] = {};
    // With room for eight, the result is the six values found, not the capacity; a missing key
    // gives 0.
    EXPECT_EQ(info.LoadProfileValue("Lengths", few, 8), 6);
    EXPECT_EQ(info.LoadProfileValue("Missing", few, 8), 0);
}

TEST_F(PhoneInfo, RecordsOfDifferentDevicesShareTheFile) {
    {
        // Both objects exist before either is flushed, so the second flush works from a state
        // loaded before the first section was written.
        CTestPhoneInfo cable(CE_DEVICE_CABLE), irda(CE_DEVICE_IRDA);
        cable.CanSet = 1;
        irda.CanSet = 2;
        cable.SaveProfileSettings();
        irda.SaveProfileSettings();
        ASSERT_TRUE(cable.FlushProfile());
        ASSERT_TRUE(irda.FlushProfile());  // must not drop the cable's section
    }
    // Each temporary loads the profile in its constructor, so these values come from the file and
    // not from the objects above.
    EXPECT_EQ(CTestPhoneInfo(CE_DEVICE_CABLE).CanSet, 1);
    EXPECT_EQ(CTestPhoneInfo(CE_DEVICE_IRDA).CanSet, 2);
    EXPECT_NE(CTestPhoneInfo(CE_DEVICE_IRDA).calcDeviceRegKey().find(kKey), std::string::npos);
}

} // namespace
