// Seeded random songs the editor can make, each exported four ways (format 0 and 1; without a
// tempo event, as the export writes them, and with one: the same notes timed in quarters at the
// song's tempo) and read back through the MIDI editor import: every song keeps its notes, the
// export of what was read sounds like the file, and nearly every song comes back as written (or,
// for a marked note, as the shorter note and rest whose export ends it where the file does).
#include "ringtone/MidiBuilder.h"
#include "ringtone/MidiEditorImport.h"

#include "MidiSongTimes.h"

#include "audio/MidiEditor.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

using namespace midisongtimes;
using Bytes = std::vector<uint8_t>;

// A song of the given seed: tempo 1..255, one or two tracks of notes of every length code,
// dotted ones included, with rests, tied pairs and triplet groups of three (notes or rests, a
// rest opening some). With marks, staccato and tenuto go where the editor sets them: on a
// note that is neither a triplet member nor tied to the next.
std::unique_ptr<CSong> RandomSong(uint32_t seed, bool marks)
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
        const auto mark = [&] {
            const int32_t m = std::array<int32_t, 5>{0, 0, 0, CNote::attrStaccato, CNote::attrTenuto}[size_t(pick(5))];
            return marks ? m : 0;
        };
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
                    add(length, rest ? CNote::kRest : 48 + pick(37), CNote::attrTriplet);
                    sounding = sounding || !rest;
                }
                break;
            }
            case 2:
                add(pick(12), CNote::kRest, 0);
                break;
            case 3:  // a tied pair
                add(pick(12), pitch, CNote::attrTie);
                add(pick(12), pitch, mark());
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

Bytes Export(CSong& song, int format)
{
    CMemFile file;
    const bool written = format == 0 ? CSmfFormat0Writer(&song).Write(file) : CSmfFormat1Writer(&song).Write(file);
    EXPECT_TRUE(written);
    return file.Data();
}

// The song's notes timed in quarters (96 ticks, as the export writes at tempo 120) behind a
// tempo event of the song's tempo.
constexpr int32_t kSlowestTempoEvent = 4;  // its 24 bits hold 16,777,215 us a quarter: 3.58 a minute
Bytes ExportWithTempoEvent(CSong& song, int format)
{
    const int32_t tempo = song.m_nTempo;
    song.m_nTempo = 120;
    const Bytes bytes = Export(song, format);
    song.m_nTempo = tempo;
    return WithTempoEvent(bytes, tempo);
}

bool HasMarks(const CSong& song)
{
    for (int t = 0; t < song.GetSize(); ++t)
        for (int i = 0; i < song.GetAt(t)->GetNoteCount(); ++i)
            if (song.GetAt(t)->GetNote(i)->m_nAttr & (CNote::attrStaccato | CNote::attrTenuto))
                return true;
    return false;
}

struct Figures {
    int songs = 0, exact = 0, asSounded = 0, sameNotes = 0, rightTempo = 0, unmarked = 0, givesBack = 0;
    int shared = 0, sharedSame = 0, sharedTempo = 0;  // format 1, two tracks of one instrument
    std::map<std::string, int> misses;
};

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

// Per track and chain, whether the chain ends on a staccato or tenuto note.
std::vector<std::vector<bool>> MarkedChains(const CSong& song)
{
    std::vector<std::vector<bool>> out;
    for (int t = 0; t < song.GetSize(); ++t) {
        const CTrack& track = *song.GetAt(t);
        std::vector<bool> marks;
        bool open = false;
        for (int i = 0; i < track.GetNoteCount(); ++i) {
            const CNote& n = *track.GetNote(i);
            if (!open && !n.IsRest())
                marks.push_back(false);
            if (!n.IsRest())
                marks.back() = (n.m_nAttr & (CNote::attrStaccato | CNote::attrTenuto)) != 0;
            open = !n.IsRest() && (n.m_nAttr & CNote::attrTie) && i + 1 < track.GetNoteCount();
        }
        out.push_back(marks);
    }
    return out;
}

