// The ringtone capability record: defaults, format rules, engine bytes, profile, tempos.
#include "RingtoneTestSupport.h"

#include "core/IniFile.h"

#include <climits>
#include <cstring>
#include <numeric>

namespace {

using rttest::PhoneFolders;

// Checks the record of what a phone can do with ringtones, by the ways its values arrive. They
// come from the rules of a melody format, from the bytes of an engine record through
// FillByCommEng, or from the profile when a record is constructed for a device. The engine and
// profile routes both end with counts and indexes clamped to the arrays and with the format rules
// applied on top. A profile test therefore saves, flushes and then constructs a second record for
// the same device. The tempo tests query lists that are set by hand.
class RingtonePhoneInfo : public PhoneFolders {};

// Every field set to a value no rule produces, so each change shows.
void Mark(CRingtonePhoneInfo& r, int format) {
    r.MelodyFormat = format;
    r.BottomNote = 50;
    r.TopNote = 70;
    std::fill(std::begin(r.Durations), std::end(r.Durations), 0);
    // A single allowed duration at index 5, which is also the default index, differs from what the
    // rules write: they move the default to 6 and switch on many more entries.
    r.Durations[5] = 1;
    r.IxDefDuration = 5;
    r.NumInstruments = 2;
    std::fill(std::begin(r.Instruments), std::end(r.Instruments), 0);
    r.Instruments[1] = 40;
    std::fill(std::begin(r.MappedInst), std::end(r.MappedInst), 0);
    // One non-zero mapping is enough to show whether a rule clears the table.
    r.MappedInst[3] = 9;
    r.MappedInstYN = 1;
    r.NumSubTracks = 2;
    r.MaxNumNotes = 40;
    r.MaxDataSize = 1000;
    r.NumTempos = 3;
    r.IxDefTempo = 2;
    r.TieYN = r.StaccatoYN = r.TrackVolYN = 0;
}

// Names the three outcomes for the 17 duration flags: left as Mark set them, all switched on, or
// all on except indexes 11, 14, 15 and 16.
enum DurationRule { kept, all, mfi1 };

// Expected state after Mark and ApplyFormatRules. When identity is true, the record lists 128
// instruments, entry i holding i, and its mapping is cleared. Where a rule leaves a field alone,
// the expected number is simply the one Mark wrote.
struct RuleCase {
    int format;
    int bottom, top;  // 50, 70 when kept
    DurationRule durations;
    bool identity;
    int subTracks;  // 2 when kept
    int maxNumNotes, maxDataSize;
    bool flagsAndTempoIndex;
};

class FormatRules : public RingtonePhoneInfo, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(FormatRules, SetWhatTheFormatImplies) {
    const RuleCase& c = GetParam();
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    Mark(r, c.format);
    // Mark must run before this call, since the expectations for untouched fields are its values.
    r.ApplyFormatRules();
    EXPECT_EQ(r.BottomNote, c.bottom);
    EXPECT_EQ(r.TopNote, c.top);
    for (int i = 0; i < 17; ++i) {
        // For mfi1 the flags 0 to 10, 12 and 13 are expected as 1, and 11, 14, 15 and 16 as 0. For
        // kept only index 5 is 1.
        int expected = c.durations == kept ? (i == 5)
                       : c.durations == all ? 1
                                            : (i == 11 || i >= 14 ? 0 : 1);
        EXPECT_EQ(r.Durations[i], expected) << "duration " << i;
    }
    // A rule that sets the durations also moves the default to index 6, which is switched on in
    // both patterns.
    EXPECT_EQ(r.IxDefDuration, c.durations == kept ? 5 : 6);
    if (c.identity) {
        EXPECT_EQ(r.NumInstruments, 128);
        // An ASSERT stops at the first wrong entry, where an EXPECT could report up to 128 of
        // them.
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(r.Instruments[i], i);
        EXPECT_EQ(r.MappedInst[3], 0);
        EXPECT_EQ(r.MappedInstYN, 0);
    } else {
        EXPECT_EQ(r.NumInstruments, 2);
        EXPECT_EQ(r.Instruments[1], 40);
        EXPECT_EQ(r.MappedInst[3], 9);
        EXPECT_EQ(r.MappedInstYN, 1);
    }
    EXPECT_EQ(r.NumSubTracks, c.subTracks);
    EXPECT_EQ(r.MaxNumNotes, c.maxNumNotes);
    EXPECT_EQ(r.MaxDataSize, c.maxDataSize);
    // The default tempo index returns to 0 in the same cases in which the three flags are switched
    // on.
    EXPECT_EQ(r.IxDefTempo, c.flagsAndTempoIndex ? 0 : 2);
    const int flag = c.flagsAndTempoIndex ? 1 : 0;
    EXPECT_EQ(r.TieYN, flag);
    EXPECT_EQ(r.StaccatoYN, flag);
    EXPECT_EQ(r.TrackVolYN, flag);
}

// The rules overlap only in part. Formats 1 and 2 cut the data size from 1000 to 500 but keep the
// 40 notes, while 3, 5, 6 and 1010 set both limits to 0. Formats 4 and 1020 leave the note range
// and the limits alone yet still get all durations and the full instrument list. Formats 3010, 10
// and 0 change nothing.
INSTANTIATE_TEST_SUITE_P(
    ByFormat, FormatRules,
    ::testing::Values(RuleCase{1, 45, 107, mfi1, true, 3, 40, 500, true},
                      RuleCase{2, 45, 107, mfi1, true, 3, 40, 500, true},
                      RuleCase{3, 21, 119, all, true, 15, 0, 0, true},
                      RuleCase{4, 50, 70, all, true, 2, 40, 1000, true},
                      RuleCase{5, 0, 127, all, true, 9999, 0, 0, true},
                      RuleCase{6, 13, 108, all, true, 9999, 0, 0, true},
                      RuleCase{1010, 21, 119, all, true, 15, 0, 0, true},
                      RuleCase{1020, 50, 70, all, true, 2, 40, 1000, true},
                      RuleCase{1030, 50, 70, all, true, 9999, 40, 1000, true},
                      RuleCase{1031, 50, 70, all, true, 9999, 40, 1000, true},
                      RuleCase{3010, 50, 70, kept, false, 2, 40, 1000, false},
                      RuleCase{10, 50, 70, kept, false, 2, 40, 1000, false},
                      RuleCase{0, 50, 70, kept, false, 2, 40, 1000, false}),
    [](const auto& info) { return "Format" + std::to_string(info.param.format); });

TEST_F(RingtonePhoneInfo, DefaultRecordCanPlayAndTakeNothing) {
    CRingtonePhoneInfo r(CE_DEVICE_BLUETOOTH);
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(r.CanSet, 0);
    EXPECT_EQ(r.MelodyFormat, 0);
    // The empty note range is inverted, with the top at the smallest int and the bottom at the
    // largest, so no note lies inside it.
    EXPECT_EQ(r.TopNote, INT_MIN);
    EXPECT_EQ(r.BottomNote, INT_MAX);
    EXPECT_EQ(std::accumulate(std::begin(r.Durations), std::end(r.Durations), 0), 0);
    EXPECT_EQ(r.NumTempos, 0);
    // With no tempo listed there is nothing for the default index to point at, and 120 is returned
    // instead.
    EXPECT_EQ(r.GetDefaultTempo(), 120);
    EXPECT_FALSE(r.IsPercussionAllowed());
}

TEST_F(RingtonePhoneInfo, SetMelodyFormatRefillsByDefaultFirst) {
    CRingtonePhoneInfo r(CE_DEVICE_MAIL);
    // Values set beforehand show that SetMelodyFormat starts from a fresh record: CanGet and the
    // tempo count must be back at 0 afterwards, while CanSet is switched on.
    r.CanGet = 1;
    r.NumTempos = 2;
    r.TempoList[0] = 90;
    r.SetMelodyFormat(10);
    EXPECT_EQ(r.CanSet, 1);
    EXPECT_EQ(r.CanGet, 0);
    EXPECT_EQ(r.MelodyFormat, 10);
    EXPECT_EQ(r.NumTempos, 0);
    EXPECT_EQ(r.TopNote, INT_MIN);  // no rule for short messages
    // A second call on the same record switches from a format without a note range to one that has
    // it.
    r.SetMelodyFormat(6);
    EXPECT_EQ(r.BottomNote, 13);
    EXPECT_EQ(r.Durations[16], 1);
}

// The two answers expected from a record in which nothing but the melody format was set.
struct DerivedCase {
    int format;
    bool percussion, audio;
};

class DerivedCapabilities : public RingtonePhoneInfo, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedCapabilities, FollowTheFormat) {
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    // The format is assigned directly, without ApplyFormatRules, so the answers must come from the
    // number itself and not from a field that a rule fills.
    r.MelodyFormat = GetParam().format;
    EXPECT_EQ(r.IsPercussionAllowed(), GetParam().percussion);
    EXPECT_EQ(r.IsAudioTrackAllowed(), GetParam().audio);
}

