// How the notes of a file without a tempo event become written lengths: the tempo fits, the
// grid, and the split of a channel into the block's pieces.
#include "audio/MidiEditor.h"

#include "MidiLengths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <tuple>

namespace vxmidifit {

using namespace vxmidilen;

constexpr int kDrumChannel = 9;
constexpr uint8_t kTripletFlag = 0x10;
constexpr int kMaxTempo = 255;
constexpr size_t kMaxFittedNotes = 100000;  // more than a song's first tracks hold; larger files are not fitted
constexpr int64_t kMaxFittedTime = int64_t(1) << 31;  // file ticks; the fit's products stay in 64 bits
constexpr int64_t kNoCost = std::numeric_limits<int64_t>::max() / 4;
// Weights of a reading. Above kCoarseShift: a piece weighs kPiece, a note released otherwise
// than the export releases it (so that its export sounds otherwise) kOtherRelease more, and
// one whose export would end a file tick off kNear more, one a player holds kHeld more. Below it, which decides between
// readings of as much weight after the tempo: a dotted piece kDotted more, a triplet piece
// kTriplet more and each note the rank of its release (see kReleases).
constexpr int kCoarseShift = 20;  // more than 6 ranks, a dot and a triplet piece a note of kMaxFittedNotes
constexpr int64_t kPiece = int64_t(100) << kCoarseShift;
// More than a piece: a reading that sounds like the file wins over one of a piece fewer.
constexpr int64_t kOtherRelease = int64_t(140) << kCoarseShift;
constexpr int64_t kNear = int64_t(50) << kCoarseShift;
constexpr int64_t kHeld = int64_t(10) << kCoarseShift;  // a player's release close to the export's
constexpr int64_t kDotted = 2;
constexpr int64_t kTriplet = 1;

// Triplet lengths that are no plain length (two thirds of a plain one), with their codes: a
// triplet of a dotted length lasts a plain length and reads as one.
constexpr LengthStep kTripletSteps[] = {{128, 1}, {64, 3}, {32, 5}, {16, 7}, {8, 9}, {4, 11}};
constexpr LengthStep kDottedThirtySecond = {9, 10};

bool IsPlainLength(int64_t t)
{
    return t == kDottedThirtySecond.ticks ||
           std::any_of(std::begin(kLengthSteps), std::end(kLengthSteps), [t](const LengthStep& l) { return l.ticks == t; });
}

// Index into kTripletSteps, or -1.
int TripletIndex(int64_t t)
{
    const auto it = std::find_if(std::begin(kTripletSteps), std::end(kTripletSteps),
                                 [t](const LengthStep& l) { return l.ticks == t; });
    return it == std::end(kTripletSteps) ? -1 : int(it - std::begin(kTripletSteps));
}

// Whether a note of t ticks is one written length, plain or triplet (looked up: the fits ask
// for every end of every note at every tempo).
bool IsWritten(int64_t t)
{
    static const auto table = [] {
        std::array<bool, 289> written{};
        for (size_t i = 0; i < written.size(); ++i)
            written[i] = IsPlainLength(int64_t(i)) || TripletIndex(int64_t(i)) >= 0;
        return written;
    }();
    return t >= 0 && size_t(t) < table.size() && table[size_t(t)];
}

// Every written length, plain or triplet, longest first.
constexpr int64_t kWrittenLengths[] = {288, 192, 144, 128, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6, 4};

// What a release takes off a note of length L at its end, in tenths of L, and its rank: of
// two readings of as much weight the one with the export's own releases goes first (a written
// length with its own release before a staccato note that swallows a rest). A note-off within
// a file tick of a release's end (exact, or as the export rounds it) counts as that release.
struct Release {
    int64_t tenths;
    int rank;
};
constexpr Release kReleases[] = {{2, 0}, {1, 2}, {5, 3}, {0, 4}};  // a fifth (plain), a tenth (tenuto), a half (staccato), none
// A fifth that the export would write a file tick off (rank 1: a reading at another tempo
// whose export rounds otherwise; at the file's tempo a player's gate of a fifth, weighed as
// held); a player's release: a note that no length ends as the export would (exactly, or a
// written length a file tick off), held three quarters of its written length (or of the length
// up to the next start) or more, at the file's tempo two thirds. Where the export of such a note
// sounds within an eighth of the file's length, as a player's gate of 75 to 95 % does, or at
// the file's tempo anywhere from the export's release to just short of the length, it
// weighs a tenth of a piece: eight quarters held 87.5 % stay eight quarters at 120, not nine
// triplet sixteenths at 20 whose export rounds to the file.
constexpr int kNearRank = 1;
constexpr int kPlayerRank = 5;
// At the file's own tempo, a note-off where a fifth ends before the export rounds it (a file
// tick being finer than a song tick): weighed as a player's release, which it stands in for,
// where its export sounds as close; else as a fifth a file tick off. A tenth or a half (a mark's
// release) counts only where the export writes it, so a last triplet thirty-second is no staccato
// dotted one.
constexpr int kUnroundedRank = 6;

int64_t CandidateCost(int rank, bool closeEnough, bool fileTempo)
{
    if (rank == kNearRank && fileTempo)
        return rank + kHeld;  // a player's gate of a fifth, a file tick off the export's rounding
    return rank + (rank == 0                                                     ? 0
                   : (rank == kPlayerRank || rank == kUnroundedRank) && closeEnough ? kHeld
                   : rank == kNearRank || rank == kUnroundedRank                    ? kNear
                                                                                    : kOtherRelease);
}

// What a note whose export sounds otherwise weighs more where the note-off counts (the reading at
// the tempo taken, or one asked to give every note back): eight tenths of a piece, and a piece
// and a half per the file's sounding length between its export's note-off and the file's
// (exported and heard in the same units). The block holds no mark: a staccato note followed at
// once by another is a tied chain and rests of up to four pieces whose export ends it where the
// file does (a whole: a half tied to an eighth and a dotted-quarter rest), not its written length
// sounding 60 % too long; a staccato sixteenth with no such chain stays a sixteenth rather than a
// thirty-second and a rest.
int64_t OffDistanceCost(int64_t exported, int64_t heard)
{
    constexpr int64_t kFlat = 80, kPerFullLength = 150;  // hundredths of a piece
    return (kFlat + std::abs(exported - heard) * kPerFullLength / heard) << kCoarseShift;
}

// Whether a note read at that cost is one whose export ends it within a file tick of the file.
bool GivesBack(int64_t cost) { return cost == 0 || cost % (int64_t(1) << kCoarseShift) == kNearRank; }

// Whether a note read at that cost is held as a player holds it (at the file's tempo also a
// fifth a file tick off the export's rounding, which weighs as such: a line of triplet eighths
// held 85 % at 96 ticks with a tempo event is at a player's gate, and its last quarter is one
// held so rather than a chain of three pieces).
bool IsHeld(int64_t cost)
{
    const int64_t rank = cost % (int64_t(1) << kCoarseShift);
    return rank == kPlayerRank || cost == kNearRank + kHeld;
}

// Whether a note read at that cost is read at a mark's release (tenuto, staccato).
bool IsMark(int64_t cost)
{
    const int64_t rank = cost % (int64_t(1) << kCoarseShift);
    return cost >= kOtherRelease && (rank == kReleases[1].rank || rank == kReleases[2].rank);
}

// Whether a note of t ticks splits into written lengths (a tied chain) or is a triplet length.
bool Splittable(int64_t t) { return (t % 3 == 0 && t >= kGrid) || TripletIndex(t) >= 0; }

int64_t Sounding(int64_t length, int64_t tenths) { return length - length * tenths / 10; }

// The triplet group a split leaves open: 0 none; else the group's length (index into
// kTripletSteps) and the members it still needs, 1 or 2.
constexpr int kGroupStates = 1 + 2 * int(std::size(kTripletSteps));
int GroupState(int step, int members) { return members == 0 ? 0 : 1 + step * 2 + members - 1; }

// How a stretch may be split: way 0 plain lengths (a note of a triplet length opens a group);
// way 1 + 2 x step + (members - 1) a rest of plain lengths, then the first one or two members
// of a triplet group of that step.
constexpr int kPlainWay = 0;
constexpr int kSplitWays = 1 + 2 * int(std::size(kTripletSteps));
// A way back of the line's fit (candidate, start, group state) is kept in 16 bits: a note has
// some sixty ends from a start.
constexpr size_t kMaxCandidates = 65536 / (2 * kGroupStates);

} // namespace vxmidifit

