// Songs drawn straight from the song format's length table (codes 0-11: 288, 192, 144, 96, 72, 48,
// 36, 24, 18, 12, 9, 6 ticks; a triplet two thirds of that; tenuto 1, staccato 2, tie 4, triplet
// 16), with tied chains, rests, marks and a second track that doubles the first as a chord voice,
// exported with and without a tempo event and read back through the MIDI editor import. Every
// note comes back where it started; nearly every song at its tempo, and nearly every unmarked one
// sounding its own note events. Each other reading is classed by what the bytes cannot settle.
#include "ringtone/MidiBuilder.h"
#include "ringtone/MidiEditorImport.h"

#include "MidiSongTimes.h"

#include "audio/MidiEditor.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace midilengthtable {

using namespace midisongtimes;
using Bytes = std::vector<uint8_t>;

// The table's attribute bits and its 12 length codes.
constexpr int32_t kTenuto = 1, kStaccato = 2, kTie = 4, kTriplet = 16;
constexpr int32_t kCodes = 12;

// One written item of the first track, doubled by the chord voice.
struct Item {
    int32_t code, pitch, attr;  // pitch -1: a rest
};

// A song from seed: tempo 1-255; runs of notes, rests, tied chains of two or three notes of one
// key, and triplet groups (three notes of one code, or three rests); with marks, tenuto or
// staccato on a note that neither ties on nor is a triplet member (the bits exclude each other).
// A second track, where drawn, sounds every note of the first a third to a fifth higher.
std::unique_ptr<CSong> TableSong(uint32_t seed, bool marks)
{
    std::minstd_rand rng(seed * 2654435761u + 1);
    const auto draw = [&rng](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
    auto song = std::make_unique<CSong>(draw(1, 255));
    std::vector<Item> items;
    const int32_t count = draw(3, 16);
    while (int32_t(items.size()) < count) {
        const int32_t pitch = draw(40, 84), kind = draw(0, 9);
        const auto mark = [&] { return marks ? std::vector<int32_t>{0, 0, kTenuto, kStaccato}[size_t(draw(0, 3))] : 0; };
        if (kind <= 4) {
            items.push_back({draw(0, kCodes - 1), pitch, mark()});
        } else if (kind == 5) {
            items.push_back({draw(0, kCodes - 1), CNote::kRest, 0});
        } else if (kind <= 7) {  // a chain: every piece but the last ties on
            const int32_t pieces = draw(2, 3);
            for (int32_t p = 0; p < pieces; ++p)
                items.push_back({draw(0, kCodes - 1), pitch, p + 1 < pieces ? kTie : mark()});
        } else {  // a triplet group: its first member's code for all three
            const int32_t code = draw(0, kCodes - 1);
            const bool rests = draw(0, 3) == 0;
            for (int32_t m = 0; m < 3; ++m)
                items.push_back({code, rests ? CNote::kRest : draw(40, 84), kTriplet});
        }
    }
    if (std::all_of(items.begin(), items.end(), [](const Item& i) { return i.pitch == CNote::kRest; }))
        items.push_back({5, 60, 0});
    const int32_t voices = draw(0, 3) == 0 ? 2 : 1, above = draw(3, 7);
    for (int32_t v = 0; v < voices; ++v) {
        CTrack* track = song->InsertNewTrack(v, draw(0, 79), 100, {});
        for (const Item& i : items)
            track->m_notes.push_back(
                std::make_unique<CNote>(i.code, i.pitch == CNote::kRest ? i.pitch : i.pitch + v * above, i.attr));
        track->RenumberBars();
    }
    return song;
}

std::string Written(const CSong& song)
{
    std::string out = "tempo " + std::to_string(song.m_nTempo) + ":";
    for (int t = 0; t < song.GetSize(); ++t) {
        out += " [";
        for (int i = 0; i < song.GetAt(t)->GetNoteCount(); ++i) {
            const CNote& n = *song.GetAt(t)->GetNote(i);
            out += "(" + std::to_string(n.m_nLength) + "," + (n.IsRest() ? std::string("R") : std::to_string(n.m_nPitch)) +
                   (n.m_nAttr ? "," + std::to_string(n.m_nAttr) : std::string()) + ")";
        }
        out += "]";
    }
    return out;
}

Bytes Exported(CSong& song, int format)
{
    CMemFile file;
    EXPECT_TRUE(format == 0 ? CSmfFormat0Writer(&song).Write(file) : CSmfFormat1Writer(&song).Write(file));
    return file.Data();
}

// The bytes written to path and read back through the MIDI editor import (the song lives as
// long as this).
struct ReadBack {
    CMidiEditorScript editor;
    CMessageBoxScript boxes;
    CMidiEditorImport import{nullptr};
    const CSong* Read(const std::string& path, const Bytes& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        import.SetPath(path);
        return import.Read();
    }
};

bool Marked(const CSong& song)
{
    for (int t = 0; t < song.GetSize(); ++t)
        for (int i = 0; i < song.GetAt(t)->GetNoteCount(); ++i)
            if (song.GetAt(t)->GetNote(i)->m_nAttr & (kTenuto | kStaccato))
                return true;
    return false;
}

TEST(MidiImportLengthTable, SongsOfTheTableComeBackAtTheirTempo)
{
    constexpr int kSongs = 1200;
    CVxTempFolder dir("~VxMidiLengthTable");
    struct Figures {
        int songs = 0, kept = 0, rightTempo = 0, unmarked = 0, givesBack = 0;
        std::map<std::string, int> misses;
        std::vector<double> markedOffs;  // per marked song: its largest note-off difference, of the note's length
    } figures[2];
    const char* const kVariants[] = {"no tempo event", "tempo event"};
    for (int i = 0; i < kSongs; ++i) {
        const uint32_t seed = uint32_t(31000 + i);
        const std::unique_ptr<CSong> owned = TableSong(seed, i % 3 == 2);
        CSong& song = *owned;
        const Chains written = ChainsOf(song);
        const Chains sharedWritten = ByInstrument(song, written);
        const bool marked = Marked(song);
        for (int variant = 0; variant < 2; ++variant) {
            if (variant == 1 && song.m_nTempo < 4)
                continue;  // a tempo event holds no slower tempo
            Bytes bytes;
            if (variant == 0) {
                bytes = Exported(song, int(seed % 2));
            } else {  // the notes in quarters at 120 behind a tempo event of the song's tempo
                const int32_t tempo = song.m_nTempo;
                song.m_nTempo = 120;
                bytes = WithTempoEvent(Exported(song, int(seed % 2)), tempo);
                song.m_nTempo = tempo;
            }
            const std::string path = dir.FilePath("song.mid");
            ReadBack reader;
            const CSong* back = reader.Read(path, bytes);
            ASSERT_TRUE(back) << Written(song);
            const FileNotes file = NotesOfFile(bytes);
            // Format 1 writes a channel per instrument: tracks of one instrument come back as the
            // voices of that channel, compared as one list.
            const bool shared = seed % 2 == 1 && SharesInstrument(song);
            const Chains read = shared ? ByInstrument(*back, ChainsOf(*back)) : ChainsOf(*back);
            const Chains& expected = shared ? sharedWritten : written;
            Figures& f = figures[variant];
            ++f.songs;
            bool kept = read.size() == expected.size();
            for (size_t t = 0; kept && t < read.size(); ++t) {
                kept = read[t].size() == expected[t].size();
                for (size_t n = 0; kept && n < read[t].size(); ++n)
                    kept = read[t][n].pitch == expected[t][n].pitch &&
                           std::abs(SongSeconds(read[t][n].start, back->m_nTempo) -
                                    SongSeconds(expected[t][n].start, song.m_nTempo)) <= file.tick * 1.0001;
            }
            EXPECT_TRUE(kept) << kVariants[variant] << " seed " << seed << ": " << Written(song) << "\n  read "
                              << Written(*back);
            f.kept += kept;
            const bool tempo = back->m_nTempo == song.m_nTempo;
            f.rightTempo += tempo;
            // The reading's export against the file, and the song's own export at the tempo read:
            // where that sounds the file too, the bytes cannot tell the two tempos apart.
            const FileNotes again = NotesOfFile(Exported(const_cast<CSong&>(*back), int(seed % 2)));
            const bool givesBack = SameNoteEvents(again, file);
            if (marked && again.notes.size() == file.notes.size()) {
                double largest = 0;
                for (size_t n = 0; n < file.notes.size(); ++n)
                    largest = std::max(largest, std::abs(again.notes[n].off - file.notes[n].off) /
                                                    std::max(file.notes[n].off - file.notes[n].on, file.tick));
                f.markedOffs.push_back(largest);
            }
            f.unmarked += !marked;
            f.givesBack += !marked && givesBack;
            // Whether the reading, at the file's own tempo (120 without a tempo event), has every
            // note as a player holds it: the file's note-off from two thirds of the written length
            // read to its end.
            const int32_t fileTempo = variant ? song.m_nTempo : 120;
            bool played = back->m_nTempo == fileTempo;
            for (size_t n = 0; played && n < file.notes.size(); ++n) {
                const FileNote& x = file.notes[n];
                const double tick = file.tick * 1.0001;
                bool found = false;
                for (size_t t = 0; !found && t < read.size(); ++t) {
                    for (const Chain& c : read[t]) {
                        if (!found && c.pitch == x.key && std::abs(SongSeconds(c.start, back->m_nTempo) - x.on) <= tick) {
                            const double length = SongSeconds(c.end - c.start, back->m_nTempo);
                            found = true;
                            played = x.off - x.on >= length * 2 / 3 - tick && x.off - x.on <= length + tick;
                        }
                    }
                }
                played = played && found;
            }
            std::string miss;
            if (!tempo)
                miss = givesBack ? "another tempo whose export is the file's note events"
                       : marked  ? "another tempo, marks (the file holds no mark, only a release)"
                       : played  ? "the file's tempo 120, every note held as a player holds it"
                                 : "another tempo, other note events";
            else if (!marked && !givesBack)
                miss = played ? "unmarked, every note held as a player holds it" : "unmarked, other note events";
            if (!miss.empty()) {
                ++f.misses[miss];
                if (std::getenv("VX_MIDI_PROPERTY_MISSES"))
                    std::cout << "miss (" << miss << ") " << kVariants[variant] << " seed " << seed << ": "
                              << Written(song) << "\n  read " << Written(*back) << "\n";
            }
        }
    }
    for (int variant = 0; variant < 2; ++variant) {
        const Figures& f = figures[variant];
        std::cout << kVariants[variant] << ": " << f.songs << " songs, " << f.kept << " every note kept, " << f.rightTempo
                  << " right tempo, " << f.givesBack << " of " << f.unmarked << " unmarked give their note events back;";
        for (const auto& [miss, count] : f.misses)
            std::cout << " " << miss << " " << count << ";";
        std::vector<double> offs = f.markedOffs;
        std::sort(offs.begin(), offs.end());
        std::cout << "\n  marked songs: " << offs.size() << ", median of the largest note-off difference "
                  << (offs.empty() ? 0.0 : offs[offs.size() / 2] * 100) << " % of the note's sounding length\n";
        EXPECT_GE(f.songs, 1000);
        EXPECT_EQ(f.kept, f.songs) << kVariants[variant];
        // Without a tempo event the right tempo falls short of 99 % (89.75 % of these songs; 89.2 %
        // while a reading holding a player's gate at another tempo bounded the later tempos' fits,
        // 87.5 % before a reading whose export gives the file back ranked first): most misses
        // are tempos whose export is the file's note events too, or marked notes read as plain
        // ones at another tempo. Unmarked songs give their note events back: 99.4 % (98.7 % so
        // bounded, 95.9 % before).
        EXPECT_GE(f.rightTempo * 1000, f.songs * (variant ? 990 : 897)) << kVariants[variant];
        EXPECT_GE(f.givesBack * 1000, f.unmarked * 990) << kVariants[variant];
    }
}

// With a tempo event of 100, a last triplet thirty-second closed by two rests (which the export
// does not write) comes back as written, not as a staccato dotted thirty-second that sounds
// twice as long.
TEST(MidiImportLengthTable, LastTripletClosedByRestsComesBackAsWritten)
{
    CSong song(120);  // times in quarters, the tempo in the event
    CTrack* track = song.InsertNewTrack(0, 0, 100, {});
    for (const Item& i : {Item{7, 60, 0}, Item{7, 62, 0}, Item{11, 64, kTriplet}, Item{11, -1, kTriplet}, Item{11, -1, kTriplet}})
        track->m_notes.push_back(std::make_unique<CNote>(i.code, i.pitch, i.attr));
    track->RenumberBars();
    const Bytes bytes = WithTempoEvent(Exported(song, 1), 100);
    song.m_nTempo = 100;
    CVxTempFolder dir("~VxMidiLengthRow");
    const std::string path = dir.FilePath("row.mid");
    ReadBack reader;
    const CSong* back = reader.Read(path, bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_nTempo, 100);
    EXPECT_EQ(ChainsOf(*back), ChainsOf(song)) << Written(*back);
    EXPECT_TRUE(SameNoteEvents(NotesOfFile(Exported(const_cast<CSong&>(*back), 1)), NotesOfFile(bytes)));
}

// Our own export with a tempo event: a dotted thirty-second at 25 sounds exactly as long as a
// triplet sixteenth held to its end, and a quarter tied to a dotted whole at 252 as a long note
// held by a player. Read at the file's tempo, each comes back as written, alone, after rests,
// between other notes, at the tempos around.
TEST(MidiImportLengthTable, OwnNotesEndedByTheirReleaseComeBackAsWritten)
{
    struct Row {
        int32_t tempo;
        std::vector<Item> items;
    };
    std::vector<Row> rows = {
        {25, {{10, 72, 0}}},
        {25, {{1, -1, 0}, {8, -1, 0}, {10, 72, 0}}},
        {25, {{4, -1, 0}, {10, 57, 0}, {1, -1, 0}, {4, 83, kTie}, {0, 83, 0}}},
        {25, {{7, -1, kTriplet}, {7, -1, kTriplet}, {7, -1, kTriplet}, {5, -1, 0}, {0, -1, 0}, {10, 57, 0}}},
        {25, {{5, 60, 0}, {10, 62, 0}, {5, 64, 0}}},
        {252, {{5, 56, kTie}, {0, 56, 0}, {7, 60, 0}}},
        {252, {{5, 56, kTie}, {0, 56, 0}, {5, 60, 0}}},
        {252, {{5, 60, kTie}, {0, 60, 0}}},
        {252, {{2, -1, 0}, {5, 60, kTie}, {0, 60, 0}, {3, 62, 0}}},
    };
    for (int32_t tempo = 4; tempo <= 255; ++tempo) {
        rows.push_back({tempo, {{10, 72, 0}}});
        rows.push_back({tempo, {{1, -1, 0}, {10, 72, 0}, {5, 74, 0}}});
        rows.push_back({tempo, {{5, 60, kTie}, {0, 60, 0}, {5, 62, 0}}});
    }
    CVxTempFolder dir("~VxMidiReleasedRow");
    int failed = 0;
    for (const Row& row : rows) {
        CSong song(120);  // times in quarters, the tempo in the event
        CTrack* track = song.InsertNewTrack(0, 0, 100, {});
        for (const Item& i : row.items)
            track->m_notes.push_back(std::make_unique<CNote>(i.code, i.pitch < 0 ? CNote::kRest : i.pitch, i.attr));
        track->RenumberBars();
        const Bytes bytes = WithTempoEvent(Exported(song, 0), row.tempo);
        song.m_nTempo = row.tempo;
        const std::string path = dir.FilePath("\xE6\x9B\xB2.mid");
        ReadBack reader;
        const CSong* back = reader.Read(path, bytes);
        ASSERT_TRUE(back);
        const bool same = back->m_nTempo == row.tempo && ChainsOf(*back) == ChainsOf(song) &&
                          SameNoteEvents(NotesOfFile(Exported(const_cast<CSong&>(*back), 0)), NotesOfFile(bytes));
        failed += !same;
        EXPECT_TRUE(same) << Written(song) << "\n  read " << Written(*back);
    }
    std::cout << rows.size() << " rows, " << failed << " not as written\n";
}

// A staccato note followed at once by another comes back as notes whose export ends it where the
// file does (a half tied to an eighth and a dotted-quarter rest for a whole), not at its full
// length: at tempo 33 a whole read so sounds 2.2 s too long. Without and with a tempo event.
TEST(MidiImportLengthTable, StaccatoNoteFollowedAtOnceEndsWhereTheFileDoes)
{
    struct Row {
        int32_t tempo, code;
    };
    const Row rows[] = {{33, 1}, {120, 3}, {72, 4}, {200, 5}, {90, 2}};
    CVxTempFolder dir("~VxMidiStaccatoRow");
    for (const Row& row : rows) {
        for (const bool tempoEvent : {false, true}) {
            CSong song(tempoEvent ? 120 : row.tempo);
            CTrack* track = song.InsertNewTrack(0, 0, 100, {});
            for (const Item& i : {Item{5, 60, 0}, Item{row.code, 62, kStaccato}, Item{5, 64, 0}, Item{3, 65, 0}})
                track->m_notes.push_back(std::make_unique<CNote>(i.code, i.pitch, i.attr));
            track->RenumberBars();
            const Bytes plain = Exported(song, 1);
            const Bytes bytes = tempoEvent ? WithTempoEvent(plain, row.tempo) : plain;
            const std::string path = dir.FilePath("\xE6\x9B\xB2.mid");
            ReadBack reader;
            const CSong* back = reader.Read(path, bytes);
            ASSERT_TRUE(back);
            const std::string name = "tempo " + std::to_string(row.tempo) + (tempoEvent ? " (event)" : "") + ", code " +
                                     std::to_string(row.code) + ": read " + Written(*back);
            EXPECT_EQ(back->m_nTempo, row.tempo) << name;
            const FileNotes file = NotesOfFile(bytes), again = NotesOfFile(Exported(const_cast<CSong&>(*back), 1));
            ASSERT_EQ(again.notes.size(), file.notes.size()) << name;
            EXPECT_NEAR(again.notes[1].off, file.notes[1].off, std::max(file.tick, again.tick) * 1.0001) << name;
        }
    }
}

} // namespace midilengthtable
