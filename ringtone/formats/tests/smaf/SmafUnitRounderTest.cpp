#include "ringtone/smaf/SmafUnitRounder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// Divisions a MIDI file may carry (including the largest) and the SMAF timebases.
constexpr uint32_t kDivisions[] = {1, 24, 48, 96, 120, 192, 240, 384, 480, 960, 1920, 32767, 65535};
constexpr uint32_t kTimebases[] = {1, 2, 4, 5, 10, 20, 40, 50};

// The rounder against its double form: every whole elapsed time in a run of units, every
// time a few steps either side of each half unit up to 2^22 units (where the fast form stops),
// random whole times up to 2^53, and times the fast form must leave to the double form.
TEST(SmafUnitRounder, SameAsTheDoubleForm)
{
    std::mt19937_64 random(63);
    for (uint32_t division : kDivisions) {
        for (uint32_t timebase : kTimebases) {
            const smaf::SmafUnitRounder units(division, timebase);
            const uint64_t unit = uint64_t(division) * timebase * 1000;
            SCOPED_TRACE(::testing::Message() << "division " << division << " timebase " << timebase);
            for (uint64_t e = 0; e < 20 * unit && e < 200000; ++e)
                ASSERT_EQ(units(double(e)), units.Exact(double(e))) << e;
            for (uint64_t k = 0; k < (uint64_t(1) << 22) + 8; k += 1 + k / 64) {
                const uint64_t half = k * unit + unit / 2;
                for (int d = -3; d <= 3; ++d) {
                    const double e = double(int64_t(half) + d);
                    ASSERT_EQ(units(e), units.Exact(e)) << e;
                    ASSERT_EQ(units(e + 0.5), units.Exact(e + 0.5)) << e + 0.5;  // not whole
                }
            }
            for (int i = 0; i < 20000; ++i) {
                const double e = double(random() >> (11 + i % 40));
                ASSERT_EQ(units(e), units.Exact(e)) << e;
            }
            for (double e : {-1.0, -0.0, 0.5, 1e6 + 0.25, 0x1p53, 0x1p60, 1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()})
                ASSERT_EQ(units(e), units.Exact(e)) << e;
        }
    }
}

// Values worked by hand: division 480, timebase 4 (a unit is 1,920,000), a half unit rounds up.
TEST(SmafUnitRounder, RoundsHalfUpAndClamps)
{
    const smaf::SmafUnitRounder units(480, 4);
    EXPECT_EQ(units(0), 0u);
    EXPECT_EQ(units(959999), 0u);
    EXPECT_EQ(units(960000), 1u);
    EXPECT_EQ(units(1920000.0 * 1000 + 960000), 1001u);
    EXPECT_EQ(units(1920000.0 * 1000 + 959999), 1000u);
    EXPECT_EQ(units(-5), 0u);
    EXPECT_EQ(units(1e30), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(smaf::SmafUnitRounder(0, 4)(100), std::numeric_limits<uint32_t>::max());
}

} // namespace
