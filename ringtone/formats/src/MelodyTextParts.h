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

inline int32_t SaturatedNumber(std::string_view value);
inline std::string TrimBlanks(const std::string& s);

// Applies the NAME and BEAT lines of keyed (keywords upper-cased) to editor, beat takes the
// BEAT value as read and title what became of the name; the MELODY value, nullopt without one.
inline std::optional<std::string_view> ApplyHeader(std::string_view keyed, CScoreEditor& editor, int32_t& beat,
                                                   vxread::TitleFold& title)
{
    title = {};
    if (const auto name = KeywordValue(keyed, "NAME:"))
        editor.SetTitleArtist(vxread::TitleFromBytes(*name, &title, vxread::FileSaysUtf8(keyed)), std::string());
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
