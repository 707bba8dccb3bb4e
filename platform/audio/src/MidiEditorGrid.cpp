// The grid reading of a MIDI file: file ticks to written lengths on the 6-tick grid, releases
// joined to their notes, and the voices of a channel.
#include "audio/MidiEditor.h"

#include "MidiLengths.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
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

size_t CMidiEditorFile::HeardNotes(const std::vector<Note>& notes)
{
    size_t heard = 0;
    for (const std::vector<size_t>& voice : Voices(notes))
        for (const Segment& s : VoiceSegments(notes, voice))
            heard += s.index >= 0;
    return heard;
}

size_t CMidiEditorFile::HeardNotes(const std::vector<Note>& read, const std::vector<Note>& file)
{
    const size_t merged = MergedStarts(file, read);
    const size_t heard = HeardNotes(read);
    return heard > merged ? heard - merged : 0;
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

std::vector<std::vector<size_t>> CMidiEditorFile::Voices(const std::vector<Note>& notes)
{
    // Notes starting together go to as many voices as the widest such chord needs, the
    // highest first, each to a voice whose last note has ended; where none has, to the voice
    // whose sounding note lies nearest in pitch (which then ends there).
    std::vector<size_t> order(notes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&notes](size_t a, size_t b) {
        return std::make_tuple(notes[a].on, -int(notes[a].key), a) <
               std::make_tuple(notes[b].on, -int(notes[b].key), b);
    });
    size_t width = 0;
    for (size_t i = 0, j = 0; i < order.size(); i = j) {
        for (j = i; j < order.size() && notes[order[j]].on == notes[order[i]].on;)
            ++j;
        width = std::max(width, j - i);
    }
    std::vector<std::vector<size_t>> voices(std::min(width, kMaxVoices));
    std::vector<bool> taken(voices.size());
    std::vector<size_t> free;
    for (size_t i = 0, j = 0; i < order.size(); i = j) {
        const int64_t on = notes[order[i]].on;
        free.clear();
        for (size_t v = 0; v < voices.size(); ++v) {
            taken[v] = false;
            if (voices[v].empty() || notes[voices[v].back()].off <= on)
                free.push_back(v);
        }
        size_t nextFree = 0;
        for (j = i; j < order.size() && notes[order[j]].on == on; ++j) {
            const Note& n = notes[order[j]];
            size_t chosen = voices.size();
            while (nextFree < free.size() && taken[free[nextFree]])
                ++nextFree;
            if (nextFree < free.size()) {
                chosen = free[nextFree];
            } else {
                int nearest = 256;
                for (size_t v = 0; v < voices.size(); ++v) {
                    const int distance = std::abs(int(notes[voices[v].back()].key) - int(n.key));
                    if (!taken[v] && distance < nearest) {
                        nearest = distance;
                        chosen = v;
                    }
                }
            }
            if (chosen == voices.size())
                continue;  // beyond the voices a song holds
            taken[chosen] = true;
            voices[chosen].push_back(order[j]);
        }
    }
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