// Whether the song was read as written, at its tempo, but for marked notes read shorter, with a
// rest after, whose export ends them within a file tick of the file (the block holds no mark:
// those notes are what the file sounds, not a miss).
bool MarksReadAsSounded(const CSong& song, const CSong& back, const Chains& written, const Chains& read,
                        const FileNotes& file, const FileNotes& again)
{
    if (back.m_nTempo != song.m_nTempo || read.size() != written.size())
        return false;
    const std::vector<std::vector<bool>> marked = MarkedChains(song);
    const double tick = std::max(file.tick, again.tick) * 1.0001;
    const auto at = [&](const FileNotes& notes, const Chain& c, int channel) -> const FileNote* {
        for (const FileNote& n : notes.notes)
            if (n.channel == channel && n.key == c.pitch && std::abs(n.on - SongSeconds(c.start, song.m_nTempo)) <= tick)
                return &n;
        return nullptr;
    };
    for (size_t t = 0; t < read.size(); ++t) {
        if (read[t].size() != written[t].size())
            return false;
        for (size_t n = 0; n < read[t].size(); ++n) {
            const Chain &r = read[t][n], &w = written[t][n];
            if (r == w)
                continue;
            if (!marked[t][n] || r.start != w.start || r.pitch != w.pitch || r.end >= w.end)
                return false;
            bool sounds = false;
            for (int channel = 0; channel < 16 && !sounds; ++channel) {
                const FileNote *x = at(file, w, channel), *y = at(again, r, channel);
                sounds = x && y && std::abs(x->off - y->off) <= tick;
            }
            if (!sounds)
                return false;
        }
    }
    return true;
}

