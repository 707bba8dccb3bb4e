#pragma once
// Charset work for the MIME form of CInetMailMsg (iconv underneath).

#include <string>
#include <string_view>

namespace inetmail {

// Strict conversion; false when any character cannot be converted.
bool Convert(std::string_view in, const char* from, const char* to, std::string& out);

std::string Cp932ToUtf8(std::string_view cp932);
// Text from outside into the code page: a character it cannot hold becomes its plain form
// ("?" where none exists); changed (optional) is increased by the characters replaced.
std::string Utf8ToCp932(std::string_view utf8, int* changed = nullptr);

// Text in the charset mail readers expect: ASCII as "us-ascii", text JIS X 0208 can carry as
// "ISO-2022-JP", anything else as "UTF-8". Returns the charset; bytes receives the encoded text.
std::string EncodeText(const std::string& utf8, std::string& bytes);

// Header text as a run of RFC 2047 "B" encoded words (ISO-2022-JP, or UTF-8 when needed),
// folded with LF + blank; ASCII text comes back as it is.
std::string EncodeHeaderWords(const std::string& utf8);

bool IsAscii(std::string_view s);

// Text of a Japanese mail charset as UTF-8, with the code page's vendor rows: the Shift_JIS
// family is CP932 itself; ISO-2022-JP and EUC-JP take JIS X 0208 rows as CP932 does (NEC row 13,
// the NEC-selected IBM rows 89-92) and JIS X 0212 as eucJP-ms (the IBM rows). Bytes that are no
// character become U+FFFD. False, utf8 untouched, when charset is none of these.
bool JapaneseToUtf8(std::string_view bytes, std::string_view charset, std::string& utf8);
bool IsJapaneseCharset(std::string_view charset);
// 7-bit text with the escapes of ISO-2022-JP's double-byte or katakana sets, as old Japanese
// mailers write headers and unlabelled bodies.
bool LooksLikeRawJis(std::string_view text);
// Unlabelled 8-bit text (a header without encoded words, a body without a charset) as UTF-8,
// in the reading that is most plausible text (vxext/UnlabelledText.h); guessed (optional) is
// increased by the characters read by a guess. A bad sequence is one U+FFFD.
std::string UnlabelledToUtf8(std::string_view bytes, int* guessed = nullptr);
// Charsets read here rather than by GMime: the Japanese ones (JapaneseToUtf8), Latin-1 and its
// aliases as windows-1252 (as mail readers do: bytes 80-9F are its signs), and us-ascii, whose
// 8-bit bytes are read as unlabelled text.
bool IsOwnCharset(std::string_view charset);
bool OwnCharsetToUtf8(std::string_view bytes, std::string_view charset, std::string& utf8, int* guessed = nullptr);

} // namespace inetmail
