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

// A new window that has opened a file of the given name and bytes.
class ImportTest : public MainWindowTest {
protected:
    std::unique_ptr<CRingtoneComposerDlg> OpenFile(const char* file, const std::string& bytes)
    {
        const std::string path = Path(file);
        WriteImportFile(path, bytes);
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        m_dialogs.openAnswers.push_back(path);
        EXPECT_TRUE(dlg->ExecuteCommand(57601));
        return dlg;
    }
};

class ImportMelodyTest : public ImportTest, public testing::WithParamInterface<ImportCase> {};

TEST_P(ImportMelodyTest, OpenGivesTheSongUnmodifiedTitledNew)
{
    const ImportCase& c = GetParam();
    const auto dlg = OpenFile(c.file, c.bytes);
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

// A title read from the file or made of its name that the code page cannot hold is folded and
// the user told once; one it holds is stored as itself without a word.
struct TitleCase {
    const char* name;
    const char* file;  // UTF-8
    std::string bytes;
    std::string title;  // CP932
    const char* told;   // nullptr for no notice
};

const std::string kOneKwsNote("\xF1\xFF\xFF\xFF\x01\x00\x02\x04\xF6\x01\xF1\xFF\xFF\xFF", 14);

const TitleCase kTitles[] = {
    {"KwsAccentedName", "F\xC3\xBCr Elise.kws", kOneKwsNote, "Fur Elise",
     "1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise: 1"},
    {"KwsJapaneseName", "\xE7\x9D\x80\xE4\xBF\xA1.kws", kOneKwsNote, "\x92\x85\x90\x4D", nullptr},
    {"IMelodyUtf8Name", "tune.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nNAME:F\xC3\xBCr Elise\r\nMELODY:c2\r\nEND:IMELODY\r\n",
     "Fur Elise", "1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise: 1"},
    {"IMelodyUtf8Japanese", "tune.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nNAME:\xE5\x86\x99\xE7\x9C\x9F\r\nMELODY:c2\r\nEND:IMELODY\r\n",
     "\x8E\xCA\x90\x5E", nullptr},
    {"EMelodyLatin1Name", "tune.emy", "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:F\xFCr\r\nMELODY:c\r\nEND:EMELODY\r\n", "Fur",
     "1 character that cannot be stored was replaced:\nF\xC3\xBCr: 1"},
    {"EMelodyCodePageJapanese", "tune.emy", "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:\x8E\xCA\x90\x5E\r\nMELODY:c\r\nEND:EMELODY\r\n",
     "\x8E\xCA\x90\x5E", nullptr},
    {"RtttlUtf8Name", "tune.txt", "F\xC3\xBCr Elise:d=4,o=5,b=63:c", "Fur Elise",
     "1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise: 1"},
    {"RtttlCodePageJapanese", "tune.txt", "\x8E\xCA\x90\x5E:d=4,o=5,b=63:c", "\x8E\xCA\x90\x5E", nullptr},
};

class ImportTitleTest : public ImportTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(ImportTitleTest, WhatTheCodePageChangedIsToldOnce)
{
    const TitleCase& c = GetParam();
    const auto dlg = OpenFile(c.file, c.bytes);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, c.title);
    EXPECT_EQ(m_boxes.Texts(), c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Titles, ImportTitleTest, testing::ValuesIn(kTitles),
                         [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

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