using namespace vxmidifit;

// Scratch space of the readings, kept over the tempos tried.
struct CMidiEditorFile::FitBuffers {
    struct Candidate {
        int64_t end;
        int64_t cost;  // of its release (CandidateCost)
    };
    std::vector<Note> exact[16];
    std::vector<Note> lineNotes, lineExact;  // one voice's notes, as the file has them and as read
    std::vector<bool> lineOver;              // of them, those another note starts under (Channel::heldOver)
    std::vector<Candidate> candidates;
    std::vector<size_t> firstCandidate;  // per note and start (2 a note), and one past the last
    std::vector<uint16_t> back;          // per note, next start and state: the way there (FitLine)
    std::vector<int64_t> nextOns;        // per note, the next later start; -1 for none
    size_t heard = 0;                    // notes of the reading heard from their own start
    size_t exported = 0;                 // notes whose export ends them where the file does
    size_t givesBack = 0;                // notes whose export ends them within a file tick of the file
    size_t otherwise = 0;                // notes read at a release whose export sounds otherwise
    size_t marks = 0;                    // notes read at a mark's release (a tenth, a half)
    size_t held = 0;                     // notes the line's fit reads at a player's release
    size_t lineOtherwise = 0;            // of them, in the line's fit
    size_t chainsOnly = 0;               // notes the export ends exactly only by a tied chain
    bool holdAny = false;                // offer a player's release beside such a chain
    bool holdAtGate = false;             // the caller's: a line read at a player's gate holds such notes
    bool atGate = false;                 // the fit read such a line (whether it held them or not)
    bool nearestOff = false;             // weigh notes whose export sounds otherwise by their note-off
                                         // (OffDistanceCost): the reading taken, a tempo's that gives
                                         // every note back; not the weights that pick the tempo

    // One stretch (a note of the given index, or a rest for -1) split from the group state
    // state; false when the way does not fit it. pieces (optional) get the pieces.
    static bool SplitStretch(int state, int64_t left, long index, int way, int& next, int64_t& cost,
                             std::vector<Piece>* pieces);
    static int64_t CloseGroup(int state, std::vector<Piece>* pieces);
    static int64_t Weight(const Piece& p)
    {
        return kPiece + (p.flags & kTripletFlag ? kTriplet : p.code % 2 == 0 ? kDotted : 0);
    }
    // The cheapest ends of a channel of one note at a time; false when none splits. generate(i)
    // adds note i's candidates (false: it has none), asked for one note ahead of the fit.
    template <class Generate>
    bool FitLine(std::vector<Note>& notes, int64_t bound, int64_t& cost, const Generate& generate);
};

