#pragma once
// What the library's sources share: the settings dialog and the URL checks.

#include "inet/VxInet.h"

#include <string>

namespace vxinet {

bool AskSettings(VxiServerKind kind, VxiServerSettings& settings, QWidget* parent);

// Scheme (lower case) and host of an absolute URL; false when it is not one.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host);

// Applies the TLS and redirect rules every transfer shares.
void ApplyTransportDefaults(void* curl);

} // namespace vxinet
