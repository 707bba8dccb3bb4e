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
    int changed = 0;   // characters replaced or dropped
};

// A title in a file that does not name its charset, as CP932: code-page text as it is, unless
// it is also UTF-8 that reads as Latin words or everyday Japanese (see ReadsAsUtf8 in the
// source); other UTF-8 as UTF-8; anything else as Latin-1; then folded.
std::string TitleFromBytes(std::string_view bytes, TitleFold* fold = nullptr);
// A title made of a file name (UTF-8), as CP932.
std::string TitleFromFileName(std::string_view utf8, TitleFold* fold = nullptr);
// Tells the user over parent what storing the title changed; nothing when it changed nothing.
void TellTitleFold(const TitleFold& fold, QWidget* parent);

} // namespace vxread
