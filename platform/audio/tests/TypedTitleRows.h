#pragma once
// Titles typed into the editors' windows: the phone keeps them in CP932, so OK refuses a
// character it cannot hold and names it.

#include <ostream>
#include <string>

namespace audiotitle {

struct TypedTitle {
    const char* name;
    const char* typed;   // UTF-8
    const char* told;    // null: accepted
    std::string stored;  // CP932 title after OK
};
inline void PrintTo(const TypedTitle& t, std::ostream* os) { *os << t.name; }

// Expected CP932 from the code table: テ 8365, 写 8ECA, 真 905E.
inline const TypedTitle kTypedTitles[] = {
    {"Japanese", "\xE5\x86\x99\xE7\x9C\x9F \xE3\x83\x86", nullptr, "\x8E\xCA\x90\x5E \x83\x65"},
    {"EAcute", "Caf\xC3\xA9", "\xC3\xA9 cannot be stored in this file.", ""},
    {"UUmlaut", "F\xC3\xBCr Elise", "\xC3\xBC cannot be stored in this file.", ""},
    {"Euro", "10 \xE2\x82\xAC", "\xE2\x82\xAC cannot be stored in this file.", ""},
    {"EnDash", "Intro \xE2\x80\x93 Verse", "\xE2\x80\x93 cannot be stored in this file.", ""},
    {"NoPlainForm", "\xE3\x83\x86\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80 cannot be stored in this file.", ""},
};

} // namespace audiotitle
