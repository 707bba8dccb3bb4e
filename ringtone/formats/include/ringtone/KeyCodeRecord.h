#pragma once
// Key-press notes and key-press text as the engine exchanges them.
//
// A key-press record is a MelodyRecord of format 3000 whose data is 32-bit words:
// -1, -1, 1, 0, -1, n, then n triples (pitch, length code, attributes) in the song's codes;
// its size is (3 n + 6) x 4 bytes.

#include "engine/CommEngineMelody.h"
#include "ringtone/Track.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kKeyCodeFormat = 3000;
// Text handed to or taken from the engine is cut here.
constexpr size_t kMaxKeyCodeText = 64 * 1024;

// The data words of a key-press record for the notes of track (its bytes in host order,
// as the engine reads them); null gives no notes. Length codes outside 0..11 become 5.
std::vector<uint8_t> TrackToKeyCodeRecord(const CTrack* track);

// Copies the text of data (kind 1, nCount with its terminator) into text; stops at the
// first zero and at kMaxKeyCodeText bytes. False and text empty for a null or empty record.
bool ReceiveKeyCodeText(const CE_PhoneFormatData* data, std::string& text);

// The notes of a key-press record. False for another format, a malformed header, a count
// that does not fit the data or no notes. Pitches fold into the song's range by octaves,
// lengths outside 0..11 become 5, attributes keep their five bits.
bool KeyCodeRecordToNotes(const MelodyRecord* record, CNoteArray& notes);
