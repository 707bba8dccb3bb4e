// The program at rest, waiting for the user on its first start, takes no processor time.

#include "vxtest/ProgramAtRest.h"

#include <gtest/gtest.h>

TEST(VxMailAtRest, FirstStartWaitsWithoutProcessorTime)
{
    const vxtest::RestMeasure m = vxtest::MeasureAtRest("VxMail", "VxMail.ini", "", 0.05);
    ASSERT_TRUE(m.started) << "the program ended";
    EXPECT_TRUE(m.settled);
    EXPECT_LT(m.share, 0.05);
}