bool CMidiEditorFile::FitBuffers::SplitStretch(int state, int64_t left, long index, int way, int& next, int64_t& cost,
                                               std::vector<Piece>* pieces)
{
    cost = 0;
    const auto add = [&](const LengthStep& step, uint8_t flags, int64_t count) {
        const Piece piece{step.code, flags, index};
        cost += count * Weight(piece);
        for (int64_t i = 0; pieces && i < count && pieces->size() < kMaxBlockNotes; ++i)
            pieces->push_back(piece);
    };
    // Plain lengths, longest first; an odd number of sixths ends on a dotted thirty-second.
    const auto plain = [&](int64_t length, bool last) {
        if (length % 3 != 0 || length < kGrid || length / kLengthSteps[0].ticks > int64_t(kMaxBlockNotes))
            return false;  // no sum of plain lengths, or longer than a block holds
        const bool dottedEnd = length % kGrid != 0;
        int64_t rest = length - (dottedEnd ? kDottedThirtySecond.ticks : 0);
        const uint8_t tie = index >= 0 ? kTieFlag : 0;
        const auto tieUnlessLast = [&] { return uint8_t(rest > 0 || dottedEnd || !last ? tie : 0); };
        if (const int64_t longest = rest / kLengthSteps[0].ticks; longest > 0) {  // a long rest at once
            rest -= longest * kLengthSteps[0].ticks;
            add(kLengthSteps[0], tie, longest - 1);
            add(kLengthSteps[0], tieUnlessLast(), 1);
        }
        for (const LengthStep& l : kLengthSteps) {
            if (l.ticks <= rest) {
                rest -= l.ticks;
                add(l, tieUnlessLast(), 1);
            }
        }
        if (dottedEnd)
            add(kDottedThirtySecond, uint8_t(last ? 0 : tie), 1);
        return true;
    };
    int step = state ? (state - 1) / 2 : 0;
    int members = state ? (state - 1) % 2 + 1 : 0;
    // An open group goes on with a note of its length or a rest holding members.
    while (members > 0 && left > 0) {
        const LengthStep& g = kTripletSteps[step];
        if (left < g.ticks || (index >= 0 && left != g.ticks))
            return false;
        add(g, kTripletFlag, 1);
        left -= g.ticks;
        --members;
    }
    next = GroupState(step, members);
    if (left == 0)
        return way == kPlainWay;
    if (way == kPlainWay) {
        if (index >= 0 && (step = TripletIndex(left)) >= 0) {  // a note opens a group
            add(kTripletSteps[step], kTripletFlag, 1);
            next = GroupState(step, 2);
            return true;
        }
        return plain(left, true);
    }
    // A rest ends on the first members of a group.
    step = (way - 1) / 2;
    const int opened = (way - 1) % 2 + 1;
    const int64_t before = left - opened * kTripletSteps[step].ticks;
    if (index >= 0 || before < 0 || (before > 0 && !plain(before, false)))
        return false;
    add(kTripletSteps[step], kTripletFlag, opened);
    next = GroupState(step, 3 - opened);
    return true;
}

// The weight of the rests that close the group a track ends in (the export writes no rest
// after the last note), and those rests into pieces when given.
int64_t CMidiEditorFile::FitBuffers::CloseGroup(int state, std::vector<Piece>* pieces)
{
    if (state == 0)
        return 0;
    const LengthStep& g = kTripletSteps[(state - 1) / 2];
    const int members = (state - 1) % 2 + 1;
    for (int i = 0; pieces && i < members && pieces->size() < kMaxBlockNotes; ++i)
        pieces->push_back({g.code, kTripletFlag, -1});
    return members * Weight({g.code, kTripletFlag, -1});
}

bool CMidiEditorFile::SplitExact(const std::vector<Segment>& segments, std::vector<Piece>* pieces, int64_t& cost)
{
    // best[k][s]: the least weight of the first k segments leaving group state s; how[k][s]:
    // the state before and the way of segment k - 1.
    const size_t n = segments.size();
    std::vector<std::array<int64_t, kGroupStates>> best(n + 1);
    std::vector<std::array<uint8_t, kGroupStates>> how(n + 1);
    for (auto& b : best)
        b.fill(kNoCost);
    best[0][0] = 0;
    for (size_t k = 0; k < n; ++k) {
        const Segment& seg = segments[k];
        for (int s = 0; s < kGroupStates; ++s) {
            if (best[k][s] == kNoCost)
                continue;
            for (int way = 0; way < kSplitWays; ++way) {
                int next = 0;
                int64_t c = 0;
                if (FitBuffers::SplitStretch(s, seg.end - seg.start, seg.index, way, next, c, nullptr) &&
                    best[k][s] + c < best[k + 1][next]) {
                    best[k + 1][next] = best[k][s] + c;
                    how[k + 1][next] = uint8_t(s * kSplitWays + way);
                }
            }
        }
    }
    size_t last = 0;
    cost = kNoCost;
    for (int s = 0; s < kGroupStates; ++s) {
        if (best[n][s] != kNoCost && best[n][s] + FitBuffers::CloseGroup(s, nullptr) < cost) {
            cost = best[n][s] + FitBuffers::CloseGroup(s, nullptr);
            last = size_t(s);
        }
    }
    if (cost == kNoCost)
        return false;
    if (pieces) {
        std::vector<uint8_t> ways(n);
        for (size_t k = n, s = last; k > 0; --k) {
            ways[k - 1] = how[k][s];
            s = how[k][s] / kSplitWays;
        }
        for (size_t k = 0; k < n; ++k) {
            int next = 0;
            int64_t c = 0;
            FitBuffers::SplitStretch(ways[k] / kSplitWays, segments[k].end - segments[k].start, segments[k].index,
                                     ways[k] % kSplitWays, next, c, pieces);
        }
        FitBuffers::CloseGroup(int(last), pieces);
    }
    return true;
}

