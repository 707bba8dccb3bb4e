#pragma once
// Builds a SMAF file from a format-0 MIDI file and up to ten WAVE files: the waves become the
// ADPCM voices of program 2, notes 0..9; the MIDI file goes through the SMF-to-SMAF converter;
// the contents info gets the song's title, artist and copy status. The file is written beside
// the MIDI file with the extension ".mmf".

#include "ringtone/smaf/SmafChunkFile.h"
#include "ringtone/smaf/SmafContentsInfo.h"
#include "ringtone/smaf/WaveReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CSmafBuilder
{
public:
    static constexpr size_t kMaxWaveFiles = 10;

    // artist and title are CP932 bytes.
    CSmafBuilder(std::string artist, std::string title, uint32_t copyStatus);
    CSmafBuilder(const CSmafBuilder&) = delete;
    CSmafBuilder& operator=(const CSmafBuilder&) = delete;

    // ".wav" (any case): an acceptable WAVE while fewer than ten are held; ".mid": the MIDI file
    // when none is held. False, nothing changed, otherwise.
    bool AddFile(const std::string& path);
    // The MIDI file's bytes instead of a ".mid" path (BuildBytes only: Build needs the path);
    // false, nothing changed, when a MIDI file is already held.
    bool SetMidiBytes(std::vector<uint8_t> midi);

    // Writes "<MIDI path up to its last '.'>.mmf" (replacing an earlier file). False writes
    // nothing; a WAVE failure always shows its message, a conversion failure when showErrors.
    bool Build(int resourceId, bool showErrors);
    // The same file's bytes into file, nothing written to disk; false leaves file empty.
    bool BuildBytes(int resourceId, bool showErrors, std::vector<uint8_t>& file);

    const std::vector<std::string>& GetWaveFiles() const { return m_waveFiles; }
    const std::string& GetMidiPath() const { return m_strMidiPath; }
    // The ADPCM block of the last Build (empty without WAVE files).
    std::span<const uint8_t> GetAdpcmBlock() const { return m_chunks.GetBytes(); }
    const CAdpcmSlot& GetSlot(size_t i) const { return m_slots[i]; }

private:
    bool ConvertWaves();
    bool ConvertMidi(int resourceId, bool showErrors);
    bool MakeSmafFile(std::vector<uint8_t>& out);

    std::string m_strArtist;
    std::string m_strTitle;
    uint32_t m_nCopyStatus = 0;
    std::string m_strMidiPath;
    std::optional<std::vector<uint8_t>> m_midiBytes;  // held instead of a MIDI path
    std::vector<std::string> m_waveFiles;
    std::vector<uint8_t> m_output;
    std::array<CAdpcmSlot, kMaxWaveFiles> m_slots{};
    CSmafChunkFile m_chunks;
    CSmafContentsInfo m_info;
};
