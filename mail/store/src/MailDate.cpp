/*
 * Turns the date text of a mail into a CMailTime and swaps picture tags in a text for one-byte
 * codes. ParseMailDate tells three fixed layouts apart by a few characters, then reads each number
 * by its position through Field. Text that gives no valid time yields the current time.
 */
#include "mailstore/MailDate.h"

#include "core/CodePage.h"

#include <cctype>
#include <cstdio>

namespace {

// Decimal value of text[first..last]: leading blanks, then digits up to the first other
// character; positions past the end count as the end.
int Field(const std::string& text, size_t first, size_t last)
{
    size_t i = first;
    while (i <= last && i < text.size() && text[i] == ' ')
        ++i;
    int v = 0;
    for (; i <= last && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

bool IsDigitAt(const std::string& text, size_t i)
{
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

} // namespace

CMailTime ParseMailDate(const std::string& input)
{
    std::string text = input;
    if (text.empty()) {
        const CMailTime now = CMailTime::GetCurrentTime();
        char buf[64];
        // Writes the layout with the T at index 8, so the branch for it below reads the text back;
        // Field skips the blanks that pad one-digit numbers.
        std::snprintf(buf, sizeof buf, "%4d%2d%2dT%2d%2d%2d", now.GetYear(), now.GetMonth(), now.GetDay(),
                      now.GetHour(), now.GetMinute(), now.GetSecond());
        text = buf;
    }

    int year, month, day, hour, minute, second = 0;
    if (!IsDigitAt(text, 2)) {  // YY/MM/DD hh:mm
        month = Field(text, 3, 4);
        day = Field(text, 6, 7);
        hour = Field(text, 9, 10);
        minute = Field(text, 12, 13);
        if (IsDigitAt(text, 0) && IsDigitAt(text, 1)) {
            year = Field(text, 0, 1);
            // Two digits cover 1950 to 2049: 49 gives 2049, 50 gives 1950.
            year += year < 50 ? 2000 : 1900;
        } else {
            year = CMailTime::GuessYear(month, day);
        }
    } else if (cp932::Find(text, "T") != std::string::npos || (text.size() > 8 && text[8] == 'T')) {
        year = Field(text, 0, 3);
        month = Field(text, 4, 5);
        day = Field(text, 6, 7);
        hour = Field(text, 9, 10);
        minute = Field(text, 11, 12);
        second = Field(text, 13, 14);
    } else {  // separators of two bytes each
        // Two bytes follow the year and the month, so the month is at 6 and the day at 10; three
        // follow the day, so the hour starts at 15.
        year = Field(text, 0, 3);
        month = Field(text, 6, 7);
        day = Field(text, 10, 11);
        hour = Field(text, 15, 16);
        minute = Field(text, 19, 20);
    }
    const CMailTime t(year, month, day, hour, minute, second);
    return t.IsValid() ? t : CMailTime::GetCurrentTime();
}

// Every tag is seven bytes long and shrinks to one, so "Hi %HEART%!" goes from 11 bytes to 5.
// Returns the new length.
size_t ExpandPictogramTags(std::string& text)
{
    static const struct {
        const char* tag;
        char code;
    } tags[] = {{"%HEART%", 0x11}, {"%TEL  %", 0x12}, {"%CLOCK%", 0x13}, {"%CUP  %", 0x14}};
    for (const auto& t : tags) {
        const std::string tag = t.tag;
        for (size_t p = text.find(tag); p != std::string::npos; p = text.find(tag, p + 1))
            text.replace(p, tag.size(), 1, t.code);
    }
    return text.size();
}
