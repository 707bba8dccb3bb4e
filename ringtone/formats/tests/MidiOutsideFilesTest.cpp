// MIDI files of other programs, written with python3-mido (midi_tempo_songs.py,
// midi_voice_songs.py) with and without a tempo event, read through the MIDI editor import:
// every note kept where the file starts it, in few pieces, every voice a track; and our own
// export with a tempo event.
#include "ringtone/MidiBuilder.h"
#include "ringtone/MidiEditorImport.h"

#include "MidiSongTimes.h"

#include "audio/MidiEditor.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"
#include "vxtest/Command.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace midioutsidetest {

using namespace midisongtimes;

// What the import made of a file: its tempo, its first track's pieces (notes and rests) and
// sounding notes' starts and written ends in song ticks, whether every note of the file sounds
// again at its key there, the largest distance of a start from the file's in seconds, the
// messages shown; its tracks (percussion ones too), and every track's notes as key and start
// in seconds.
struct Reading {
    bool read = false;
    int32_t tempo = 0;
    size_t pieces = 0, fileNotes = 0, triplets = 0;
    std::vector<int64_t> starts, ends;
    bool kept = false;
    bool givesBack = false;  // the export of what was read sounds the file's note events (within a file tick)
    double worst = 0;
    std::vector<std::string> boxes;
    int tracks = 0, percussionTracks = 0;
    std::vector<std::pair<int, double>> file, sounded;
};

// The notes of the file that sound again at their key within tick seconds of their start, each
// sounding note standing for one file note.
size_t KeptNotes(const Reading& r, double tick)
{
    std::vector<bool> used(r.sounded.size());
    size_t kept = 0;
    for (const auto& [key, start] : r.file) {
        for (size_t i = 0; i < r.sounded.size(); ++i) {
            if (!used[i] && r.sounded[i].first == key && std::abs(r.sounded[i].second - start) <= tick * 1.0001) {
                used[i] = true;
                ++kept;
                break;
            }
        }
    }
    return kept;
}

Reading ReadFile(const std::string& path)
{
    Reading out;
    // The file's notes as mido plays them: key and start in seconds.
    std::vector<std::pair<int, double>> file;
    std::ifstream starts(path.substr(0, path.size() - 4) + ".starts");
    for (std::pair<int, double> n; starts >> n.first >> n.second;)
        file.push_back(n);
    out.fileNotes = file.size();
    out.file = file;
    CMidiEditorScript editor;
    CMessageBoxScript boxes;
    CMidiEditorImport import(nullptr);
    import.SetPath(path);
    const CSong* song = import.Read();
    for (const auto& box : boxes.asked())
        out.boxes.push_back(box.text);
    if (!song || song->GetSize() < 1)
        return out;
    out.read = true;
    out.tempo = song->m_nTempo;
    out.tracks = song->GetSize();
    for (int t = 0; t < song->GetSize(); ++t)
        out.percussionTracks += song->GetAt(t)->m_nInstrument == CTrack::kPercussion;
    for (const std::vector<Chain>& track : ChainsOf(*song))
        for (const Chain& c : track)
            out.sounded.emplace_back(c.pitch, SongSeconds(c.start, out.tempo));
    {
        CMemFile again;
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        out.givesBack = CSmfFormat1Writer(const_cast<CSong*>(song)).Write(again) &&
                        SameNoteEvents(NotesOfFile(again.Data()), NotesOfFile(bytes));
    }
    out.pieces = size_t(song->GetAt(0)->GetNoteCount());
    for (int i = 0; i < song->GetAt(0)->GetNoteCount(); ++i)
        out.triplets += song->GetAt(0)->GetNote(i)->IsTriplet();
    if (std::getenv("VX_MIDI_OUTSIDE_PIECES")) {
        std::cout << path << " @" << out.tempo << ":";
        for (int i = 0; i < song->GetAt(0)->GetNoteCount(); ++i) {
            const CNote& n = *song->GetAt(0)->GetNote(i);
            std::cout << " (" << n.m_nLength << "," << (n.IsRest() ? std::string("R") : std::to_string(n.m_nPitch))
                      << (n.m_nAttr ? ",a" + std::to_string(n.m_nAttr) : std::string()) << ")";
        }
        std::cout << "\n";
    }
    const std::vector<Chain> chains = ChainsOf(*song)[0];
    out.kept = chains.size() == file.size() && !file.empty();
    for (size_t i = 0; i < chains.size(); ++i) {
        out.starts.push_back(chains[i].start);
        out.ends.push_back(chains[i].end);
        if (i < file.size()) {
            out.kept = out.kept && chains[i].pitch == file[i].first;
            out.worst = std::max(out.worst, std::abs(SongSeconds(chains[i].start, out.tempo) - file[i].second));
        }
    }
    return out;
}

