// MIDI import reached through Open: the MIDI editor's song replaces the window's song.
#include "MainWindowFixture.h"

#include "audio/MidiEditor.h"
#include "ringtone/Song.h"

#include <QtCore/QFile>

#include <filesystem>
#include <fstream>

namespace mwtest {
namespace {

// A format-0 file, 96 ticks a quarter: two quarter notes on channel 0.
std::string WriteTwoNoteMidi(const std::string& path)
{
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 20,
        0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0,
        0x00, 0x90, 64, 100, 0x60, 0x80, 64, 0,
        0x00, 0xFF, 0x2F, 0x00};
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path;
}

class MidiImportCommandTest : public MainWindowTest {};

// A song file is opened first, so the empty path checked afterwards shows that the import dropped
// it and not that there never was one.
TEST_F(MidiImportCommandTest, SongFromTheEditorIsModifiedAndHasNoSongFile)
{
    const std::string song = WriteSong("kept.vxm", "Kept");
    const std::string midi = WriteTwoNoteMidi(Path("tune.mid"));
    CMidiEditorScript editor;
    CMidiEditorScript::Answer ok;
    ok.title = "Tune";
    // save is expected to bring up one save dialog, answered from saveAnswers below, and write is
    // what MidiEditorWrite should report afterwards.
    ok.save = true;
    ok.write = true;
    editor.Queue(ok);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    // Both answers are queued up front because the whole chain of dialogs runs inside the one
    // ExecuteCommand call.
    m_dialogs.openAnswers.push_back(midi);
    m_dialogs.saveAnswers.push_back(Path("saved.mid"));
    ASSERT_TRUE(dlg->ExecuteCommand(57601));

    ASSERT_EQ(editor.shown().size(), 1u);
    EXPECT_EQ(editor.shown()[0].path, midi);
    // The editor is offered the file name without its extension, "tune"; the song then takes
    // "Tune" from the editor's answer.
    EXPECT_EQ(editor.shown()[0].title, "tune");
    const CSong& s = dlg->Editor().Song();
    EXPECT_EQ(s.m_strTitle, "Tune");
    EXPECT_EQ(s.m_strArtist, "No Artist");
    ASSERT_EQ(s.GetSize(), 1);
    EXPECT_EQ(s.GetAt(0)->GetNoteCount(), 2);
    // Saving the MIDI copy does not count as saving the song: it stays modified and has no path,
    // so its title bar shows New.
    EXPECT_TRUE(dlg->Editor().IsModified());
    EXPECT_EQ(dlg->FilePath(), "");
    EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral(" - New")));
    EXPECT_TRUE(dlg->MidiEditorWrite());
    ASSERT_EQ(m_dialogs.saveAsked.size(), 1u);
    EXPECT_EQ(m_dialogs.saveAsked[0].filter, "MIDI Format0 (*.mid)|*.mid||");
    EXPECT_EQ(m_dialogs.saveAsked[0].initialName, "Tune");
    EXPECT_TRUE(std::filesystem::exists(Path("saved.mid")));
    EXPECT_TRUE(m_boxes.asked().empty());
}

// The editor is shown the file's name as the title: what the code page changed in it is told
// once, before the editor opens; a Japanese name goes as itself without a word.
TEST_F(MidiImportCommandTest, TitleFromTheFileNameIsTold)
{
    const struct {
        const char* file;   // UTF-8
        const char* shown;  // CP932
        std::vector<std::string> told;
    } rows[] = {
        {"F\xC3\xBCr Elise.mid", "Fur Elise", {"1 character that cannot be stored was replaced:\nF\xC3\xBCr Elise: 1"}},
        {"\xE7\x9D\x80\xE4\xBF\xA1.mid", "\x92\x85\x90\x4D", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string midi = WriteTwoNoteMidi(Path(row.file));
        CMidiEditorScript editor;
        CMidiEditorScript::Answer ok;
        ok.title = "Tune";
        editor.Queue(ok);
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        // m_boxes lives for the whole test while each row makes a new window, so only the texts
        // after this count belong to the row.
        const size_t before = m_boxes.asked().size();
        m_dialogs.openAnswers.push_back(midi);
        ASSERT_TRUE(dlg->ExecuteCommand(57601));
        ASSERT_EQ(editor.shown().size(), 1u);
        EXPECT_EQ(editor.shown()[0].title, row.shown);
        const std::vector<std::string> texts = m_boxes.Texts();
        // For the first row this is the single message about the one replaced character; for the
        // second it must be empty.
        EXPECT_EQ(std::vector<std::string>(texts.begin() + long(before), texts.end()), row.told);
    }
}

TEST_F(MidiImportCommandTest, CancelInTheEditorKeepsSongAndFile)
{
    const std::string song = WriteSong("kept.vxm", "Kept");
    const std::string midi = WriteTwoNoteMidi(Path("tune.mid"));
    CMidiEditorScript editor;
    CMidiEditorScript::Answer cancel;
    // The other tests leave ok unset and are taken as accepted, so a cancel has to be spelled out.
    cancel.ok = false;
    editor.Queue(cancel);
    auto dlg = MakeWindow();
    dlg->OnInitDialog();
    ASSERT_TRUE(dlg->OpenSongFile(song, false));
    m_dialogs.openAnswers.push_back(midi);
    // The command returns true even though the import was cancelled: the result says that the
    // command was handled, not that a song came in.
    ASSERT_TRUE(dlg->ExecuteCommand(57601));
    EXPECT_EQ(editor.shown().size(), 1u);
    EXPECT_EQ(dlg->Editor().Song().m_strTitle, "Kept");
    EXPECT_FALSE(dlg->Editor().IsModified());
    // The path is still that of the song file, not of the MIDI file picked in the dialog.
    EXPECT_EQ(dlg->FilePath(), song);
    EXPECT_FALSE(dlg->MidiEditorWrite());
    EXPECT_TRUE(m_boxes.asked().empty());
}

} // namespace
} // namespace mwtest
