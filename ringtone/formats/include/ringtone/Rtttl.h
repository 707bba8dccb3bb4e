#pragma once
// RTTTL text: one track written out, and songs read back from such text.

#include "ringtone/SongSource.h"
#include "ringtone/TitleFromFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CFile;
class CSong;

// Writes one track as "name:o=5,d=4,b=<tempo>,s=<style>:notes". The song is not owned.
class CRtttlWriter {
public:
    CRtttlWriter(const CSong* song, int32_t track) : m_pSong(song), m_nTrack(track) {}
    virtual ~CRtttlWriter() = default;

    // Replaces text with the track's RTTTL; false (text empty) for no song or a bad track index.
    bool Build(std::string& text) const;
    // Writes the text without a terminating NUL; false when building or writing failed.
    bool Save(CFile& file) const;
    // Writes the text to path atomically; false (old file kept) when the bytes did not arrive.
    bool Save(const std::string& path) const;

    // The first value of the tempo table above tempo; 900 when none is.
    static int32_t SnapTempo(int32_t tempo);
    // Position of SnapTempo's value in the tempo table (0..31), the index the Smart Messaging
    // tempo field carries.
    static int32_t SnapTempoIndex(int32_t tempo);

private:
    const CSong* m_pSong;
    int32_t m_nTrack;
};

namespace vxrtttl {
// Builds a song from the first tune of RTTTL text in a fresh state of editor. A tune ends at a
// line break unless its line ends in ',' or ':'; blanks, tabs and line breaks are passed over
// within the settings and the notes, and the settings' keys are read in either case. nullptr
// when the name or the settings section is malformed, and then *why (when given) says which:
// vxread::kEmpty, "not an RTTTL file: " and the reason, or vxread::kEndsEarly for a text that
// ends within its settings. Reads no byte at or after data + size nor past a NUL. The name is
// code-page text as typed; with title it is text from a file (vxread::TitleFromBytes), and
// title receives what became of it. notice (when given) receives what the user should know of
// a song read (UTF-8, empty for nothing): the notes stopping at a token that is no note, notes
// beyond a track's limit, further tunes in the text.
CSong* ReadText(CScoreEditor& editor, const char* data, size_t size, std::string* why = nullptr,
                vxread::TitleFold* title = nullptr, std::string* notice = nullptr);
} // namespace vxrtttl

// An RTTTL text file, read whole at construction (a file error throws CFileException); GetError
// gives ReadText's reason.
class CRtttlFileReader : public CSongSource {
public:
    explicit CRtttlFileReader(CFile& file);
    CSong* Read() override;
    // The name of the last read and what storing it as the title changed.
    const vxread::TitleFold& GetTitleFold() const { return m_title; }

private:
    CFile& m_file;
    uint32_t m_nLength = 0;
    std::vector<char> m_text;
    vxread::TitleFold m_title;
};
