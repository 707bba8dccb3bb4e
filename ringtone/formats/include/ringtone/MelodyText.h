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
// signs raise the octave above 3. Lines folded with a line break and a blank are joined; only
// the first BEGIN..END tune of a text is read.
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
    // What the user should know of the song the last Read gave (UTF-8): notes beyond a track's
    // limit, further tunes in the text; empty when there is nothing to tell.
    const std::string& GetNotice() const { return m_strNotice; }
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
    std::string m_strNotice;
    vxread::TitleFold m_title;
    std::unique_ptr<CScoreEditor> m_pEditor;
};

// iMelody: octave marker "*n", letter and duration digit per note. A repeat block "(...@n)" plays
// its notes n times (n 0, endless, once; blocks may nest), as far as a track holds; volume steps
// ("V+", "V-", "V0".."V15") and effect words ("ledon", "vibeoff", ...) sound no note. Lines folded
// with a line break and a blank are joined. Only the first BEGIN..END tune of a text is read.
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
    // What the user should know of the song the last Read gave (UTF-8): notes beyond a track's
    // limit, further tunes in the text; empty when there is nothing to tell.
    const std::string& GetNotice() const { return m_strNotice; }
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
    std::string m_strNotice;
    vxread::TitleFold m_title;
    std::unique_ptr<CScoreEditor> m_pEditor;
};