template <class Generate>
bool CMidiEditorFile::FitBuffers::FitLine(std::vector<Note>& notes, int64_t bound, int64_t& cost, const Generate& generate)
{
    // Stretches in order: the rest before the first note, then each note and the rest up to
    // the next start. cur[a][s]: the least weight so far with the next note on its start a
    // and group state s.
    using Row = std::array<int64_t, kGroupStates>;
    const size_t n = notes.size();
    const auto slot = [this](size_t i, int a) { return std::make_pair(firstCandidate[2 * i + size_t(a)], firstCandidate[2 * i + size_t(a) + 1]); };
    const auto has = [&](size_t i, int a) { return slot(i, a).first < slot(i, a).second; };
    if (back.size() < n * 2 * kGroupStates)
        back.resize(n * 2 * kGroupStates);  // each entry the backtrack reads is written by this fit first
    const auto relax = [](int64_t value, int s, Row& to, const auto& record) {
        if (value < to[s]) {
            to[s] = value;
            record(s);
        }
    };
    // A rest from group state s at value, into the states of to.
    const auto relaxRest = [&](int64_t value, int s, int64_t gap, Row& to, const auto& record) {
        if (gap == 0)
            return relax(value, s, to, record);
        for (int way = 0; way < kSplitWays; ++way) {
            int next = 0;
            int64_t c = 0;
            if (SplitStretch(s, gap, -1, way, next, c, nullptr))
                relax(value + c, next, to, record);
        }
    };
    if (!generate(0))
        return false;
    Row cur[2], nxt[2];
    for (int a = 0; a < 2; ++a) {
        cur[a].fill(kNoCost);
        if (has(0, a))
            relaxRest(0, 0, notes[0].on + a, cur[a], [](int) {});
    }
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 < n && !generate(i + 1))
            return false;
        nxt[0].fill(kNoCost);
        nxt[1].fill(kNoCost);
        for (int a = 0; a < 2; ++a) {
            for (size_t k = slot(i, a).first; k < slot(i, a).second; ++k) {
                const Candidate& cand = candidates[k];
                const int64_t on = notes[i].on + a;
                if (k - slot(i, a).first >= kMaxCandidates)
                    return false;
                const auto record = uint16_t((k - slot(i, a).first) * 2 * kGroupStates + size_t(a) * kGroupStates);
                for (int s = 0; s < kGroupStates; ++s) {
                    int after = 0;
                    int64_t c = 0;
                    if (cur[a][s] == kNoCost || !SplitStretch(s, cand.end - on, long(i), kPlainWay, after, c, nullptr))
                        continue;
                    const int64_t value = cur[a][s] + c + cand.cost;
                    for (int nextA = 0; nextA < 2; ++nextA) {
                        if (i + 1 == n ? nextA > 0 : !has(i + 1, nextA))
                            continue;
                        const int64_t gap = i + 1 < n ? notes[i + 1].on + nextA - cand.end : 0;
                        if (gap >= 0)
                            relaxRest(value, after, gap, nxt[nextA], [&](int to) {
                                back[(i * 2 + size_t(nextA)) * kGroupStates + size_t(to)] = uint16_t(record + s);
                            });
                    }
                }
            }
        }
        cur[0] = nxt[0];
        cur[1] = nxt[1];
        const int64_t least = std::min(*std::min_element(cur[0].begin(), cur[0].end()),
                                       *std::min_element(cur[1].begin(), cur[1].end()));
        if (least == kNoCost || least > bound)
            return false;  // no split goes on, or none stays within the bound
    }
    size_t last = 0;
    cost = kNoCost;
    for (int s = 0; s < kGroupStates; ++s) {
        if (cur[0][s] != kNoCost && cur[0][s] + CloseGroup(s, nullptr) < cost) {
            cost = cur[0][s] + CloseGroup(s, nullptr);
            last = size_t(s);
        }
    }
    if (cost == kNoCost || cost > bound)
        return false;
    for (size_t i = n, s = last, nextA = 0; i-- > 0;) {
        const size_t r = back[(i * 2 + nextA) * kGroupStates + s];
        const size_t a = size_t(r / kGroupStates % 2);
        const Candidate& chosen = candidates[slot(i, int(a)).first + size_t(r / (2 * kGroupStates))];
        notes[i].on += int64_t(a);
        notes[i].off = chosen.end;
        exported += chosen.cost == 0;
        givesBack += GivesBack(chosen.cost);
        held += IsHeld(chosen.cost);
        lineOtherwise += chosen.cost >= kOtherRelease;
        otherwise += chosen.cost >= kOtherRelease;
        marks += IsMark(chosen.cost);
        s = size_t(r % kGroupStates);
        nextA = a;
    }
    return true;
}