// Runs the fixture scripts of this folder (python3-mido) into a new temporary folder.
void WriteFixtures(std::unique_ptr<CVxTempFolder>& dir, const char* name, std::initializer_list<const char*> scripts)
{
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1"), 0)
        << "python3-mido is missing: run scripts/setup";
    dir = std::make_unique<CVxTempFolder>(name);
    for (const char* script : scripts) {
        const std::string command =
            "/usr/bin/python3 '" + std::string(vxtest::DataDir()) + "/" + script + "' '" + dir->GetPath() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << script;
    }
}

class MidiOutsideFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { WriteFixtures(s_dir, "~VxMidiOutside", {"midi_tempo_songs.py", "midi_voice_songs.py"}); }
    static void TearDownTestSuite() { s_dir.reset(); }
    static Reading Read(const std::string& name) { return ReadFile(s_dir->FilePath(name + ".mid")); }
    static inline std::unique_ptr<CVxTempFolder> s_dir;
};

// Every kind of note at 96, 480 and 960 ticks a quarter, without a tempo event and with one of
// 100, held 75 to 100 % of its length: every note sounds again within a file tick of its start.
TEST_F(MidiOutsideFiles, EveryNoteKeptWhereTheFileStartsIt)
{
    const char* const kinds[] = {"plain", "trip8", "trip32", "dotted32", "sixty4"};
    const char* const gates[] = {"75", "80", "87.5", "90", "100"};
    for (const char* kind : kinds) {
        for (const int ppqn : {96, 480, 960}) {
            for (const int bpm : {0, 100}) {
                std::cout << kind << " " << ppqn << (bpm ? " tempo 100:" : " no tempo:");
                for (const char* gate : gates) {
                    const std::string name = std::string(kind) + "_" + std::to_string(ppqn) + "_" +
                                             (bpm ? std::to_string(bpm) : std::string("none")) + "_" + gate;
                    const Reading r = Read(name);
                    const double tick = 60.0 / ((bpm ? bpm : 120) * ppqn);
                    std::printf(" %s%% %.2f pieces/note %.1f ms @%d;", gate, double(r.pieces) / double(r.fileNotes),
                                r.worst * 1000, r.tempo);
                    EXPECT_TRUE(r.read && r.kept) << name;
                    EXPECT_LE(r.worst, tick * 1.0001) << name;
                    EXPECT_TRUE(r.boxes.empty()) << name;
                    if (std::string(kind) == "plain" && std::string(gate) == "87.5") {
                        // eight quarters, not nine triplet sixteenths at 20 whose export rounds to the file
                        EXPECT_EQ(r.tempo, bpm ? bpm : 120) << name;
                        EXPECT_EQ(r.pieces, r.fileNotes) << name;
                    }
                }
                std::cout << "\n";
            }
        }
    }
}

