// Exported bytes stay as they were when the writers' internals change: MIDI (format 0 and 1,
// overlap on and off) and SMAF exports of fixed songs, held against the size and FNV-1a hash
// of the files the earlier writers made. Changing a writer's output on purpose means
// recording these again.
#include "core/File.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/SmafExporter.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace exportbytestest {

// A generated song: melodic tracks with every length code and mark (ties in chains of up to
// three, one left open at the end), two percussion tracks over five drum keys each (shared keys
// could overlap across the tracks, which the SMAF converter refuses), an audio track
// over three wave entries (one key without an entry), a track of rests only.
struct SongPattern {
    uint32_t seed;
    int32_t tempo;
    int notes;  // per track
};

// Tiny PCM WAVE: RIFF, "fmt " (PCM, mono, 8000 Hz, 16 bits), "data" with a ramp.
std::string TinyWave(uint32_t samples)
{
    std::string b;
    const auto le = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(char(v >> (8 * i)));
    };
    b += "RIFF";
    le(36 + 2 * samples, 4);
    b += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
    b += "data";
    le(2 * samples, 4);
    for (uint32_t i = 0; i < samples; ++i)
        le(uint32_t(int32_t(i % 64) * 400 - 12800) & 0xFFFF, 2);
    return b;
}

class Generator {
public:
    explicit Generator(uint32_t seed) : m_state(seed) {}
    uint32_t Next(uint32_t n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % n;
    }

private:
    uint32_t m_state;
};

void Fill(CTrack& track, Generator& g, int count, int32_t lowKey, uint32_t keys)
{
    static const int32_t kMarks[] = {0, 0, 0, CNote::attrTenuto, CNote::attrStaccato, CNote::attrSlur,
                                     CNote::attrTriplet, CNote::attrTie};
    for (int i = 0; i < count; ++i) {
        const int32_t length = int32_t(g.Next(12));
        const int32_t pitch = g.Next(7) == 0 ? CNote::kRest : lowKey + int32_t(g.Next(keys));
        int32_t mark = kMarks[g.Next(8)];
        if (i == count - 1)
            mark = CNote::attrTie;  // a chain left open at the end
        track.m_notes.push_back(std::make_unique<CNote>(length, pitch, mark));
    }
    track.RenumberBars();
}

void Build(CSong& song, const SongPattern& p, bool audio)
{
    Generator g(p.seed);
    for (int t = 0; t < 11; ++t)
        Fill(*song.InsertNewTrack(song.GetSize(), t * 11 % 128, 60 + t, {}), g, p.notes, 28, 69);
    for (int t = 0; t < 2; ++t)
        Fill(*song.InsertNewTrack(song.GetSize(), CTrack::kPercussion, 90, {}), g, p.notes, 35 + 5 * t, 5);
    if (audio) {
        const CWaveEntryArray waves = {{60, TinyWave(300), "a"}, {62, TinyWave(200), "b"}, {64, TinyWave(100), "c"}};
        Fill(*song.InsertNewTrack(song.GetSize(), CTrack::kAudioTrack, 100, waves), g, p.notes / 4, 60, 6);
    }
    CTrack* rests = song.InsertNewTrack(song.GetSize(), 5, 100, {});
    rests->m_notes.push_back(std::make_unique<CNote>(3, CNote::kRest, 0));
    rests->RenumberBars();
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

std::string Print(const std::vector<uint8_t>& bytes)
{
    char text[48];
    std::snprintf(text, sizeof text, "%zu %016llx", bytes.size(), static_cast<unsigned long long>(Fnv1a(bytes)));
    return text;
}

template <class Writer>
std::string Midi(const SongPattern& p, bool overlap)
{
    CSong song(p.tempo);
    Build(song, p, true);
    Writer writer(&song);
    writer.m_bOverlap = overlap;
    CMemFile file;
    EXPECT_TRUE(writer.Write(file));
    return Print(file.Detach());
}

std::string Smaf(const SongPattern& p, bool audio)
{
    CSong song(p.tempo);
    Build(song, p, audio);
    const uint8_t fourOp[CSmafExporter::kFlagTracks] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    CMessageBoxScript boxes;
    for (int i = 0; i < 3; ++i)
        boxes.Queue(IDYES);  // too many drum keys, and whatever else is asked
    CSmafExporter exporter(&song, 1, fourOp);
    CMemFile file;
    EXPECT_TRUE(exporter.Write(file)) << ::testing::PrintToString(boxes.Texts());
    return Print(file.Detach());
}

struct Case {
    const char* name;
    SongPattern pattern;
    const char* format0[2];  // overlap on, off
    const char* format1[2];
    const char* smaf[2];     // with, without the audio track; null: not exported
};

// Tempo 120 folds exactly; 97 rounds every time, and its format-0 chunk is longer than the
// writer's 64 KB piece; 400 puts the audio track's delayed note-ons behind their own
// note-offs, so its events need sorting.
const Case kCases[] = {
    {"tempo120", {7, 120, 600},
     {"47551 a2bdaf3851321e79", "47463 23a100d4ad7d11f5"},
     {"50619 520451c8a4f76f1e", "50531 b2226765c6588951"},
     {"26877 6d34b24829f212b0", "26590 d614d6d39db3c543"}},
    {"tempo97", {11, 97, 900},
     {"70750 bab2f5d88b419966", "70646 3f44f58b9c1ba4a7"},
     {"76201 8e5ba00ae256384e", "76095 18ea29746dfb5579"},
     {"40427 f0508cd8e075fa53", "40198 ed47b325dd0e8dbd"}},
    // The converter refuses the audio track here (a note-off before its note-on).
    {"tempo400", {23, 400, 500},
     {"39840 6cca02223efadf96", "39504 56860022d7cdb427"},
     {"40506 bd8625bc39ab6854", "40172 a0d7a42b1edce5a1"},
     {nullptr, "20319 5a147996998d4b08"}},
};

TEST(ExportBytes, SameAsTheRecordedFiles)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (int overlap = 0; overlap < 2; ++overlap) {
            EXPECT_EQ(Midi<CSmfFormat0Writer>(c.pattern, overlap == 0), c.format0[overlap]) << "format 0, overlap " << (overlap == 0);
            EXPECT_EQ(Midi<CSmfFormat1Writer>(c.pattern, overlap == 0), c.format1[overlap]) << "format 1, overlap " << (overlap == 0);
        }
        for (int audio = 0; audio < 2; ++audio) {
            if (!c.smaf[audio])
                continue;
            EXPECT_EQ(Smaf(c.pattern, audio == 0), c.smaf[audio]) << "SMAF, audio " << (audio == 0);
        }
    }
}

} // namespace exportbytestest
