// Seeded random songs written by the MIDI export (format 0 and 1) and read back through the
// MIDI editor import: every song keeps its notes, and nearly every one comes back as written.
#include "ringtone/MidiBuilder.h"
#include "ringtone/MidiEditorImport.h"

#include "audio/MidiEditor.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace midipropertytest {

// A sounding note or tied chain in song ticks (48 a quarter): start, written end, pitch.
struct Chain {
    int64_t start, end;
    int32_t pitch;
    bool operator==(const Chain&) const = default;
};
using Chains = std::vector<std::vector<Chain>>;  // per track

// The chains of a song's tracks, as the export joins them: a tied note goes on into the next.
Chains ChainsOf(const CSong& song)
{
    Chains out;
    for (int t = 0; t < song.GetSize(); ++t) {
        const CTrack& track = *song.GetAt(t);
        std::vector<Chain> chains;
        int64_t time = 0;
        bool open = false;
        for (int i = 0; i < track.GetNoteCount(); ++i) {
            const CNote& n = *track.GetNote(i);
            const int64_t end = time + n.GetTicks();
            if (open)
                chains.back().end = end;
            else if (!n.IsRest())
                chains.push_back({time, end, n.m_nPitch});
            open = !n.IsRest() && (n.m_nAttr & CNote::attrTie) && i + 1 < track.GetNoteCount();
            time = end;
        }
        out.push_back(chains);
    }
    return out;
}

// A song of the given seed: tempo 1..255, one or two tracks of notes of every length code,
// dotted ones included, with rests, tied pairs, staccato and tenuto marks, and triplet groups
// of three (notes or rests, a rest opening some).
std::unique_ptr<CSong> RandomSong(uint32_t seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](uint32_t n) { return int32_t(rng() % n); };
    auto song = std::make_unique<CSong>(1 + pick(255));
    const int tracks = pick(10) < 7 ? 1 : 2;
    for (int t = 0; t < tracks; ++t) {
        CTrack* track = song->InsertNewTrack(t, pick(80), 100, {});
        const auto add = [track](int32_t length, int32_t pitch, int32_t attr) {
            track->m_notes.push_back(std::make_unique<CNote>(length, pitch, attr));
        };
        const auto mark = [&pick] { return std::array<int32_t, 5>{0, 0, 0, CNote::attrStaccato, CNote::attrTenuto}[size_t(pick(5))]; };
        const int items = 4 + pick(14);
        bool sounding = false;
        for (int i = 0; i < items || !sounding; ++i) {
            const int32_t pitch = 48 + pick(37);
            switch (pick(10)) {
            case 0:
            case 1: {  // a triplet group
                const int32_t length = pick(12);
                for (int m = 0; m < 3; ++m) {
                    const bool rest = pick(10) < (m == 0 ? 4 : 3);
                    add(length, rest ? CNote::kRest : 48 + pick(37), CNote::attrTriplet | (rest ? 0 : mark()));
                    sounding = sounding || !rest;
                }
                break;
            }
            case 2:
                add(pick(12), CNote::kRest, 0);
                break;
            case 3:  // a tied pair
                add(pick(12), pitch, CNote::attrTie | mark());
                add(pick(12), pitch, 0);
                sounding = true;
                break;
            default:
                add(pick(12), pitch, mark());
                sounding = true;
            }
        }
        track->RenumberBars();
    }
    return song;
}

std::string Describe(const CSong& song)
{
    std::ostringstream os;
    os << "tempo " << song.m_nTempo << ":";
    for (int t = 0; t < song.GetSize(); ++t) {
        os << " [";
        for (int i = 0; i < song.GetAt(t)->GetNoteCount(); ++i) {
            const CNote& n = *song.GetAt(t)->GetNote(i);
            os << "(" << n.m_nLength << "," << (n.IsRest() ? std::string("R") : std::to_string(n.m_nPitch));
            if (n.m_nAttr)
                os << ",a" << n.m_nAttr;
            os << ")";
        }
        os << "]";
    }
    return os.str();
}

struct Figures {
    int songs = 0, exact = 0, sameNotes = 0, rightTempo = 0;
    std::map<std::string, int> misses;
};

// File ticks (96 a quarter at 120) of a song tick at tempo, as the export writes them.
int64_t FileTime(int64_t ticks, int32_t tempo) { return ticks * 240 / tempo; }
constexpr int64_t kGridStep = 6;  // file ticks of the finest grid a reading falls back to