// The rows of files with a tempo event that lost or moved notes.
TEST_F(MidiOutsideFiles, FilesWithATempoEventKeepTheirNotes)
{
    // 96 ticks, tempo 80: twelve triplet thirty-seconds and a quarter (9 of 13 came back).
    const Reading triplets = Read("row_trip32_96_80");
    EXPECT_TRUE(triplets.kept);
    EXPECT_EQ(triplets.tempo, 80);
    EXPECT_EQ(triplets.pieces, 13u);
    // 480 ticks, tempo 60: sixteen sixty-fourths, twelve triplet thirty-seconds and a quarter
    // (17 of 29): the sixty-fourths need another tempo.
    const Reading mixed = Read("row_mixed_480_60");
    EXPECT_TRUE(mixed.kept);
    EXPECT_EQ(mixed.starts.size(), 29u);
    EXPECT_LE(mixed.worst, 60.0 / (60 * 480));
    // Triplet eighths held 80 % (and 75 %), tempo 100, 480 ticks: starts 0/16/32/48/64/80, one
    // piece each.
    for (const char* gate : {"80", "75"}) {
        const Reading eighths = Read(std::string("trip8_480_100_") + gate);
        EXPECT_EQ(eighths.tempo, 100) << gate;
        EXPECT_EQ(eighths.starts, (std::vector<int64_t>{0, 16, 32, 48, 64, 80, 96})) << gate;
        EXPECT_EQ(eighths.pieces, 7u) << gate;
        EXPECT_EQ(eighths.triplets, 6u) << gate;
    }
    // Dotted thirty-seconds each followed by a thirty-second, held 80 %.
    const Reading dotted = Read("dotted32_480_100_80");
    EXPECT_EQ(dotted.tempo, 100);
    EXPECT_EQ(dotted.starts, (std::vector<int64_t>{0, 9, 15, 24, 30, 39, 45, 54, 60}));
}

// Files without a tempo event: triplet eighths held 75, 80 and 90 % (480 ticks) come back as
// six triplet eighths and a quarter at 120, every start within a file tick (held 75 %, the last
// quarter is held too, not a tied chain that ends it exactly), and so do the same notes as
// chords held 75 % (not a dotted quarter held half its length at the end). A thirty-second after
// a dotted one keeps its start.
TEST_F(MidiOutsideFiles, TripletsAndSmallNotesAtCommonGates)
{
    const std::vector<int64_t> starts{0, 16, 32, 48, 64, 80, 96}, ends{16, 32, 48, 64, 80, 96, 144};
    for (const char* gate : {"75", "80", "90"}) {
        const Reading r = Read(std::string("trip8_480_none_") + gate);
        EXPECT_TRUE(r.kept) << gate;
        EXPECT_EQ(r.pieces, 7u) << gate;
        EXPECT_LE(r.worst, 60.0 / (120 * 480)) << gate;
        EXPECT_EQ(r.tempo, 120) << gate;
        EXPECT_EQ(r.starts, starts) << gate;
        EXPECT_EQ(r.ends, ends) << gate;
        EXPECT_EQ(r.triplets, 6u) << gate;
    }
    const Reading chords = Read("row_chords_trip8_75");
    EXPECT_EQ(chords.tempo, 120);
    EXPECT_EQ(chords.tracks, 2);
    EXPECT_EQ(chords.starts, starts);
    EXPECT_EQ(chords.ends, ends);
    EXPECT_EQ(chords.triplets, 6u);
    const Reading dotted = Read("dotted32_480_none_80");
    EXPECT_EQ(dotted.tempo, 120);
    EXPECT_EQ(dotted.starts, (std::vector<int64_t>{0, 9, 15, 24, 30, 39, 45, 54, 60}));
}

