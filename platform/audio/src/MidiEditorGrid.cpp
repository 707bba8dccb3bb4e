// The grid reading of a MIDI file: file ticks to written lengths on the 6-tick grid, releases
// joined to their notes, and the top line of a channel.
#include "audio/MidiEditor.h"

#include "MidiLengths.h"

#include <algorithm>
#include <iterator>
#include <set>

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
    std::set<long> heard;
    for (const Segment& s : TopSegments(notes))
        if (s.index >= 0 && s.start == notes[size_t(s.index)].on)
            heard.insert(s.index);
    return heard.size();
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

std::vector<CMidiEditorFile::Segment> CMidiEditorFile::TopSegments(const std::vector<Note>& notes)
{
    // The highest sounding note at each moment: segments between note boundaries.
    struct Edge {
        int64_t time;
        bool on;
        size_t index;
    };
    std::vector<Edge> edges;
    edges.reserve(notes.size() * 2);
    for (size_t i = 0; i < notes.size(); ++i) {
        edges.push_back({notes[i].on, true, i});
        edges.push_back({notes[i].off, false, i});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        return a.time != b.time ? a.time < b.time : a.on < b.on;  // offs first
    });
    std::vector<Segment> segments;
    std::set<std::pair<int, size_t>> sounding;  // key, note index
    int64_t cursor = 0;
    long top = -1;
    for (size_t i = 0; i < edges.size();) {
        const int64_t t = edges[i].time;
        if (t > cursor) {
            if (!segments.empty() && segments.back().index == top)
                segments.back().end = t;
            else
                segments.push_back({cursor, t, top});
            cursor = t;
        }
        for (; i < edges.size() && edges[i].time == t; ++i) {
            const auto entry = std::make_pair(int(notes[edges[i].index].key), edges[i].index);
            if (edges[i].on)
                sounding.insert(entry);
            else
                sounding.erase(entry);
        }
        top = sounding.empty() ? -1 : long(sounding.rbegin()->second);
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

