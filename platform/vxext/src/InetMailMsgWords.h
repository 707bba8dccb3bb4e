#pragma once
// Encoded words and RFC 2231 parameters of mail headers, before GMime reads them.

#include <string>

namespace inetmail {

// Header text with its encoded words as GMime should read them; raw ISO-2022-JP text is read
// first (as UTF-8, with the vendor rows). A run of adjacent words of a
// Japanese charset is read with the code page's vendor rows (GMime's tables lack them) and given
// as one UTF-8 word. Other "B" words become "Q" words of the same bytes: GMime runs the payloads
// of adjacent "B" words of one charset into one base64 decoder, so a padded word would end the
// text there.
std::string ReadableWords(const std::string& raw);

// The RFC 2231 value (continuations joined) of parameter name in a raw Content-Type or
// Content-Disposition value when its charset is a Japanese one, read with the vendor rows;
// false otherwise (GMime reads it).
bool JapaneseParameter(const std::string& raw, const char* name, std::string& utf8);

} // namespace inetmail