// Players' gates swept from 70 to 100 % in steps of 1, at 96, 480 and 960 ticks, without a
// tempo event (the file plays at 120) and with one of 100: eight quarters, the melody
// Q 8 8 Q H Q 8 8 Q and triplet eighths. Every note is kept where the file starts it, and with
// a tempo event read at its tempo; a cell reads right at the file's tempo, from 80 % on in one
// piece a note, and every cell read at the file's tempo has one piece a note from 80 %.
// Quarters held 93-99 % and the melody held 93 % (480 and 960 ticks) read so.
// Another tempo is read only where the file is its own export (some gates at 96 ticks: our export
// writes 96 ticks a quarter and folds the song's tempo into the times).
TEST_F(MidiOutsideFiles, PlayersGatesReadAtTheFilesTempo)
{
    int cells = 0, right = 0;
    for (const char* kind : {"quarters", "melody", "trip8"}) {
        for (const int ppqn : {96, 480, 960}) {
            for (const int bpm : {0, 100}) {
                std::string row = std::string(kind) + " " + std::to_string(ppqn) + (bpm ? " tempo 100:" : " no tempo:");
                for (int gate = 70; gate <= 100; ++gate) {
                    const std::string name = std::string("sweep_") + kind + "_" + std::to_string(ppqn) + "_" +
                                             (bpm ? std::to_string(bpm) : std::string("none")) + "_" +
                                             std::to_string(gate);
                    const Reading r = Read(name);
                    char cell[40];
                    std::snprintf(cell, sizeof cell, " %d%% @%d %.2f%s;", gate, r.tempo,
                                  double(r.pieces) / double(std::max<size_t>(r.fileNotes, 1)), r.givesBack ? "=" : "");
                    row += cell;
                    EXPECT_TRUE(r.read && r.kept) << name;
                    EXPECT_LE(r.worst, 60.0 / ((bpm ? bpm : 120) * ppqn) * 1.0001) << name;
                    const bool atTempo = r.tempo == (bpm ? bpm : 120);
                    const bool onePiece = gate < 80 || r.pieces == r.fileNotes;
                    ++cells;
                    right += atTempo && onePiece;
                    const bool named = ppqn != 96 && !bpm &&
                                       ((std::string(kind) == "quarters" && gate >= 93 && gate <= 99) ||
                                        (std::string(kind) == "melody" && gate == 93));
                    if (bpm) {
                        EXPECT_TRUE(atTempo) << name << " @" << r.tempo;  // the tempo event's, always
                    }
                    // Another tempo only where the file is that tempo's own export, within a tick.
                    EXPECT_TRUE(atTempo || r.givesBack) << name << " @" << r.tempo;
                    if (named) {
                        EXPECT_TRUE(atTempo && onePiece) << name << " @" << r.tempo;
                    }
                    // Read at the file's tempo, from 80 % one piece a note (triplet eighths held
                    // 85 % at 96 ticks without a tempo event were six and a chain of three).
                    if (atTempo) {
                        EXPECT_TRUE(onePiece) << name << ": " << r.pieces << " pieces";
                    }
                }
                std::cout << row << "\n";
            }
        }
    }
    std::cout << right << " of " << cells << " cells at the file's tempo (one piece a note from 80 %)\n";
    // 401 before players' gates were read at the file's tempo, 551 before a fifth a file tick off
    // counted as a player's gate there (triplet eighths held 85 % at 96 ticks with a tempo event),
    // 552 before such a line's held quarter beat the same tempo's tied chain (without one).
    EXPECT_GE(right, 553);
}

// A format-1 file whose tempo goes 120, 80, 160: read at 120, and told once.
TEST_F(MidiOutsideFiles, TempoMapIsTold)
{
    const Reading r = Read("tempo_map");
    EXPECT_TRUE(r.read);
    EXPECT_EQ(r.tempo, 120);
    EXPECT_EQ(r.boxes, (std::vector<std::string>{
                           "The tempo changes of the file were not kept: it is read at tempo 120 throughout."}));
}

