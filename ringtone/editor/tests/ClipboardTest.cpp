/*
 * Checks how a track's selected notes travel through a byte block: copied or cut from one track,
 * then pasted into the same or another one. The tests compare the block byte for byte, follow
 * cursor, bars and note count after a paste, and try the limit on notes per track. Hand-built
 * blocks, damaged one field at a time, show that a refused paste changes neither notes nor
 * selection.
 */
#include "SongTestUtil.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace songtest;

namespace {

// Lengths cycle through 5, 6, 7, pitches rise from 60 and odd notes carry a tie, so neighbours
// always differ and a shifted range shows up.
std::vector<CNote> Scale(int count)
{
    std::vector<CNote> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back(CNote(5 + i % 3, 60 + i, i % 2 ? CNote::attrTie : 0));
    return notes;
}

TEST(Clipboard, BlockHoldsTrackFieldsAndSelectedNotes)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Scale(6), -2);
    track->m_nVolume = 70;
    track->m_bMute = true;
    track->m_waves.push_back(CWaveEntry(62, std::string("a\0b", 3), "n"));
    // The ends are given in reverse order; the block still holds notes 2 and 3, the range from 2
    // up to but not including 4.
    track->SetSelection(4, 2);

    // Order of the record: version, volume, instrument, mute flag, then the wave list with its own
    // version and count, then the note count. Each note is version, length, pitch, attributes and
    // bar. Note 3 has length 5 + 3 % 3 = 5, pitch 63 and the tie as 4. The zero byte inside the
    // wave data must survive.
    Bytes expected;
    expected.u32(100).i32(70).i32(-2).u32(1)
        .u32(100).u32(1).u32(100).u32(62).str(std::string("a\0b", 3)).str("n")
        .u32(2)
        .u32(100).i32(7).i32(62).i32(0).i32(track->GetNote(2)->m_nBar)
        .u32(100).i32(5).i32(63).i32(4).i32(track->GetNote(3)->m_nBar);
    EXPECT_EQ(track->CopySelectionToGlobal(), expected.data());
}

TEST(Clipboard, EmptySelectionGivesNoBlock)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Scale(4));
    track->SetSelection(2, 2);
    EXPECT_TRUE(track->CopySelectionToGlobal().empty());
    CNoteArray out;
    EXPECT_TRUE(track->CutSelectionToGlobal(out).empty());
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(track->GetNoteCount(), 4);
}

TEST(Clipboard, CopyFiveToEightPasteAtStartOfOtherTrack)
{
    CSong song(120);
    CTrack* from = AddTrack(song, Scale(10));
    CTrack* to = AddTrack(song, {CNote(1, 40, 0), CNote(1, 41, 0)}, 30);
    from->SetSelection(5, 8);
    const auto block = from->CopySelectionToGlobal();
    to->SetSelection(0, 0);
    EXPECT_EQ(to->PasteFromGlobal(block), 3);
    EXPECT_EQ(to->m_nCursor, 3);
    EXPECT_EQ(to->m_nSelEnd, 3);
    const auto expected = Scale(10);
    EXPECT_EQ(WithoutBars(NotesOf(*to)),
              (std::vector<CNote>{expected[5], expected[6], expected[7], CNote(1, 40, 0), CNote(1, 41, 0)}));
    // Bars follow the target, and the block's sound is not taken over.
    EXPECT_EQ(BarsOf(*to), (std::vector<int32_t>{0, 0, 0, 1, 2}));
    EXPECT_EQ(to->m_nInstrument, 30);
    EXPECT_EQ(from->GetNoteCount(), 10);
}

TEST(Clipboard, PastedNotesAreCopies)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Scale(3));
    track->SetSelection(0, 3);
    const auto block = track->CopySelectionToGlobal();
    track->SetSelection(3, 3);
    ASSERT_EQ(track->PasteFromGlobal(block), 3);
    // Note 3 is the pasted twin of note 0, so it must keep pitch 60 when the original changes.
    track->GetNote(0)->SetPitch(90);
    EXPECT_EQ(track->GetNote(3)->m_nPitch, 60);
    EXPECT_EQ(track->m_nCursor, 6);
}

struct LimitCase {
    const char* name;
    int existing;
    int pasted;
    int result;
};

class PasteLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PasteLimit, WholeBlockOrNothing)
{
    const auto& c = GetParam();
    CSong song(120);
    CTrack* source = AddTrack(song, Scale(c.pasted));
    source->SetSelection(0, c.pasted);
    const auto block = source->CopySelectionToGlobal();
    CTrack* target = AddTrack(song, Repeat(CNote(), c.existing));
    target->SetSelection(1, 1);
    EXPECT_EQ(target->PasteFromGlobal(block), c.result);
    EXPECT_EQ(target->GetNoteCount(), c.existing + (c.result > 0 ? c.result : 0));
    EXPECT_EQ(target->m_nCursor, c.result > 0 ? 1 + c.result : 1);
}

