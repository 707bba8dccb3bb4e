#pragma once
// Makes the internet library verify TLS servers against a test's own certificate authority for
// the test's scope (the test links vxinet); verification itself stays on.

#include "inet/VxInet.h"

#include <string>

namespace vxtest {

class TrustedCa {
public:
    explicit TrustedCa(const std::string& caFile) { VxiSetCaFile(caFile); }
    ~TrustedCa() { VxiSetCaFile({}); }
    TrustedCa(const TrustedCa&) = delete;
    TrustedCa& operator=(const TrustedCa&) = delete;
};

} // namespace vxtest
