/*
 * Builds a SMAF file from one MIDI source and a limited number of WAVE files. Callers first add
 * the inputs, then call Build, which saves next to the MIDI file, or BuildBytes, which returns the
 * bytes. The WAVEs are encoded into m_chunks, which goes with the MIDI data to the converter; its
 * result lands in m_output. MakeSmafFile then puts a newly written contents chunk in place of the
 * converter's own and fills in size and checks. The steps share these members, so their order is
 * fixed.
 */
#include "ringtone/SmafBuilder.h"

#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/smaf/SmfToSmafConverter.h"
#include "ringtone/smaf/SmafVoiceData.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

namespace smafbuild {

constexpr uint8_t kAdpcmProgram = 2;
// This is 98, so the first WAVE is encoded under the name "ADP98" and the second under "ADP99".
constexpr uint16_t kFirstWaveId = 49 * kAdpcmProgram;

std::array<char, 4> Tag(const char* t) { return {t[0], t[1], t[2], t[3]}; }

// Appends the low n bytes of v, highest first: 0x1234 with n = 2 adds 0x12, 0x34.
void PutBe(std::vector<uint8_t>& b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

bool EndsWithNoCase(const std::string& path, std::string_view ext)
{
    // The size test comes first because a path shorter than the extension would make the
    // subtraction wrap around.
    return path.size() >= ext.size()
        && vxfs::EqualsNoCase(path.substr(path.size() - ext.size()), std::string(ext));
}

} // namespace smafbuild

CSmafBuilder::CSmafBuilder(std::string artist, std::string title, uint32_t copyStatus)
    : m_strArtist(std::move(artist)), m_strTitle(std::move(title)), m_nCopyStatus(copyStatus)
{
}

bool CSmafBuilder::AddFile(const std::string& path)
{
    if (smafbuild::EndsWithNoCase(path, ".wav")) {
        // A WAVE is refused when the list is full or its rate is not acceptable. The order of
        // accepted files matters: a file's index becomes its note number in ConvertWaves.
        if (m_waveFiles.size() >= kMaxWaveFiles || GetAcceptableWaveRate(path) == 0)
            return false;
        m_waveFiles.push_back(path);
        return true;
    }
    if (smafbuild::EndsWithNoCase(path, ".mid")) {
        // There is one MIDI source at most, either a path or bytes; SetMidiBytes applies the same
        // test from its side.
        if (!m_strMidiPath.empty() || m_midiBytes)
            return false;
        m_strMidiPath = path;
        return true;
    }
    return false;
}

bool CSmafBuilder::SetMidiBytes(std::vector<uint8_t> midi)
{
    if (!m_strMidiPath.empty() || m_midiBytes)
        return false;
    m_midiBytes = std::move(midi);
    return true;
}

// Works only with a MIDI path, because the output name comes from it: "song.mid" becomes
// "song.mmf". In-memory MIDI has to go through BuildBytes.
bool CSmafBuilder::Build(int resourceId, bool showErrors)
{
    std::vector<uint8_t> file;
    if (m_midiBytes || !BuildBytes(resourceId, showErrors, file) || m_strMidiPath.empty())
        return false;
    const size_t dot = m_strMidiPath.rfind('.');
    return vxfs::AtomicSave(m_strMidiPath.substr(0, dot) + ".mmf",
                            [&](CFile& f) { f.Write(file.data(), file.size()); });
}

bool CSmafBuilder::BuildBytes(int resourceId, bool showErrors, std::vector<uint8_t>& file)
{
    // MakeSmafFile assigns the result only on success, so after any failure the caller's vector is
    // empty.
    file.clear();
    m_output.clear();
    if (!ConvertWaves()) {
        VxMessageBox(cp932::FromUtf8("WAVEからADPCMの変換に失敗しました。"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!ConvertMidi(resourceId, showErrors))
        return false;
    // The texts and copy status are set after ConvertMidi, which parses the converter's output
    // into m_info, and before MakeSmafFile writes m_info out.
    m_info.SetText(m_strArtist, "AN");
    m_info.SetText(m_strTitle, "ST");
    m_info.SetCopyStatus(m_nCopyStatus);
    return MakeSmafFile(file);
}

bool CSmafBuilder::ConvertWaves()
{
    // Drops the chunks and slots of an earlier build, so the same builder can be run again.
    m_chunks.SeekToBegin();
    m_chunks.SetLength(0);
    for (CAdpcmSlot& s : m_slots)
        s.Empty();
    // With no WAVEs m_chunks stays empty, and ConvertMidi then passes a null ADPCM pointer.
    if (m_waveFiles.empty())
        return true;
    const size_t count = std::min(m_waveFiles.size(), kMaxWaveFiles);
    // All WAVEs are encoded before the first chunk is opened, so a failing one leaves no
    // half-built chunk behind.
    for (size_t i = 0; i < count; ++i) {
        CWaveReader reader;
        if (!reader.Open(m_waveFiles[i]))
            return false;
        const uint8_t note = uint8_t(i);
        if (!reader.EncodeToSlot(smafbuild::kAdpcmProgram, note,
                                 "ADP" + std::to_string(smafbuild::kFirstWaveId + i), m_slots[i])) {
            m_slots[i].Empty();
            return false;
        }
        m_slots[i].used = true;
    }
    // "ADP " encloses everything: first "FMT " with one entry per WAVE, then one data chunk per
    // WAVE in the same order.
    m_chunks.BeginChunk(smafbuild::Tag("ADP "));
    m_chunks.BeginChunk(smafbuild::Tag("FMT "));
    for (size_t i = 0; i < count; ++i) {
        const CAdpcmSlot& s = m_slots[i];
        std::vector<uint8_t> e;
        smafbuild::PutBe(e, s.waveId, 2);
        e.insert(e.end(), s.name.begin(), s.name.end());
        e.insert(e.end(), {s.program, s.note, s.bitsPerSample, s.reserved});
        smafbuild::PutBe(e, s.rate, 2);
        m_chunks.Write(e);
    }
    m_chunks.EndChunk(smafbuild::Tag("FMT "));
    for (size_t i = 0; i < count; ++i) {
        const CAdpcmSlot& s = m_slots[i];
        // The last two tag characters are the raw bytes of the wave id, not digits: id 98 gives
        // 0x00 and 0x62.
        const std::array<char, 4> tag = {'W', 'A', char(s.waveId >> 8), char(s.waveId & 0xFF)};
        m_chunks.BeginChunk(tag);
        m_chunks.Write(s.bytes);
        m_chunks.EndChunk(tag);
    }
    return m_chunks.EndChunk(smafbuild::Tag("ADP "));
}

bool CSmafBuilder::ConvertMidi(int resourceId, bool showErrors)
{
    std::vector<uint8_t> read;
    if (!m_midiBytes) {
        if (m_strMidiPath.empty())
            return false;
        try {
            read = ReadWholeFile(m_strMidiPath);
        } catch (const CFileException&) {
            return false;
        }
    }
    const std::vector<uint8_t>& midi = m_midiBytes ? *m_midiBytes : read;
    // This views the memory of m_chunks, which must not change until the converter returns.
    const std::span<const uint8_t> adpcm = m_chunks.GetBytes();
    // Rearranged so that the test itself cannot overflow; past it, the capacity below fits in
    // size_t. For example, 1000 MIDI bytes and 500 ADPCM bytes give 10500.
    if (midi.size() > (std::numeric_limits<size_t>::max() - adpcm.size()) / 10)
        return false;
    // Only the bytes the converter reports are written and read: the room stays uninitialised.
    const size_t capacity = adpcm.size() + 10 * midi.size();
    const auto out = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    // Carries the room available into the converter and the length used back out; the min below
    // keeps the copy inside the buffer.
    size_t size = capacity;
    std::string error;
    const int result = ConvertSmfToSmafWithVoices(midi.data(), midi.size(), out.get(), &size,
                                                  adpcm.empty() ? nullptr : adpcm.data(),
                                                  adpcm.size(), &error, resourceId);
    if (result != 1) {
        if (showErrors && !error.empty())
            VxMessageBox(error, MB_OK);
        return false;
    }
    m_output.assign(out.get(), out.get() + std::min(size, capacity));
    m_info.Parse(m_output.data(), m_output.size());
    return true;
}

bool CSmafBuilder::MakeSmafFile(std::vector<uint8_t>& out)
{
    // The converter's "CNTI" chunk at offset 8 is replaced; its tracks and trailer follow.
    if (m_output.size() < 16 || std::memcmp(m_output.data() + 8, "CNTI", 4) != 0)
        return false;
    // The chunk's length is big-endian at offset 12 and its data starts at 16. A length of 32
    // gives an end of 48, and the test below then wants at least 50 bytes, two of them after the
    // chunk.
    const uint64_t cntiEnd = 16 + (uint64_t(m_output[12]) << 24 | m_output[13] << 16
                                   | m_output[14] << 8 | m_output[15]);
    if (cntiEnd + 2 > m_output.size())
        return false;
    // The four zeros hold the place of the size, which is known only once the rest has been
    // appended.
    std::vector<uint8_t> file = {'M', 'M', 'M', 'D', 0, 0, 0, 0};
    std::vector<uint8_t> cnti(m_info.GetWriteSize() + 20);
    const size_t cntiLen = m_info.Write(cnti);
    if (cntiLen == 0)
        return false;
    file.insert(file.end(), cnti.begin(), cnti.begin() + ptrdiff_t(cntiLen));
    file.insert(file.end(), m_output.begin() + ptrdiff_t(cntiEnd), m_output.end());
    // The size leaves out the 8 bytes of tag and size field, and is stored highest byte first.
    const uint32_t size = uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + size_t(i)] = uint8_t(size >> (24 - 8 * i));
    // Runs last because it works on the assembled file, where the new contents chunk starts at
    // offset 8.
    if (!smaf::FillChecks(file, 8, cntiLen, m_info.GetFirstCheckPosition(),
                          m_info.GetSecondCheckPosition()))
        return false;
    out = std::move(file);
    return true;
}
