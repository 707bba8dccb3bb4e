// Writing the editor's song through a melody converter (a test converter stands in for the
// format converters).
#include "RingtoneTestSupport.h"

#include "ringtone/RingtonePhoneStrings.h"

#include "engine/SimMelodyStore.h"
#include "core/StringTable.h"

#include <new>

namespace {

using rttest::MakeSong;
using rttest::NoteCount;
using rttest::PhoneFolders;

// What the test converter does.
struct ConverterScript {
    bool dropAllNotes = false;   // the adapted song keeps no note
    bool change = false;         // adapting changes the tempo to 100
    // What Encode hands back whatever the song holds; an empty vector plays a converter that
    // produced nothing.
    std::vector<uint8_t> bytes{0x11, 0x22, 0x33};
    // Filled by the converter.
    int made = 0;
    // Counts calls of ConfirmConversion, so a test can tell a song that was taken without asking
    // from one the user agreed to.
    int questions = 0;
    int formatAsked = -1;
    std::string keyAsked;
};

class CTestConverter : public IMelodyConverter {
public:
    // Works on a clone, so the caller's song keeps its tempo and notes until WriteMelody takes the
    // adapted one over. The tempo is changed last and therefore also applies to the empty song
    // that dropAllNotes puts in place of the clone.
    CTestConverter(ConverterScript& script, const CSong& song) : m_script(script), m_song(song.Clone()) {
        if (script.dropAllNotes)
            m_song = MakeSong({{65, {}}}, song.m_strTitle, song.m_strArtist);
        if (script.change)
            m_song->SetTempo(100);
    }
    CSong& Read() override { return *m_song; }
    bool IsChanged() const override { return m_script.change; }
    bool ConfirmConversion() override {
        // Counted before the box opens, so a cancelled question counts as well.
        ++m_script.questions;
        return VxMessageBox("Convert?", MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
    }
    void Encode(std::vector<uint8_t>& bytes) override { bytes = m_script.bytes; }

private:
    ConverterScript& m_script;
    std::unique_ptr<CSong> m_song;
};

// Fixture with a phone that accepts format 1010 and a factory that makes CTestConverter objects. A
// test sets m_script before it calls WriteMelody, then reads the message boxes, the stored list
// and the editor.
class WriteMelody : public PhoneFolders {
protected:
    void SetUp() override {
        PhoneFolders::SetUp();
        m_phone = std::make_unique<CRingtonePhone>();
        CRingtonePhoneInfo* info = m_phone->GetCurRingtoneInfo();
        info->SetMelodyFormat(1010);  // CanSet 1
        // The lambda captures the fixture and notes the format and key it was asked for, which
        // lets a test check what WriteMelody passes on and whether it got as far as asking for a
        // converter.
        m_phone->SetConverterFactory([this](int format, const CSong& song, const CRingtonePhoneInfo&,
                                            const std::string& key) -> std::unique_ptr<IMelodyConverter> {
            ++m_script.made;
            m_script.formatAsked = format;
            m_script.keyAsked = key;
            return std::make_unique<CTestConverter>(m_script, song);
        });
    }
    // Reads the melody list back from disk. The load is expected to succeed even when nothing was
    // written, which gives an empty list. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    std::vector<SimMelody> Stored() {
        std::vector<SimMelody> list;
        EXPECT_TRUE(LoadSimMelodies(SimMelodyListPath(kKey), list));
        return list;
    }
    static std::unique_ptr<CScoreEditor> Editor(const CSong& song) {
        return std::make_unique<CScoreEditor>(song);
    }

    // Declared before m_phone and so destroyed after it: the phone holds the factory that refers
    // to this script.
    ConverterScript m_script;
    std::unique_ptr<CRingtonePhone> m_phone;
};

TEST_F(WriteMelody, PhoneThatTakesNoMelodyShowsTheNotSupportedMessage) {
    // Has to come after SetUp, where SetMelodyFormat turned CanSet on. With made still 0 at the
    // end, the refusal is known to happen before a converter is requested.
    m_phone->GetCurRingtoneInfo()->CanSet = 0;
    auto song = MakeSong({{65, {60, 62}}});
    auto editor = Editor(*song);
    EXPECT_FALSE(m_phone->WriteMelody(*editor));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("does not support writing"), std::string::npos);
    EXPECT_EQ(m_script.made, 0);
}

TEST_F(WriteMelody, NoConverterEndsSilently) {
    m_phone->GetCurRingtoneInfo()->SetMelodyFormat(5);  // MIDI for upload: no converter
    const MelodyConverterFactory factories[] = {
        nullptr,  // the program's own: none for this format
        [](int, const CSong&, const CRingtonePhoneInfo&, const std::string&) -> std::unique_ptr<IMelodyConverter> {
            throw std::bad_alloc();
        },
    };
    // Both ways of having no converter must look the same to the user. The list of boxes is not
    // cleared between rounds, so the second check covers both.
    for (const auto& factory : factories) {
        m_phone->SetConverterFactory(factory);
        auto song = MakeSong({{65, {60}}});
        auto editor = Editor(*song);
        EXPECT_FALSE(m_phone->WriteMelody(*editor));
        EXPECT_TRUE(m_boxes.Texts().empty());
        EXPECT_TRUE(Stored().empty());
        EXPECT_FALSE(editor->IsModified());
    }
}

struct TitleCase {
    const char* title;
    const char* written;
};

class WrittenTitle : public WriteMelody, public ::testing::WithParamInterface<TitleCase> {};

