#pragma once
// Elapsed time (tempo × ticks) to timebase units: elapsed ÷ unit rounded half up, clamped to the
// u32 range, where unit = division × timebase × 1000. Gives exactly what the double form
// floor(elapsed ÷ unit + 0.5) gives.

#include <cmath>
#include <cstdint>
#include <limits>

namespace smaf {

class SmafUnitRounder {
public:
    SmafUnitRounder() = default;
    SmafUnitRounder(uint32_t division, uint32_t timebase)
        : m_dUnit(double(division) * timebase * 1000.0),
          m_nUnit(uint64_t(division) * timebase * 1000)
    {
        m_bFast = m_nUnit != 0 && m_nUnit < kMaxUnit;
        m_dInverse = m_bFast ? 1.0 / m_dUnit : 0;
    }

    // The double form, and the reference for the fast one.
    uint32_t Exact(double elapsed) const
    {
        const double units = std::floor(elapsed / m_dUnit + 0.5);
        if (!(units >= 0))
            return 0;
        if (units >= double(std::numeric_limits<uint32_t>::max()))
            return std::numeric_limits<uint32_t>::max();
        return static_cast<uint32_t>(units);
    }

    // A whole elapsed time is rounded with a multiplication and checked in integers; near a
    // half unit, where the double form's own rounding could decide, the double form is used.
    uint32_t operator()(double elapsed) const
    {
        if (m_bFast && elapsed >= 0 && elapsed < kMaxElapsed) {
            const uint64_t e = static_cast<uint64_t>(elapsed);
            const double guess = elapsed * m_dInverse + 0.5;
            if (double(e) == elapsed && guess < kMaxUnits) {
                // k is the rounded quotient when 2e + unit = 2k·unit + s with 0 <= s < 2·unit.
                const uint64_t k = static_cast<uint64_t>(guess);
                const uint64_t top = 2 * e + m_nUnit;
                const uint64_t below = 2 * k * m_nUnit;
                if (top >= below && top - below < 2 * m_nUnit) {
                    const uint64_t s = top - below;
                    const uint64_t margin = s < m_nUnit ? s : 2 * m_nUnit - s;
                    // The double form errs by less than 2^-52 (k + 2) units; s = 0 is an exact
                    // half, which both forms round up.
                    if (s == 0 || margin > ((m_nUnit * (k + 2)) >> 51))
                        return static_cast<uint32_t>(k);
                }
            }
        }
        return Exact(elapsed);
    }

private:
    static constexpr uint64_t kMaxUnit = uint64_t(1) << 40;
    static constexpr double kMaxElapsed = 9007199254740992.0;  // 2^53: whole numbers are exact
    static constexpr double kMaxUnits = 4194304.0;              // 2^22

    double m_dUnit = 0;
    double m_dInverse = 0;
    uint64_t m_nUnit = 0;
    bool m_bFast = false;
};

} // namespace smaf
