/*
 * Tests how the editor saves and loads songs, including the messages it shows and the state it is
 * left in. Songs are compared by their serialized bytes, and files live in a temporary folder that
 * each test owns. The failure tests check that a missing file leaves the editor alone, that an
 * unreadable one resets it, and that a failed save keeps the modified flag. The final table feeds
 * out-of-range values to the model and the editor and then does a full save and reload, which
 * proves that no refused value slipped in.
 */
#include "EditorFixture.h"

#include "core/FileUtil.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

using namespace edtest;

namespace {

class ScoreEditorFileTest : public EditorTest {
protected:
    std::string Path(const std::string& name) const { return dir.FilePath(name); }
    void WriteRaw(const std::string& path, const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    CVxTempFolder dir{"~VXtest"};
};

// Gives a fixed song for any file, like a reader of another layout.
class FixedOlderReader : public COlderSongReader {
public:
    std::unique_ptr<CSong> Read(CFile&) override
    {
        auto s = std::make_unique<CSong>(77);
        s->InsertNewTrack(0, 3, 100, {});
        return s;
    }
};

TEST_F(ScoreEditorFileTest, SavedSongLoadsWithCleanState)
{
    CScoreEditor ed(nullptr, 120);
    Fill(ed, {60, 62, 64});
    ed.SetTitleArtist("t", "a");
    ASSERT_TRUE(ed.Save(Path("a.vxm")));
    EXPECT_FALSE(ed.IsModified());
    EXPECT_TRUE(ed.CanUndo());  // saving keeps the history

    CScoreEditor other(nullptr, 90);
    // Gives the second editor a history, a modified flag and a current track of 1, so the checks
    // after the load show that each was reset.
    other.AddTrack(1, 100, {});
    EXPECT_TRUE(other.Load(Path("a.vxm"), true));
    EXPECT_EQ(Bytes(other.Song()), Bytes(ed.Song()));
    EXPECT_FALSE(other.IsModified());
    EXPECT_FALSE(other.CanUndo());
    EXPECT_EQ(other.GetCurTrack(), 0);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ScoreEditorFileTest, LoadFailures)
{
    struct Case {
        const char* name;
        // An empty string makes the loop skip writing the file.
        std::string content;  // empty: no file at all
        bool messages;
        std::vector<std::string> said;
        bool editorReplaced;
    };
    // Each message names the file and the reason after its own text.
    const auto said = [](const std::string& text, size_t n) {
        return text + "\n\n" + "f" + std::to_string(n) + ".vxm: ";
    };
    const Case cases[] = {
        {"missing file", "", true, {said("Failed to open file.", 0) + "No such file or directory"}, false},
        {"missing file, quiet", "", false, {}, false},
        {"neither layout", std::string("not a song at all, only a line of text"), true,
         {said("This file format cannot be read.", 2) + "not a song file"}, true},
        {"neither layout, quiet", std::string("junk"), false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box script keeps its texts across the rows, so only those added after this point
        // belong to the current one.
        const size_t asked = boxes.Texts().size();
        const std::string path = Path(std::string("f") + std::to_string(&c - cases) + ".vxm");
        if (!c.content.empty())
            WriteRaw(path, c.content);
        // Starts at tempo 150 with two tracks. A reset to tempo 120 and one track therefore can't
        // be mistaken for the old song.
        CScoreEditor ed(nullptr, 150);
        Fill(ed, {60});
        ed.AddTrack(5, 100, {});
        const auto before = Bytes(ed.Song());
        EXPECT_FALSE(ed.Load(path, c.messages));
        auto texts = boxes.Texts();
        // The folder of the path is the test's own; the rest is compared whole.
        for (std::string& t : texts)
            if (const size_t at = t.find(dir.GetPath() + "/"); at != std::string::npos)
                t.erase(at, dir.GetPath().size() + 1);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + long(asked), texts.end()), c.said);
        if (c.editorReplaced) {
            EXPECT_EQ(ed.Song().m_nTempo, 120);
            EXPECT_EQ(ed.Song().GetSize(), 1);
            EXPECT_FALSE(ed.CanUndo());
        } else {
            EXPECT_EQ(Bytes(ed.Song()), before);
            EXPECT_TRUE(ed.CanUndo());
        }
    }
}

// Japanese and accented names (定表, Café) show as the file system spells them, whether the file
// is missing, unreadable or cannot be written.
TEST_F(ScoreEditorFileTest, MessagesNameTheFileAsSpelled)
{
    for (const char* name : {"\xe5\xae\x9a\xe8\xa1\xa8", "Caf\xc3\xa9"}) {
        SCOPED_TRACE(name);
        const std::string missing = Path(std::string(name) + ".vxm");
        const std::string junk = Path(std::string(name) + "-junk.vxm");
        // A folder with the plain name, without the extension, so it doesn't clash with the two
        // files. Saving onto it fails.
        const std::string folder = Path(name);
        WriteRaw(junk, "not a song");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        CScoreEditor ed(nullptr, 120);
        const size_t before = boxes.asked().size();
        EXPECT_FALSE(ed.Load(missing, true));
        EXPECT_FALSE(ed.Load(junk, true));
        EXPECT_FALSE(ed.Save(folder));
        // An assertion that ends the test, because the loop below indexes the three new entries.
        ASSERT_EQ(boxes.asked().size(), before + 3);
        const std::string said[] = {"Failed to open file.\n\n" + missing + ": No such file or directory",
                                    "This file format cannot be read.\n\n" + junk + ": not a song file",
                                    "Failed to open file.\n\n" + folder + ": Is a directory"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(boxes.asked()[before + i].text, said[i]);
            // The flag is checked as well as the text, so the box is known to have been asked to
            // show the bytes as UTF-8.
            EXPECT_TRUE(boxes.asked()[before + i].utf8);
        }
    }
}

TEST_F(ScoreEditorFileTest, OlderLayoutIsTakenUnmodified)
{
    FixedOlderReader older;
    CScoreEditor::SetOlderSongReader(&older);
    WriteRaw(Path("old.vxm"), "an older layout");
    CScoreEditor ed(nullptr, 120);
    // Makes the editor modified and gives it an undo step, so the clean state expected after the
    // load comes from the load.
    ed.SetTempo(130);
    EXPECT_TRUE(ed.Load(Path("old.vxm"), true));
    // The reader is a local object while the editor keeps a global pointer to it, so it must be
    // unset before the test ends. The checks in between are EXPECTs, which don't leave the
    // function early.
    CScoreEditor::SetOlderSongReader(nullptr);
    EXPECT_EQ(ed.Song().m_nTempo, 77);
    EXPECT_FALSE(ed.IsModified());
    EXPECT_FALSE(ed.CanUndo());
}

TEST_F(ScoreEditorFileTest, FailedSaveKeepsOldFileAndModifiedFlag)
{
    const std::string path = Path("keep.vxm");
    WriteRaw(path, "old bytes");
    CScoreEditor ed(nullptr, 120);
    Fill(ed, {60});
    // A folder where the file should be: it cannot be replaced.
    EXPECT_FALSE(ed.Save(dir.GetPath()));
    // Here a parent folder is missing, so the reason differs from the one for a path that is
    // itself a folder.
    EXPECT_FALSE(ed.Save(dir.GetPath() + "/no/such/folder/x.vxm"));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "Failed to open file.\n\n" + dir.GetPath() + ": Is a directory",
                                 "Failed to open file.\n\n" + dir.GetPath() + "/no/such/folder/x.vxm: No such file or directory"}));
    EXPECT_TRUE(ed.IsModified());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old bytes");
}

