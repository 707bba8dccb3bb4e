/*
 * Holds the table of backing styles against the pattern files installed beside the test program.
 * One test pins the table's rows, the next opens the file of each row and checks that its tracks,
 * metre and pitches fit that row, and the last renders each pattern over twelve chord codes in
 * both modes. Changing a row or a pattern file therefore usually means changing the expectations
 * here as well.
 */
#include "BackingTestUtil.h"

#include "core/StringTable.h"
#include "ringtone/BackingSong.h"
#include "ringtone/BackingStrings.h"
#include "ringtone/BackingStyles.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/SongFile.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace backingtest;

namespace {

// Built from the executable's folder, so the working directory does not matter. It needs a live
// QCoreApplication.
std::filesystem::path PatternFolder()
{
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Ringtone" / "pat";
}

// Lets the last test look at the song that MakeBacking writes into without going through Read.
class Backing : public CBackingSong {
public:
    using CBackingSong::CBackingSong;
    const CSong& Working() { return Editor().Song(); }
};

} // namespace

TEST(BackingStyles, TenGenresWithTheirRows)
{
    struct Row { int genre; const char* name; unsigned picture; std::vector<int> indexes; };
    const Row rows[] = {
        {1, "Heavy Rock", 254, {1, 2}}, {2, "Soft Rock", 258, {1, 2, 3}}, {3, "Jazz, Blues", 255, {1, 2, 3, 4}},
        {4, "Ballade", 259, {1, 2, 4}}, {5, "Dance", 252, {1, 2, 3, 4}}, {6, "R&B, Soul", 253, {1, 2}},
        {7, "Funk Fusion", 260, {1, 2, 3, 4}}, {8, "POP", 257, {1, 2, 3, 4}}, {9, "Latin, Ethnic", 251, {1, 2, 3, 4}},
        {10, "3 Beat/Others", 256, {1, 2}},
    };
    // Stops on a wrong size, since the loop indexes ten genres.
    ASSERT_EQ(BackingStyles().size(), 10u);
    std::set<std::string> files;
    for (size_t g = 0; g < 10; ++g) {
        const CBackingGenre& genre = BackingStyles()[g];
        EXPECT_EQ(genre.m_nGenre, rows[g].genre);
        EXPECT_EQ(BackingText(genre.m_nNameId), rows[g].name);
        EXPECT_EQ(genre.m_nBitmapId, rows[g].picture);
        std::vector<int> indexes;
        for (const CBackingPattern& p : genre.m_patterns) {
            indexes.push_back(p.m_nIndex);
            files.insert(p.m_pszFile);
            EXPECT_FALSE(BackingText(p.m_nNameId).empty()) << p.m_pszFile;
        }
        EXPECT_EQ(indexes, rows[g].indexes) << rows[g].name;
    }
    // The rows add up to 2 + 3 + 4 + 3 + 4 + 2 + 4 + 4 + 4 + 2 = 32. A set drops repeats, so this
    // also shows that no two rows share a file.
    EXPECT_EQ(files.size(), 32u);
    // Positions count from 0 and differ from m_nIndex: this third Ballade row has index 4.
    const CBackingPattern& third = BackingStyles()[3].m_patterns[2];
    EXPECT_STREQ(third.m_pszFile, "ballade3.vxm");
    EXPECT_EQ(BackingText(third.m_nNameId), "Ballade");
    const CBackingPattern& disco = BackingStyles()[4].m_patterns[3];
    EXPECT_EQ(BackingText(disco.m_nNameId), "Disco");
    EXPECT_EQ(disco.m_nAdjust, 1);
    EXPECT_EQ(disco.m_nMask, 224);
    EXPECT_EQ(disco.m_nFold, 5);
}