// Audio tracks are allowed for format 6 alone. Percussion is allowed for 3, 5, 6 and the four
// formats from 1010 to 1031.
INSTANTIATE_TEST_SUITE_P(ByFormat, DerivedCapabilities,
                         ::testing::Values(DerivedCase{1, false, false}, DerivedCase{2, false, false},
                                           DerivedCase{3, true, false}, DerivedCase{4, false, false},
                                           DerivedCase{5, true, false}, DerivedCase{6, true, true},
                                           DerivedCase{1010, true, false}, DerivedCase{1020, true, false},
                                           DerivedCase{1030, true, false}, DerivedCase{1031, true, false},
                                           DerivedCase{2021, false, false}, DerivedCase{3010, false, false}));

// An engine record: 32-bit values at byte offsets, the head's size word set.
class EngineRecord {
public:
    // FillByCommEng receives only a pointer, so the size in the first word is what tells it where
    // the record ends. The other bytes start as zero.
    explicit EngineRecord(size_t size = CE_CM_INFO_SIZE) : m_bytes(size, 0) { Put(0, int32_t(size)); }
    void Put(size_t offset, int32_t v) {
        // A value that would cross the end is dropped. In a record of 100 bytes, offset 96 still
        // fits, as 96 + 4 = 100, and offset 100 does not.
        if (offset + 4 <= m_bytes.size())
            std::memcpy(m_bytes.data() + offset, &v, 4);
    }
    // Writes consecutive 32-bit words, so a list given at 184 fills 184, 188 and so on.
    void PutAll(size_t offset, std::initializer_list<int32_t> values) {
        for (int32_t v : values) {
            Put(offset, v);
            offset += 4;
        }
    }
    // The pointer refers to this object's own buffer, so the EngineRecord must outlive its use.
    const CE_PhoneInfoBase* Get() const { return reinterpret_cast<const CE_PhoneInfoBase*>(m_bytes.data()); }

private:
    std::vector<uint8_t> m_bytes;
};