// A track holds at most 10000 notes: 9998 + 2 just fits, while 9999 + 2 is refused whole with -1
// instead of pasting the one note that would fit.
INSTANTIATE_TEST_SUITE_P(Cases, PasteLimit, ::testing::Values(
    LimitCase{"twoInto9999", 9999, 2, -1},
    LimitCase{"twoInto9998", 9998, 2, 2},
    LimitCase{"oneInto10000", 10000, 1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Clipboard, CutHandsNotesOverAndReturnsBlock)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Scale(5));
    track->SetSelection(1, 3);
    const CNote* second = track->GetNote(1);
    CNoteArray out;
    const auto block = track->CutSelectionToGlobal(out);
    EXPECT_FALSE(block.empty());
    ASSERT_EQ(out.size(), 2u);
    // The same object must come out, not an equal copy, so the pointer taken before the cut is
    // compared.
    EXPECT_EQ(out[0].get(), second);
    EXPECT_EQ(track->GetNoteCount(), 3);
    CTrack* other = AddTrack(song, {});
    EXPECT_EQ(other->PasteFromGlobal(block), 2);
}

// The system's block may be longer than the record (zero-filled allocation).
TEST(Clipboard, TrailingZerosIgnored)
{
    CSong song(120);
    CTrack* track = AddTrack(song, Scale(2));
    track->SetSelection(0, 2);
    auto block = track->CopySelectionToGlobal();
    // The note count of 2 tells the reader where the record ends, so the 16 added bytes must not
    // disturb the paste.
    block.resize(block.size() + 16, 0);
    CTrack* other = AddTrack(song, {});
    EXPECT_EQ(other->PasteFromGlobal(block), 2);
}

// A valid block of 68 bytes with an empty wave list, whose offsets the malformed cases rely on.
// The track's version is at 0, its instrument at 8 and the note count at 24. The notes start at 28
// and 48, each with version, length, pitch, attributes and bar in steps of 4. A changed layout
// here means new offsets there.
std::vector<uint8_t> GoodBlock()
{
    Bytes b;
    b.u32(100).i32(100).i32(65).u32(0).u32(100).u32(0).u32(2);
    b.u32(100).i32(5).i32(60).i32(0).i32(0);
    b.u32(100).i32(7).i32(-1).i32(0).i32(0);
    return b.data();
}

// Overwrites one 32-bit field, lowest byte first as the archive stores it; at() throws if the
// offset lies outside the block.
std::vector<uint8_t> PatchedBlock(size_t offset, uint32_t value)
{
    auto b = GoodBlock();
    for (int i = 0; i < 4; ++i)
        b.at(offset + size_t(i)) = uint8_t(value >> (8 * i));
    return b;
}

struct MalformedCase {
    const char* name;
    std::function<std::vector<uint8_t>()> block;
    CArchiveException::Cause cause;
};

class MalformedBlock : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedBlock, RefusedAndPastesNothing)
{
    const auto& c = GetParam();
    CSong song(120);
    CTrack* track = AddTrack(song, Scale(4));
    track->SetSelection(2, 3);
    const auto before = NotesOf(*track);
    try {
        track->PasteFromGlobal(c.block());
        // FAIL returns from the test at once, so the checks after the catch run only when the
        // paste was refused.
        FAIL() << "pasted a malformed block";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, c.cause);
    }
    EXPECT_EQ(NotesOf(*track), before);
    EXPECT_EQ(track->m_nCursor, 2);
    EXPECT_EQ(track->m_nSelEnd, 3);
}

// The cause tells which check fired. A count of 3 passes the limit but finds only two notes,
// giving endOfFile, while 10001 is one above the limit and gives badIndex. Offsets 48 and 52
// damage the second note, so the first has been read correctly by then and must still not reach
// the track.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedBlock, ::testing::Values(
    MalformedCase{"empty", [] { return std::vector<uint8_t>(); }, CArchiveException::endOfFile},
    MalformedCase{"truncatedNote", [] { auto b = GoodBlock(); b.resize(b.size() - 3); return b; }, CArchiveException::endOfFile},
    MalformedCase{"countBeyondData", [] { return PatchedBlock(24, 3); }, CArchiveException::endOfFile},
    MalformedCase{"countAboveLimit", [] { return PatchedBlock(24, 10001); }, CArchiveException::badIndex},
    MalformedCase{"trackVersion", [] { return PatchedBlock(0, 101); }, CArchiveException::badSchema},
    MalformedCase{"noteVersion", [] { return PatchedBlock(48, 0); }, CArchiveException::badSchema},
    MalformedCase{"pitch", [] { return PatchedBlock(36, 100); }, CArchiveException::badIndex},
    MalformedCase{"length", [] { return PatchedBlock(52, 12); }, CArchiveException::badIndex},
    MalformedCase{"instrument", [] { return PatchedBlock(8, 500); }, CArchiveException::badIndex}),
    [](const auto& info) { return std::string(info.param.name); });

// Proves that the undamaged block is accepted, so the refusals above come from their patches and
// not from a mistake in GoodBlock. It also shows that pitch -1 is valid.
TEST(Clipboard, GoodBlockFixturePastes)
{
    CSong song(120);
    CTrack* track = AddTrack(song, {});
    EXPECT_EQ(track->PasteFromGlobal(GoodBlock()), 2);
    EXPECT_EQ(WithoutBars(NotesOf(*track)), (std::vector<CNote>{CNote(5, 60, 0), CNote(7, -1, 0)}));
}

} // namespace
