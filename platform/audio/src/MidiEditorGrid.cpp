// The grid reading of a MIDI file: file ticks to written lengths on the 6-tick grid, releases
// joined to their notes, and the voices of a channel.
#include "audio/MidiEditor.h"

#include "MidiLengths.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <tuple>

using namespace vxmidilen;

void CMidiEditorFile::QuantiseOnGrid(Channel (&channels)[16], int64_t ppqn, int64_t scale, bool spread)
{
    // File ticks to 48 a quarter at 120 x scale on the 6-tick grid.
    const auto quantise = [ppqn, scale](int64_t t) { return (t * 8 * scale + ppqn / 2) / ppqn * kGrid; };
    for (Channel& c : channels) {
        std::vector<Note>& notes = c.notes;
        RestoreReleasedLengths(notes, ppqn);
        const std::vector<Note> file = spread ? notes : std::vector<Note>();
        for (size_t i = 0; i < notes.size(); ++i) {
            Note& n = notes[i];
            n.on = quantise(n.on);
            // Spread: a later start stays later, one step on at least.
            if (spread && i > 0)
                n.on = file[i].on > file[i - 1].on ? std::max(n.on, notes[i - 1].on + kGrid) : notes[i - 1].on;
            n.off = std::max(quantise(n.off), n.on + kGrid);
        }
        if (!spread)
            continue;
        // A note that ended before the next later start still does.
        for (size_t i = 0, next = 0; i < notes.size(); ++i) {
            next = std::max(next, i + 1);
            while (next < notes.size() && file[next].on == file[i].on)
                ++next;
            if (next < notes.size() && file[i].off <= file[next].on)
                notes[i].off = std::min(notes[i].off, notes[next].on);
        }
    }
}

size_t CMidiEditorFile::HeardNotes(const std::vector<Note>& notes, const VoiceList& voices)
{
    size_t heard = 0;
    for (const std::vector<size_t>& voice : voices)
        for (const Segment& s : VoiceSegments(notes, voice))
            heard += s.index >= 0;
    return heard;
}

size_t CMidiEditorFile::HeardNotes(const std::vector<Note>& read, const std::vector<Note>& file, const VoiceList& voices)
{
    // A start put on the one before is one note lost; so is a note of a voice that sounds no
    // time, unless the next note of its voice is that merged start (the same loss).
    const auto merged = [&](size_t i) {
        return i > 0 && i < file.size() && i < read.size() && file[i].on > file[i - 1].on && read[i].on <= read[i - 1].on;
    };
    size_t lost = MergedStarts(file, read), inVoices = 0;
    for (const std::vector<size_t>& voice : voices) {
        inVoices += voice.size();
        for (size_t k = 0; k < voice.size(); ++k) {
            const Note& n = read[voice[k]];
            const bool last = k + 1 == voice.size();
            const int64_t end = last ? n.off : std::min(n.off, read[voice[k + 1]].on);
            lost += end <= n.on && (last || !merged(voice[k + 1]));
        }
    }
    return inVoices > lost ? inVoices - lost : 0;
}

size_t CMidiEditorFile::MergedStarts(const std::vector<Note>& file, const std::vector<Note>& read)
{
    size_t merged = 0;
    for (size_t i = 1; i < file.size() && i < read.size(); ++i)
        merged += file[i].on > file[i - 1].on && read[i].on <= read[i - 1].on;
    return merged;
}