TEST_F(RingtonePhoneInfo, EngineRecordFillsEveryFieldFromItsOffset) {
    EngineRecord e;
    // Scalars: a distinct value per offset (a native-image format, so no rule overrides).
    const std::pair<size_t, int CRingtonePhoneInfo::*> scalars[] = {
        {36, &CRingtonePhoneInfo::CanSet},          {40, &CRingtonePhoneInfo::CanGet},
        {44, &CRingtonePhoneInfo::CanDelete},       {48, &CRingtonePhoneInfo::MP3Support},
        {52, &CRingtonePhoneInfo::MMFSupport},      {56, &CRingtonePhoneInfo::MIDISupport},
        {60, &CRingtonePhoneInfo::Support3GP},      {64, &CRingtonePhoneInfo::Support3G2I},
        {68, &CRingtonePhoneInfo::MP4Support},      {76, &CRingtonePhoneInfo::CanConvertTo},
        {80, &CRingtonePhoneInfo::CanConvertFrom},  {88, &CRingtonePhoneInfo::StartIndex},
        {92, &CRingtonePhoneInfo::NumIndices},      {100, &CRingtonePhoneInfo::MaxArtistLen},
        {104, &CRingtonePhoneInfo::MaxTitleLen},    {108, &CRingtonePhoneInfo::MaxDataSize},
        {180, &CRingtonePhoneInfo::IxDefDuration},  {192, &CRingtonePhoneInfo::NumInstruments},
        {708, &CRingtonePhoneInfo::MappedInstYN},   {1228, &CRingtonePhoneInfo::NumSubTracks},
        {1232, &CRingtonePhoneInfo::NumTempos},     {1236, &CRingtonePhoneInfo::IxDefTempo},
        {1368, &CRingtonePhoneInfo::MaxNumNotes},   {1372, &CRingtonePhoneInfo::TieYN},
        {1376, &CRingtonePhoneInfo::StaccatoYN},    {1380, &CRingtonePhoneInfo::TrackVolYN},
    };
    // Offset 36 gives 36 % 13 + 2 = 12 and offset 40 gives 3, so two neighbouring words never hold
    // the same value and a read that is off by one word shows. The tempo count at 1232 becomes 12
    // and its default index at 1236 becomes 3, so clamping changes neither.
    auto valueAt = [](size_t offset) { return int32_t(offset % 13 + 2); };  // 2..14: inside every range
    for (const auto& [offset, field] : scalars)
        e.Put(offset, valueAt(offset));
    e.Put(72, 77);  // not read
    e.Put(96, 77);  // not read
    // Format 3010 has no rule, so what the record holds afterwards is what the bytes said.
    e.Put(CE_CM_MELODY_FORMAT, 3010);
    for (int i = 0; i < 17; ++i)
        e.Put(112 + 4 * i, i % 2);
    // The top note goes to 184 and the bottom note to 188, both counted in semitones from middle
    // C, which is 60.
    e.PutAll(184, {24, -12});
    for (int i = 0; i < 128; ++i) {
        // The instruments run downwards and the mappings rise at half speed, so reversed or
        // swapped tables would show. The last mapping is 127 / 2 = 63.
        e.Put(196 + 4 * i, 127 - i);
        e.Put(712 + 4 * i, i / 2);
    }
    // The 32 tempos run from 40 to 40 + 5 * 31 = 195 and end just before the word at 1368.
    for (int i = 0; i < 32; ++i)
        e.Put(1240 + 4 * i, 40 + 5 * i);

    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    ASSERT_EQ(r.FillByCommEng(e.Get()), 1);
    for (const auto& [offset, field] : scalars)
        EXPECT_EQ(r.*field, valueAt(offset)) << "offset " << offset;
    EXPECT_EQ(r.MelodyFormat, 3010);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(r.Durations[i], i % 2);
    EXPECT_EQ(r.TopNote, 84);     // 24 semitones above middle C
    EXPECT_EQ(r.BottomNote, 48);  // 12 below
    EXPECT_EQ(r.Instruments[0], 127);
    EXPECT_EQ(r.Instruments[127], 0);
    EXPECT_EQ(r.MappedInst[127], 63);
    EXPECT_EQ(r.TempoList[31], 195);
}