// Whether the tracks differ only in the written end of their last notes (the file holds no
// later start to end them).
bool LastEndsOnly(const Chains& read, const Chains& written)
{
    for (size_t t = 0; t < read.size(); ++t)
        for (size_t n = 0; n < read[t].size(); ++n)
            if (read[t][n].start != written[t][n].start || read[t][n].pitch != written[t][n].pitch ||
                (n + 1 < read[t].size() && read[t][n].end != written[t][n].end))
                return false;
    return true;
}

TEST(MidiImportProperty, RandomSongsKeepTheirNotesAndMostlyComeBackAsWritten)
{
    constexpr int kSongs = 1000;
    CVxTempFolder dir("~VxMidiProperty");
    Figures figures[2];
    int64_t worstShift = 0;
    for (int i = 0; i < kSongs; ++i) {
        const std::unique_ptr<CSong> owned = RandomSong(uint32_t(7700 + i));
        CSong& song = *owned;
        const Chains written = ChainsOf(song);
        for (int format = 0; format < 2; ++format) {
            // Written in memory, then to the file plainly (the export's save waits for the disk).
            CMemFile bytes;
            if (format == 0)
                ASSERT_TRUE(CSmfFormat0Writer(&song).Write(bytes));
            else
                ASSERT_TRUE(CSmfFormat1Writer(&song).Write(bytes));
            const std::string path = dir.FilePath("song" + std::to_string(format) + ".mid");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.Data().data()), std::streamsize(bytes.Data().size()));
            CMidiEditorScript editor;
            CMessageBoxScript boxes;
            CMidiEditorImport import(nullptr);
            import.SetPath(path);
            const CSong* back = import.Read();
            ASSERT_TRUE(back) << Describe(song);
            const Chains read = ChainsOf(*back);
            Figures& f = figures[format];
            ++f.songs;
            // Every note sounds again, at its pitch, in its order and where it started.
            bool same = read.size() == written.size(), startsExact = same;
            for (size_t t = 0; same && t < read.size(); ++t) {
                same = read[t].size() == written[t].size();
                for (size_t n = 0; same && n < read[t].size(); ++n) {
                    const int64_t shift = std::abs(FileTime(read[t][n].start, back->m_nTempo) -
                                                   FileTime(written[t][n].start, song.m_nTempo));
                    worstShift = std::max(worstShift, shift);
                    same = read[t][n].pitch == written[t][n].pitch && shift <= kGridStep;
                    startsExact = startsExact && shift == 0;
                }
            }
            EXPECT_TRUE(same) << "format " << format << ", seed " << 7700 + i << ": " << Describe(song) << "\n  read "
                              << Describe(*back);
            f.sameNotes += same;
            f.rightTempo += back->m_nTempo == song.m_nTempo;
            if (back->m_nTempo == song.m_nTempo && read == written)
                ++f.exact;
            // What the file cannot settle: with every start and pitch where the file has them,
            // the song differs only in where a note's written length ends and its release (its
            // mark) begins, or in a tempo whose written lengths fall on the same times.
            const char* miss = back->m_nTempo == song.m_nTempo && read == written ? nullptr
                               : !same || !startsExact                             ? "starts moved"
                               : back->m_nTempo != song.m_nTempo                   ? "another tempo, same times"
                               : LastEndsOnly(read, written)                       ? "last note's written end"
                                                                                   : "a release or a rest";
            if (miss) {
                ++f.misses[miss];
                if (std::getenv("VX_MIDI_PROPERTY_MISSES"))
                    std::cout << "miss (" << miss << ") format " << format << " seed " << 7700 + i << ": "
                              << Describe(song) << "\n  read " << Describe(*back) << "\n";
            }
        }
    }
    for (int format = 0; format < 2; ++format) {
        const Figures& f = figures[format];
        std::cout << "format " << format << ": " << f.songs << " songs, " << f.exact << " exact, " << f.sameNotes
                  << " same sounding notes, " << f.rightTempo << " right tempo;";
        for (const auto& [miss, count] : f.misses)
            std::cout << " " << miss << " " << count << ";";
        std::cout << "\n";
        EXPECT_EQ(f.sameNotes, f.songs);
        EXPECT_EQ(f.misses.count("starts moved"), 0u);
        EXPECT_GE(f.rightTempo * 100, f.songs * 95);
        EXPECT_GE(f.exact * 100, f.songs * 80);
    }
    std::cout << "largest start shift: " << worstShift << " file ticks\n";
}

} // namespace midipropertytest
