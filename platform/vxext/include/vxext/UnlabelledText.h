#pragma once
// The mail reader's rule for 8-bit text that names no charset, for other readers of outside
// text (address cards) that must read such text the same way.

#include <string>
#include <string_view>

namespace inetmail {

// Unlabelled 8-bit text as UTF-8 (defined with the mail message's charset work).
std::string UnlabelledToUtf8(std::string_view bytes);

} // namespace inetmail
