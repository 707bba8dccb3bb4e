/*
 * Checks string lookup by id, merging, and the shared current table that LoadStringId reads.
 */
#include "core/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTable, LookupMergeAndCurrentTable)
{
    CStringTable table{{1, "Failed to open file."}, {2, "old"}};
    EXPECT_EQ(table.Get(1), "Failed to open file.");
    EXPECT_EQ(table.Get(99), "");
    EXPECT_FALSE(table.Contains(99));
    table.Merge(CStringTable{{2, "new"}, {3, "\x95\x5C"}});
    EXPECT_EQ(table.Get(2), "new");
    EXPECT_EQ(table.Get(3), "\x95\x5C");

    // Current() is shared state, so this copy goes back at the end; EXPECT failures don't return
    // early, so the restore still runs.
    const CStringTable saved = CStringTable::Current();
    CStringTable::Current() = table;
    EXPECT_EQ(LoadStringId(1), "Failed to open file.");
    EXPECT_EQ(LoadStringId(4), "");
    CStringTable::Current() = saved;
}

} // namespace
