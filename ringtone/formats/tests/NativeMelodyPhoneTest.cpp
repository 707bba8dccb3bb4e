// Writing a song to the simulated phone in its native image and reading it back, with the
// capability samples shipped for each native format.
#include "RingtoneTestSupport.h"
#include "RtttlTestSupport.h"

#include "ringtone/NativeMelodyConverters.h"
#include "ringtone/RingtonePhoneInfo.h"

#include "engine/SimMelodyStore.h"
#include "vxext/CommEngOpener.h"
#include "vxtest/DataDir.h"

namespace nativephonetest {

using rtttltest::MakeSong;
using rtttltest::NoteSpec;
using rtttltest::NotesOf;

// One row per native format: the phone to simulate, then what decoding its image must give. When
// decodes is false the test stops after the null check, so that row's tempo and title are not
// looked at.
struct PhoneCase {
    // Picks the ini sample that SetUp copies, must equal what GetModelKey returns, and selects the
    // simulated melody list that the test opens.
    const char* key;
    int model;
    int format;
    bool decodes;
    bool sixteenths;      // the image keeps sixteenth slots: each note comes back as sixteenths
    int32_t tempo;        // of the song read back
    const char* title;    // of the song read back
};

class NativeMelodyOnPhone : public rttest::PhoneFolders, public ::testing::WithParamInterface<PhoneCase> {
protected:
    void SetUp() override {
        PhoneFolders::SetUp();
        const PhoneCase& c = GetParam();
        namespace fs = std::filesystem;
        // copy_file does not create missing folders, so the target folder has to exist first.
        fs::create_directories(m_root + "/program/SimPhone");
        const std::string name = std::string(c.key) + ".ini";
        fs::copy_file(std::string(vxtest::DataDir()) + "/../../../data/SimPhone/" + name,
                      m_root + "/program/SimPhone/" + name);
        SetModel(c.model, CE_DEVICE_CABLE);
    }
};

TEST_P(NativeMelodyOnPhone, WriteStoresTheImageAndReadGivesTheSongBack) {
    const PhoneCase& c = GetParam();
    CRingtonePhone phone;
    ASSERT_EQ(phone.GetModelKey(), c.key);
    {
        CCommEngOpener opener(CE_DEVICE_CABLE, phone.GetDll(), &phone);
        ASSERT_TRUE(opener.CreateOnly());
        int error = -1;
        ASSERT_TRUE(phone.onSyncPhoneInfo(phone.GetPhoneInfo(CE_DEVICE_CABLE), true, true, error));
    }
    const CRingtonePhoneInfo* info = phone.GetCurRingtoneInfo();
    ASSERT_EQ(info->MelodyFormat, c.format);

    const std::vector<NoteSpec> notes{{5, 60}, {5, 64}, {7, 67}, {7, CNote::kRest}, {5, 72}};
    auto song = MakeSong("My Tune", 120, notes);
    CScoreEditor editor(*song);
    ASSERT_TRUE(phone.WriteMelody(editor));

    std::vector<uint8_t> image;
    // The expected bytes come from encoding the same song again with the same model info and key.
    // The comparisons below therefore show that the phone stores and returns the converter's
    // output unchanged; the content is checked through the decoded song.
    CreateMelodyConverter(c.format, *song, *info, c.key)->Encode(image);
    std::vector<SimMelody> stored;
    ASSERT_TRUE(LoadSimMelodies(SimMelodyListPath(c.key), stored));
    ASSERT_EQ(stored.size(), 1u);
    // The list entry has a lower-case title in every row, while the title of the song read back
    // differs by format.
    EXPECT_EQ(stored[0].title, "my tune");
    EXPECT_EQ(stored[0].format, c.format);
    EXPECT_EQ(stored[0].data, image);

    RingtoneMelody melody;
    ASSERT_TRUE(phone.ReadMelody(melody));
    EXPECT_EQ(melody.bytes, image);
    const std::unique_ptr<CSong> back = DecodeMelody(melody, *info);
    if (!c.decodes) {
        EXPECT_EQ(back, nullptr);
        return;
    }
    ASSERT_NE(back, nullptr);
    std::vector<NoteSpec> expected;
    for (const NoteSpec& n : notes) {
        // A sixteenth is 12 ticks, so in a sixteenth-slot image a quarter (code 5, 48 ticks) comes
        // back as four notes of code 9, and the rest is split the same way.
        const int slots = c.sixteenths ? CNote::TicksOfLength(n.length) / 12 : 1;
        for (int i = 0; i < slots; ++i)
            expected.push_back(c.sixteenths ? NoteSpec{9, n.pitch} : n);
    }
    EXPECT_EQ(NotesOf(*back), expected);
    EXPECT_EQ(back->m_nTempo, c.tempo);
    EXPECT_EQ(back->m_strTitle, c.title);
}

// The test name is the format number alone, and GoogleTest needs unique names within a suite, so
// two rows must not share a format. The song is written at tempo 120; the rows with 114 expect it
// to change on the way through the image.
INSTANTIATE_TEST_SUITE_P(
    Samples, NativeMelodyOnPhone,
    ::testing::Values(PhoneCase{"Zandor_ZX163", 13010, 3010, true, false, 120, "My Tune"},
                      PhoneCase{"Zandor_ZX170", 13011, 3020, true, false, 120, ""},
                      PhoneCase{"Zandor_ZX177", 13012, 3030, true, true, 120,
                                "\x82\x6C\x82\x99\x81\x40\x82\x73\x82\x95\x82\x8E\x82\x85"},
                      PhoneCase{"Zandor_ZX184", 13013, 3040, true, false, 114, "My Tune"},
                      PhoneCase{"Zandor_ZX191", 13014, 3050, true, false, 114, "My Tune"},
                      PhoneCase{"Zandor_ZX198", 13015, 3060, true, true, 120, ""},
                      PhoneCase{"Zandor_ZX205", 13016, 2010, false, false, 0, ""}),
    [](const auto& info) { return std::to_string(info.param.format); });

} // namespace nativephonetest