TEST_F(RingtonePhoneInfo, EngineFillAppliesTheFormatRules) {
    EngineRecord e;
    e.Put(CE_CM_MELODY_FORMAT, 6);
    // Both notes at 0 would mean 60 and 60. The rule for format 6 replaces them with 13 and 108,
    // which shows that it runs after the bytes are read.
    e.PutAll(184, {0, 0});
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    ASSERT_EQ(r.FillByCommEng(e.Get()), 1);
    EXPECT_EQ(r.BottomNote, 13);
    EXPECT_EQ(r.TopNote, 108);
    EXPECT_EQ(r.NumSubTracks, 9999);
}

TEST_F(RingtonePhoneInfo, ShortEngineRecordLeavesLaterFieldsAlone) {
    // The bytes 0 to 99 exist, so the word at 100 is the first one missing.
    EngineRecord e(100);  // ends after MaxArtistLen's offset
    e.Put(CE_CM_CAN_SET, 1);
    e.Put(CE_CM_MELODY_FORMAT, 3010);
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    // These values differ from the defaults, so a fill that reset the record, or read zeros for
    // the missing words, would be noticed.
    r.MaxArtistLen = 7;
    r.NumTempos = 2;
    r.TempoList[1] = 99;
    r.TopNote = 80;
    ASSERT_EQ(r.FillByCommEng(e.Get()), 1);
    EXPECT_EQ(r.CanSet, 1);
    EXPECT_EQ(r.MelodyFormat, 3010);
    EXPECT_EQ(r.MaxArtistLen, 7);
    EXPECT_EQ(r.NumTempos, 2);
    EXPECT_EQ(r.TempoList[1], 99);
    EXPECT_EQ(r.TopNote, 80);

    EngineRecord head(20);  // shorter than the common head
    // Zero is the failure result, both for a record too short to hold the head and for a null
    // pointer.
    EXPECT_EQ(r.FillByCommEng(head.Get()), 0);
    EXPECT_EQ(r.FillByCommEng(nullptr), 0);
}

