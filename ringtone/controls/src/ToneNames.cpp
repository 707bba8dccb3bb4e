/*
 * Turns list rows and pitch numbers into tone values and display names. FormatToneName splits a
 * pitch into an octave counted from pitch 60 and a pitch class, gets the letter through NoteNameOf
 * and puts both into a format from the string table.
 */
#include "ringtone/ToneNames.h"

#include "ringtone/ControlStrings.h"

#include <array>
#include <cstdio>

namespace {

const std::array<int, kAudioToneCount> g_audioTones = {48, 50, 52, 53, 55, 57, 59, 60, 62, 64};

// Letter string id and sharp flag per pitch class.
struct NoteName {
    unsigned letterId;
    bool sharp;
};
constexpr std::array<NoteName, 12> kNoteNames = {{
    {10001, false}, {10001, true}, {10002, false}, {10002, true}, {10003, false}, {10004, false},
    {10004, true}, {10005, false}, {10005, true}, {10006, false}, {10006, true}, {10007, false},
}};

constexpr unsigned kLowFormat = 10060;
constexpr unsigned kHighFormat = 10061;
constexpr unsigned kMiddleFormat = 10062;

} // namespace

int GetAudioTone(int row)
{
    return row >= 0 && row < kAudioToneCount ? g_audioTones[size_t(row)] : -1;
}

std::string NoteNameOf(int pitchClass)
{
    // Adding 12 after the first remainder keeps the index within 0..11 for negative input: -1
    // stays -1, then becomes 11.
    const NoteName& n = kNoteNames[size_t(((pitchClass % 12) + 12) % 12)];
    std::string name = ControlText(n.letterId);
    if (n.sharp)
        name += '#';
    return name;
}

std::string FormatToneName(int pitch)
{
    // Pitch 60 gives octave 0 and the format that takes the note alone; 48 gives -1, passed as 1
    // to the low format, and 72 gives 1 for the high one.
    const int octave = pitch / 12 - 5;
    const std::string note = NoteNameOf(pitch % 12);
    char buffer[64];
    // The formats come from the program's own string table.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (octave < 0)
        std::snprintf(buffer, sizeof buffer, ControlText(kLowFormat).c_str(), -octave, note.c_str());
    else if (octave == 0)
        std::snprintf(buffer, sizeof buffer, ControlText(kMiddleFormat).c_str(), note.c_str());
    else
        std::snprintf(buffer, sizeof buffer, ControlText(kHighFormat).c_str(), octave, note.c_str());
#pragma GCC diagnostic pop
    return buffer;
}
