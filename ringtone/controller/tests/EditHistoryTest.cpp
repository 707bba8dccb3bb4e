/*
 * Checks the undo history by itself, using records that only log their id and claim a chosen size.
 * The editor passed to Undo is needed just for the signature, as these records never touch it. The
 * log then shows which records ran and in what order, while the count and used size show what was
 * evicted. The last test turns to the real record types and pins the sizes they charge against the
 * budget.
 */
#include "EditorFixture.h"

using namespace edtest;

namespace {

// A record of fixed size whose applies are logged.
class LogRecord : public CEditRecord {
public:
    LogRecord(int id, int size, std::vector<int>* log) : m_id(id), m_size(size), m_log(log) {}
    void Apply(CScoreEditor&) override { m_log->push_back(m_id); }
    int Size() const override { return m_size; }

private:
    int m_id, m_size;
    std::vector<int>* m_log;
};

// One row of the eviction table. Ids follow the order of adding, so undoOrder lists the surviving
// ids from newest to oldest.
struct BudgetCase {
    const char* name;
    int budget;
    std::vector<int> sizes;       // records added in order, ids 0..n-1
    int expectedCount;
    int64_t expectedUsed;
    std::vector<int> undoOrder;   // ids applied when undoing everything possible
};

TEST(EditHistory, BudgetAndEviction)
{
    // With budget 100 the sizes 36, 52 and 60 add up to 148; dropping 36 leaves 112, still too
    // much, so 52 goes as well and 60 remains. With 120 the first drop is enough. The newest
    // record stays even when it alone exceeds the budget.
    const BudgetCase cases[] = {
        {"budget 0 keeps only the newest", 0, {36, 52}, 1, 52, {1}},
        {"within budget keeps all", 200, {36, 52, 60}, 3, 148, {2, 1, 0}},
        {"eviction drops the oldest", 100, {36, 52, 60}, 1, 60, {2}},
        {"eviction stops under budget", 120, {36, 52, 60}, 2, 112, {2, 1}},
        {"a record over budget stays alone", 100, {36, 5000}, 1, 5000, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScoreEditor editor;
        std::vector<int> log;
        CEditHistory h(c.budget);
        for (size_t i = 0; i < c.sizes.size(); ++i)
            h.Add(std::make_unique<LogRecord>(int(i), c.sizes[i], &log));
        EXPECT_EQ(h.GetCount(), c.expectedCount);
        EXPECT_EQ(h.GetUsed(), c.expectedUsed);
        EXPECT_EQ(h.GetPosition(), c.expectedCount);
        while (h.CanUndo())
            h.Undo(editor);
        EXPECT_EQ(log, c.undoOrder);
        // Undone records still count, since they are kept for redo.
        EXPECT_EQ(h.GetUsed(), c.expectedUsed);
    }
}

TEST(EditHistory, NewRecordDropsRedoTail)
{
    CScoreEditor editor;
    std::vector<int> log;
    CEditHistory h(10000);
    for (int i = 0; i < 5; ++i)
        h.Add(std::make_unique<LogRecord>(i, 12, &log));
    for (int i = 0; i < 3; ++i)
        h.Undo(editor);
    // Three undos out of five leave two records before the position. The new one replaces the
    // three behind it, giving 3 records of 12, or 36.
    h.Add(std::make_unique<LogRecord>(5, 12, &log));
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.GetCount(), 3);
    EXPECT_EQ(h.GetUsed(), 36);
    h.Clear();
    EXPECT_EQ(h.GetUsed(), 0);
    EXPECT_FALSE(h.CanUndo());
}

TEST(EditHistory, GroupRunsBackwardsOnTheNextApply)
{
    CScoreEditor editor;
    std::vector<int> log;
    CEditRecordArray records;
    for (int i = 0; i < 3; ++i)
        records.push_back(std::make_unique<LogRecord>(i, 10, &log));
    CEditRecordGroup group(records);
    // The group takes the records over and leaves the caller's array empty.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(group.Size(), 30);
    // The first apply stands for undo, the second for redo. Reversing the order lets steps that
    // depend on each other's indices be replayed correctly.
    group.Apply(editor);
    group.Apply(editor);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 2, 1, 0}));
}

TEST(EditHistory, RecordSizes)
{
    CSong song(120);
    CTrack* t = song.InsertNewTrack(0, 65, 100, {});
    for (int i = 0; i < 6; ++i)
        song.AddNote(0, 5, 60);
    t->m_waves.push_back(CWaveEntry(60, std::string(100, 'x'), "abc"));
    CNoteArray three;
    for (int i = 0; i < 3; ++i)
        three.push_back(std::make_unique<CNote>());
    CTrackArray tracks;
    tracks.push_back(song.RemoveTrack(0));
    EXPECT_EQ(CNoteRangeRecord(0, 0, three).Size(), 16 * 3 + 36);
    EXPECT_EQ(CTrackRangeRecord(0, 1).Size(), 32);
    EXPECT_EQ(CTrackMoveRecord(0, 1).Size(), 12);
    // The 103 is the 100 bytes of wave data plus the three letters of its name.
    EXPECT_EQ(CTrackPropsRecord(0, *tracks[0]).Size(), 40 + 103);
    EXPECT_EQ(CSongPropsRecord(song).Size(), 60);
    // Six notes plus a fixed charge of four notes for the track, at 16 each, on top of 32. The
    // wave data adds nothing here. This check stands last because the line for track properties
    // still needs tracks[0].
    EXPECT_EQ(CTrackRangeRecord(0, tracks).Size(), 32 + (6 + 4) * 16);
}

} // namespace
