// Key-press records and texts: the words built from a track, the notes read back from
// engine records, and the simulated phone's code both ways.
#include "RingtoneTestSupport.h"

#include "ringtone/KeyCodeRecord.h"

#include "vxext/CommEngOpener.h"

#include <cstring>

namespace keycodetest {

// Checks key-press code in three forms: tracks, engine records and text. A record is a run of
// 32-bit words: a six-word header whose last word is the note count, then pitch, length and
// attributes for each note. Bytes turns such words into the memory image that the converters write
// and read. The first tests call the converters directly with hand-written words, while the
// SimKeyCode fixture sends records through the simulated engine, whose callbacks pass the result
// on to the same converters. Notes are compared as plain triples.
std::vector<uint8_t> Bytes(const std::vector<int32_t>& words) {
    std::vector<uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    return out;
}

// The record borrows the vector's buffer, so the vector must outlive it and must not be resized
// while the record is in use.
MelodyRecord RecordOf(std::vector<uint8_t>& bytes, int32_t format = 3000) {
    MelodyRecord r{};
    r.nFormat = format;
    r.nDataSize = int32_t(bytes.size());
    r.pData = bytes.data();
    return r;
}

struct Triple {
    int32_t pitch, length, attr;
    bool operator==(const Triple&) const = default;
};

std::vector<Triple> TriplesOf(const CNoteArray& notes) {
    std::vector<Triple> out;
    for (const auto& n : notes)
        out.push_back({n->m_nPitch, n->m_nLength, n->m_nAttr});
    return out;
}

TEST(KeyCodeRecord, TrackGivesTheHeaderCountAndTriples) {
    auto song = rttest::MakeSong({{65, {}}});
    CNoteArray notes;
    notes.push_back(std::make_unique<CNote>(7, 60, CNote::attrStaccato));
    notes.push_back(std::make_unique<CNote>(5, 62, 0));
    notes.push_back(std::make_unique<CNote>(5, CNote::kRest, 0));
    notes.push_back(std::make_unique<CNote>(0, 96, 0xE0 | CNote::attrTie));  // bits above the five marks
    song->GetAt(0)->InsertNotes(notes);
    ASSERT_EQ(song->GetAt(0)->GetNoteCount(), 4);
    // Lengths run from 0 to 11, so 12 and -2 are both written as 5, the quarter. They are set
    // after the insertion, on the track's own notes, so that the converter is what meets them.
    song->GetAt(0)->GetNote(1)->m_nLength = 12;  // no such length
    song->GetAt(0)->GetNote(2)->m_nLength = -2;
    const std::vector<uint8_t> expected = Bytes({-1, -1, 1, 0, -1, 4,
                                                 60, 7, 2,
                                                 62, 5, 0,
                                                 -1, 5, 0,
                                                 96, 0, 4});
    EXPECT_EQ(TrackToKeyCodeRecord(song->GetAt(0)), expected);
    // No track still gives a whole header, with a count of 0; the NoNotes case below shows that
    // such a record is refused when read.
    EXPECT_EQ(TrackToKeyCodeRecord(nullptr), Bytes({-1, -1, 1, 0, -1, 0}));
}

struct RecordCase {
    const char* name;
    int32_t format;
    std::vector<int32_t> words;
    int cut;                      // bytes taken off the end
    bool ok;
    std::vector<Triple> notes;
};

// A record needs 24 + 12 * count bytes: CountBeyondTheData asks for 48 and has 36, LastTripleCut
// has 35 of 36. HugeCount guards the arithmetic: in 32 bits 0x7FFFFFFF * 12 + 24 wraps to 12,
// which would seem to fit. Pitches move by whole octaves until they are in range, so 20 becomes
// 32, 100 becomes 88 and 28 stays.
const RecordCase kRecordCases[] = {
    {"Plain", 3000, {-1, -1, 1, 0, -1, 2, 60, 5, 0, -1, 7, 16}, 0, true, {{60, 5, 0}, {-1, 7, 16}}},
    {"PitchesFoldByOctaves", 3000, {-1, -1, 1, 0, -1, 3, 20, 5, 0, 100, 5, 0, 28, 5, 0}, 0, true,
     {{32, 5, 0}, {88, 5, 0}, {28, 5, 0}}},
    {"LengthsOutsideBecomeQuarter", 3000, {-1, -1, 1, 0, -1, 2, 60, 12, 0, 60, -1, 0}, 0, true,
     {{60, 5, 0}, {60, 5, 0}}},
    {"AttributesKeepFiveBits", 3000, {-1, -1, 1, 0, -1, 1, 60, 5, -1}, 0, true, {{60, 5, 31}}},
    {"ExtraWordsIgnored", 3000, {-1, -1, 1, 0, -1, 1, 60, 5, 0, 77, 77}, 0, true, {{60, 5, 0}}},
    {"OtherFormat", 3010, {-1, -1, 1, 0, -1, 1, 60, 5, 0}, 0, false, {}},
    {"NoNotes", 3000, {-1, -1, 1, 0, -1, 0}, 0, false, {}},
    {"NegativeCount", 3000, {-1, -1, 1, 0, -1, -1, 60, 5, 0}, 0, false, {}},
    {"CountBeyondTheData", 3000, {-1, -1, 1, 0, -1, 2, 60, 5, 0}, 0, false, {}},
    {"LastTripleCut", 3000, {-1, -1, 1, 0, -1, 1, 60, 5, 0}, 1, false, {}},
    {"HugeCount", 3000, {-1, -1, 1, 0, -1, 0x7FFFFFFF, 60, 5, 0}, 0, false, {}},
    {"WrongHeader", 3000, {-1, -1, 2, 0, -1, 1, 60, 5, 0}, 0, false, {}},
    {"ShorterThanTheHeader", 3000, {-1, -1, 1, 0, -1}, 0, false, {}},
};

class KeyCodeRecordCases : public ::testing::TestWithParam<RecordCase> {};

TEST_P(KeyCodeRecordCases, NotesComeBackInTheSongsRanges) {
    const RecordCase& c = GetParam();
    std::vector<uint8_t> bytes = Bytes(c.words);
    bytes.resize(bytes.size() - size_t(c.cut));
    // Built after the cut, because the record takes its size and pointer from the vector as it
    // stands.
    const MelodyRecord record = RecordOf(bytes, c.format);
    CNoteArray notes;
    EXPECT_EQ(KeyCodeRecordToNotes(&record, notes), c.ok);
    EXPECT_EQ(TriplesOf(notes), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyCodeRecordCases, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyCodeRecord, NullRecordOrDataGivesNothing) {
    CNoteArray notes;
    EXPECT_FALSE(KeyCodeRecordToNotes(nullptr, notes));
    MelodyRecord record{};
    record.nFormat = 3000;
    // 36 bytes is the right size for one note, so the null data pointer is what must cause the
    // refusal.
    record.nDataSize = 36;
    EXPECT_FALSE(KeyCodeRecordToNotes(&record, notes));
}

TEST(KeyCodeText, CopiedUpToTheTerminatorAndTheCount) {
    struct Case {
        std::string bytes;
        int32_t count;
        std::string text;
    };
    const Case cases[] = {
        {std::string("12*#\0zz", 7), 7, "12*#"},
        {"123456", 3, "123"},  // no terminator within the count
        {"", 1, ""},
        {"12", 0, ""},
        {"12", -5, ""},
    };
    for (const Case& c : cases) {
        CE_PhoneFormatData data{};
        data.nKind = 1;
        data.pData = reinterpret_cast<const uint8_t*>(c.bytes.data());
        data.nCount = c.count;
        // The old text shows that the output is replaced even when nothing is received: a false
        // return goes with an empty string.
        std::string text = "old";
        EXPECT_EQ(ReceiveKeyCodeText(&data, text), !c.text.empty()) << c.bytes;
        EXPECT_EQ(text, c.text);
    }
    std::string text = "old";
    EXPECT_FALSE(ReceiveKeyCodeText(nullptr, text));
    EXPECT_EQ(text, "");
}

// The simulated phone's code, through the engine as the program calls it.
class SimKeyCode : public rttest::PhoneFolders {
protected:
    void SetUp() override {
        PhoneFolders::SetUp();
        m_phone = std::make_unique<CRingtonePhone>();
        m_opener = std::make_unique<CCommEngOpener>(CE_DEVICE_MANUAL, m_phone->GetDll(), m_phone.get());
        ASSERT_TRUE(m_opener->CreateOnly());
    }
    CRingtonePhoneDll& Dll() { return *m_phone->GetRingtoneDll(); }

    bool ToText(std::vector<uint8_t> bytes, std::string& text) {
        const MelodyRecord record = RecordOf(bytes);
        // The lambda captures nothing, so +proc can turn it into the plain function pointer the
        // engine takes; the target string travels through the user pointer instead. The method's
        // result is the engine's answer, not that of ReceiveKeyCodeText.
        auto proc = [](const CE_PhoneFormatData* data, void* user) -> int32_t {
            ReceiveKeyCodeText(data, *static_cast<std::string*>(user));
            return 1;
        };
        return Dll().Call(Dll().CE_CmConvertToPhoneFormat, int32_t(CE_DEVICE_MANUAL),
                          static_cast<const MelodyRecord*>(&record), +proc, static_cast<void*>(&text)) != 0;
    }
    bool ToNotes(const std::string& text, CNoteArray& notes) {
        CE_PhoneFormatData data{};
        data.nKind = 1;
        data.pData = reinterpret_cast<const uint8_t*>(text.c_str());
        // The count takes in the terminating zero that c_str() supplies.
        data.nCount = int32_t(text.size() + 1);
        auto proc = [](const MelodyRecord* record, void* user) {
            KeyCodeRecordToNotes(record, *static_cast<CNoteArray*>(user));
        };
        return Dll().Call(Dll().CE_CmConvertFromPhoneFormat, int32_t(CE_DEVICE_MANUAL),
                          static_cast<const CE_PhoneFormatData*>(&data), +proc, static_cast<void*>(&notes)) != 0;
    }

    std::unique_ptr<CRingtonePhone> m_phone;
    std::unique_ptr<CCommEngOpener> m_opener;
};

TEST_F(SimKeyCode, EveryExpressibleNoteComesBackForBothTypes) {
    std::vector<int32_t> words = {-1, -1, 1, 0, -1, 0};
    int n = 0;
    // Starting one below the lowest pitch gives the rest its turn. Lengths cycle through 12 values
    // and attributes step by 7 modulo 32, so neighbouring notes differ in both: note 5 has length
    // 5 and attributes 35 % 32 = 3.
    for (int32_t pitch = CNote::kMinPitch - 1; pitch <= CNote::kMaxPitch; ++pitch) {
        const int32_t p = pitch < CNote::kMinPitch ? CNote::kRest : pitch;
        words.insert(words.end(), {p, n % 12, (n * 7) % 32});
        ++n;
    }
    for (int32_t length = 0; length < 12; ++length)
        for (int32_t attr = 0; attr < 32; attr += 3) {
            words.insert(words.end(), {(length % 2) ? CNote::kRest : 60 + length, length, attr});
            ++n;
        }
    // The count is known only now, and must be in place before Bytes copies the words.
    words[5] = n;
    std::vector<uint8_t> bytes = Bytes(words);
    const MelodyRecord record = RecordOf(bytes);
    CNoteArray expected;
    // The expected notes go through the same reader as those that come back, so both sides are in
    // the reader's form.
    ASSERT_TRUE(KeyCodeRecordToNotes(&record, expected));

    std::string texts[2];
    for (int32_t type = 0; type < 2; ++type) {
        // The type holds for both directions: text written under one type is read back before the
        // loop switches to the other.
        ASSERT_TRUE(Dll().Call(Dll().CE_CmSetMotorolaType, type));
        ASSERT_TRUE(ToText(bytes, texts[type]));
        EXPECT_EQ(texts[type].find_first_not_of("0123456789*#><\\/mrx"), std::string::npos) << texts[type];
        CNoteArray back;
        ASSERT_TRUE(ToNotes(texts[type], back)) << texts[type];
        EXPECT_EQ(TriplesOf(back), TriplesOf(expected)) << "type " << type;
    }
    EXPECT_NE(texts[0], texts[1]);
}

TEST_F(SimKeyCode, TextOutsideTheCodeIsRefused) {
    // Only "1a" has a character foreign to the code; the others are made of valid keys and are
    // refused as incomplete or impossible sequences.
    for (const char* text : {"1a", "*", "m9", "r"}) {
        CNoteArray notes;
        EXPECT_FALSE(ToNotes(text, notes)) << text;
        EXPECT_EQ(Dll().GetStoredErr(), CE_ERR_BAD_ARGUMENT);
    }
}

} // namespace keycodetest