// Two offsets from middle C as the engine stores them, with the absolute notes they must become.
struct NoteCase {
    int32_t top, bottom;
    int expectedTop, expectedBottom;
};

class EngineNotes : public RingtonePhoneInfo, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(EngineNotes, CountFromMiddleCAndSaturate) {
    EngineRecord e;
    e.Put(CE_CM_MELODY_FORMAT, 3010);
    e.PutAll(CE_CM_TOP_NOTE, {GetParam().top, GetParam().bottom});
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    ASSERT_EQ(r.FillByCommEng(e.Get()), 1);
    EXPECT_EQ(r.TopNote, GetParam().expectedTop);
    EXPECT_EQ(r.BottomNote, GetParam().expectedBottom);
}

// INT_MAX - 60 plus 60 is exactly INT_MAX, while INT_MAX - 59 would pass it by one and is held
// there. Negative offsets cannot overflow when 60 is added, so INT_MIN becomes INT_MIN + 60. The
// result is not limited to the range of playable notes: -61 gives -1.
INSTANTIATE_TEST_SUITE_P(Values, EngineNotes,
                         ::testing::Values(NoteCase{0, 0, 60, 60}, NoteCase{67, -60, 127, 0},
                                           NoteCase{INT_MAX, INT_MIN, INT_MAX, INT_MIN + 60},
                                           NoteCase{INT_MAX - 59, INT_MIN + 1, INT_MAX, INT_MIN + 61},
                                           NoteCase{INT_MAX - 60, -61, INT_MAX, -1}));

// Four raw numbers and what must remain of them. The engine and the profile tests share the table,
// so both routes have to clamp alike.
struct ClampCase {
    const char* name;
    int numTempos, ixDefTempo, numInstruments, ixDefDuration;
    int expTempos, expIxTempo, expInstruments, expIxDuration;
};

// The limits are 32 tempos, 128 instruments and 17 durations. An index is held at the last valid
// entry: a default tempo of 4 in a list of 4 becomes 3, and a duration index of 17 becomes 16. The
// count is clamped before its index, so 40 tempos with index 99 give 32 and 31. With no tempos the
// index is 0.
const ClampCase kClampCases[] = {
    {"InRange", 4, 3, 10, 16, 4, 3, 10, 16},
    {"Negative", -5, -3, -1, -1, 0, 0, 0, 0},
    {"TooLarge", 40, 99, 500, 40, 32, 31, 128, 16},
    {"IndexPastCount", 4, 4, 0, 17, 4, 3, 0, 16},
    {"NoTempos", 0, 2, 1, 0, 0, 0, 1, 0},
    {"Extremes", INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0, 0, 128, 0},
};

