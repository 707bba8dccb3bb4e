// Melody images that are files: each format's bytes are its writer's file of the adapted song,
// other formats give nothing, and the temporary folder never outlives Encode.
#include "RingtoneTestSupport.h"

#include "core/File.h"
#include "ringtone/FileNoteConverters.h"
#include "ringtone/KwsFormat.h"
#include "ringtone/MelodyConverter.h"
#include "ringtone/MelodyText.h"
#include "ringtone/MfiWriter.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/RingtonePhoneInfo.h"
#include "ringtone/SmafExporter.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace filenotetest {

using Bytes = std::vector<uint8_t>;

// Runs the callback at once, so lambdas may capture locals by reference. The writer's return value
// is dropped; a failure shows only in the bytes.
Bytes MemWrite(const std::function<void(CFile&)>& write)
{
    CMemFile file;
    write(file);
    return file.Data();
}

Bytes TextBytes(const std::string& s) { return {s.begin(), s.end()}; }

// One row per file format; the writer recomputes the expected bytes independently of the
// converter. An empty magic makes the prefix check pass trivially.
struct FileFormatCase {
    const char* name;
    int format;
    const char* magic;  // how the file starts
    std::function<Bytes(CSong&)> writer;
};

const FileFormatCase kFileFormats[] = {
    {"Smaf", 6, "MMMD",
     [](CSong& s) {
         // Every flag is 1, so the comparison holds only if the converter's file matches one
         // written with all flags on.
         std::array<uint8_t, 16> all;
         all.fill(1);
         return MemWrite([&](CFile& f) { CSmafExporter(&s, 1, all.data()).Write(f); });
     }},
    {"Mfi2", 1010, "melo", [](CSong& s) { return MemWrite([&](CFile& f) { CMfiWriter(&s, 2, false).Write(f); }); }},
    {"Midi0", 1030, "MThd", [](CSong& s) { return MemWrite([&](CFile& f) { CSmfFormat0Writer(&s).Write(f); }); }},
    {"Midi1", 1031, "MThd", [](CSong& s) { return MemWrite([&](CFile& f) { CSmfFormat1Writer(&s).Write(f); }); }},
    {"EMelody", 2020, "BEGIN:EMELODY",
     [](CSong& s) {
         std::string t;
         CEMelodyFormat().Write(s, t);
         return TextBytes(t);
     }},
    {"IMelody", 2021, "BEGIN:IMELODY",
     [](CSong& s) {
         std::string t;
         CIMelodyFormat().Write(s, t);
         return TextBytes(t);
     }},
    {"Kws", 2030, "",
     [](CSong& s) {
         Bytes image;
         CKwsFormat::Write(s, image);
         return image;
     }},
};

// Points TMPDIR at a folder of its own, so anything an encoder leaves behind can be seen.
class FileNoteTest : public rttest::PhoneFolders {
protected:
    void SetUp() override
    {
        // The base runs first because the new folder is placed under its m_root.
        PhoneFolders::SetUp();
        m_tmp = m_root + "/tmp";
        std::filesystem::create_directories(m_tmp);
        const char* old = getenv("TMPDIR");
        // Copied into a string before setenv, which may invalidate the pointer from getenv.
        m_oldTmp = old ? old : "";
        setenv("TMPDIR", m_tmp.c_str(), 1);
    }
    void TearDown() override
    {
        // An empty m_oldTmp stands for no earlier value, so the variable is removed. This happens
        // before the base teardown, while the folder is still this fixture's.
        if (m_oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        PhoneFolders::TearDown();
    }
    // is_empty throws if the folder itself is missing, so an encoder may remove only what it
    // created inside.
    bool TempIsEmpty() const { return std::filesystem::is_empty(m_tmp); }

    std::string m_tmp;
    std::string m_oldTmp;
};

class FileNoteFormatTest : public FileNoteTest, public testing::WithParamInterface<FileFormatCase> {};

// Encodes through the factory's converter, then writes the same adapted song directly and expects
// identical bytes, no leftovers and no message box.
TEST_P(FileNoteFormatTest, BytesAreTheWritersFileOfTheAdaptedSong)
{
    const FileFormatCase& c = GetParam();
    const auto song = rttest::MakeSong({{0, {60, 62, 64, 65, 67}}}, "\x8b\xc8", "Someone");  // CP932 title
    CRingtonePhoneInfo info(CE_DEVICE_CABLE);
    info.SetMelodyFormat(c.format);
    const auto converter = CreateMelodyConverter(c.format, *song, info, "");
    ASSERT_NE(converter, nullptr);
    Bytes bytes{0xEE};  // must be replaced
    converter->Encode(bytes);
    ASSERT_FALSE(bytes.empty());
    const std::string magic = c.magic;
    ASSERT_GE(bytes.size(), magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(magic.size())), magic);
    if (c.format == 1030 || c.format == 1031) {
        // The big-endian format word follows the 4-byte "MThd" and a 4-byte length, at offsets 8
        // and 9, so its low byte is at 9.
        EXPECT_EQ(bytes[9], c.format == 1030 ? 0 : 1);  // the header's format word
    }

