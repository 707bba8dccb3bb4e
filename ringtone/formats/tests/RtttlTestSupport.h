#pragma once
// Shared by the RTTTL tests: songs from note lists, and gammu with mido as the outside reader.

#include "ringtone/Song.h"
#include "vxtest/DataDir.h"
#include "vxtest/Command.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rtttltest {

struct NoteSpec {
    int32_t length;
    int32_t pitch;  // CNote::kRest for a rest
    int32_t attr = 0;
    bool operator==(const NoteSpec&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const NoteSpec& n)
{
    return os << "{len " << n.length << ", pitch " << n.pitch << ", attr " << n.attr << "}";
}

inline std::unique_ptr<CSong> MakeSong(const std::string& title, int32_t tempo, const std::vector<NoteSpec>& notes)
{
    auto song = std::make_unique<CSong>(tempo);
    song->SetTitleArtist(title, "");
    CTrack* track = song->InsertNewTrack(0, 65, 100, {});
    for (const NoteSpec& n : notes) {
        const int at = song->AddNote(0, n.length, n.pitch);
        EXPECT_GE(at, 0);
        track->GetNote(at)->m_nAttr = n.attr;
    }
    return song;
}

inline std::vector<NoteSpec> NotesOf(const CSong& song, int trackIndex = 0)
{
    std::vector<NoteSpec> out;
    const CTrack* track = song.GetAt(trackIndex);
    for (int i = 0; i < track->GetNoteCount(); ++i) {
        const CNote* n = track->GetNote(i);
        out.push_back({n->m_nLength, n->m_nPitch, n->m_nAttr});
    }
    return out;
}

// (pitch or -1, ticks at 48 per quarter) as a MIDI file would sound the notes.
using Sounded = std::vector<std::pair<int, int>>;

inline Sounded SoundedOf(const std::vector<NoteSpec>& notes)
{
    Sounded out;
    for (const NoteSpec& n : notes)
        out.emplace_back(n.pitch, CNote::TicksOfLength(n.length));
    return out;
}

// Arguments are fixed strings and paths the tests made.
inline std::string RunCapture(const std::string& command) { return vxtest::CaptureOutput(command); }

inline bool RunOk(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// gammu and python3-mido are installed by scripts/setup; their absence fails the test.
inline ::testing::AssertionResult HaveGammuAndMido()
{
    if (!RunOk("command -v gammu"))
        return ::testing::AssertionFailure() << "gammu is missing: run scripts/setup";
    if (!RunOk("/usr/bin/python3 -c 'import mido'"))
        return ::testing::AssertionFailure() << "python3-mido is missing: run scripts/setup";
    return ::testing::AssertionSuccess();
}

// gammu converts by the extensions of the two paths.
inline bool GammuConvert(const std::string& from, const std::string& to)
{
    return RunOk("gammu copyringtone '" + from + "' '" + to + "'");
}

inline Sounded MidiNotes(const std::string& midiPath)
{
    const std::string script = std::string(vxtest::DataDir()) + "/rtttl_midi_notes.py";
    std::istringstream in(RunCapture("/usr/bin/python3 '" + script + "' '" + midiPath + "'"));
    Sounded out;
    int pitch = 0, ticks = 0;
    while (in >> pitch >> ticks)
        out.emplace_back(pitch, ticks);
    return out;
}

} // namespace rtttltest