class ClampFromEngine : public RingtonePhoneInfo, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampFromEngine, KeepsCountsAndIndexesInsideTheArrays) {
    const ClampCase& c = GetParam();
    EngineRecord e;
    e.Put(CE_CM_MELODY_FORMAT, 3010);
    e.Put(CE_CM_NUM_TEMPOS, c.numTempos);
    e.Put(CE_CM_IX_DEF_TEMPO, c.ixDefTempo);
    e.Put(CE_CM_NUM_INSTRUMENTS, c.numInstruments);
    e.Put(CE_CM_IX_DEF_DURATION, c.ixDefDuration);
    // The whole list is filled with 60 to 91 whatever the count says, so the default tempo reveals
    // the index in use: index 31 gives 91.
    for (int i = 0; i < 32; ++i)
        e.Put(CE_CM_TEMPO_LIST + 4 * i, 60 + i);
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    ASSERT_EQ(r.FillByCommEng(e.Get()), 1);
    EXPECT_EQ(r.NumTempos, c.expTempos);
    EXPECT_EQ(r.IxDefTempo, c.expIxTempo);
    EXPECT_EQ(r.NumInstruments, c.expInstruments);
    EXPECT_EQ(r.IxDefDuration, c.expIxDuration);
    EXPECT_EQ(r.GetDefaultTempo(), c.expTempos ? 60 + c.expIxTempo : 120);
    // The query lies far below the list, so the lowest tempo, 60, is nearest; without a list the
    // query comes back unchanged.
    EXPECT_EQ(r.SnapTempo(-1000), c.expTempos ? 60 : -1000);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampFromEngine, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ClampFromProfile : public RingtonePhoneInfo, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampFromProfile, KeepsCountsAndIndexesInsideTheArrays) {
    const ClampCase& c = GetParam();
    {
        // The fields are assigned raw, out of range included, and the inner scope ends this record
        // before the next one is built.
        CRingtonePhoneInfo r(CE_DEVICE_CABLE);
        r.MelodyFormat = 3010;
        r.NumTempos = c.numTempos;
        r.IxDefTempo = c.ixDefTempo;
        r.NumInstruments = c.numInstruments;
        r.IxDefDuration = c.ixDefDuration;
        r.SaveProfileSettings();
        ASSERT_TRUE(r.FlushProfile());
    }
    // Construction alone loads the saved values of the device; there is no separate load call.
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    EXPECT_EQ(r.NumTempos, c.expTempos);
    EXPECT_EQ(r.IxDefTempo, c.expIxTempo);
    EXPECT_EQ(r.NumInstruments, c.expInstruments);
    EXPECT_EQ(r.IxDefDuration, c.expIxDuration);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampFromProfile, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingtonePhoneInfo, ProfileKeepsEveryFieldPerDevice) {
    {
        CRingtonePhoneInfo r(CE_DEVICE_IRDA);
        r.CanSet = 1;
        r.Support3GP = 1;
        r.Support3G2I = 1;
        r.MelodyFormat = 2021;
        r.MaxTitleLen = 20;
        // Every third flag is set, so 15 is on and 16 is off, which checks the last two entries
        // against each other.
        for (int i = 0; i < 17; ++i)
            r.Durations[i] = i % 3 == 0;
        r.TopNote = 96;
        r.BottomNote = 36;
        r.NumInstruments = 3;
        r.Instruments[2] = 81;
        r.MappedInst[127] = 4;
        // The full count of 32 makes index 31 valid, so the saved default survives clamping and
        // leads to the last tempo, 300.
        r.NumTempos = 32;
        r.TempoList[31] = 300;
        r.IxDefTempo = 31;
        r.TrackVolYN = 1;
        r.SaveProfileSettings();
        ASSERT_TRUE(r.FlushProfile());
    }
    CRingtonePhoneInfo r(CE_DEVICE_IRDA);
    EXPECT_EQ(r.CanSet, 1);
    EXPECT_EQ(r.Support3GP, 1);
    EXPECT_EQ(r.Support3G2I, 1);
    EXPECT_EQ(r.MelodyFormat, 2021);
    EXPECT_EQ(r.MaxTitleLen, 20);
    EXPECT_EQ(r.Durations[15], 1);
    EXPECT_EQ(r.Durations[16], 0);
    EXPECT_EQ(r.TopNote, 96);
    EXPECT_EQ(r.BottomNote, 36);
    EXPECT_EQ(r.Instruments[2], 81);
    EXPECT_EQ(r.MappedInst[127], 4);
    EXPECT_EQ(r.TempoList[31], 300);
    EXPECT_EQ(r.GetDefaultTempo(), 300);
    EXPECT_EQ(r.TrackVolYN, 1);

    // A record for another device stays at its default format, so the saved values belong to one
    // device only.
    CRingtonePhoneInfo other(CE_DEVICE_CABLE);
    EXPECT_EQ(other.MelodyFormat, 0);

    // The value names are the field names.
    CIniFile ini(CPhoneInfoBase::ProfilePath());
    // All devices share one profile file; the section name taken from the record separates them.
    const std::string section = r.calcDeviceRegKey();
    // This value name starts with a digit, which a C++ field cannot, so the field is called
    // Support3GP.
    EXPECT_EQ(ini.GetInt(section, "3GPSupport"), 1);
    EXPECT_EQ(ini.GetInt(section, "MelodyFormat"), 2021);
    // The array is stored as one text with commas. Only entry 31 was set, so the text begins with
    // 0.
    EXPECT_EQ(ini.GetString(section, "TempoList").substr(0, 2), "0,");
}