    // The expected file is made from the converter's adapted song, not from the original, so
    // changes made by the adaptation do not count as differences. The clone gives the writer a
    // song it may modify.
    const auto adapted = converter->Read().Clone();
    EXPECT_EQ(bytes, c.writer(*adapted));
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, FileNoteFormatTest, testing::ValuesIn(kFileFormats),
                         [](const testing::TestParamInfo<FileFormatCase>& info) { return std::string(info.param.name); });

// A format of the other converter, or of neither, gives no bytes and leaves no folder.
TEST_F(FileNoteTest, UnlistedFormatsGiveNoBytes)
{
    const auto song = rttest::MakeSong({{0, {60, 62}}});
    struct Unlisted {
        int format;
        bool text;
    };
    // The first three go to the file converter, the last three to the text one. 2020 is a text
    // format while 1030 and 6 are file formats, so each of these meets the wrong class.
    for (const Unlisted u : {Unlisted{5, false}, Unlisted{2020, false}, Unlisted{3010, false},
                             Unlisted{1030, true}, Unlisted{6, true}, Unlisted{10, true}}) {
        SCOPED_TRACE(u.format);
        CRingtonePhoneInfo info(CE_DEVICE_CABLE);
        info.SetMelodyFormat(u.format);
        // Built directly instead of through the factory, so that a class can be paired with a
        // format it does not handle.
        std::unique_ptr<CFileNoteConverter> converter;
        if (u.text)
            converter = std::make_unique<CTextNoteConverter>(*song, &info);
        else
            converter = std::make_unique<CFileNoteConverter>(*song, &info);
        // The marker byte shows that Encode clears old content instead of just returning.
        Bytes bytes{0xEE};
        converter->Encode(bytes);
        EXPECT_TRUE(bytes.empty());
        EXPECT_TRUE(TempIsEmpty());
    }
    // For a format that has no converter the factory itself must return null.
    CRingtonePhoneInfo none(CE_DEVICE_CABLE);
    none.SetMelodyFormat(5);
    EXPECT_EQ(CreateMelodyConverter(5, *song, none, ""), nullptr);
}

// A declined writer question leaves an empty file: no bytes, and the folder is gone.
TEST_F(FileNoteTest, DeclinedWriterGivesNoBytesAndRemovesTheFolder)
{
    std::unique_ptr<CSong> song = std::make_unique<CSong>(120);
    // Seventeen tracks with one note each, keys 60 to 76: one more than the 16 checked below.
    for (int i = 0; i < 17; ++i) {
        song->InsertNewTrack(i, 0, 100, {});
        song->AddNote(i, 5, 60 + i);
    }
    CRingtonePhoneInfo info(CE_DEVICE_CABLE);
    info.SetMelodyFormat(6);
    CFileNoteConverter converter(*song, &info);
    // If the adaptation dropped tracks to 16 or fewer, the question under test might not come up
    // and the rest would prove nothing.
    ASSERT_GT(converter.Read()->GetSize(), 16);
    // Queued before Encode, because the box is answered during that call.
    m_boxes.Queue(IDNO);
    Bytes bytes{0xEE};
    converter.Encode(bytes);
    // Stops the test here on a mismatch, since the next line indexes the first box.
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    // The low four bits of a message box type hold the button set; icon and other flags lie above
    // them.
    EXPECT_EQ(m_boxes.asked()[0].type & 0xF, unsigned(MB_YESNO));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(TempIsEmpty());
}

} // namespace filenotetest
