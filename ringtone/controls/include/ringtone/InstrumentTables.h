#pragma once
// Names of instruments and percussion keys for display.
//
// An instrument value is a General MIDI program 0..127, -1 for percussion or -2 for an
// audio track. Values outside -2..127 and percussion rows outside 0..60 give an empty name
// (and key -1).

#include <string>

std::string GetInstrumentName(int instrument);
std::string GetInstrumentShortName(int instrument);
int GetInstrumentCount();  // 128

// Rows 0..60 are the percussion keys 27..87.
std::string GetPercussionKeyName(int row);
int GetPercussionKey(int row);
int GetPercussionKeyCount();  // 61