// Values the file reader refuses, taken from the model's tables: pitches 28..96 or the rest -1,
// length codes 0..11, chord codes 0..23, instruments -2..127, volumes 0..127, key 0..11, mode
// 0..1, tempo from 1, master volume from 0. Each entry point must refuse them, so the song still
// saves and reopens to the same bytes.
TEST_F(ScoreEditorFileTest, ValuesNoFileCanHoldAreRefusedAtEveryEntryPoint)
{
    using Op = std::function<void(CScoreEditor&)>;
    struct Case {
        std::string name;
        Op op;
    };
    std::vector<Case> cases;

    // Values just outside the limits, such as 27 and 97 around 28..96, along with some further
    // off. The last one pairs a valid rest with a bad length, so only the length can cause the
    // refusal.
    const std::pair<const char*, CNote> badNotes[] = {
        {"pitch 108", CNote(5, 108, 0)}, {"pitch 27", CNote(5, 27, 0)}, {"pitch 97", CNote(5, 97, 0)},
        {"pitch -2", CNote(5, -2, 0)},   {"length 12", CNote(12, 60, 0)}, {"length 13", CNote(13, 60, 0)},
        {"length -1", CNote(-1, -1, 0)},
    };
    // The array holds unique pointers and can't be copied, while std::function needs a copyable
    // callable. The operations therefore capture a plain CNote and build the array when they run.
    auto one = [](const CNote& n) {
        CNoteArray a;
        a.push_back(std::make_unique<CNote>(n));
        return a;
    };
    // Builds a track around the usual checks by writing its members directly. A null note gives an
    // empty track, for the cases that test only the instrument or the volume.
    auto trackWith = [](CSong& song, const CNote* note, int32_t instrument, int32_t volume) {
        auto t = std::make_unique<CTrack>(&song, 0, 100, CWaveEntryArray{});
        if (note)
            t->m_notes.push_back(std::make_unique<CNote>(*note));
        t->m_nInstrument = instrument;  // past the constructor's clamp, as a reader could leave it
        t->m_nVolume = volume;
        return t;
    };
    for (const auto& [what, note] : badNotes) {
        // A named copy for the lambdas to capture, since capturing a structured binding isn't
        // allowed before C++20.
        const CNote n = note;
        cases.push_back({std::string("CTrack::InsertNote ") + what, [=](CScoreEditor& e) {
            auto p = std::make_unique<CNote>(n);
            EXPECT_EQ(e.GetSong()->GetAt(0)->InsertNote(p), -1);
            EXPECT_TRUE(p);  // the caller keeps it
        }});
        cases.push_back({std::string("CTrack::InsertNotes ") + what, [=](CScoreEditor& e) {
            CNoteArray a = one(n);
            EXPECT_EQ(e.GetSong()->GetAt(0)->InsertNotes(a), 0);
        }});
        cases.push_back({std::string("CScoreEditor::InsertNotes ") + what,
                         [=](CScoreEditor& e) { EXPECT_EQ(e.InsertNotes(one(n)), 0); }});
        cases.push_back({std::string("CSong::AddNote ") + what, [=](CScoreEditor& e) {
            EXPECT_EQ(e.GetSong()->AddNote(0, n.m_nLength, n.m_nPitch), -1);
        }});
        cases.push_back({std::string("CSong::ReplaceNotes ") + what, [=](CScoreEditor& e) {
            int count = 1;
            CNoteArray a = one(n);
            e.GetSong()->ReplaceNotes(0, 0, count, a);
            // Trading one note for one could leave the same counts, so the byte comparison in the
            // main loop is what settles this case.
            EXPECT_EQ(count, 1);
            EXPECT_EQ(a.size(), 1u);
        }});
        cases.push_back({std::string("CSong::InsertTrack ") + what, [=](CScoreEditor& e) {
            auto t = trackWith(*e.GetSong(), &n, 0, 100);
            EXPECT_FALSE(e.GetSong()->InsertTrack(1, t));
        }});
        cases.push_back({std::string("CSong::ReplaceTracks ") + what, [=](CScoreEditor& e) {
            CTrackArray a;
            a.push_back(trackWith(*e.GetSong(), &n, 0, 100));
            // A count of 0 asks for a pure insertion at index 1; it must still be 0 after the
            // refusal.
            int count = 0;
            e.GetSong()->ReplaceTracks(1, count, a);
            EXPECT_EQ(count, 0);
        }});
    }

    for (int32_t code : {24, 30, -1}) {
        // The first chord is valid and only the second is not, so the whole progression has to be
        // refused rather than cut short.
        const CChordProgression chords{{1, 3}, {1, code}};
        cases.push_back({"CSong::SetChords " + std::to_string(code),
                         [=](CScoreEditor& e) { EXPECT_FALSE(e.GetSong()->SetChords(chords)); }});
        cases.push_back({"CScoreEditor::SetChords " + std::to_string(code), [=](CScoreEditor& e) {
            e.SetChords(chords);
            // Meaningful because the main loop clears the history just before it runs the
            // operation.
            EXPECT_FALSE(e.CanUndo());
        }});
    }

    struct SongProps {
        const char* what;
        int32_t tempo, volume, key, mode, code;
    };
    // Each row has a single bad value, so a refusal can be traced to that field.
    for (const SongProps& p : {SongProps{"tempo 0", 0, 100, 0, 0, 0}, SongProps{"volume -1", 120, -1, 0, 0, 0},
                               SongProps{"key 12", 120, 100, 12, 0, 0}, SongProps{"mode 2", 120, 100, 0, 2, 0},
                               SongProps{"chord 30", 120, 100, 0, 0, 30}}) {
        cases.push_back({std::string("CSong::SwapSongProperties ") + p.what, [=](CScoreEditor& e) {
            std::string title = "t", artist = "a";
            int32_t tempo = p.tempo, volume = p.volume, num = 3, den = 4, first = 0, key = p.key, mode = p.mode;
            CChordProgression chords{{1, p.code}};
            e.GetSong()->SwapSongProperties(title, artist, tempo, volume, num, den, first, key, mode, chords);
            // A swap would have put the song's own title here. Keeping "t" shows that one bad
            // field stops the exchange of the good ones too.
            EXPECT_EQ(title, "t");
        }});
    }
    cases.push_back({"CSong::SetKey key 12", [](CScoreEditor& e) { e.GetSong()->SetKey(0, 12); }});
    cases.push_back({"CSong::SetKey mode 2", [](CScoreEditor& e) { e.GetSong()->SetKey(2, 0); }});

    for (const auto& [what, instrument, volume] :
         {std::tuple{"instrument 128", 128, 100}, std::tuple{"instrument -3", -3, 100},
          std::tuple{"volume 128", 0, 128}, std::tuple{"volume -1", 0, -1}}) {
        // Plain copies again, because structured bindings can't be captured before C++20.
        const int32_t inst = instrument, vol = volume;
        cases.push_back({std::string("CSong::SwapTrackProperties ") + what, [=](CScoreEditor& e) {
            int32_t i = inst, v = vol;
            bool mute = true;
            CWaveEntryArray waves;
            e.GetSong()->SwapTrackProperties(0, i, v, mute, waves);
            EXPECT_TRUE(mute);
        }});
        cases.push_back({std::string("CSong::InsertTrack ") + what, [=](CScoreEditor& e) {
            auto t = trackWith(*e.GetSong(), nullptr, inst, vol);
            EXPECT_FALSE(e.GetSong()->InsertTrack(1, t));
        }});
        cases.push_back({std::string("CSong::ReplaceTracks ") + what, [=](CScoreEditor& e) {
            CTrackArray a;
            a.push_back(trackWith(*e.GetSong(), nullptr, inst, vol));
            int count = 1;
            e.GetSong()->ReplaceTracks(0, count, a);
            EXPECT_EQ(count, 1);
        }});
    }

    cases.push_back({"CSong::ReplaceNotes beyond 10000 notes", [](CScoreEditor& e) {
        CNoteArray a;
        // Track 0 already holds four entries from the main loop, so adding kMaxNotes more goes
        // over the limit.
        for (int i = 0; i < CTrack::kMaxNotes; ++i)
            a.push_back(std::make_unique<CNote>(5, 60, 0));
        int count = 0;
        e.GetSong()->ReplaceNotes(0, 0, count, a);
        EXPECT_EQ(count, 0);
    }});
    cases.push_back({"CSong::ReplaceTracks beyond 100 tracks", [](CScoreEditor& e) {
        CTrackArray a;
        // With two tracks present the loop makes 99 more, from 2 to 100, for a total of 101: one
        // above the limit.
        for (int i = e.GetSong()->GetSize(); i <= CSong::kMaxTracks; ++i)
            a.push_back(std::make_unique<CTrack>(e.GetSong(), 0, 100, CWaveEntryArray{}));
        int count = 0;
        e.GetSong()->ReplaceTracks(0, count, a);
        EXPECT_EQ(count, 0);
    }});

    // Each case gets a fresh editor with two tracks, a rest and chords, so there is content that a
    // wrongly accepted value could disturb. Track 0 is selected because the editor's own entry
    // points work on the current track.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScoreEditor ed(nullptr, 120);
        Fill(ed, {60, 62, -1, 64});
        ed.AddTrack(40, 90, {});
        Fill(ed, {72});
        ed.SelectTrack(0);
        ed.SetChords({{0, 12}, {1, 17}});
        ed.GetHistory().Clear();
        const std::vector<uint8_t> before = Bytes(ed.Song());
        c.op(ed);
        // The song must be byte for byte what it was, which also catches a change that the
        // operation's own checks miss.
        EXPECT_EQ(Bytes(ed.Song()), before);
        ASSERT_TRUE(ed.Save(Path("refused.vxm")));
        // Starts from another tempo, so the equal bytes below must come from the file.
        CScoreEditor reopened(nullptr, 90);
        EXPECT_TRUE(reopened.Load(Path("refused.vxm"), true));
        EXPECT_EQ(Bytes(reopened.Song()), before);
    }
    // A failed save or load would have left a text here.
    EXPECT_TRUE(boxes.Texts().empty());
}

} // namespace
