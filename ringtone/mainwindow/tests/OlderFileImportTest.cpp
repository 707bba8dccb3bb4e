// Open with older files: RTTTL texts and old ringtone files are imported as new songs without a
// song file; a song file in the older layout opens as a song file.
#include "MainWindowFixture.h"

#include "core/CodePage.h"

#include <QtCore/QDir>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

using namespace mwtest;

namespace olderimport {

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void PutLe(std::string& b, size_t offset, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        b[offset + i] = char(uint8_t(value >> (8 * i)));
}

// Old ringtone file: octave 5 at 63, title 84, artist 340, tempo 602, count 608, notes from 612
// (pitch byte 4, length byte 5 of each 8).
std::string OldRingtone(const std::string& title, uint16_t tempo)
{
    std::string b(612, '\0');
    std::memcpy(b.data(), "VelantrixRingtoneEdt", 20);
    b[63] = 5;
    std::memcpy(&b[84], title.data(), title.size());
    std::memcpy(&b[340], "Band", 4);
    PutLe(b, 602, tempo, 2);
    PutLe(b, 608, 2, 4);
    b += std::string("\0\0\0\0\x24\x07\0\0", 8);  // pitch byte 36: C5, quarter
    b += std::string("\0\0\0\0\x26\x05\0\0", 8);  // pitch byte 38: D5, dotted quarter
    return b;
}

// Older song layout: header of 600 (signature, key 80, mode 81, title 84, artist 340, time
// code 596, tempo 597, track count 598), one track head of 12 (instrument 4, volume 5, count 8)
// and its notes of 8 (pitch 4, length 5, flags 7).
std::string OlderLayout(const std::string& title)
{
    std::string b(600, '\0');
    std::memcpy(b.data(), "MorvanVevorChakuMelo", 20);
    b[80] = 7;
    b[81] = 1;
    std::memcpy(&b[84], title.data(), title.size());
    b[596] = 3;
    b[597] = 150;
    PutLe(b, 598, 1, 2);
    std::string head(12, '\0');
    head[4] = 20;
    head[5] = 90;
    PutLe(head, 8, 3, 4);
    b += head;
    b += std::string("\0\0\0\0\x30\x00\0\0", 8);      // pitch 60, quarter
    b += std::string("\0\0\0\0\xff\x03\0\0", 8);      // rest, length code 8
    b += std::string("\0\0\0\0\x32\x05\0\x40", 8);    // pitch 62, length code 7, tie
    return b;
}

struct ImportCase {
    const char* name;
    std::string file;                  // file name, UTF-8
    std::optional<std::string> bytes;  // nullopt: no such file
    bool directory = false;            // a folder of that name
    bool imported = false;
    std::string title;                 // the imported song's title
    int notes = 0;
    std::vector<std::string> reasons;  // one message each: "Failed to open file.", the path, why
};

std::vector<ImportCase> ImportCases()
{
    return {
        {"Rtttl", "tune.txt", std::string("Tune:d=8,o=6,b=140:c,p,a#."), false, true, "Tune", 3, {}},
        {"RtttlJapanesePath", "\xe3\x83\xa1\xe3\x83\xad.txt", std::string("Tune:d=4:c"), false, true, "Tune", 1, {}},
        {"RtttlUnreadable", "bad.txt", std::string("no colon here"), false, false, "", 0,
         {"not an RTTTL file: no ':' ends a name within the first 254 characters of its line"}},
        {"RtttlMissing", "missing.txt", std::nullopt, false, false, "", 0, {"No such file or directory"}},
        {"RtttlFolder", "folder.txt", std::nullopt, true, false, "", 0, {"Is a directory"}},
        {"OldRingtone", "old.vrt", OldRingtone("Old", 110), false, true, "Old", 2, {}},
        {"OldRingtoneCapitals", "OLD.VRT", OldRingtone("Caps", 110), false, true, "Caps", 2, {}},
        {"OldRingtoneJapanesePath", "\xe3\x83\xa1\xe3\x83\xad.vrt", OldRingtone("\x83\x81", 110), false, true,
         "\x83\x81", 2, {}},
        {"OldRingtoneEmpty", "empty.vrt", std::string(), false, false, "", 0, {"the file is empty"}},
        {"OldRingtoneMissing", "missing.vrt", std::nullopt, false, false, "", 0, {"No such file or directory"}},
        {"OldRingtoneFolder", "folder.vrt", std::nullopt, true, false, "", 0, {"Is a directory"}},
    };
}

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class OlderFileImportTest : public MainWindowTest, public testing::WithParamInterface<ImportCase> {};

TEST_P(OlderFileImportTest, ImportGivesANewSongWithoutSongFileOrKeepsTheSong)
{
    const ImportCase& c = GetParam();
    const std::string before = WriteSong("before.vxm", "Before", 4);
    const std::string path = Path(c.file);
    if (c.bytes)
        WriteFileBytes(path, *c.bytes);
    if (c.directory) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    }

    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(before);
    m_dialogs.openAnswers.push_back(path);
    ASSERT_TRUE(dlg->ExecuteCommand(57601));
    ASSERT_TRUE(dlg->ExecuteCommand(57601));

