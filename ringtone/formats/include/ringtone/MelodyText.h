#pragma once
// eMelody (.emy) and iMelody (.imy) texts: one voice, read into a new song or written from the
// first track of a song.

#include "ringtone/ScoreEditor.h"
#include "ringtone/TitleFromFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CSong;

// eMelody: a letter's case gives the length (upper half, lower eighth, "." doubles it) and "+"
// signs raise the octave above 3.
class CEMelodyFormat {
public:
    CEMelodyFormat() = default;
    CEMelodyFormat(const CEMelodyFormat&) = delete;
    CEMelodyFormat& operator=(const CEMelodyFormat&) = delete;
    virtual ~CEMelodyFormat();

    // The song of the text (one track), owned by this object until the next Read; nullptr for an
    // empty text, a text without "MELODY:", a melody with a malformed "(" sign, or a text cut
    // (a BEGIN line without an END line, ending before or inside its MELODY line).
    CSong* Read(std::string_view text);
    // Why the last Read gave nullptr (UTF-8); empty after a song.
    const std::string& GetError() const { return m_strError; }
    // The NAME of the last read and what storing it as the title changed.
    const vxread::TitleFold& GetTitleFold() const { return m_title; }
    // Replaces text with the eMelody of the song's first track (lines end in CR LF); false and
    // text empty for a song without tracks.
    bool Write(const CSong& song, std::string& text) const;

    int32_t GetBeat() const { return m_nBeat; }

private:
    int32_t m_nBeat = 63;  // the BEAT value of the last read
    std::string m_strText;
    std::string m_strError;
    vxread::TitleFold m_title;
    std::unique_ptr<CScoreEditor> m_pEditor;
};

// iMelody: octave marker "*n", letter and duration digit per note.
class CIMelodyFormat {
public:
    CIMelodyFormat() = default;
    CIMelodyFormat(const CIMelodyFormat&) = delete;
    CIMelodyFormat& operator=(const CIMelodyFormat&) = delete;
    virtual ~CIMelodyFormat();

    // The song of the text (one track), owned by this object until the next Read; nullptr for an
    // empty text, one without "MELODY:", or a text cut (a BEGIN line without an END line, ending
    // before or inside its MELODY line).
    CSong* Read(std::string_view text);
    // Why the last Read gave nullptr (UTF-8); empty after a song.
    const std::string& GetError() const { return m_strError; }
    // The NAME of the last read and what storing it as the title changed.
    const vxread::TitleFold& GetTitleFold() const { return m_title; }
    // Replaces text with the iMelody of the song's first track (lines end in CR LF); false and
    // text empty for a song without tracks.
    bool Write(const CSong& song, std::string& text) const;

    int32_t GetBeat() const { return m_nBeat; }

private:
    int32_t m_nDefault1 = 5;  // starting length code of the reader
    int32_t m_nBeat = 63;     // the BEAT value of the last read
    std::string m_strText;
    std::string m_strError;
    vxread::TitleFold m_title;
    std::unique_ptr<CScoreEditor> m_pEditor;
};
