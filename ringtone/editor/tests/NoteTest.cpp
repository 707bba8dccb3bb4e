/*
 * Pins down the value rules of a single CNote: the ticks a length code stands for, which values
 * the setters take, and how the marks in m_nAttr push each other out. Notes are built directly
 * from length code, pitch and attribute bits, changed through one setter and compared with a
 * result written out in a table. A refused change must leave the note as it was.
 */
#include "ringtone/Note.h"

#include <gtest/gtest.h>

namespace {

struct TicksCase {
    int32_t length;
    int32_t ticks;
    int32_t tripletTicks;
    bool dotted;
};

class NoteTicks : public ::testing::TestWithParam<TicksCase> {};

TEST_P(NoteTicks, PlainAndTriplet)
{
    const auto& c = GetParam();
    CNote note(c.length, 60, 0);
    EXPECT_EQ(note.GetTicks(), c.ticks);
    EXPECT_EQ(note.IsDotted(), c.dotted);
    note.SetTriplet(true);
    EXPECT_EQ(note.GetTicks(), c.tripletTicks);
}

// Odd codes are the plain values, starting at 192 and halved at each step; even codes are the
// dotted ones, starting at 288. Code 4 is 72, which is 48 plus half of it. A triplet takes two
// thirds, so 72 becomes 48, and even the shortest dotted value, 9, gives a whole 6.
INSTANTIATE_TEST_SUITE_P(AllCodes, NoteTicks, ::testing::Values(
    TicksCase{0, 288, 192, true}, TicksCase{1, 192, 128, false},
    TicksCase{2, 144, 96, true}, TicksCase{3, 96, 64, false},
    TicksCase{4, 72, 48, true}, TicksCase{5, 48, 32, false},
    TicksCase{6, 36, 24, true}, TicksCase{7, 24, 16, false},
    TicksCase{8, 18, 12, true}, TicksCase{9, 12, 8, false},
    TicksCase{10, 9, 6, true}, TicksCase{11, 6, 4, false}));

TEST(Note, DefaultIsQuarterRestInBarZero)
{
    const CNote note;
    EXPECT_EQ(note, CNote(5, -1, 0));
    EXPECT_EQ(note.m_nBar, 0);
    EXPECT_TRUE(note.IsRest());
}

struct SetCase {
    const char* name;
    CNote start;
    bool length;  // true: SetLength, false: SetPitch
    int32_t value;
    bool accepted;
    CNote result;
};

class NoteSetters : public ::testing::TestWithParam<SetCase> {};

TEST_P(NoteSetters, AcceptOnlyValidValues)
{
    const auto& c = GetParam();
    CNote note = c.start;
    EXPECT_EQ(c.length ? note.SetLength(c.value) : note.SetPitch(c.value), c.accepted);
    EXPECT_EQ(note, c.result);
}

// Length codes run from 0 to 11 and pitches from 28 to 96, both ends included. SetPitch turns
// neither a rest into a note nor a note into a rest, so -1 is refused although it is the pitch a
// rest holds. The length can be changed on both.
INSTANTIATE_TEST_SUITE_P(Ranges, NoteSetters, ::testing::Values(
    SetCase{"length0", CNote(5, 60, 0), true, 0, true, CNote(0, 60, 0)},
    SetCase{"length11", CNote(5, 60, 0), true, 11, true, CNote(11, 60, 0)},
    SetCase{"lengthNeg", CNote(5, 60, 0), true, -1, false, CNote(5, 60, 0)},
    SetCase{"length12", CNote(5, 60, 0), true, 12, false, CNote(5, 60, 0)},
    SetCase{"lengthOnRest", CNote(5, -1, 0), true, 3, true, CNote(3, -1, 0)},
    SetCase{"pitch28", CNote(5, 60, 0), false, 28, true, CNote(5, 28, 0)},
    SetCase{"pitch96", CNote(5, 60, 0), false, 96, true, CNote(5, 96, 0)},
    SetCase{"pitch27", CNote(5, 60, 0), false, 27, false, CNote(5, 60, 0)},
    SetCase{"pitch97", CNote(5, 60, 0), false, 97, false, CNote(5, 60, 0)},
    SetCase{"restGetsNoPitch", CNote(5, -1, 0), false, 60, false, CNote(5, -1, 0)},
    SetCase{"noteNotMadeRest", CNote(5, 60, 0), false, -1, false, CNote(5, 60, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Mark { tenuto, staccato, tie, slur, triplet };

struct MarkCase {
    const char* name;
    int32_t pitch;
    int32_t attr;
    Mark mark;
    bool on;
    int32_t expected;
};

class NoteMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(NoteMarks, ExcludeEachOther)
{
    const auto& c = GetParam();
    CNote note(5, c.pitch, c.attr);
    switch (c.mark) {
    case Mark::tenuto: note.SetTenuto(c.on); break;
    case Mark::staccato: note.SetStaccato(c.on); break;
    case Mark::tie: note.SetTie(c.on); break;
    case Mark::slur: note.SetSlur(c.on); break;
    case Mark::triplet: note.SetTriplet(c.on); break;
    }
    EXPECT_EQ(note.m_nAttr, c.expected);
}

// Bits 1, 2, 4, 8 and 16 are tenuto, staccato, tie, slur and triplet. Setting one clears the other
// four, and switching one off clears all five, so 4 | 8 with slur off gives 0. Higher bits are
// kept: 0xE2 with triplet set gives 0xF0. A rest takes tie, slur and triplet, while tenuto or
// staccato on it just clears its marks, as 4 becoming 0.
INSTANTIATE_TEST_SUITE_P(Rules, NoteMarks, ::testing::Values(
    MarkCase{"tenutoOnNote", 60, 0, Mark::tenuto, true, 1},
    MarkCase{"staccatoReplacesTenuto", 60, 1, Mark::staccato, true, 2},
    MarkCase{"tieOverSlurLeavesTie", 60, 8, Mark::tie, true, 4},
    MarkCase{"tenutoOnTiedRestClears", -1, 4, Mark::tenuto, true, 0},
    MarkCase{"staccatoOnRestClears", -1, 16, Mark::staccato, true, 0},
    MarkCase{"tieOnRest", -1, 0, Mark::tie, true, 4},
    MarkCase{"slurOnRest", -1, 0, Mark::slur, true, 8},
    MarkCase{"tripletOnRest", -1, 0, Mark::triplet, true, 16},
    MarkCase{"clearingOneClearsAll", 60, 4 | 8, Mark::slur, false, 0},
    MarkCase{"highBitsStay", 60, 0xE0 | 2, Mark::triplet, true, 0xE0 | 16},
    MarkCase{"highBitsStayOnClear", -1, 0x20 | 1, Mark::tenuto, false, 0x20}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