// Several notes of a channel at once: every voice becomes a track of its own (a drum channel's
// percussion tracks), as many as the most notes starting together need, and every note of the
// file sounds again at its key within a file tick of its start, nothing told; only past the
// song's 100 tracks are notes left out, and told (16 channels of seven-note chords: the drum
// channel's six highest voices are percussion tracks, its seventh left out). Chords of triplet
// eighths held 75 % keep the chord line's hold at every division, with a tempo event or without:
// the first track's notes start and end where the written lengths do (the quarter ends at 144).
TEST_F(MidiOutsideFiles, EveryVoiceBecomesATrack)
{
    struct Row {
        std::string name;
        int ppqn, bpm;  // bpm 0: no tempo event
        int tracks, percussion;
        size_t leftOut = 0;
    };
    std::vector<Row> rows{{"triads_trip8", 480, 0, 3, 0},
                          {"drums_eighths", 480, 0, 3, 2},
                          {"same_key_overlap", 480, 0, 1, 0},
                          {"same_key_unison", 480, 0, 2, 0},
                          {"wide_chords", 480, 0, 100, 6, 12}};
    for (const int ppqn : {96, 480, 960})
        for (const int bpm : {0, 100})
            rows.push_back({"chords_trip8_" + std::to_string(ppqn) + "_" + (bpm ? std::to_string(bpm) : "none"), ppqn,
                            bpm, 2, 0});
    std::printf("%-24s %5s %6s %6s %6s  %s\n", "file", "tempo", "notes", "kept", "tracks", "message");
    for (const Row& row : rows) {
        const Reading r = Read(row.name);
        const size_t kept = KeptNotes(r, 60.0 / ((row.bpm ? row.bpm : 120) * row.ppqn));
        std::string message;
        for (const std::string& box : r.boxes)
            message += box;
        std::printf("%-24s %5d %6zu %6zu %6d  %s\n", row.name.c_str(), r.tempo, r.fileNotes, kept, r.tracks,
                    message.empty() ? "-" : message.c_str());
        EXPECT_EQ(r.tempo, row.bpm ? row.bpm : 120) << row.name;
        EXPECT_EQ(kept, r.fileNotes - row.leftOut) << row.name;
        EXPECT_EQ(r.tracks, row.tracks) << row.name;
        EXPECT_EQ(r.percussionTracks, row.percussion) << row.name;
        if (row.leftOut == 0)
            EXPECT_TRUE(r.boxes.empty()) << row.name;
        else
            EXPECT_EQ(r.boxes, (std::vector<std::string>{"12 notes lie in voices beyond the 100 tracks a song holds "
                                                         "and were left out."}))
                << row.name;
        if (row.name.starts_with("chords_")) {
            EXPECT_EQ(r.tempo, row.bpm ? row.bpm : 120) << row.name;
            EXPECT_EQ(r.starts, (std::vector<int64_t>{0, 16, 32, 48, 64, 80, 96})) << row.name;
            EXPECT_EQ(r.ends, (std::vector<int64_t>{16, 32, 48, 64, 80, 96, 144})) << row.name;
            EXPECT_EQ(r.triplets, 6u) << row.name;
        }
    }
}

// The 100 tracks read from 16 channels of seven-note chords, exported as format 1: mido reads no
// melodic note on the drum channel (10, here 9), the percussion tracks' notes there, and the
// tracks of one instrument on one channel.
TEST_F(MidiOutsideFiles, HundredTracksExportKeepsMelodiesOffTheDrumChannel)
{
    CMidiEditorScript editor;
    CMessageBoxScript boxes;
    CMidiEditorImport import(nullptr);
    import.SetPath(s_dir->FilePath("wide_chords.mid"));
    const CSong* song = import.Read();
    ASSERT_TRUE(song);
    ASSERT_EQ(song->GetSize(), 100);
    const std::string path = s_dir->FilePath("wide_chords_format1.mid");
    ASSERT_TRUE(CSmfFormat1Writer(const_cast<CSong*>(song)).SaveFile(path));
    // Per track chunk: the channels of its note-ons.
    std::istringstream dump(vxtest::CaptureOutput(
        "/usr/bin/python3 -c 'import mido,sys\n"
        "for tr in mido.MidiFile(sys.argv[1]).tracks:\n"
        "    print(*sorted({m.channel for m in tr if m.type == \"note_on\"}))' '" + path + "'"));
    std::vector<std::string> channels;
    for (std::string line; std::getline(dump, line);)
        channels.push_back(line);
    ASSERT_EQ(channels.size(), 100u);
    std::map<int32_t, std::string> channelOf;
    int percussion = 0;
    for (int t = 0; t < 100; ++t) {
        const int32_t instrument = song->GetAt(t)->m_nInstrument;
        if (instrument == CTrack::kPercussion) {
            ++percussion;
            EXPECT_EQ(channels[size_t(t)], "9") << "track " << t;
            continue;
        }
        EXPECT_NE(channels[size_t(t)], "9") << "track " << t;
        EXPECT_EQ(channelOf.try_emplace(instrument, channels[size_t(t)]).first->second, channels[size_t(t)])
            << "track " << t;
    }
    EXPECT_EQ(percussion, 6);
}

