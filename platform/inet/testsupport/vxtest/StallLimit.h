#pragma once
// Sets the internet library's stall limit and DATA reply limit (the same unless given) for a
// test's scope (the test links vxinet).

#include "inet/VxInet.h"

namespace vxtest {

class StallLimit {
public:
    explicit StallLimit(int seconds, int dataReplySeconds = 0)
        : m_saved(VxiGetStallSeconds()), m_savedData(VxiGetDataReplySeconds())
    {
        VxiSetStallSeconds(seconds);
        VxiSetDataReplySeconds(dataReplySeconds > 0 ? dataReplySeconds : seconds);
    }
    ~StallLimit()
    {
        VxiSetStallSeconds(m_saved);
        VxiSetDataReplySeconds(m_savedData);
    }
    StallLimit(const StallLimit&) = delete;
    StallLimit& operator=(const StallLimit&) = delete;

private:
    int m_saved;
    int m_savedData;
};

} // namespace vxtest
