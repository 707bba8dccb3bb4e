#pragma once
// A song as a SMAF file: the song is fitted to sixteen channels and the FM operator budget,
// written as a format-0 MIDI file and WAVE files in a temporary folder, built into a SMAF
// file by CSmafBuilder, and its bytes copied into the caller's file.

#include "ringtone/MidiBuilder.h"

#include <array>
#include <cstdint>

class CSmafExporter : public CSmfFormat0Writer {
public:
    static constexpr int kFlagTracks = 16;
    static constexpr int kFmVoiceResource = 103;

    // copyStatus: 0, 1 or 3 as chosen in "Set SMAF". pFourOp: kFlagTracks bytes, one per song
    // track 1..16, nonzero = four operators wanted; null = none. Narrows the key ranges to
    // 13..108 (melodic) and 13..91 (percussion) and drops notes whose key still sounds.
    CSmafExporter(CSong* song, uint32_t copyStatus, const uint8_t* pFourOp);

    // Whether the export of song writes a note: a percussion note of a key in 13..91, or any
    // other note that is not a rest (an audio track's note without a WAVE entry is the
    // export's own error later).
    static bool WritesANote(const CSong& song);

    // Prepare, then WriteFile, under the wait cursor.
    bool Write(CFile& file) override;

    uint32_t m_nCopyStatus = 0;
    std::array<uint8_t, kFlagTracks> m_abFourOp{};

protected:
    // Trims tracks and drum keys, checks the key ranges and hands out four operators; false
    // when the user declines a question (nothing is written then).
    bool Prepare() override;
    // Builds the SMAF file and appends its bytes to file. False on a failure (a missing or
    // refused WAVE shows its message; the builder shows its own); the temporary folder is
    // removed in every case. A write error of file itself raises CFileException.
    bool WriteFile(CFile& file) override;

private:
    bool HasKeyOutOfRange() const;
    void AssignFourOperators(int drums);
};