bool CMidiEditorFile::FitTempo(int64_t ppqn, int tempo, bool exactEnds, int64_t bound, FitBuffers& b, Channel* fitted,
                               int64_t& cost) const
{
    // A song tick lasts num / den file ticks (the file plays at m_nFileTempo); the export
    // writes floor(ticks * num / den).
    const int64_t num = int64_t(m_nFileTempo) * ppqn, den = 48 * int64_t(tempo);
    if (num * 2 < den)
        return false;  // more than two song ticks a file tick: the file cannot tell them
    const auto fileTime = [num, den](int64_t t) { return t * num / den; };
    const auto firstSongTick = [num, den](int64_t x) { return (x * den + num - 1) / num; };  // of file time x
    // Every start on a song tick first: most tempos end here. Where a song tick is shorter
    // than a file tick, a start may lie on the next song tick too.
    for (const Channel& c : m_channels)
        for (const Note& n : c.notes)
            if (fileTime(firstSongTick(n.on)) != n.on)
                return false;
    for (int ch = 0; ch < 16; ++ch) {
        b.exact[ch].assign(m_channels[ch].notes.begin(), m_channels[ch].notes.end());
        for (Note& n : b.exact[ch])
            n.on = firstSongTick(n.on);
    }
    cost = 0;
    b.heard = 0;
    b.exported = 0;
    b.givesBack = 0;
    b.otherwise = 0;
    b.marks = 0;
    b.holdAny = false;
    b.atGate = false;
    for (int ch = 0; ch < 16; ++ch)
    for (const std::vector<size_t>& voice : m_channels[ch].voices) {
        // Each voice is one line: a note at a time, read on its own.
        std::vector<Note>& notes = b.lineNotes;
        std::vector<Note>& exact = b.lineExact;
        notes.clear();
        exact.clear();
        b.lineOver.clear();
        for (const size_t i : voice) {
            notes.push_back(m_channels[ch].notes[i]);
            exact.push_back(b.exact[ch][i]);
            b.lineOver.push_back(m_channels[ch].heldOver[i]);
        }
        if (notes.empty())
            continue;
        const auto secondStart = [&](size_t i) { return fileTime(exact[i].on + 1) == notes[i].on; };
        // Each note's possible ends from each of its starts: a written length (any length but
        // with exactEnds) whose release (or a player's) ends it within a file tick of where the
        // file ends it, up to the next later start (on the drum channel, where several tracks
        // meet, a written length also past it).
        const bool drums = ch == kDrumChannel;
        const bool severalVoices = m_channels[ch].voices.size() > 1;
        b.candidates.clear();
        b.firstCandidate.assign(1, 0);
        int64_t nextOn = -1;
        std::vector<int64_t>& nextOns = b.nextOns;
        nextOns.resize(notes.size());
        for (size_t i = notes.size(); i-- > 0;) {
            if (i + 1 < notes.size() && exact[i + 1].on > exact[i].on)
                nextOn = exact[i + 1].on + (secondStart(i + 1) ? 1 : 0);
            nextOns[i] = nextOn;
        }
        // Candidates of note i from each of its starts (read as the line's fit asks for them);
        // false when it has none.
        const auto generate = [&](size_t i) {
            for (int64_t shift = 0; shift < 2; ++shift) {
                const size_t first = b.candidates.size();
                const int64_t on = exact[i].on + shift, off = notes[i].off;
                // At the file's tempo a note another starts under, one held to the next of its
                // voice beside other voices, and a drum hit (whose length is not heard) are held
                // by a player, however long (to their written end too), not released as the
                // export releases them. (The export writes one voice a channel, and ends a short
                // note on the next start only where its release is less than a song tick.)
                const bool legato =
                    severalVoices && i + 1 < notes.size() && notes[i].off == notes[i + 1].on;
                const bool heldOver = (b.lineOver[i] || legato || drums) && tempo == m_nFileTempo;
                const auto add = [&](int64_t length, int rank) {
                    // The export's sounding length against the file's, both in file ticks x den.
                    const int64_t exported = Sounding(length, kReleases[0].tenths) * num;
                    const int64_t heard = (off - notes[i].on) * den;
                    // At the file's tempo a player may hold a note anywhere from the export's
                    // release up to just short of its length (quarters held 94 % are
                    // quarters at 120, not eighths at 60 whose export rounds within an eighth);
                    // without a tempo event also shorter, as far as the player's window goes
                    // (with one, a note that short is rather a mark the export released).
                    const bool closeEnough = 8 * std::abs(exported - heard) <= heard ||
                                             (tempo == m_nFileTempo && (exported <= heard || !m_bTempoEvent) &&
                                              heard < length * num);
                    const int64_t e = on + length;
                    const bool written = IsWritten(length);
                    if (length < 1 || !Splittable(length) || (exactEnds && !written) ||
                        (nextOns[i] >= 0 && e > nextOns[i] && !(drums && written)))
                        return;
                    int64_t cost = heldOver && rank == kReleases[3].rank
                                       ? rank + (drums ? 0 : kHeld)  // a drum hit to its written end weighs as exact
                                       : CandidateCost(rank, closeEnough, tempo == m_nFileTempo);
                    if (b.nearestOff && cost >= kOtherRelease)
                        cost += OffDistanceCost(exported, std::max(heard, den));
                    auto same = std::find_if(b.candidates.begin() + ptrdiff_t(first), b.candidates.end(),
                                             [e](const FitBuffers::Candidate& c) { return c.end == e; });
                    if (same == b.candidates.end())
                        b.candidates.push_back({e, cost});
                    else
                        same->cost = std::min(same->cost, cost);
                };
                // Song time p / q lies within a file tick of off.
                const auto near = [&](int64_t p, int64_t q) { return std::abs(p * num - off * den * q) <= den * q; };
                for (int64_t k = 0; shift <= (secondStart(i) ? 1 : 0) && k < int64_t(std::size(kReleases)); ++k) {
                    const Release& r = kReleases[k];
                    if (exactEnds && r.tenths != 0)
                        continue;
                    const int64_t keep = 10 - r.tenths;  // tenths of the length that sound
                    const int64_t centre = (off * den - on * num) * 10 / (num * keep);
                    const int64_t span = 10 * den / (num * keep) + 2;
                    for (int64_t length = std::max<int64_t>(centre - span, 1); length <= centre + span; ++length) {
                        const int64_t end = on + Sounding(length, r.tenths);
                        if (fileTime(end) == off)
                            add(length, r.rank);
                        else if (near(end, 1))
                            add(length, r.rank == 0 ? kNearRank : r.rank);
                        else if (r.rank == 0 && near(10 * on + length * keep, 10))
                            add(length, tempo == m_nFileTempo ? kUnroundedRank : kNearRank);  // a fifth before the export rounds it
                    }
                }
                // A player's release only where no length ends the note as the export would (a
                // single written length a file tick off counts as such); on a line held so, where
                // no single written length does.
                bool exported = false, exportedWritten = false;
                for (size_t k = first; k < b.candidates.size(); ++k) {
                    const FitBuffers::Candidate& c = b.candidates[k];
                    const int64_t gap = nextOns[i] < 0 ? 0 : nextOns[i] - c.end;  // room for a rest after it
                    if ((c.cost == 0 || (c.cost % (int64_t(1) << kCoarseShift) == kNearRank && IsWritten(c.end - on))) &&
                        (gap == 0 || Splittable(gap))) {
                        exported = true;
                        exportedWritten = exportedWritten || IsWritten(c.end - on);
                    }
                }
                b.chainsOnly += exported && !exportedWritten;
                const bool ended = !heldOver && (b.holdAny ? exportedWritten : exported);
                if (!exactEnds && !ended && shift <= (secondStart(i) ? 1 : 0)) {
                    const auto held = [&](int64_t length) {
                        // held from three quarters of the length, at the file's tempo from two thirds
                        const int64_t q = tempo == m_nFileTempo ? 3 : 4;
                        return (q * on + (q - 1) * length) * num <= q * (off + 1) * den && off * den <= (on + length) * num + den;
                    };
                    for (const int64_t length : kWrittenLengths)
                        if (held(length))
                            add(length, kPlayerRank);
                    if (nextOns[i] > on && held(nextOns[i] - on))
                        add(nextOns[i] - on, kPlayerRank);
                }
                b.firstCandidate.push_back(b.candidates.size());
            }
            return b.firstCandidate[2 * i] < b.candidates.size();
        };
        int64_t channelCost = 0;
        // A line read at a player's gate (some note held so, none at a release whose export
        // sounds otherwise) cannot give its note events back anyway: with holdAtGate any of
        // its notes may be held, though a tied chain would end it exactly (a quarter held
        // 75 % after triplets).
        const size_t exportedBefore = b.exported, givesBackBefore = b.givesBack, otherwiseBefore = b.otherwise, marksBefore = b.marks;
        for (b.holdAny = false;; b.holdAny = true) {
            b.held = b.lineOtherwise = b.chainsOnly = 0;
            if (!b.FitLine(exact, bound - cost, channelCost, generate))
                return false;
            if (b.holdAny || b.lineOtherwise > 0 || b.held == 0 || b.chainsOnly == 0)
                break;
            b.atGate = true;
            if (!b.holdAtGate)
                break;
            for (size_t i = 0; i < notes.size(); ++i)
                exact[i] = {firstSongTick(notes[i].on), notes[i].off, notes[i].key, notes[i].velocity};
            b.exported = exportedBefore;
            b.givesBack = givesBackBefore;
            b.otherwise = otherwiseBefore;
            b.marks = marksBefore;
            b.candidates.clear();
            b.firstCandidate.assign(1, 0);
        }
        b.holdAny = false;
        b.heard += exact.size();
        cost += channelCost;
        if (cost > bound)
            return false;
        for (size_t k = 0; k < voice.size(); ++k)
            b.exact[ch][voice[k]] = exact[k];
    }
    if (fitted)
        for (int ch = 0; ch < 16; ++ch)
            fitted[ch].notes = b.exact[ch];
    return true;
}

