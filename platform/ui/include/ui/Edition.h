#pragma once
// The edition number: 0 the plain product, 4, 7, 8 special editions, 10 view-only.
//
// Read from the product INI "Velantrix.ini" in the program folder, section "VELANTRIX",
// value "EDITION" (0 when the file or value is missing). The environment variable
// VX_EDITION, when it holds a decimal integer, overrides the file.

#include <string>

inline constexpr const char* kProductIniName = "Velantrix.ini";
inline constexpr const char* kProductSection = "VELANTRIX";
inline constexpr const char* kEditionKey = "EDITION";

// programFolder empty means vxfs::ProgramFolder().
int ReadEdition(const std::string& programFolder = {});
