#include "EditorFixture.h"

#include "core/FileUtil.h"

#include <fstream>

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
        std::string content;  // empty: no file at all
        bool messages;
        std::vector<std::string> said;
        bool editorReplaced;
    };
    const Case cases[] = {
        {"missing file", "", true, {"Failed to open file."}, false},
        {"missing file, quiet", "", false, {}, false},
        {"neither layout", std::string("not a song at all"), true, {"This file format cannot be read."}, true},
        {"neither layout, quiet", std::string("junk"), false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t asked = boxes.Texts().size();
        const std::string path = Path(std::string("f") + std::to_string(&c - cases) + ".vxm");
        if (!c.content.empty())
            WriteRaw(path, c.content);
        CScoreEditor ed(nullptr, 150);
        Fill(ed, {60});
        ed.AddTrack(5, 100, {});
        const auto before = Bytes(ed.Song());
        EXPECT_FALSE(ed.Load(path, c.messages));
        const auto texts = boxes.Texts();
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

TEST_F(ScoreEditorFileTest, OlderLayoutIsTakenUnmodified)
{
    FixedOlderReader older;
    CScoreEditor::SetOlderSongReader(&older);
    WriteRaw(Path("old.vxm"), "an older layout");
    CScoreEditor ed(nullptr, 120);
    ed.SetTempo(130);
    EXPECT_TRUE(ed.Load(Path("old.vxm"), true));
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
    EXPECT_FALSE(ed.Save(dir.GetPath() + "/no/such/folder/x.vxm"));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Failed to open file.", "Failed to open file."}));
    EXPECT_TRUE(ed.IsModified());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old bytes");
}

} // namespace