void CMidiEditorFile::ChooseReading(int64_t ppqn)
{
    const int fileTempo = m_nFileTempo;
    size_t noteCount = 0, heardInFile = 0;
    int64_t lastTime = 0;
    for (const Channel& c : m_channels) {
        noteCount += c.notes.size();
        heardInFile += HeardNotes(c.notes, c.voices);
        for (const Note& n : c.notes)
            lastTime = std::max(lastTime, n.off);
    }
    const auto keep = [&](Channel (&grid)[16], int tempo) {
        size_t heard = 0;
        for (int ch = 0; ch < 16; ++ch) {
            heard += HeardNotes(grid[ch].notes, m_channels[ch].notes, m_channels[ch].voices);
            CountMovedStarts(m_channels[ch].notes, grid[ch].notes, ppqn, tempo);
            m_channels[ch].notes = std::move(grid[ch].notes);
        }
        m_nTempo = std::min(tempo, 65535);
        m_nMerged = heardInFile > heard ? heardInFile - heard : 0;
    };
    Channel grid[16];  // the file's notes on the grid, made when no exact fit is taken
    const auto copyNotes = [&] {
        for (int ch = 0; ch < 16; ++ch)
            grid[ch].notes = m_channels[ch].notes;
    };
    if (noteCount > kMaxFittedNotes || lastTime > kMaxFittedTime) {
        copyNotes();
        QuantiseOnGrid(grid, ppqn, 1, false);
        keep(grid, fileTempo);
        return;
    }
    FitBuffers buffers;
    Channel fitted[16];
    int64_t cost = 0;
    const auto take = [&](int tempo) {
        for (int ch = 0; ch < 16; ++ch)
            m_channels[ch].notes = std::move(fitted[ch].notes);
        m_nTempo = tempo;
        m_bExact = true;
    };
    // Written lengths at the file's tempo with their own ends; with a tempo event, any fit at
    // its tempo that keeps every note. Where both fit with a tempo event, the one ended by the
    // export's own releases goes first if it gives every note back in at least a piece less:
    // our dotted thirty-second at 25 sounds just a triplet sixteenth, which would need a group
    // closed by two rests the file does not have.
    if (FitTempo(ppqn, fileTempo, true, kNoCost, buffers, fitted, cost) && buffers.heard == heardInFile) {
        if (!m_bTempoEvent) {
            take(fileTempo);
            return;
        }
        const int64_t exactWeight = (cost - int64_t(buffers.otherwise) * kOtherRelease) >> kCoarseShift;
        Channel released[16];
        buffers.holdAtGate = false;
        buffers.nearestOff = true;
        if (!FitTempo(ppqn, fileTempo, false, kNoCost, buffers, released, cost) || buffers.heard != heardInFile ||
            buffers.givesBack != noteCount || buffers.otherwise > 0 ||
            (cost >> kCoarseShift) + (kPiece >> kCoarseShift) > exactWeight) {
            take(fileTempo);
            return;
        }
        for (int ch = 0; ch < 16; ++ch)
            fitted[ch].notes = std::move(released[ch].notes);
        take(fileTempo);
        return;
    }
    buffers.holdAtGate = true;
    buffers.nearestOff = true;
    if (m_bTempoEvent && FitTempo(ppqn, fileTempo, false, kNoCost, buffers, fitted, cost) &&
        buffers.heard == heardInFile) {
        take(fileTempo);
        return;
    }
    buffers.nearestOff = false;
    // Else the fits and the grid at the file's tempo: the most notes heard, then every start
    // where the file has it, then among fits a player's gate at the file's tempo, then a fit
    // whose export gives every note event back (see better), then the least weight (pieces,
    // notes whose export would sound otherwise), then a fit, then the tempo nearest to the
    // file's, then the plainest fit. Of
    // two fits a piece or less apart, the one whose export gives every note back as the file
    // has it goes first where it lies nearer the file's tempo (else the other is a player's
    // gate held at the file's tempo).
    struct Reading {
        int tempo;  // 0: the grid
        size_t heard;
        bool startsKept;
        int64_t cost;
        bool exported;
        bool holdAtGate;  // read with FitBuffers::holdAtGate
        size_t givesBack;  // notes whose export ends them within a file tick of the file
        size_t otherwise;  // notes read at a release whose export sounds otherwise
        size_t marks;      // notes read at a mark's release
        bool atGate;       // a line read at a player's gate (FitBuffers::atGate)
    };
    const auto distance = [fileTempo](int t) { return std::abs(std::log(double(t) / fileTempo)); };
    const auto played = [&](const Reading& r) { return r.tempo == fileTempo && r.otherwise == 0; };
    const auto givesBack = [&](const Reading& r) { return r.givesBack == noteCount; };
    const auto better = [&](const Reading& a, const Reading& b) {
        if (a.heard != b.heard)
            return a.heard > b.heard;
        if (a.startsKept != b.startsKept)
            return a.startsKept;
        if (a.tempo != 0 && b.tempo != 0) {
            // A player's gate at the file's tempo (no note whose export sounds otherwise) before
            // another tempo: of two pieces more at most where that one is not read with the
            // export's own ends, else where it weighs less (eight quarters held 87.5 % are no
            // triplet sixteenths at 20 whose export rounds to the file).
            if (played(a) != played(b)) {
                const Reading& p = played(a) ? a : b;
                const Reading& o = played(a) ? b : a;
                if (o.exported ? p.cost >> kCoarseShift < o.cost >> kCoarseShift
                               : p.cost >> kCoarseShift <= (o.cost + 2 * kPiece) >> kCoarseShift)
                    return played(a);
            }
            // Then a reading whose export gives every note event back before one that sounds a
            // note otherwise, unless that one reads notes at a mark's release (the file cannot
            // store a mark, so its export of them sounds otherwise anyway), or it is the file's
            // tempo's line held at a player's gate against the same tempo's tied chains: there
            // the weight decides (triplet eighths held 85 % at 96 ticks: the gate's releases round
            // to a file tick of the export's, and the last quarter held so is no chain of three).
            const Reading& other = givesBack(a) ? b : a;
            const bool gateAgainstChains = other.holdAtGate && played(a) && played(b) &&
                                           (givesBack(a) ? a : b).atGate;
            if (givesBack(a) != givesBack(b) && other.marks == 0 && !gateAgainstChains)
                return givesBack(a);
        }
        if (a.tempo != 0 && b.tempo != 0 && a.exported != b.exported) {
            const Reading& e = a.exported ? a : b;
            const Reading& o = a.exported ? b : a;
            if (distance(e.tempo) < distance(o.tempo) && e.cost >> kCoarseShift <= (o.cost + kPiece) >> kCoarseShift)
                return a.exported;
        }
        if (a.cost >> kCoarseShift != b.cost >> kCoarseShift)
            return a.cost < b.cost;
        if ((a.tempo == 0) != (b.tempo == 0))
            return b.tempo == 0;
        if (a.tempo != 0 && distance(a.tempo) != distance(b.tempo))
            return distance(a.tempo) < distance(b.tempo);
        return a.cost < b.cost;
    };
    copyNotes();
    QuantiseOnGrid(grid, ppqn, 1, false);
    Reading best{0, 0, true, 0, false, false, 0, noteCount, 0, false};
    for (int ch = 0; ch < 16; ++ch) {
        std::vector<Piece> pieces;
        for (const std::vector<size_t>& voice : m_channels[ch].voices)
            SplitOnGrid(VoiceSegments(grid[ch].notes, voice), pieces);
        for (const Piece& p : pieces)
            best.cost += FitBuffers::Weight(p);
        const size_t heard = HeardNotes(grid[ch].notes, m_channels[ch].notes, m_channels[ch].voices);
        best.heard += heard;
        best.cost += int64_t(heard) * kOtherRelease;  // its releases are the grid's
        for (const Note& n : m_channels[ch].notes)
            best.startsKept = best.startsKept && n.on * 8 % ppqn == 0;  // on the grid already
    }
    bool anyExported = false;
    std::vector<int> gateTempos;  // whose fit read a line at a player's gate
    const auto tryTempo = [&](int t, bool holdAtGate) {
        // A fit hears no more notes than the file and keeps its starts: past the best weight
        // and a piece it cannot win.
        // The rules above the weight take any weight: until the best so far gives the file back,
        // a fit is not bounded (one holding a player's gate at another tempo does not bound the
        // tempo whose export is the file).
        const bool ranked = !givesBack(best);
        const int64_t bound = best.heard >= heardInFile && best.startsKept && !ranked
                                  ? (best.cost >> kCoarseShift << kCoarseShift) + kPiece + (int64_t(1) << kCoarseShift) - 1
                                  : kNoCost;
        buffers.holdAtGate = holdAtGate;
        if (FitTempo(ppqn, t, false, bound, buffers, nullptr, cost)) {
            const Reading r{t, buffers.heard, true, cost, buffers.exported == noteCount, holdAtGate,
                            buffers.givesBack, buffers.otherwise, buffers.marks, buffers.atGate};
            anyExported = anyExported || r.exported;
            if (!holdAtGate && buffers.atGate)
                gateTempos.push_back(t);
            if (better(r, best))
                best = r;
            // Notes whose export sounds otherwise may have a reading at this tempo (tied chains
            // and rests) whose export gives every note back: it ranks as such.
            if (r.otherwise > 0) {
                buffers.nearestOff = true;
                if (FitTempo(ppqn, t, false, kNoCost, buffers, nullptr, cost) && buffers.givesBack == noteCount) {
                    const Reading g{t, buffers.heard, true, cost, buffers.exported == noteCount, holdAtGate,
                                    buffers.givesBack, buffers.otherwise, buffers.marks, buffers.atGate};
                    if (better(g, best))
                        best = g;
                }
                buffers.nearestOff = false;
            }
        }
    };
    // The file's tempo first: its fit is bounded by the grid alone.
    tryTempo(fileTempo, false);
    for (int t = 1; t <= kMaxTempo; ++t)
        if (t != fileTempo)
            tryTempo(t, false);
    // Where no tempo's export gives every note back, a line read at a player's gate may hold a
    // note that only a tied chain would end exactly.
    if (!anyExported)
        for (const int t : gateTempos)
            tryTempo(t, true);
    if (best.tempo) {
        buffers.holdAtGate = best.holdAtGate;
        buffers.nearestOff = true;
        FitTempo(ppqn, best.tempo, false, kNoCost, buffers, fitted, cost);
        take(best.tempo);
        return;
    }
    if (best.heard >= heardInFile && best.startsKept) {
        keep(grid, fileTempo);
        return;
    }
    // The grid merges notes or moves starts: a step of a sixty-fourth (the grid at twice the
    // tempo), and where even that merges them, each start a step after the one before.
    copyNotes();
    QuantiseOnGrid(grid, ppqn, 2, false);
    size_t heard = 0;
    for (int ch = 0; ch < 16; ++ch)
        heard += HeardNotes(grid[ch].notes, m_channels[ch].notes, m_channels[ch].voices);
    if (heard < heardInFile) {
        copyNotes();
        QuantiseOnGrid(grid, ppqn, 2, true);
    }
    keep(grid, 2 * fileTempo);
}
