#pragma once
// Written lengths of the melody block at 48 ticks a quarter, shared by the fit and the grid.

#include <cstdint>

namespace vxmidilen {

inline constexpr int64_t kGrid = 6;  // thirty-second
inline constexpr uint8_t kTieFlag = 0x40;

// Lengths the pieces of a note are cut into, longest first, with their length codes.
struct LengthStep {
    int64_t ticks;
    uint8_t code;
};
inline constexpr LengthStep kLengthSteps[] = {{288, 0}, {192, 1}, {144, 2}, {96, 3}, {72, 4}, {48, 5},
                                              {36, 6},  {24, 7},  {18, 8},  {12, 9}, {6, 11}};

} // namespace vxmidilen
