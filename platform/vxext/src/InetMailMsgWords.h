#pragma once
// Encoded words and RFC 2231 parameters of mail headers, before GMime reads them.

#include <string>

namespace inetmail {

// Header text with its encoded words as GMime should read them; raw ISO-2022-JP text is read
// first (as UTF-8, with the vendor rows), other raw 8-bit text as unlabelled text (guessed,
// optional, is increased by the characters read by a guess). A run of adjacent words of a charset
// read here (IsOwnCharset: the Japanese ones with the code page's vendor rows, which GMime's
// tables lack; Latin-1 as windows-1252) is given as one UTF-8 word. Other "B" words become "Q"
// words of the same bytes: GMime runs the payloads of adjacent "B" words of one charset into one
// base64 decoder, so a padded word would end the text there.
std::string ReadableWords(const std::string& raw, int* guessed = nullptr);

// The RFC 2231 value (continuations joined) of parameter name in a raw Content-Type or
// Content-Disposition value when its charset is one read here (IsOwnCharset); false otherwise
// (GMime reads it).
bool OwnCharsetParameter(const std::string& raw, const char* name, std::string& utf8, int* guessed = nullptr);

} // namespace inetmail
