#pragma once
// Finding the phone-book program's automation server. Its class keys live in the INI file
// ConfigFolder()/"ClassesRoot.ini": section "Velantrix.Document\CLSID", value "Default", the
// CLSID; section "CLSID\<clsid>\LocalServer32", value "Default", the server's command line.

#include <string>

namespace mailtools {

constexpr const char* kClassesRootFile = "ClassesRoot.ini";

// The program path of a LocalServer32 command line: blanks trimmed; a quoted path is what lies
// between the first character and the last double quote; else the text before the first " -"
// or, failing that, " /"; trimmed again.
std::string ExtractServerPath(const std::string& commandLine);
// The registered server's command line (CP932 as stored); "" when the CLSID is missing or the
// command line yields no program path.
std::string FindPhoneBookServer();

} // namespace mailtools
