#pragma once
// Sets the internet library's stall limit for a test's scope (the test links vxinet).

#include "inet/VxInet.h"

namespace vxtest {

class StallLimit {
public:
    explicit StallLimit(int seconds) : m_saved(VxiGetStallSeconds()) { VxiSetStallSeconds(seconds); }
    ~StallLimit() { VxiSetStallSeconds(m_saved); }
    StallLimit(const StallLimit&) = delete;
    StallLimit& operator=(const StallLimit&) = delete;

private:
    int m_saved;
};

} // namespace vxtest
