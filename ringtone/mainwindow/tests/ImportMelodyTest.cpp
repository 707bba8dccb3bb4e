// Open with iMelody, eMelody and KWS files: the song comes in unmodified and without a song file.
#include "MainWindowFixture.h"

#include <fstream>
#include <optional>

using namespace mwtest;

namespace importmelodytest {

void WriteImportFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct ImportCase {
    const char* name;
    const char* file;
    std::string bytes;
    std::string title;
    int32_t tempo;
    std::vector<std::pair<int32_t, int32_t>> notes;  // length code, pitch
};

const ImportCase kImports[] = {
    {"IMelody", "tune.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nNAME:Bell\r\nBEAT:140\r\nMELODY:*5c2r3\r\nEND:IMELODY\r\n",
     "Bell", 140, {{5, 60}, {7, -1}}},
    {"EMelody", "tune.emy", "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:Bell\r\nMELODY:++C.p\r\nEND:EMELODY\r\n", "Bell", 120,
     {{1, 60}, {7, -1}}},
    // Size word (NOT of 14), one note record (key 2, type 4, 500 ms), size word.
    {"Kws", "Chime.kws", std::string("\xF1\xFF\xFF\xFF\x01\x00\x02\x04\xF6\x01\xF1\xFF\xFF\xFF", 14), "Chime", 120,
     {{5, 60}}},
};

class ImportMelodyTest : public MainWindowTest, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportMelodyTest, OpenGivesTheSongUnmodifiedTitledNew)
{
    const ImportCase& c = GetParam();
    const std::string path = Path(c.file);
    WriteImportFile(path, c.bytes);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(path);
    ASSERT_TRUE(dlg->ExecuteCommand(57601));
    const CSong& song = dlg->Editor().Song();
    EXPECT_EQ(song.m_strTitle, c.title);
    EXPECT_EQ(song.m_nTempo, c.tempo);
    ASSERT_EQ(song.GetSize(), 1);
    std::vector<std::pair<int32_t, int32_t>> notes;
    for (int i = 0; i < song.GetAt(0)->GetNoteCount(); ++i)
        notes.emplace_back(song.GetAt(0)->GetNote(i)->m_nLength, song.GetAt(0)->GetNote(i)->m_nPitch);
    EXPECT_EQ(notes, c.notes);
    EXPECT_FALSE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Vereruvi Rozuveve - New");
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_TRUE(m_boxes.asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportMelodyTest, testing::ValuesIn(kImports),
                         [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

class ImportMelodyFailTest : public MainWindowTest {};

// A reader that yields nothing leaves the song and its file, and the message says which file
// and why.
TEST_F(ImportMelodyFailTest, NothingReadKeepsTheSong)
{
    const std::string song = WriteSong("kept.vxm", "Kept");
    struct FailCase {
        const char* file;
        std::optional<std::string> bytes;  // nullopt: no file
        std::vector<std::string> reasons;  // "Failed to open file.", the path and each of these
    };
    const FailCase cases[] = {
        {"none.imy", "BEGIN:IMELODY\r\nEND:IMELODY\r\n", {"not an iMelody file"}},
        {"bad.emy", "MELODY:(x)e\r\n", {"a \"(\" in the melody is not \"(b)\""}},
        // Size 14 in the header, a closing size word of 15 at offset 10.
        {"bad.kws", std::string("\xF1\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\xF0\xFF\xFF\xFF", 14), {"not a KWS file"}},
        {"missing.imy", std::nullopt, {"No such file or directory"}},
        {"missing.emy", std::nullopt, {"No such file or directory"}},
        {"missing.kws", std::nullopt, {"No such file or directory"}},
    };
    for (const FailCase& c : cases) {
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        ASSERT_TRUE(dlg->OpenSongFile(song, false));
        const std::string path = Path(c.file);
        if (c.bytes)
            WriteImportFile(path, *c.bytes);
        const size_t asked = m_boxes.asked().size();
        m_dialogs.openAnswers.push_back(path);
        ASSERT_TRUE(dlg->ExecuteCommand(57601));
        EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Kept") << c.file;
        EXPECT_EQ(dlg->FilePath(), song) << c.file;
        const std::vector<std::string> texts = m_boxes.Texts();
        std::vector<std::string> boxes;
        for (const std::string& why : c.reasons)
            boxes.push_back("Failed to open file.\n\n" + path + ": " + why);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + long(asked), texts.end()), boxes) << c.file;
    }
}

} // namespace importmelodytest