void CMidiEditorFile::RestoreReleasedLengths(std::vector<Note>& notes, int64_t ppqn)
{
    // Players, and our own export, release a note a little before the next starts; read as
    // written, nearly every note would be followed by a short rest. A gap of at most a third
    // of the note before is its release and joins it, unless the note sounds exactly a
    // written length (then the gap is a rest). When a channel's notes end early that way and
    // none runs into the next, its other notes were shortened as much: each is lengthened to
    // the next written length, by at most a quarter of its sounding length and not past the
    // next start. Times are in file ticks; a written length is one of kLengthSteps.
    const auto written = [ppqn](int64_t ticks) {
        if (ticks * 48 % ppqn != 0)
            return false;
        const int64_t t = ticks * 48 / ppqn;
        return t % 48 == 0 || std::any_of(std::begin(kLengthSteps), std::end(kLengthSteps),
                                          [t](const LengthStep& l) { return l.ticks == t; });
    };
    std::vector<int64_t> nextOn(notes.size(), -1);  // the next later start; -1: none
    for (size_t i = notes.size(); i-- > 1;)
        nextOn[i - 1] = notes[i].on > notes[i - 1].on ? notes[i].on : nextOn[i];
    bool released = false, legato = false;
    std::vector<bool> joined(notes.size(), false);
    for (size_t i = 0; i < notes.size(); ++i) {
        if (nextOn[i] < 0 || notes[i].off > nextOn[i])
            continue;
        const int64_t gap = nextOn[i] - notes[i].off, sounding = notes[i].off - notes[i].on;
        if (gap == 0) {
            legato = true;
        } else if (gap * 3 <= sounding && !written(sounding)) {
            released = joined[i] = true;
            notes[i].off = nextOn[i];
        }
    }
    if (!released || legato)
        return;
    for (size_t i = 0; i < notes.size(); ++i) {
        const int64_t sounding = notes[i].off - notes[i].on;
        if (joined[i] || written(sounding))
            continue;
        // The shortest written length (in file ticks) the note reaches by a quarter more.
        for (auto step = std::rbegin(kLengthSteps); step != std::rend(kLengthSteps); ++step) {
            const int64_t length = (step->ticks * ppqn + 24) / 48;
            if (length < sounding)
                continue;
            if (length * 4 <= sounding * 5 + ppqn / 2 && (nextOn[i] < 0 || notes[i].on + length <= nextOn[i]))
                notes[i].off = notes[i].on + length;
            break;
        }
    }
}

void CMidiEditorFile::CountMovedStarts(const std::vector<Note>& file, const std::vector<Note>& read, int64_t ppqn,
                                       int tempo)
{
    // Milliseconds of a file tick and of a song tick at the tempo read.
    const double fileTick = 60000.0 / (double(ppqn) * m_nFileTempo), songTick = 60000.0 / (48.0 * tempo);
    for (size_t i = 0; i < file.size() && i < read.size(); ++i) {
        if (i > 0 && file[i].on > file[i - 1].on && read[i].on <= read[i - 1].on)
            continue;  // merged: told as such
        const double moved = std::abs(double(read[i].on) * songTick - double(file[i].on) * fileTick);
        if (moved > fileTick * (1 + 1e-9)) {
            ++m_nMoved;
            m_dMovedMs = std::max(m_dMovedMs, moved);
        }
    }
}

