#pragma once
// Text whose charset nobody named (a mail header without encoded words, a body or a card value
// without a label, a melody title): each reading the bytes allow is weighed by how plausible it
// is as text of its language, not by validity alone, and the best one is taken. A bad sequence
// in the reading taken costs one U+FFFD. When another reading was about as plausible, the
// characters read are counted as guessed, so that the user is told.

#include <string>
#include <string_view>

namespace vxcharset {

enum class Reading {
    Ascii,        // 7-bit bytes: nothing to decide
    Utf8,
    Cp932,        // Shift_JIS with the vendor rows
    EucJp,
    Windows1252,  // Latin-1 with the signs of 80-9F
};

struct UnlabelledText {
    std::string utf8;
    Reading reading = Reading::Ascii;
    int replaced = 0;  // bad sequences, each one U+FFFD in utf8
    int guessed = 0;   // non-ASCII characters of utf8 when the choice was not sure, else 0
};

// Mail and cards: UTF-8, CP932, EUC-JP and windows-1252 weighed (the first 64 KiB decide).
UnlabelledText ReadUnlabelled(std::string_view bytes);

// Melody titles: the code page (our own files) or UTF-8, the code page where they weigh alike;
// fileSaysUtf8 (a byte-order mark, another line that reads only as UTF-8) takes UTF-8 when the
// bytes are UTF-8. Bytes valid in neither are weighed as ReadUnlabelled does.
UnlabelledText ReadUnlabelledTitle(std::string_view bytes, bool fileSaysUtf8);

// True when bytes are well-formed UTF-8 with a character beyond ASCII that the code page does not
// read as plausibly: a line of a file that tells the file is UTF-8.
bool ReadsOnlyAsUtf8(std::string_view bytes);

// Windows-1252 to UTF-8; the five undefined bytes become U+FFFD, counted in replaced (optional).
std::string Windows1252ToUtf8(std::string_view bytes, int* replaced = nullptr);

} // namespace vxcharset
