#pragma once
// Tests of files a user cannot read, run as root: root opens any file whatever its mode.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace vxtest {

// Root opens any file whatever its mode. While this lives the calling thread gives up the
// capabilities that let it, so a folder of mode 000 stops its reads as it stops a user's.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride()
    {
        if (geteuid() != 0) {
            m_active = true;  // a user is stopped by the mode anyway
            return;
        }
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = syscall(SYS_capset, &m_header, lowered) == 0;
        m_active = m_dropped;
    }
    ~WithoutFileAccessOverride()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

    // False when root could not give up the capabilities: mode 000 then stops nothing.
    bool Active() const { return m_active; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
    bool m_active = false;
};

}  // namespace vxtest
