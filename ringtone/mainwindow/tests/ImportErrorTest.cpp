// Imports that cannot be read keep the song and say which file and why: the message's own text,
// then the path and the system's reason or the reader's.
#include "MainWindowFixture.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "vxtest/FileAccess.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

using namespace mwtest;

namespace importerror {

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Old ringtone file header of 612 bytes: signature "VelantrixRingtoneEdt" at 0, octave byte at
// 63, title at 84, tempo (u16) at 602, note count (u32) at 608; note records of 8 bytes (pitch
// byte 4, length byte 5) follow. Two notes are named, one is present: the file was cut.
std::string CutOldRingtone()
{
    std::string b(612, '\0');
    std::memcpy(b.data(), "VelantrixRingtoneEdt", 20);
    b[63] = 5;
    std::memcpy(&b[84], "Cut", 3);
    b[602] = 120;
    b[608] = 2;
    return b + std::string("\0\0\0\0\x24\x07\0\0", 8);
}

enum class Kind { UnreadableFolder, Missing, Bytes };

struct ImportErrorCase {
    const char* name;
    std::string file;   // UTF-8 name inside the test's folder
    Kind kind;
    std::string bytes;  // the file's bytes for Kind::Bytes
    std::string reason;
};

const std::string kJapanese = "\xe7\x9d\x80\xe4\xbf\xa1\xe9\x9f\xb3";  // 着信音

// Per import: a folder that cannot be read, no file, another file's bytes, a file cut short.
std::vector<ImportErrorCase> ImportErrorCases()
{
    // A KWS file of one quarter note is 14 bytes: NOT of its size, count 1, the record, NOT of
    // its size again. Cut after the record, its closing size word is missing.
    const std::string kwsCut("\xF1\xFF\xFF\xFF\x01\x00\x02\x04\xF6\x01", 10);
    const std::string imyCut = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nBEAT:140\r\nMELODY:*5c2r3*4#a";
    const std::string emyCut = "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:Bell\r\n";
    const std::string rtttlCut = "Tune:d=8,o=6,b=14";
    const std::string vcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Anna\r\nEND:VCARD\r\n";
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const char* denied = "Permission denied";
    const char* missing = "No such file or directory";
    const char* early = "the file ends early";
    return {
        {"RtttlUnreadableFolder", "tune.txt", Kind::UnreadableFolder, "Tune:d=4:c", denied},
        {"RtttlMissing", "tune.txt", Kind::Missing, "", missing},
        {"RtttlWrongContent", "list.txt", Kind::Bytes, "milk, eggs and bread",
         "not an RTTTL file: no ':' ends a name within the first 254 characters of its line"},
        {"RtttlTruncated", "tune.txt", Kind::Bytes, rtttlCut, early},
        {"RtttlTruncatedJapaneseName", kJapanese + ".txt", Kind::Bytes, rtttlCut, early},
        {"IMelodyUnreadableFolder", "tune.imy", Kind::UnreadableFolder, imyCut + "\r\nEND:IMELODY\r\n", denied},
        {"IMelodyMissing", "tune.imy", Kind::Missing, "", missing},
        {"IMelodyWrongContent", "card.imy", Kind::Bytes, vcard, "not an iMelody file"},
        {"IMelodyTruncated", "tune.imy", Kind::Bytes, imyCut, early},
        {"IMelodyTruncatedJapaneseName", kJapanese + ".imy", Kind::Bytes, imyCut, early},
        {"EMelodyUnreadableFolder", "tune.emy", Kind::UnreadableFolder, emyCut + "MELODY:c\r\n", denied},
        {"EMelodyMissing", "tune.emy", Kind::Missing, "", missing},
        {"EMelodyWrongContent", "picture.emy", Kind::Bytes, gif, "not an eMelody file"},
        {"EMelodyTruncated", "tune.emy", Kind::Bytes, emyCut, early},
        {"KwsUnreadableFolder", "tune.kws", Kind::UnreadableFolder, kwsCut, denied},
        {"KwsMissing", "tune.kws", Kind::Missing, "", missing},
        {"KwsWrongContent", "text.kws", Kind::Bytes, imyCut, "not a KWS file"},
        {"KwsTruncated", "tune.kws", Kind::Bytes, kwsCut, early},
        {"KwsTruncatedJapaneseName", kJapanese + ".kws", Kind::Bytes, kwsCut, early},
        {"OldRingtoneUnreadableFolder", "old.vrt", Kind::UnreadableFolder, CutOldRingtone(), denied},
        {"OldRingtoneMissing", "old.vrt", Kind::Missing, "", missing},
        {"OldRingtoneWrongContent", "picture.vrt", Kind::Bytes, png, "not an old ringtone file"},
        {"OldRingtoneTruncated", "old.vrt", Kind::Bytes, CutOldRingtone(), early},
        {"OldRingtoneTruncatedJapaneseName", kJapanese + ".vrt", Kind::Bytes, CutOldRingtone(), early},
        {"OldRingtoneEmpty", "old.vrt", Kind::Bytes, "", "the file is empty"},
    };
}

void PrintTo(const ImportErrorCase& c, std::ostream* os) { *os << c.name; }

class ImportErrorTest : public MainWindowTest, public testing::WithParamInterface<ImportErrorCase> {};

TEST_P(ImportErrorTest, MessageNamesTheFileAndWhyAndTheSongStays)
{
    const ImportErrorCase& c = GetParam();
    const std::string before = WriteSong("before.vxm", "Before", 4);
    const std::string folder = Path("in");
    ASSERT_TRUE(vxfs::MakeDirectories(folder));
    const std::string path = folder + "/" + c.file;
    if (c.kind != Kind::Missing)
        WriteFile(path, c.bytes);

    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    m_dialogs.openAnswers.push_back(before);
    ASSERT_TRUE(dlg->ExecuteCommand(57601));
    ASSERT_TRUE(m_boxes.Texts().empty());

    m_dialogs.openAnswers.push_back(path);
    if (c.kind == Kind::UnreadableFolder) {
        ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
        {
            vxtest::WithoutFileAccessOverride asUser;
            if (!asUser.Active()) {
                ::chmod(folder.c_str(), 0700);
                GTEST_SKIP() << "root could not give up its file access override";
            }
            ASSERT_TRUE(dlg->ExecuteCommand(57601));
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    } else {
        ASSERT_TRUE(dlg->ExecuteCommand(57601));
    }

    // The path as the message holds it: CP932, like the rest of the text.
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"Failed to open file.\n\n" + path + ": " + c.reason});
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Before");
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 4);
    EXPECT_FALSE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->FilePath(), before);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Vereruvi Rozuveve - before");
}

INSTANTIATE_TEST_SUITE_P(Imports, ImportErrorTest, testing::ValuesIn(ImportErrorCases()),
                         [](const testing::TestParamInfo<ImportErrorCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace importerror
