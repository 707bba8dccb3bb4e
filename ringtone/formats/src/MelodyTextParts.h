#pragma once
// Pieces shared by the eMelody and iMelody texts: keyword lines, values and the song frame.

#include "ringtone/PitchFold.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/Song.h"
#include "ringtone/SongSource.h"
#include "ringtone/TitleFromFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vxmeltext {

// The text with folded lines joined: a line break (CR LF or LF) followed by a blank or a tab
// continues the line before it, and the break and that one blank are dropped.
inline std::string Unfold(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t brk = text.substr(i, 2) == "\r\n" ? 2 : text[i] == '\n' ? 1 : 0;
        if (brk > 0 && i + brk < text.size() && (text[i + brk] == ' ' || text[i + brk] == '\t')) {
            i += brk;  // the loop steps over the blank
            continue;
        }
        out += text[i];
    }
    return out;
}

// Letters before the first ':' of each line upper-cased; values keep their case.
inline std::string UpperKeywords(std::string_view text)
{
    std::string out(text);
    size_t lineStart = 0;
    while (lineStart < out.size()) {
        size_t lineEnd = out.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = out.size();
        const size_t colon = out.find(':', lineStart);
        if (colon != std::string::npos && colon < lineEnd)
            for (size_t i = lineStart; i < colon; ++i)
                if (out[i] >= 'a' && out[i] <= 'z')
                    out[i] = char(out[i] - 'a' + 'A');
        lineStart = lineEnd + 1;
    }
    return out;
}

// The value after keyword (which includes its ':') at the start of a line, up to CR, LF or the
// end; nullopt when no line starts with it.
inline std::optional<std::string_view> KeywordValue(std::string_view text, std::string_view keyword)
{
    for (size_t at = text.find(keyword); at != std::string_view::npos; at = text.find(keyword, at + 1)) {
        if (at != 0 && text[at - 1] != '\r' && text[at - 1] != '\n')
            continue;
        const size_t start = at + keyword.size();
        const size_t end = text.find_first_of("\r\n", start);
        return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    return std::nullopt;
}

// Why keyed (keywords upper-cased) gives no song, or nullptr when it may be read. A text that
// has a BEGIN line but no END line was cut when it ends before its MELODY line or inside it;
// any other text without a MELODY line is of another kind.
inline const char* FrameFault(std::string_view keyed, const char* notThisKind)
{
    const bool begun = KeywordValue(keyed, "BEGIN:").has_value();
    const bool cut = begun && !KeywordValue(keyed, "END:").has_value();
    const auto melody = KeywordValue(keyed, "MELODY:");
    if (!melody)
        return cut ? vxread::kEndsEarly : notThisKind;
    if (cut && melody->data() + melody->size() == keyed.data() + keyed.size())
        return vxread::kEndsEarly;
    return nullptr;
}

// The first tune of keyed (keywords upper-cased): up to the end of its first END line, or the
// whole text without one; more receives the BEGIN lines after it (further tunes).
inline std::string_view FirstTune(std::string_view keyed, int& more)
{
    more = 0;
    const auto end = KeywordValue(keyed, "END:");
    if (!end)
        return keyed;
    const size_t tuneEnd = size_t(end->data() + end->size() - keyed.data());
    for (std::string_view rest = keyed.substr(tuneEnd); const auto begin = KeywordValue(rest, "BEGIN:");) {
        ++more;
        rest = rest.substr(size_t(begin->data() - rest.data()));
    }
    return keyed.substr(0, tuneEnd);
}

// What the user is told of a melody read: notes beyond a track's limit (played counts every
// note the melody plays, repeats included; kept those read) and further tunes in the file.
inline std::string ReadNotice(uint64_t played, size_t kept, int moreTunes)
{
    std::string told;
    if (played > kept) {
        const uint64_t lost = played - kept;
        told = "The melody plays " + std::to_string(played) + " notes; a track holds " +
               std::to_string(CTrack::kMaxNotes) + ": the last " + std::to_string(lost) +
               (lost == 1 ? " was" : " were") + " not read.";
    }
    if (moreTunes > 0)
        told += std::string(told.empty() ? "" : "\n") + "The file holds " + std::to_string(moreTunes) +
                (moreTunes == 1 ? " more tune" : " more tunes") + " after the first; only the first was read.";
    return told;
}

inline int32_t SaturatedNumber(std::string_view value);
inline std::string TrimBlanks(const std::string& s);

// Applies the NAME and BEAT lines of keyed (keywords upper-cased) to editor, beat takes the
// BEAT value as read and title what became of the name (read as UTF-8 when fileSaysUtf8, see
// vxread::FileSaysUtf8); the MELODY value, nullopt without one.
inline std::optional<std::string_view> ApplyHeader(std::string_view keyed, bool fileSaysUtf8, CScoreEditor& editor,
                                                   int32_t& beat, vxread::TitleFold& title)
{
    title = {};
    if (const auto name = KeywordValue(keyed, "NAME:"))
        editor.SetTitleArtist(vxread::TitleFromBytes(*name, &title, fileSaysUtf8), std::string());
    if (const auto value = KeywordValue(keyed, "BEAT:")) {
        beat = SaturatedNumber(*value);
        if (beat >= 1 && beat <= 999)
            editor.SetTempo(beat);
    }
    return KeywordValue(keyed, "MELODY:");
}

// The song of editor with notes as its one track; notes are handed over.
inline CSong* FinishSong(CScoreEditor& editor, CNoteArray& notes)
{
    editor.AddTrack(CScoreEditor::kDefaultInstrument, CScoreEditor::kDefaultVolume, {});
    editor.InsertNotes(notes);
    DeleteNotes(notes);
    return editor.GetSong();
}

// The NAME and COMPOSER lines of song, each left out when blank.
inline void AppendNameLines(std::string& text, const CSong& song)
{
    const std::string title = TrimBlanks(song.m_strTitle);
    if (!title.empty())
        text += "NAME:" + title + "\r\n";
    const std::string artist = TrimBlanks(song.m_strArtist);
    if (!artist.empty())
        text += "COMPOSER:" + artist + "\r\n";
}

// Decimal number after leading blanks and an optional sign, saturated to the int32 range;
// 0 without digits.
inline int32_t SaturatedNumber(std::string_view value)
{
    size_t i = value.find_first_not_of(" \t");
    if (i == std::string_view::npos)
        return 0;
    const bool negative = value[i] == '-';
    if (value[i] == '-' || value[i] == '+')
        ++i;
    int64_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = std::min<int64_t>(n * 10 + (value[i] - '0'), int64_t(std::numeric_limits<int32_t>::max()) + 1);
    n = negative ? -n : n;
    return int32_t(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Without leading and trailing blanks.
inline std::string TrimBlanks(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace vxmeltext
