#pragma once
// Plain-text song descriptions, built into songs through CScoreEditor. One statement a line;
// '#' starts a comment; text is UTF-8 (stored as CP932):
//   title TEXT | artist TEXT | tempo N | time NUM DEN | key MODE KEY | master N
//   track INSTRUMENT VOLUME      starts a track (instrument -1: percussion)
//   notes TOKEN...               appends to the last track; a token is NAME[#|b]OCTAVE:LEN or R:LEN,
//                                LEN one of 1 2 4 8 16 32, with "." for dotted (C4 is MIDI 60)

#include <string>

class CScoreEditor;

namespace songdesc {

// Length code of "4", "8." ...; -1 when not a length.
int LengthCode(const std::string& length);
// MIDI key of "C4", "F#5", "Bb3" ...; -1 when not a pitch name.
int PitchOf(const std::string& name);
// Builds the description into editor (a plain editor with no track). False with a message
// naming the line when a statement is not understood or the song refuses a note.
bool Build(const std::string& text, CScoreEditor& editor, std::string& error);

} // namespace songdesc
