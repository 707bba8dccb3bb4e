/*
 * Checks on a real file in a temporary state folder that the mode set after opening decides
 * whether the log's earlier text is kept.
 */
#include "core/VxTrace.h"

#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadTraceFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(VxTraceTest, AppendsInModeZeroAndEmptiesOtherwise)
{
    CVxTempFolder home("~VxTrace");
    ASSERT_TRUE(home.IsValid());
    ::setenv("XDG_STATE_HOME", home.GetPath().c_str(), 1);
    const std::string path = home.GetPath() + "/Velantrix/ComTraceOL.log";

    ASSERT_TRUE(VXTrace::Open("ComTraceOL.log"));
    // Mode 0 is set after each of the first two opens, so the second session's "2" lands after
    // "Import folder. [Calendar]".
    VXTrace::SetMode(0);
    VXTrace::Trace("Import folder. [%s]\n", "Calendar");
    VXTrace::Close();
    ASSERT_TRUE(VXTrace::Open("ComTraceOL.log"));
    VXTrace::SetMode(0);
    VXTrace::Trace("%d\n", 2);
    EXPECT_EQ(VXTrace::Path(), path);
    VXTrace::Close();
    EXPECT_FALSE(VXTrace::IsOpen());
    // Tracing while closed must add nothing; the exact comparison below would show a stray line.
    VXTrace::Trace("closed\n");
    EXPECT_EQ(ReadTraceFile(path), "Import folder. [Calendar]\n2\n");

    ASSERT_TRUE(VXTrace::Open("ComTraceOL.log"));
    VXTrace::SetMode(1);
    VXTrace::Trace("fresh\n");
    VXTrace::Close();
    EXPECT_EQ(ReadTraceFile(path), "fresh\n");
    EXPECT_FALSE(VXTrace::Open("../escape.log"));
    ::unsetenv("XDG_STATE_HOME");
}

} // namespace
