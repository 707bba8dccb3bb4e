#pragma once
// The ten tones an audio track plays, and display names of pitches.

#include <string>

inline constexpr int kAudioToneCount = 10;

// Pitch of audio tone row 0..9 (48 50 52 53 55 57 59 60 62 64); -1 outside.
int GetAudioTone(int row);

// "Low<n><note>", "Middle<note>" or "High<n><note>" by the octave offset pitch / 12 - 5,
// the note padded to 5 (Middle: 6) characters, then one blank.
std::string FormatToneName(int pitch);

// Letter name of a pitch class 0..11, with "#" for the black keys.
std::string NoteNameOf(int pitchClass);
