/*
 * Checks that a newline-separated resource string is split into fields that are read by index.
 */
#include "ui/DocTemplate.h"

#include <gtest/gtest.h>

TEST(DocTemplate, SplitsTheDocumentStringsInOrderAndGivesEmptyPastTheEnd)
{
    const CSingleDocTemplate t(100, "Calendar\nNew File\nVxSche\nFilter (*.vxs)\n.vxs\nId.Document\nType name");
    EXPECT_EQ(t.ResourceId(), 100u);
    EXPECT_EQ(t.GetDocString(CSingleDocTemplate::windowTitle), "Calendar");
    EXPECT_EQ(t.GetDocString(CSingleDocTemplate::docName), "New File");
    EXPECT_EQ(t.GetDocString(CSingleDocTemplate::filterExt), ".vxs");
    EXPECT_EQ(t.GetDocString(CSingleDocTemplate::regFileTypeName), "Type name");

    const CSingleDocTemplate shortOne(1, "Only\n\nThird");
    // The empty field between the two newlines keeps its place, so "Third" stays at the third
    // index; fields past the end read as empty.
    EXPECT_EQ(shortOne.GetDocString(CSingleDocTemplate::docName), "");
    EXPECT_EQ(shortOne.GetDocString(CSingleDocTemplate::fileNewName), "Third");
    EXPECT_EQ(shortOne.GetDocString(CSingleDocTemplate::regFileTypeId), "");
}