TEST(MidiImportProperty, RandomSongsKeepTheirNotesAndSoundLikeTheFile)
{
    constexpr int kSongs = 1024;  // at least 1,000 of tempo 4 or more, which a tempo event holds
    CVxTempFolder dir("~VxMidiProperty");
    const char* const kVariants[] = {"format 0", "format 1", "format 0 with a tempo event",
                                     "format 1 with a tempo event"};
    Figures figures[4];
    double worstShift = 0;
    for (int i = 0; i < kSongs; ++i) {
        const uint32_t seed = uint32_t(7700 + i);
        const std::unique_ptr<CSong> owned = RandomSong(seed, i % 2 == 1);
        CSong& song = *owned;
        const Chains writtenByTrack = ChainsOf(song);
        const Chains sharedWritten = ByInstrument(song, writtenByTrack);
        const bool marked = HasMarks(song);
        for (int variant = 0; variant < 4; ++variant) {
            if (variant >= 2 && song.m_nTempo < kSlowestTempoEvent)
                continue;
            const int format = variant % 2;
            const Bytes bytes = variant < 2 ? Export(song, format) : ExportWithTempoEvent(song, format);
            const FileNotes fileNotes = NotesOfFile(bytes);
            const std::string path = dir.FilePath("song.mid");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            CMidiEditorScript editor;
            CMessageBoxScript boxes;
            CMidiEditorImport import(nullptr);
            import.SetPath(path);
            const CSong* back = import.Read();
            ASSERT_TRUE(back) << Describe(song);
            // Format 1 writes a channel per instrument: tracks of one instrument come back as the
            // voices of that channel, compared as one list. Where their parts cross, no voice is
            // either track's line, and a start may have to move (told); they are counted apart.
            const bool shared = format == 1 && SharesInstrument(song);
            if (!shared) {
                EXPECT_TRUE(boxes.asked().empty()) << kVariants[variant] << ", seed " << seed << ": "
                                                   << (boxes.asked().empty() ? "" : boxes.asked()[0].text);
            }
            const Chains read = shared ? ByInstrument(*back, ChainsOf(*back)) : ChainsOf(*back);
            const Chains& written = shared ? sharedWritten : writtenByTrack;
            Figures& f = figures[variant];
            ++f.songs;
            // Every note sounds again, at its pitch, in its order and where it started (within
            // a tick of the file).
            bool same = read.size() == written.size();
            for (size_t t = 0; same && t < read.size(); ++t) {
                same = read[t].size() == written[t].size();
                for (size_t n = 0; same && n < read[t].size(); ++n) {
                    const double shift = std::abs(SongSeconds(read[t][n].start, back->m_nTempo) -
                                                  SongSeconds(written[t][n].start, song.m_nTempo));
                    worstShift = std::max(worstShift, shift / fileNotes.tick);
                    same = read[t][n].pitch == written[t][n].pitch && shift <= fileNotes.tick * 1.0001;
                }
            }
            if (shared) {
                ++f.shared;
                f.sharedSame += same;
                f.sharedTempo += back->m_nTempo == song.m_nTempo;
            } else {
                EXPECT_TRUE(same) << kVariants[variant] << ", seed " << seed << ": " << Describe(song) << "\n  read "
                                  << Describe(*back);
            }
            f.sameNotes += same;
            f.rightTempo += back->m_nTempo == song.m_nTempo;
            // The export of what was read, in the file's own format, against the file's note events.
            const FileNotes again = NotesOfFile(Export(const_cast<CSong&>(*back), format));
            const bool givesBack = SameNoteEvents(again, fileNotes);
            if (!marked) {
                ++f.unmarked;
                f.givesBack += givesBack;
            }
            const bool asWritten = back->m_nTempo == song.m_nTempo && read == written;
            const bool asSounded =
                !asWritten && !shared && MarksReadAsSounded(song, *back, written, read, fileNotes, again);
            const bool exact = asWritten || asSounded;
            f.exact += exact;
            f.asSounded += asSounded;
            // What the file cannot settle, with every start and pitch where the file has them:
            // a tempo whose lengths give the same note events, or where a note's written length
            // ends and its release (its mark) begins.
            const char* miss = exact                             ? nullptr
                               : !same                           ? "notes lost or moved"
                               : back->m_nTempo != song.m_nTempo ? (givesBack ? "another tempo, the same note events"
                                                                              : "another tempo, other note-offs")
                               : LastEndsOnly(read, written)     ? "last note's written end"
                                                                 : "a release or a rest";
            const bool listed = miss || (!marked && !givesBack);
            if (miss)
                ++f.misses[miss];
            if (!marked && !givesBack)
                ++f.misses["unmarked, other note events"];
            if (listed && std::getenv("VX_MIDI_PROPERTY_MISSES"))
                std::cout << "miss (" << (miss ? miss : "-") << (!marked && !givesBack ? ", other note events" : "")
                          << ") " << kVariants[variant] << " seed " << seed << ": " << Describe(song) << "\n  read "
                          << Describe(*back) << "\n";
        }
    }
    for (int variant = 0; variant < 4; ++variant) {
        const Figures& f = figures[variant];
        std::cout << kVariants[variant] << ": " << f.songs << " songs, " << f.sameNotes << " same sounding notes, "
                  << f.exact << " exact (" << f.asSounded << " of them marked notes read as the shorter notes the file sounds), "
                  << f.rightTempo << " right tempo, " << f.givesBack << " of " << f.unmarked
                  << " unmarked give their note events back;";
        for (const auto& [miss, count] : f.misses)
            std::cout << " " << miss << " " << count << ";";
        if (f.shared)
            std::cout << " of them " << f.shared << " with two tracks of one instrument (" << f.sharedSame
                      << " same sounding notes, " << f.sharedTempo << " right tempo);";
        std::cout << "\n";
        EXPECT_EQ(f.sameNotes - f.sharedSame, f.songs - f.shared) << kVariants[variant];
        EXPECT_GE((f.rightTempo - f.sharedTempo) * 100, (f.songs - f.shared) * 99) << kVariants[variant];
        EXPECT_GE(f.givesBack * 100, f.unmarked * 98) << kVariants[variant];
        // A staccato or tenuto note comes back as written or as the notes that sound like it (809
        // and 784 as written before marked notes were read by their note-off; 839 and 783 so).
        EXPECT_GE(f.exact * 100, f.songs * 75) << kVariants[variant];
    }
    std::cout << "largest start shift: " << worstShift << " file ticks\n";
}

} // namespace midipropertytest
