// The program at rest, waiting for the user on its first start, takes no processor time: with a
// fresh profile and with the phone-setting wizard's section still unset.

#include "vxtest/ProgramAtRest.h"

#include <gtest/gtest.h>

TEST(VxScheduleAtRest, FirstStartWaitsWithoutProcessorTime)
{
    for (const char* profile : {"", "[CalendarWizard]\nNoMoreWizard=0\n"}) {
        SCOPED_TRACE(*profile ? "wizard section" : "fresh profile");
        const vxtest::RestMeasure m = vxtest::MeasureAtRest("VxSchedule", "VxSchedule.ini", profile, 0.05);
        ASSERT_TRUE(m.started) << "the program ended";
        EXPECT_TRUE(m.settled);
        EXPECT_LT(m.share, 0.05);
    }
}
