// The program at rest, waiting for the user on its first start (the phone settings dialog up),
// takes no processor time: with a fresh profile and with the welcome wizard's section as an
// installation leaves it.

#include "vxtest/ProgramAtRest.h"

#include <gtest/gtest.h>

TEST(VxScreenAtRest, FirstStartWaitsWithoutProcessorTime)
{
    for (const char* profile : {"", "[WelcomeWizard]\nNoMoreWizard=0\n"}) {
        SCOPED_TRACE(*profile ? "welcome wizard section" : "fresh profile");
        const vxtest::RestMeasure m = vxtest::MeasureAtRest("VxScreen", "VxScreen.ini", profile, 0.05);
        ASSERT_TRUE(m.started) << "the program ended";
        EXPECT_TRUE(m.settled);
        EXPECT_LT(m.share, 0.05);
    }
}
