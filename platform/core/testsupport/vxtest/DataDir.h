#pragma once
// Where a test program finds its fixtures.

namespace vxtest {

// The test program's own module tests/ folder in the source tree (defined per test program by
// the build, so that only that one object depends on where the checkout is).
const char* DataDir();

} // namespace vxtest