    std::vector<std::string> messages;
    for (const std::string& why : c.reasons)
        messages.push_back("Failed to open file.\n\n" + path + ": " + why);
    EXPECT_EQ(m_boxes.Texts(), messages);
    const CSong& song = dlg->Editor().Song();
    EXPECT_FALSE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->OpenPath(), path);
    if (c.imported) {
        EXPECT_EQ(song.m_strTitle, c.title);
        ASSERT_EQ(song.GetSize(), 1);
        EXPECT_EQ(song.GetAt(0)->GetNoteCount(), c.notes);
        // The song has no song file: the title shows New and Save asks for a name.
        EXPECT_EQ(dlg->FilePath(), "");
        EXPECT_EQ(dlg->windowTitle().toStdString(), "Vereruvi Rozuveve - New");
    } else {
        EXPECT_EQ(song.m_strTitle, "Before");
        EXPECT_EQ(song.GetAt(0)->GetNoteCount(), 4);
        EXPECT_EQ(dlg->FilePath(), before);
        EXPECT_EQ(dlg->windowTitle().toStdString(), "Vereruvi Rozuveve - before");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OlderFileImportTest, testing::ValuesIn(ImportCases()),
                         [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// What a reader could not read of a file it opened is told once the song is shown.
class ReadNoticeTest : public MainWindowTest {};

TEST_F(ReadNoticeTest, PartsNotReadAreTold)
{
    const std::string more = "The file holds 1 more tune after the first; only the first was read.";
    const struct {
        const char* file;
        std::string bytes;
        int notes;
        std::string told;  // empty: no message
    } cases[] = {
        {"two.txt", "One:d=4,o=5,b=100:c, d\r\nTwo:d=4,o=5,b=100:e\r\n", 2, more},
        {"one.txt", "One:d=4,o=5,b=100:c, d\r\nhttp://tones.example/one\r\n", 2, ""},
        {"two.imy", "BEGIN:IMELODY\r\nMELODY:(c2d2@2)\r\nEND:IMELODY\r\nBEGIN:IMELODY\r\nMELODY:e2\r\nEND:IMELODY\r\n",
         4, more},
        {"endless.imy", "BEGIN:IMELODY\r\nMELODY:(c2d2@0)\r\nEND:IMELODY\r\n", 2,
         "A repeat without end (@0) was read once."},
        {"two.emy", "BEGIN:EMELODY\r\nMELODY:cd\r\nEND:EMELODY\r\nBEGIN:EMELODY\r\nMELODY:e\r\nEND:EMELODY\r\n", 2,
         more},
    };
    for (const auto& c : cases) {
        const std::string path = Path(c.file);
        WriteFileBytes(path, c.bytes);
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        const size_t shown = m_boxes.Texts().size();
        m_dialogs.openAnswers.push_back(path);
        ASSERT_TRUE(dlg->ExecuteCommand(57601));
        ASSERT_EQ(dlg->Editor().Song().GetSize(), 1) << c.file;
        EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), c.notes) << c.file;
        const std::vector<std::string> texts = m_boxes.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + std::ptrdiff_t(shown), texts.end()),
                  c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told})
            << c.file;
    }
}

class OlderLayoutOpenTest : public MainWindowTest {};

TEST_F(OlderLayoutOpenTest, OlderLayoutSongFileOpensFromOpen)
{
    const std::string path = Path("older.vxm");
    WriteFileBytes(path, OlderLayout("Older"));
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(path);
    ASSERT_TRUE(dlg->ExecuteCommand(57601));

    EXPECT_TRUE(m_boxes.asked().empty());
    const CSong& song = dlg->Editor().Song();
    EXPECT_EQ(song.m_strTitle, "Older");
    EXPECT_EQ(song.m_nTempo, 150);
    EXPECT_EQ(song.m_nNumerator, 3);
    EXPECT_EQ(song.m_nKey, 7);
    EXPECT_EQ(song.m_nMode, 1);
    ASSERT_EQ(song.GetSize(), 1);
    EXPECT_EQ(song.GetAt(0)->m_nInstrument, 20);
    EXPECT_EQ(song.GetAt(0)->m_nVolume, 90);
    ASSERT_EQ(song.GetAt(0)->GetNoteCount(), 3);
    EXPECT_EQ(song.GetAt(0)->GetNote(2)->m_nPitch, 62);
    EXPECT_EQ(song.GetAt(0)->GetNote(2)->m_nAttr, CNote::attrTie);
    EXPECT_FALSE(dlg->Editor().IsModified());
    // It is a song file: Save writes it back in the current layout, which opens again.
    EXPECT_EQ(dlg->FilePath(), path);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Vereruvi Rozuveve - older");
    ASSERT_TRUE(dlg->ExecuteCommand(57603));
    m_dialogs.openAnswers.push_back(path);
    ASSERT_TRUE(dlg->ExecuteCommand(57601));
    EXPECT_TRUE(m_boxes.asked().empty());
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Older");
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 3);
}

} // namespace olderimport