// Dotted sixty-fourths each followed by a hundred-twenty-eighth (starts 0, 47, 63, 109, 125 ms
// ...): no tempo fits them, the fine grid keeps every note but moves starts by up to 31 ms, and
// says so.
TEST_F(MidiOutsideFiles, MovedStartsAreTold)
{
    const Reading r = Read("row_dotted64_480");
    EXPECT_EQ(KeptNotes(r, 0.032), 9u);
    std::vector<long> ms;
    for (const auto& [key, start] : r.sounded)
        ms.push_back(std::lround(start * 1000));
    EXPECT_EQ(ms, (std::vector<long>{0, 63, 94, 125, 156, 188, 219, 250, 281}));
    EXPECT_EQ(r.boxes, (std::vector<std::string>{"8 notes lie too close to another for the shortest note length and "
                                                 "were moved by up to 31 ms."}));
}

// Files as keyboard players and sequencers write them, notes held past the next start
// (midi_overlap_songs.py), at 96, 480 and 960 ticks, without a tempo event and with one of 100:
// overlapping arpeggios, broken chords held to the bar's end, a legato melody over a held bass (and
// one whose bass enters after the melody, then alone with both voices free), a
// melody entering over a sustained note, drums held a full eighth or hit a thirty-second under a
// melody, chords whose notes end apart. Read at the file's tempo (or where the file is another
// tempo's own export, at that tempo), nothing told, every note of the
// file sounds again in some track at its key, within a file tick of its start, and sounds as long
// as the file holds it within the player's gate of its written length (from two thirds of it to
// its end); the notes of a part are all in one track (a line whose notes sound over each other
// is no one track's).
class MidiOverlapFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { WriteFixtures(s_dir, "~VxMidiOverlap", {"midi_overlap_songs.py"}); }
    static void TearDownTestSuite() { s_dir.reset(); }
    static inline std::unique_ptr<CVxTempFolder> s_dir;
};

TEST_F(MidiOverlapFiles, EveryNoteKeepsItsLengthAndEachPartItsTrack)
{
    struct FileNoteOfPart {
        int part, key;
        double on, off;
    };
    const char* const kinds[] = {"arp60",     "arp90",       "arp120",       "arp150",      "broken",
                                 "legato_bass", "bass_late", "sustained", "drums_full8", "drums_hits32", "chords_apart"};
    std::printf("%-26s %5s %6s %6s %7s %6s %6s  %s\n", "file", "tempo", "notes", "kept", "length", "parts", "tracks",
                "message");
    for (const char* kind : kinds) {
        for (const int ppqn : {96, 480, 960}) {
            for (const int bpm : {0, 100}) {
                const std::string name = std::string(kind) + "_" + std::to_string(ppqn) + "_" +
                                         (bpm ? std::to_string(bpm) : std::string("none"));
                std::vector<FileNoteOfPart> file;
                std::ifstream in(s_dir->FilePath(name + ".notes"));
                for (FileNoteOfPart n; in >> n.part >> n.key >> n.on >> n.off;)
                    file.push_back(n);
                ASSERT_FALSE(file.empty()) << name;
                CMidiEditorScript editor;
                CMessageBoxScript boxes;
                CMidiEditorImport import(nullptr);
                import.SetPath(s_dir->FilePath(name + ".mid"));
                const CSong* song = import.Read();
                ASSERT_TRUE(song) << name;
                const int32_t tempo = song->m_nTempo;
                const double tick = 60.0 / ((bpm ? bpm : 120) * ppqn) * 1.0001;
                // Each file note: the chain at its key and start not yet taken, in any track.
                const Chains chains = ChainsOf(*song);
                std::vector<std::vector<bool>> used(chains.size());
                for (size_t t = 0; t < chains.size(); ++t)
                    used[t].assign(chains[t].size(), false);
                std::map<int, std::set<size_t>> tracksOfPart;
                size_t kept = 0, lengthKept = 0;
                std::string firstMiss;
                for (const FileNoteOfPart& n : file) {
                    bool found = false;
                    for (size_t t = 0; !found && t < chains.size(); ++t) {
                        for (size_t c = 0; !found && c < chains[t].size(); ++c) {
                            const Chain& x = chains[t][c];
                            if (used[t][c] || x.pitch != n.key || std::abs(SongSeconds(x.start, tempo) - n.on) > tick)
                                continue;
                            found = used[t][c] = true;
                            ++kept;
                            if (n.part >= 0)
                                tracksOfPart[n.part].insert(t);
                            const double length = SongSeconds(x.end - x.start, tempo), sounds = n.off - n.on;
                            const bool held = sounds >= length * 2 / 3 - tick && sounds <= length + tick;
                            lengthKept += held;
                            if (!held && firstMiss.empty())
                                firstMiss = "key " + std::to_string(n.key) + " at " + std::to_string(n.on) + " s sounds " +
                                            std::to_string(sounds) + " s, read " + std::to_string(length) + " s";
                        }
                    }
                    if (!found && firstMiss.empty())
                        firstMiss = "key " + std::to_string(n.key) + " at " + std::to_string(n.on) + " s lost";
                }
                size_t partsInOneTrack = 0;
                for (const auto& [part, tracks] : tracksOfPart)
                    partsInOneTrack += tracks.size() == 1;
                std::string message;
                for (const auto& box : boxes.asked())
                    message += box.text;
                std::printf("%-26s %5d %6zu %6zu %7zu %3zu/%-2zu %6d  %s\n", name.c_str(), tempo, file.size(), kept,
                            lengthKept, partsInOneTrack, tracksOfPart.size(), song->GetSize(),
                            message.empty() ? "-" : message.c_str());
                // Another tempo only where the file is that tempo's own export (at 96 ticks, as the
                // export writes, without a tempo event).
                const bool ownExport = ppqn == 96 && !bpm && ReadFile(s_dir->FilePath(name + ".mid")).givesBack;
                EXPECT_TRUE(tempo == (bpm ? bpm : 120) || ownExport) << name << " @" << tempo;
                EXPECT_EQ(kept, file.size()) << name << ": " << firstMiss;
                EXPECT_EQ(lengthKept, file.size()) << name << ": " << firstMiss;
                EXPECT_EQ(partsInOneTrack, tracksOfPart.size()) << name;
                EXPECT_TRUE(message.empty()) << name << ": " << message;
            }
        }
    }
}

