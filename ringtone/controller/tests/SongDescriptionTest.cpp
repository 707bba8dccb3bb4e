/*
 * Tests the text-to-song builder in three stages: the length and pitch parsers alone, Build on
 * whole texts with the exact error wording, and finished sample files read back through
 * LoadSongFile. The last stage needs the sample files in the program folder beforehand. Titles are
 * UTF-8 in a description and CP932 in the song, so a check either expects CP932 bytes or converts
 * back first.
 */
#include "SongDescription.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/SongFile.h"

#include <gtest/gtest.h>

// Length codes from the song model's table: 0 dotted whole, 1 whole ... 11 thirty-second.
TEST(SongDescription, LengthsAndPitches)
{
    const struct { const char* text; int code; } lengths[] = {
        {"1", 1}, {"1.", 0}, {"2", 3}, {"2.", 2}, {"4", 5}, {"4.", 4}, {"8", 7},
        {"16.", 8}, {"32", 11}, {"32.", 10}, {"3", -1}, {"", -1}, {".", -1}, {"64", -1},
    };
    // "." is refused because nothing is left once the dot is taken off; "3" and "64" are not among
    // the six lengths.
    for (const auto& c : lengths)
        EXPECT_EQ(songdesc::LengthCode(c.text), c.code) << c.text;

    // MIDI keys: C4 is 60, A4 is 69.
    const struct { const char* text; int pitch; } pitches[] = {
        {"C4", 60}, {"A4", 69}, {"B3", 59}, {"F#5", 78}, {"Bb3", 58}, {"C2", 36}, {"C7", 96},
        {"H4", -1}, {"C", -1}, {"C44", -1}, {"c4", -1}, {"C#", -1},
    };
    // Bb3 is 11 - 1 + 12 * 4 = 58. Among the refused, H lies past G, C has no octave, C44 has a
    // digit too many, c4 is lower case and C# ends after the sharp.
    for (const auto& c : pitches)
        EXPECT_EQ(songdesc::PitchOf(c.text), c.pitch) << c.text;
}

TEST(SongDescription, BuildsTracksAndRefusesWhatItCannotRead)
{
    CScoreEditor ed;
    std::string error;
    // The '#' before "violin" follows a space and starts a comment, while the one in F#4 is a
    // sharp and must survive.
    ASSERT_TRUE(songdesc::Build("title Kiss \xE3\x81\x82\ntempo 90\ntime 3 4\ntrack 40 70  # violin\n"
                                "notes C4:4. R:8 F#4:2\ntrack -1 50\nnotes C2:16\n",
                                ed, error))
        << error;
    const CSong& song = ed.Song();
    EXPECT_EQ(song.m_strTitle, "Kiss \x82\xA0");  // CP932
    EXPECT_EQ(song.m_nTempo, 90);
    EXPECT_EQ(song.m_nNumerator, 3);
    ASSERT_EQ(song.GetSize(), 2);
    const CTrack& violin = *song.GetAt(0);
    EXPECT_EQ(violin.m_nInstrument, 40);
    EXPECT_EQ(violin.m_nVolume, 70);
    ASSERT_EQ(violin.GetNoteCount(), 3);
    EXPECT_EQ(violin.GetNote(0)->m_nLength, 4);
    EXPECT_EQ(violin.GetNote(0)->m_nPitch, 60);
    EXPECT_EQ(violin.GetNote(1)->m_nPitch, CNote::kRest);
    EXPECT_EQ(violin.GetNote(1)->m_nLength, 7);
    EXPECT_EQ(violin.GetNote(2)->m_nPitch, 66);
    EXPECT_EQ(song.GetAt(1)->m_nInstrument, CTrack::kPercussion);

    const struct { const char* text; const char* error; } bad[] = {
        {"notes C4:4\n", "line 1: notes before any track"},
        {"track 0 100\nnotes C4:3\n", "line 2: bad length in C4:3"},
        {"track 0 100\n\nnotes C1:4\n", "line 3: bad pitch in C1:4"},
        {"tempo fast\n", "line 1: not understood: tempo fast"},
    };
    for (const auto& c : bad) {
        // A failed Build leaves its tracks in the editor, and a track left over would hide the
        // "notes before any track" error, so each text gets a new one.
        CScoreEditor editor;
        std::string why;
        EXPECT_FALSE(songdesc::Build(c.text, editor, why)) << c.text;
        EXPECT_EQ(why, c.error);
    }
}

// The build writes the samples into the program folder; each reads back as described: four
// bars of 4/4 (768 ticks) on its first track.
TEST(SongDescription, ShippedSamplesLoad)
{
    const std::string folder = vxfs::ProgramFolder() + "/Ringtone/Samples/";
    const struct { const char* file; const char* title; int tracks; int firstNotes; } samples[] = {
        {"Twinkle.vxm", "Twinkle Little Star", 1, 14},
        {"OdeToJoy.vxm", "Ode to Joy", 3, 15},
        {"Sakura.vxm", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89 \xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", 1, 14},
    };
    for (const auto& s : samples) {
        CNoOlderSongReader older;
        const SongLoadResult r = LoadSongFile(folder + s.file, older);
        // The song is dereferenced next, so a file that did not load has to end the test here.
        ASSERT_EQ(r.status, SongLoadStatus::loaded) << s.file;
        EXPECT_EQ(cp932::ToUtf8(r.song->m_strTitle), s.title);
        ASSERT_EQ(r.song->GetSize(), s.tracks) << s.file;
        const CTrack& first = *r.song->GetAt(0);
        EXPECT_EQ(first.GetNoteCount(), s.firstNotes) << s.file;
        // 768 ticks over four bars is 192 a bar, or 48 a quarter note.
        int ticks = 0;
        for (int i = 0; i < first.GetNoteCount(); ++i)
            ticks += CNote::TicksOfLength(first.GetNote(i)->m_nLength);
        EXPECT_EQ(ticks, 768) << s.file;
    }
}