// Each shipped pattern: a percussion, a bass and a chord track; notes on tracks t - 1 and t for
// each bit t of its mask; melodic pitches within 36..73, so every shift stays in the song's range.
TEST(BackingPatterns, ShippedPatternsFollowTheirRows)
{
    for (const CBackingGenre& genre : BackingStyles())
        for (const CBackingPattern& row : genre.m_patterns) {
            SCOPED_TRACE(row.m_pszFile);
            CScoreEditor editor;
            // A failed ASSERT ends the whole test, so patterns after the first one that does not
            // load go unchecked.
            ASSERT_TRUE(editor.Load((PatternFolder() / row.m_pszFile).string(), false));
            const CSong& p = editor.Song();
            ASSERT_GE(p.GetSize(), 3);
            EXPECT_EQ(p.GetAt(0)->m_nInstrument, CTrack::kPercussion);
            // The two rows of genre 10 are the exceptions: index 1 has three beats and index 2 has
            // two. Everything else has four.
            const int32_t beats = row.m_nIndex == 1 && genre.m_nGenre == 10 ? 3 : row.m_nIndex == 2 && genre.m_nGenre == 10 ? 2 : 4;
            EXPECT_EQ(p.m_nNumerator, beats);
            EXPECT_EQ(p.m_nDenominator, 4);
            // Starts at 1 because bit t also speaks of track t - 1. For mask 224 the bits are 5, 6
            // and 7, so tracks 4 to 7 must hold notes.
            for (int t = 1; t < 16; ++t)
                if ((row.m_nMask >> t) & 1) {
                    ASSERT_GT(p.GetSize(), t);
                    EXPECT_GT(p.GetAt(t - 1)->GetNoteCount(), 0) << t;
                    EXPECT_GT(p.GetAt(t)->GetNoteCount(), 0) << t;
                }
            for (int t = 0; t < p.GetSize(); ++t) {
                const CTrack* track = p.GetAt(t);
                EXPECT_GT(track->GetNoteCount(), 0) << t;
                // Percussion pitches name drum keys and are not shifted, so the melodic range does
                // not apply to them.
                if (track->m_nInstrument == CTrack::kPercussion)
                    continue;
                for (int i = 0; i < track->GetNoteCount(); ++i) {
                    const CNote* n = track->GetNote(i);
                    if (!n->IsRest()) {
                        EXPECT_GE(n->m_nPitch, 36) << t;
                        EXPECT_LE(n->m_nPitch, 73) << t;
                    }
                }
            }
        }
}

// A fixture melody whose bars carry every chord code of the mode, in keys 0 and 11: the backing
// fills every track the pattern fills and no shifted pitch needs folding.
TEST(BackingPatterns, EveryPatternBacksEveryChord)
{
    for (const CBackingGenre& genre : BackingStyles())
        for (const CBackingPattern& row : genre.m_patterns) {
            CScoreEditor editor;
            ASSERT_TRUE(editor.Load((PatternFolder() / row.m_pszFile).string(), false)) << row.m_pszFile;
            const CSong& pattern = editor.Song();
            // 0 and 11 are the ends of the key range, so the smallest and the largest key shifts
            // are both tried.
            for (int32_t key : {0, 11})
                for (int32_t mode : {0, 1}) {
                    SCOPED_TRACE(std::string(row.m_pszFile) + " key " + std::to_string(key) + " mode " + std::to_string(mode));
                    auto melody = MakeSong(std::vector<std::pair<int32_t, int32_t>>(12, {1, 60}), key, mode);
                    melody->SetTimeSignature(pattern.m_nNumerator, 4, 0);
                    CChordProgression chords;
                    // Codes 0 to 11 belong to major and 12 to 23 to minor, so step 3 is code 3 in
                    // major and 15 in minor.
                    for (int32_t code = 0; code < 12; ++code)
                        chords.push_back({1, code + (mode ? 12 : 0)});
                    ASSERT_TRUE(melody->SetChords(chords));
                    Backing backing(*melody);
                    // The final true keeps the riff tracks that the mask could otherwise leave
                    // out; the comparison of filled tracks below depends on it.
                    backing.MakeBacking(pattern, row.m_nAdjust, row.m_nMask, row.m_nFold, row.m_nCycle, true);
                    const CSong& song = backing.Working();
                    // Pattern track t lands on song track t + 1, behind the melody. The bound
                    // keeps t + 1 within the 16 tracks of a backing.
                    for (int t = 0; t < pattern.GetSize() && t + 1 < 16; ++t)
                        EXPECT_EQ(song.GetAt(t + 1)->GetNoteCount() > 0, pattern.GetAt(t)->GetNoteCount() > 0) << t;
                    EXPECT_EQ(backing.FoldedCount(), 0);
                    for (int t = 0; t < song.GetSize(); ++t)
                        for (int i = 0; i < song.GetAt(t)->GetNoteCount(); ++i)
                            ASSERT_TRUE(song.GetAt(t)->GetNote(i)->IsStorable()) << t;
                    EXPECT_EQ(song.m_nTempo, pattern.m_nTempo);
                }
        }
}