// The players' gate sweep (70-100 %) of eight quarters, a melody and triplet eighths, each alone,
// as chords of two and three notes and over a drum track held a full eighth (midi_sweep_songs.py),
// at 96, 480 and 960 ticks, without a tempo event and with one of 60, 100, 120 and 180: a chord
// line and a drum file read like their line alone, at the same tempo with every note of the top
// voice (or the melody) starting and ending where the line's do; where the line alone reads at
// another tempo whose export it is, the file's tempo is taken too.
class MidiSweepFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { WriteFixtures(s_dir, "~VxMidiSweep", {"midi_sweep_songs.py"}); }
    static void TearDownTestSuite() { s_dir.reset(); }
    static inline std::unique_ptr<CVxTempFolder> s_dir;
};

TEST_F(MidiSweepFiles, ChordLinesAndDrumFilesReadLikeTheirLine)
{
    // The tempo read and the first track's chains (the top voice of a chord, the melody over drums).
    struct Read {
        int32_t tempo = 0;
        std::vector<Chain> first;
        size_t pieces = 0, boxes = 0;
    };
    const auto read = [](const std::string& path) {
        Read r;
        CMidiEditorScript editor;
        CMessageBoxScript boxes;
        CMidiEditorImport import(nullptr);
        import.SetPath(path);
        if (const CSong* song = import.Read(); song && song->GetSize() > 0) {
            r.tempo = song->m_nTempo;
            r.first = ChainsOf(*song)[0];
            r.pieces = size_t(song->GetAt(0)->GetNoteCount());
        }
        r.boxes = boxes.asked().size();
        return r;
    };
    struct Voicing {
        const char* name;
        int32_t top;  // semitones of the first track above the line
    };
    const Voicing voicings[] = {{"chord2", 4}, {"chord3", 7}, {"drums", 0}};
    int cells = 0, same = 0, lineAtTempo = 0;
    std::printf("%-9s %-7s %4s %-5s  %s\n", "kind", "voicing", "tick", "tempo",
                "gates 70-100 read like the line (line at the file's tempo), others @read/line");
    for (const char* kind : {"quarters", "melody", "trip8"}) {
        for (const int ppqn : {96, 480, 960}) {
            for (const int bpm : {0, 60, 100, 120, 180}) {
                const std::string tempoName = bpm ? std::to_string(bpm) : "none";
                std::vector<Read> lines;
                int atTempo = 0;
                for (int gate = 70; gate <= 100; ++gate) {
                    lines.push_back(read(s_dir->FilePath(std::string("sweep_") + kind + "_line_" + std::to_string(ppqn) + "_" +
                                                         tempoName + "_" + std::to_string(gate) + ".mid")));
                    atTempo += lines.back().tempo == (bpm ? bpm : 120);
                }
                for (const Voicing& v : voicings) {
                    int alike = 0;
                    std::string misses;
                    for (int gate = 70; gate <= 100; ++gate) {
                        const std::string name = std::string("sweep_") + kind + "_" + v.name + "_" + std::to_string(ppqn) +
                                                 "_" + tempoName + "_" + std::to_string(gate);
                        const Read r = read(s_dir->FilePath(name + ".mid"));
                        const Read& line = lines[size_t(gate - 70)];
                        bool like = r.tempo == line.tempo && r.first.size() == line.first.size() && r.boxes == 0;
                        for (size_t n = 0; like && n < r.first.size(); ++n)
                            like = r.first[n].start == line.first[n].start && r.first[n].end == line.first[n].end &&
                                   r.first[n].pitch == line.first[n].pitch + v.top;
                        alike += like;
                        // Where the line alone is another tempo's own export (at 96 ticks), the
                        // file's tempo is no worse a reading.
                        const int32_t fileTempo = bpm ? bpm : 120;
                        const bool atFileTempo = r.tempo == fileTempo && line.tempo != fileTempo && r.boxes == 0;
                        if (!like)
                            misses += " " + std::to_string(gate) + "%@" + std::to_string(r.tempo) + "/" +
                                      std::to_string(line.tempo);
                        EXPECT_TRUE(like || atFileTempo) << name << " @" << r.tempo << ", the line @" << line.tempo;
                    }
                    std::printf("%-9s %-7s %4d %-5s  %2d of 31 (%2d)%s\n", kind, v.name, ppqn, tempoName.c_str(), alike,
                                atTempo, misses.c_str());
                    cells += 31;
                    same += alike;
                    lineAtTempo += atTempo;
                }
            }
        }
    }
    std::printf("%d of %d cells read like their line (%d of them with the line at the file's tempo)\n", same, cells,
                lineAtTempo);
}

