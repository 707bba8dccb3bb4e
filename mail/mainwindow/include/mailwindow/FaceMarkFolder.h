#pragma once
// The user's face-mark folder, kept at the version of the library the program ships.

#include <string>

namespace mailwindow {

// Version of the shipped face-mark library.
inline constexpr int kFaceMarkLibraryVersion = 100;

// "<documents>/Velantrix/Mail/MailFaceMarks".
std::string DefaultFaceMarkFolder();

// When "Version" of section "MailFaceMarks" in userFolder's "MailFaceMarks.ini" is below the
// library's, libraryFolder is copied whole into a new folder beside userFolder, which then
// takes userFolder's place, and "Version" is written. A missing library or a failed copy or
// swap leaves userFolder as it was. True when userFolder is current afterwards.
bool PrepareFaceMarkFolder(const std::string& userFolder, const std::string& libraryFolder);

} // namespace mailwindow
