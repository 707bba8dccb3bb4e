#pragma once
// The CD ripper, loaded from libvxcdrip.so in the program folder (its loading stands for the
// ripper control's registration): lists the disc's audio tracks, and the chosen one is
// encoded to an MP3 file in the working folder.

#include <optional>
#include <string>

class QWidget;

inline constexpr const char* kCdRipperModule = "libvxcdrip.so";
inline constexpr const char* kCdRipperEntry = "VxCDRipper";
inline constexpr const char* kCdRipperScriptEntry = "VxCDRipperSetScript";

// workFolder: local file-name bytes. Non-zero when a track was ripped: rippedPath names the
// new file inside workFolder, title is its CP932 title (the CD-Text title, else "Track n"); a
// character of the disc's title that CP932 cannot hold becomes its plain form ("e" for "é"),
// and a message tells the user how many were replaced.
using VxCDRipperFn = int (*)(QWidget* owner, const std::string& workFolder, std::string& rippedPath,
                             std::string& title);

// Test hook: chooses instead of the user.
struct CdRipperShown {
    int trackCount = 0;  // 0: no disc could be read
};
struct CdRipperAnswer {
    std::optional<int> track;  // nullopt: Cancel
};
using CdRipperScriptFn = CdRipperAnswer (*)(void* context, const CdRipperShown& shown);
using VxCDRipperSetScriptFn = void (*)(CdRipperScriptFn fn, void* context);