// Our own export of 9,139 notes at tempo 90, with a tempo event added: every note comes back in
// the song's own lengths, none cut.
TEST(MidiOwnExportWithTempoEvent, LongSongFitsWithoutTheCut)
{
    CSong song(90);
    CTrack* track = song.InsertNewTrack(0, 0, 100, {});
    ASSERT_NE(track, nullptr);
    // Quarters, eighths, a triplet group and dotted notes, 9,139 in all.
    const std::pair<int32_t, int32_t> bar[] = {{5, 0}, {7, 0}, {7, 0}, {7, CNote::attrTriplet}, {7, CNote::attrTriplet},
                                               {7, CNote::attrTriplet}, {6, 0}, {9, 0}, {4, 0}, {7, 0}};
    int notes = 0;
    for (size_t i = 0; notes < 9139; ++i) {
        const auto [length, attr] = bar[i % std::size(bar)];
        track->m_notes.push_back(std::make_unique<CNote>(length, int32_t(48 + i % 30), attr));
        ++notes;
    }
    track->RenumberBars();
    CMemFile bytes;
    song.m_nTempo = 120;  // times in quarters, the tempo in the event
    ASSERT_TRUE(CSmfFormat0Writer(&song).Write(bytes));
    song.m_nTempo = 90;
    const std::vector<uint8_t> file = WithTempoEvent(bytes.Data(), 90);
    CVxTempFolder dir("~VxMidiOwnTempo");
    const std::string path = dir.FilePath("long.mid");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    CMidiEditorScript editor;
    CMessageBoxScript boxes;
    CMidiEditorImport import(nullptr);
    import.SetPath(path);
    const CSong* back = import.Read();
    ASSERT_TRUE(back);
    EXPECT_TRUE(boxes.asked().empty());
    EXPECT_EQ(back->m_nTempo, 90);
    EXPECT_EQ(ChainsOf(*back), ChainsOf(song));
}

} // namespace midioutsidetest