TEST_F(RingtonePhoneInfo, LoadingAppliesTheFormatRules) {
    {
        CRingtonePhoneInfo r(CE_DEVICE_CABLE);
        r.MelodyFormat = 1;
        // This note and the flag below contradict the rules of format 1 and must come back as 45
        // and 0.
        r.BottomNote = 60;
        r.Durations[15] = 1;
        r.SaveProfileSettings();
        ASSERT_TRUE(r.FlushProfile());
    }
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    EXPECT_EQ(r.BottomNote, 45);
    EXPECT_EQ(r.Durations[15], 0);
    // The size limit was not set before saving, so 500 can only come from the rule.
    EXPECT_EQ(r.MaxDataSize, 500);
}

// A tempo list with one query, the index expected from FindNearestTempoIndex and the tempo
// expected from SnapTempo. An index of -1 means that the list is empty.
struct TempoCase {
    const char* name;
    std::vector<int> list;
    int ixDef;
    int query;
    int nearest, snapped;
};

class Tempos : public RingtonePhoneInfo, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(Tempos, NearestAndSnap) {
    const TempoCase& c = GetParam();
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    r.NumTempos = int(c.list.size());
    // TempoList has 32 entries, so a case must not list more.
    std::copy(c.list.begin(), c.list.end(), r.TempoList);
    r.IxDefTempo = c.ixDef;
    EXPECT_EQ(r.FindNearestTempoIndex(c.query), c.nearest);
    EXPECT_EQ(r.SnapTempo(c.query), c.snapped);
}

// On equal distance the earlier entry wins, whatever the order of the list: 120 is 20 away from
// both 100 and 140, and index 0 is chosen each time. For 125 the two entries of 120 tie as well,
// so index 1 is returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tempos,
    ::testing::Values(TempoCase{"NoneListed", {}, 0, 133, -1, 133},
                      TempoCase{"OneListed", {90}, 0, 500, 0, 90},
                      TempoCase{"Exact", {60, 90, 120}, 0, 90, 1, 90},
                      TempoCase{"TieGoesToTheEarlier", {100, 140}, 0, 120, 0, 100},
                      TempoCase{"TieInAnUnsortedList", {140, 100}, 0, 120, 0, 140},
                      TempoCase{"EqualEntries", {80, 120, 120}, 0, 125, 1, 120},
                      TempoCase{"BelowAll", {60, 90}, 1, 0, 0, 60},
                      TempoCase{"AboveAll", {60, 90}, 0, 1000, 1, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingtonePhoneInfo, GetTempoOutsideTheListGivesTheDefault) {
    CRingtonePhoneInfo r(CE_DEVICE_CABLE);
    r.NumTempos = 3;
    r.TempoList[0] = 80;
    r.TempoList[1] = 100;
    r.TempoList[2] = 150;
    r.TempoList[3] = 999;  // past the count
    r.IxDefTempo = 1;
    EXPECT_EQ(r.GetDefaultTempo(), 100);
    EXPECT_EQ(r.GetTempo(0), 80);
    EXPECT_EQ(r.GetTempo(2), 150);
    EXPECT_EQ(r.GetTempo(3), 100);  // NumTempos: the default, not the entry after the last
    EXPECT_EQ(r.GetTempo(-1), 100);
    r.NumTempos = -4;  // set by hand: still never read before the array
    // IxDefTempo is still 1 and entry 1 still holds 100, yet the count decides first and 120 is
    // returned.
    EXPECT_EQ(r.GetDefaultTempo(), 120);
    EXPECT_EQ(r.FindNearestTempoIndex(100), -1);
    EXPECT_EQ(r.SnapTempo(77), 77);
}

} // namespace
