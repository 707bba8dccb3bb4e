#pragma once
// The MP3 editor, loaded from libvxmp3edit.so in the program folder: the user picks start,
// end and title of an MP3 file, hears the span, and the frames of that span are copied
// into a new temporary ".mp3" file behind an info frame that starts and ends its sound at
// the chosen times (CMp3Frames::Cut). It makes no index file.

#include <optional>
#include <string>

class QWidget;

// Symbol names and the module's file name.
inline constexpr const char* kMp3EditorModule = "libvxmp3edit.so";
inline constexpr const char* kMp3EditorEntry = "VxMp3Editor";
inline constexpr const char* kMp3EditorScriptEntry = "VxMp3EditorSetScript";

// sourcePath: local file-name bytes; title: CP932, in and out; resultPath: out. Non-zero only
// when the user finished and mp3Supported (the phone takes MP3 files); then resultPath names
// the new file, which the caller deletes.
using VxMp3EditorFn = int (*)(QWidget* owner, const std::string& sourcePath, const std::string& programFolder,
                              std::string& resultPath, std::string& title, bool mp3Supported);

// Test hook: answers the dialog instead of the user.
struct Mp3EditorShown {
    std::string path;
    std::string title;     // CP932
    double duration = 0;   // seconds; 0 when the file could not be read
    bool canSend = false;  // the phone takes MP3 files
};
struct Mp3EditorAnswer {
    bool finish = true;
    double start = 0;
    std::optional<double> end;         // the end of the file by default
    std::optional<std::string> title;  // CP932; unchanged by default
};
using Mp3EditorScriptFn = Mp3EditorAnswer (*)(void* context, const Mp3EditorShown& shown);
// A null fn removes the script.
using VxMp3EditorSetScriptFn = void (*)(Mp3EditorScriptFn fn, void* context);
