/*
 * Converts dial-up entries between CRasEntry and the text of a peer file, and login secrets
 * between CRasSecret and single lines of text. Reading goes through SplitOptionWords, which deals
 * with quotes, escapes and # comments before the parsers look at the words. Writing tests the
 * values first, so that a quote or line break inside one cannot split the text. An output argument
 * is set only when the function returns true.
 */
#include "vxext/PeerFile.h"

#include <algorithm>
#include <cctype>

namespace vxras {
namespace {

// Formatted values stand between double quotes, where a quote would end the word and a newline
// would break the line. The cast matters: bytes from 0x80 up are negative in a signed char and
// would count as control characters.
bool PeerTextCarries(const std::string& s)
{
    return std::none_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || ch == '"' || ch == '\'' || ch == '\\';
    });
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// The digits after the dial command in a chat script.
std::string NumberOfScript(const std::string& script)
{
    // The script arrives as one word with its outer quotes gone, so it is split a second time
    // here. ATDT5551234 skips ATD and the T and yields 5551234; only the first word starting with
    // ATD counts.
    for (const std::string& word : SplitOptionWords(script)) {
        const std::string up = Upper(word);
        if (up.rfind("ATD", 0) != 0)
            continue;
        size_t at = 3;
        if (at < up.size() && (up[at] == 'T' || up[at] == 'P'))
            ++at;
        std::string digits;
        for (; at < up.size() && std::isdigit(static_cast<unsigned char>(up[at])); ++at)
            digits += up[at];
        return digits;
    }
    return {};
}

} // namespace

bool IsValidEntryName(const std::string& name)
{
    // A slash is not in the allowed set and a leading dot is refused, so neither a path nor ..
    // passes as a name.
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-')
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

std::vector<std::string> SplitOptionWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // # opens a comment only between words, so a#b stays one word.
        if (c == '#' && !inWord) {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '"' || c == '\'') {
            // inWord is set even if the quotes hold nothing, so user "" gives an empty word and
            // user does not take the next option as its value.
            inWord = true;
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                word += text[i];
            }
        } else if (c == '\\') {
            inWord = true;
            if (i + 1 < text.size())
                word += text[++i];
        } else {
            inWord = true;
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool ParsePeerFile(const std::string& text, CRasEntry& entry)
{
    if (text.size() > kMaxFileBytes)
        return false;
    CRasEntry read;
    const std::vector<std::string> words = SplitOptionWords(text);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // The first /dev/ word becomes the device. The ++i below consumes an option's value, so a
        // user name is not itself tested as an option.
        if (w.rfind("/dev/", 0) == 0 && read.device.empty())
            read.device = w;
        else if (w == "user" && i + 1 < words.size())
            read.user = words[++i];
        else if (w == "connect" && i + 1 < words.size())
            read.number = NumberOfScript(words[++i]);
    }
    if (read.device.empty())
        return false;
    entry = std::move(read);
    return true;
}

bool FormatPeerFile(const CRasEntry& entry, std::string& text)
{
    // The device is written without quotes, so a blank in it would split it into several words.
    if (entry.device.rfind("/dev/", 0) != 0 || entry.device.find_first_of(" \t#") != std::string::npos ||
        !PeerTextCarries(entry.device) || !PeerTextCarries(entry.user) || !AllDigits(entry.number))
        return false;
    text = "# Dial-up entry written by Velantrix\n" + entry.device +
           "\n115200\nmodem\ncrtscts\n"
           "connect \"/usr/sbin/chat -v '' ATZ OK ATDT" + entry.number + " CONNECT ''\"\n"
           "user \"" + entry.user + "\"\n"
           "noauth\nnoipdefault\ndefaultroute\nusepeerdns\nbsdcomp 9,15\ndeflate 15\n";
    return true;
}

std::vector<CRasSecret> ParseSecrets(const std::string& text)
{
    std::vector<CRasSecret> out;
    if (text.size() > kMaxFileBytes)
        return out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A written line "ann" * "pw" * splits into four words, so the secret is words[2]. Blank
        // and comment lines give fewer than three and are skipped.
        const std::vector<std::string> words = SplitOptionWords(text.substr(start, end - start));
        if (words.size() >= 3)
            out.push_back({words[0], words[2]});
        start = end + 1;
    }
    return out;
}

bool FormatSecret(const CRasSecret& secret, std::string& line)
{
    if (secret.user.empty() || !PeerTextCarries(secret.user) || !PeerTextCarries(secret.password))
        return false;
    line = "\"" + secret.user + "\" * \"" + secret.password + "\" *\n";
    return true;
}

} // namespace vxras
