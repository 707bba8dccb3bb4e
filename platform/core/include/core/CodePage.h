#pragma once
// Text in the system code page: CP932 (Shift-JIS with the vendor rows) bytes in std::string.
// Conversion to and from UTF-8 goes through glibc iconv "CP932"; the pictograph rows
// F040-F9FC (user-defined area) round-trip through the Private Use Area.

#include <cstddef>
#include <string>
#include <string_view>

namespace cp932 {

// True for a byte that starts a double-byte character (81-9F, E0-FC).
bool IsLeadByte(unsigned char c);

// Index of the character after the one starting at pos (pos + 1 or pos + 2, at most size).
size_t NextChar(std::string_view s, size_t pos);

// Number of characters (a lone lead byte at the end counts as one).
size_t CharCount(std::string_view s);

// Longest prefix of at most maxBytes bytes that does not split a double-byte character.
std::string CutBytes(std::string_view s, size_t maxBytes);

// True when pos is the start of a character (not a trail byte).
bool IsCharStart(std::string_view s, size_t pos);

// Upper/lower case for ASCII letters only; trail bytes are never changed.
std::string ToUpperAscii(std::string_view s);
std::string ToLowerAscii(std::string_view s);

// Finds needle starting at a character start at or after from; npos when absent.
size_t Find(std::string_view haystack, std::string_view needle, size_t from = 0);
// Same, ignoring ASCII case.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);

// Conversions. Bytes that cannot convert become U+FFFD (to UTF-8) or '?' (to CP932);
// the optional flag reports whether anything was replaced.
std::string ToUtf8(std::string_view cp932Bytes, bool* lossy = nullptr);
std::string FromUtf8(std::string_view utf8, bool* lossy = nullptr);
// FromUtf8(utf8) when it replaces nothing and ToUtf8 gives utf8 back from it, else false
// (out then unspecified); looked up in tables the converter fills once per process.
bool RoundTripFromUtf8(std::string_view utf8, std::string& out);

} // namespace cp932
