/*
 * Turns a line-based text into a song by replaying its statements as CScoreEditor calls, so the
 * editor's own limits decide what is accepted. Build takes the first word of a line as the
 * statement and passes the parts of a note token to LengthCode and PitchOf, which return -1 for
 * what they cannot read. Notes go to the editor's current track, so a track must come before them.
 * Build stops at the first bad line, and what earlier lines did stays in the editor.
 */
#include "SongDescription.h"

#include "core/CodePage.h"
#include "ringtone/ScoreEditor.h"

#include <sstream>

namespace songdesc {

int LengthCode(const std::string& length)
{
    static const char* const kPlain[] = {"1", "2", "4", "8", "16", "32"};
    // One dot is taken off, so "4.." leaves "4." and matches nothing. "4." leaves "4" at index 2
    // and gives 4; plain "4" gives 5.
    const bool dotted = !length.empty() && length.back() == '.';
    const std::string base = dotted ? length.substr(0, length.size() - 1) : length;
    for (int i = 0; i < 6; ++i)
        if (base == kPlain[i])
            return 2 * i + (dotted ? 0 : 1);  // 1 whole, 0 dotted whole, 3 half ...
    return -1;
}

// Adds the semitones above C to 12 * (octave + 1): A4 is 9 + 60 = 69. Cb4 gives 59, the same key
// as B3. The octave is one digit, and results can go past 127 (B#9 is 132), so the caller checks
// the range.
int PitchOf(const std::string& name)
{
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return -1;
    int pitch = kSemitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#' || name[i] == 'b') {
        pitch += name[i] == '#' ? 1 : -1;
        ++i;
    }
    // The length test comes first, so "C#" is refused before a character past its end is looked
    // at.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9')
        return -1;
    return pitch + 12 * (name[i] - '0' + 1);
}

bool Build(const std::string& text, CScoreEditor& editor, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    // Kept across lines because SetTitleArtist takes both texts; otherwise an artist line would
    // wipe the title set before it.
    std::string title, artist;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos && (hash == 0 || line[hash - 1] == ' '))
            line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        std::string rest;
        std::getline(in >> std::ws, rest);
        // Files with CR LF line ends leave a '\r' here, which would otherwise end up in the title.
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r'))
            rest.pop_back();
        std::istringstream args(rest);
        // The numbers are read inside the conditions below, so a known word with a missing or bad
        // number falls through to the final "not understood".
        int a = 0, b = 0;
        if (word == "title" || word == "artist") {
            (word == "title" ? title : artist) = cp932::FromUtf8(rest);
            editor.SetTitleArtist(title, artist);
        } else if (word == "tempo" && (args >> a)) {
            editor.SetTempo(a);
        } else if (word == "master" && (args >> a)) {
            editor.SetMasterVolume(a);
        } else if (word == "time" && (args >> a >> b)) {
            editor.SetTimeSignature(a, b, 0);
        } else if (word == "key" && (args >> a >> b)) {
            editor.SetKey(a, b);
        } else if (word == "track" && (args >> a >> b)) {
            if (!editor.AddTrack(a, b, {}))
                return fail("too many tracks");
        } else if (word == "notes") {
            if (!editor.GetCurTrackPtr())
                return fail("notes before any track");
            std::string token;
            while (args >> token) {
                const size_t colon = token.find(':');
                const int length = colon == std::string::npos ? -1 : LengthCode(token.substr(colon + 1));
                if (length < 0)
                    return fail("bad length in " + token);
                // A token without a colon has already failed with length -1, so colon is a real
                // position here.
                const std::string name = token.substr(0, colon);
                const int pitch = name == "R" ? CNote::kRest : PitchOf(name);
                if (pitch != CNote::kRest && !CNote::IsValidPitch(pitch))
                    return fail("bad pitch in " + token);
                // The flag has to be set before the length: after a "4." it would still be on and
                // turn a plain quarter, 5, into 4. InsertNote takes no length and relies on this
                // mode, while InsertRest is given the length directly.
                editor.SetDotted(length % 2 == 0);  // the editor keeps the length's pair with this flag
                editor.SetLengthMode(length);
                const bool added = pitch == CNote::kRest ? editor.InsertRest(length) : editor.InsertNote(pitch);
                if (!added)
                    return fail("the track refused " + token);
            }
        } else {
            return fail("not understood: " + line);
        }
    }
    return true;
}

} // namespace songdesc