CMidiEditorFile::VoiceList CMidiEditorFile::Voices(const std::vector<Note>& notes, size_t* cut)
{
    // A note goes to a voice whose last note has ended by its start: as many voices as the most
    // notes sounding at once (a note ending where another starts is not sounding then). Of the
    // notes starting together, highest first, each to the free voice whose last note lies nearest
    // in pitch without crossing (so a part stays in its voice), a new voice where none is free.
    // A key struck again while it sounds goes on in its voice (the channel cannot sound it twice).
    // Past kMaxVoices a note goes to the voice nearest in pitch, whose note it cuts (counted in
    // cut); a note that finds no voice at all is in none.
    std::vector<size_t> order(notes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&notes](size_t a, size_t b) {
        return std::make_tuple(notes[a].on, -int(notes[a].key), a) <
               std::make_tuple(notes[b].on, -int(notes[b].key), b);
    });
    std::vector<std::vector<size_t>> voices;
    std::vector<bool> taken;
    std::vector<size_t> group, freeVoices, chosen;
    std::vector<int64_t> best;  // the matching's table: (group + 1) x (free + 1)
    std::vector<size_t> soundingByKey[128];  // per key, the voices whose last note still sounds it
    size_t cutNotes = 0;
    constexpr int64_t kNewVoice = int64_t(1) << 40;  // a new voice only where none is free
    const auto lastKey = [&](size_t v) { return int(notes[voices[v].back()].key); };
    const auto distance = [&](size_t note, size_t v) { return std::abs(int(notes[note].key) - lastKey(v)); };
    for (size_t i = 0, j = 0; i < order.size(); i = j) {
        const int64_t on = notes[order[i]].on;
        for (j = i; j < order.size() && notes[order[j]].on == on;)
            ++j;
        taken.assign(voices.size(), false);
        group.clear();
        chosen.assign(j - i, SIZE_MAX);
        // A key struck again while it sounds: the same voice.
        for (size_t v = 0; v < voices.size(); ++v) {
            const Note& last = notes[voices[v].back()];
            if (last.off > on)
                soundingByKey[last.key & 127].push_back(v);
        }
        for (size_t k = i; k < j; ++k) {
            std::vector<size_t>& same = soundingByKey[notes[order[k]].key & 127];
            if (!same.empty()) {
                chosen[k - i] = same.front();
                taken[same.front()] = true;
                same.erase(same.begin());
            } else if (group.size() < kMaxVoices) {  // more than that find no voice anyway
                group.push_back(k - i);
            }
        }
        for (size_t v = 0; v < voices.size(); ++v)
            soundingByKey[notes[voices[v].back()].key & 127].clear();
        freeVoices.clear();
        for (size_t v = 0; v < voices.size(); ++v)
            if (!taken[v] && notes[voices[v].back()].off <= on)
                freeVoices.push_back(v);
        // Highest voice first: the group (highest first) is matched in order to free voices,
        // the rest taking new ones; least new voices, then least distance in pitch.
        std::stable_sort(freeVoices.begin(), freeVoices.end(), [&](size_t a, size_t b) { return lastKey(a) > lastKey(b); });
        const size_t m = group.size(), f = freeVoices.size();
        best.assign((m + 1) * (f + 1), std::numeric_limits<int64_t>::max());
        const auto at = [f](size_t a, size_t b) { return a * (f + 1) + b; };
        best[at(m, f)] = 0;
        for (size_t a = m + 1; a-- > 0;) {
            for (size_t b = f + 1; b-- > 0;) {
                if (a == m && b == f)
                    continue;
                int64_t value = std::numeric_limits<int64_t>::max();
                if (b < f)  // voice b stays free
                    value = std::min(value, best[at(a, b + 1)]);
                if (a < m) {
                    value = std::min(value, best[at(a + 1, b)] + kNewVoice);  // note a opens a voice
                    if (b < f)
                        value = std::min(value, best[at(a + 1, b + 1)] +
                                                    distance(order[i + group[a]], freeVoices[b]));
                }
                best[at(a, b)] = value;
            }
        }
        std::vector<size_t> opening;
        for (size_t a = 0, b = 0; a < m;) {
            const int64_t here = best[at(a, b)];
            if (b < f && here == best[at(a + 1, b + 1)] +
                                     distance(order[i + group[a]], freeVoices[b])) {
                taken[freeVoices[b]] = true;
                chosen[group[a++]] = freeVoices[b++];
            } else if (b < f && here == best[at(a, b + 1)]) {
                ++b;
            } else {
                opening.push_back(group[a++]);
            }
        }
        for (const size_t g : opening) {
            if (voices.size() < kMaxVoices) {
                chosen[g] = voices.size();
                voices.emplace_back();
                taken.push_back(true);
                continue;
            }
            // No voice left: the nearest in pitch not taken by this start, its note cut.
            int nearest = 256;
            for (size_t v = 0; v < voices.size(); ++v) {
                if (!taken[v] && distance(order[i + g], v) < nearest) {
                    nearest = distance(order[i + g], v);
                    chosen[g] = v;
                }
            }
            if (chosen[g] != SIZE_MAX) {
                taken[chosen[g]] = true;
                ++cutNotes;
            }
        }
        for (size_t k = i; k < j; ++k) {
            const size_t v = chosen[k - i];
            if (v != SIZE_MAX)  // else beyond the voices a song holds
                voices[v].push_back(order[k]);
        }
    }
    if (cut)
        *cut = cutNotes;
    return voices;
}

std::vector<CMidiEditorFile::Segment> CMidiEditorFile::VoiceSegments(const std::vector<Note>& notes,
                                                                     const std::vector<size_t>& voice)
{
    // Each note up to its end or the next start of its voice, rests between.
    std::vector<Segment> segments;
    int64_t cursor = 0;
    for (size_t k = 0; k < voice.size(); ++k) {
        const Note& n = notes[voice[k]];
        const int64_t end = k + 1 < voice.size() ? std::min(n.off, notes[voice[k + 1]].on) : n.off;
        if (end <= n.on)
            continue;  // sounds no time
        if (n.on > cursor)
            segments.push_back({cursor, n.on, -1});
        segments.push_back({n.on, end, long(voice[k])});
        cursor = end;
    }
    return segments;
}

void CMidiEditorFile::SplitOnGrid(const std::vector<Segment>& segments, std::vector<Piece>& pieces)
{
    for (const Segment& s : segments) {
        int64_t left = s.end - s.start;
        while (left >= kGrid && pieces.size() < kMaxBlockNotes) {
            const auto step = std::find_if(std::begin(kLengthSteps), std::end(kLengthSteps),
                                           [left](const LengthStep& l) { return l.ticks <= left; });
            left -= step->ticks;
            pieces.push_back({step->code, uint8_t(s.index >= 0 && left >= kGrid ? kTieFlag : 0), s.index});
        }
    }
}