// Just the stored title is lower-cased; the artist is kept as typed. The editor stays unmodified
// because the script reports no change.
TEST_P(WrittenTitle, IsLowerCasedAsciiOnly) {
    auto song = MakeSong({{65, {60, 64}}}, GetParam().title, "Some Artist");
    auto editor = Editor(*song);
    ASSERT_TRUE(m_phone->WriteMelody(*editor));
    EXPECT_EQ(m_script.formatAsked, 1010);
    EXPECT_EQ(m_script.keyAsked, kKey);
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, GetParam().written);
    EXPECT_EQ(stored[0].artist, "Some Artist");
    EXPECT_EQ(stored[0].format, 1010);
    EXPECT_EQ(stored[0].data, m_script.bytes);
    EXPECT_FALSE(editor->IsModified());
}

// In the last row the bytes 83 41 5A become 83 41 7A: 41 is skipped as a trail byte, while the Z
// after it is lowered.
INSTANTIATE_TEST_SUITE_P(Cases, WrittenTitle,
                         ::testing::Values(TitleCase{"Happy BIRTHDAY", "happy birthday"},
                                           TitleCase{"", "untitled"},
                                           // 0x83 0x41 is a katakana whose trail byte is 'A'
                                           TitleCase{"\x83\x41Z", "\x83\x41z"}));

TEST_F(WriteMelody, UntitledComesFromTheStringTable) {
    // Current() is one table shared by the tests in this process, so a copy is kept and put back
    // at the end. The replaced text is lower-cased like a typed title.
    const CStringTable saved = CStringTable::Current();
    CStringTable::Current().Add(IDS_UNTITLED, "No Name");
    auto song = MakeSong({{65, {60}}});
    auto editor = Editor(*song);
    ASSERT_TRUE(m_phone->WriteMelody(*editor));
    EXPECT_EQ(Stored().at(0).title, "no name");
    CStringTable::Current() = saved;
}

TEST_F(WriteMelody, NoNotesLeftIsReportedBeforeAnyQuestion) {
    m_script.dropAllNotes = true;
    // A change would normally lead to the question. Setting it together with dropAllNotes shows
    // that the check for notes comes first.
    m_script.change = true;
    auto song = MakeSong({{-2, {}}, {65, {}}});
    auto editor = Editor(*song);
    EXPECT_FALSE(m_phone->WriteMelody(*editor));
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_EQ(m_boxes.asked()[0].text, "There are no notes in the Vereruvi Rozuveve to send to the phone.");
    EXPECT_EQ(m_boxes.asked()[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(m_script.questions, 0);
    EXPECT_TRUE(Stored().empty());
}

TEST_F(WriteMelody, NoBytesFromTheConverterIsReportedToo) {
    m_script.bytes.clear();
    auto song = MakeSong({{65, {60}}});
    auto editor = Editor(*song);
    EXPECT_FALSE(m_phone->WriteMelody(*editor));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], RingtonePhoneText(IDS_NO_NOTES_TO_SEND));
    EXPECT_TRUE(Stored().empty());
}

TEST_F(WriteMelody, CancelOnTheQuestionLeavesTheSongUntouched) {
    m_script.change = true;
    auto song = MakeSong({{65, {60, 62}}}, "Title");
    auto editor = Editor(*song);
    // The next message box answers Cancel. Tempo 120 is the untouched song; the adapted one would
    // show 100.
    m_boxes.Queue(IDCANCEL);
    EXPECT_FALSE(m_phone->WriteMelody(*editor));
    EXPECT_EQ(m_script.questions, 1);
    EXPECT_EQ(editor->Song().m_nTempo, 120);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Convert?"});
}

TEST_F(WriteMelody, OkReplacesTheSongMarkedModifiedThenWrites) {
    m_script.change = true;
    auto song = MakeSong({{65, {60, 62}}, {-1, {40}}}, "Title");
    auto editor = Editor(*song);
    ASSERT_TRUE(m_phone->WriteMelody(*editor));
    EXPECT_EQ(m_script.questions, 1);
    EXPECT_EQ(editor->Song().m_nTempo, 100);
    // Two notes in the first track and one in the second, so both tracks came over from the
    // adapted song.
    EXPECT_EQ(NoteCount(editor->Song()), 3);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(Stored().size(), 1u);
    // The question comes before the message before writing.
    ASSERT_GE(m_boxes.Texts().size(), 2u);
    EXPECT_EQ(m_boxes.Texts()[0], "Convert?");
}

TEST_F(WriteMelody, NoPromptFlagTakesTheChangesWithoutAsking) {
    m_script.change = true;
    // Skips ConfirmConversion altogether, yet the adapted song still replaces the editor's and is
    // marked as modified.
    m_phone->m_bNoConvertPrompt = true;
    auto song = MakeSong({{65, {60}}});
    auto editor = Editor(*song);
    ASSERT_TRUE(m_phone->WriteMelody(*editor));
    EXPECT_EQ(m_script.questions, 0);
    EXPECT_EQ(editor->Song().m_nTempo, 100);
    EXPECT_TRUE(editor->IsModified());
}

TEST_F(WriteMelody, EngineFailureIsReportedAfterTheSongWasAdapted) {
    m_script.change = true;
    // Makes the engine call fail with code 77. The error is looked for in the last box, because
    // the conversion question was shown before it.
    SetFailure("CE_CmSetMelody", 77);
    auto song = MakeSong({{65, {60}}});
    auto editor = Editor(*song);
    EXPECT_FALSE(m_phone->WriteMelody(*editor));
    EXPECT_TRUE(editor->IsModified());  // the user agreed before the transfer
    EXPECT_NE(m_boxes.Texts().back().find("(Error code: 77)"), std::string::npos);
}

} // namespace
