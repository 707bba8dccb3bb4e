#pragma once
// Titles that come from outside into a song: text a file carries without naming its charset,
// and file names. Either is folded to what the code page holds, and the user is told.

#include <string>
#include <string_view>

class QWidget;

namespace vxread {

// A title as read and what storing it changed.
struct TitleFold {
    std::string read;  // UTF-8, as the user would name it
    int changed = 0;   // characters replaced or dropped, and those read by a guess
    int guessed = 0;   // of changed: characters of a reading chosen from two that weigh alike
};

// A title in a file that does not name its charset, as CP932: the code page's text (our own
// files) as it is, UTF-8 where that reads as more plausible text or the file says so (fileSaysUtf8),
// windows-1252 where neither reading holds (vxext/UnlabelledText.h); then folded. changed counts
// the characters folded, and every character of a title whose bytes were valid both ways and
// weighed alike, so that the user is told which reading was taken.
std::string TitleFromBytes(std::string_view bytes, TitleFold* fold = nullptr, bool fileSaysUtf8 = false);
// Whether a melody text says it is UTF-8: a byte-order mark, or a line (such as a COMPOSER of
// 山田太郎) that reads only as UTF-8.
bool FileSaysUtf8(std::string_view text);
// text after its UTF-8 byte-order mark, if it has one.
std::string_view WithoutByteOrderMark(std::string_view text);
// A title made of a file name (UTF-8), as CP932.
std::string TitleFromFileName(std::string_view utf8, TitleFold* fold = nullptr);
// Tells the user over parent what storing the title changed, and when its reading was a guess;
// nothing when it changed nothing.
void TellTitleFold(const TitleFold& fold, QWidget* parent);

} // namespace vxread
