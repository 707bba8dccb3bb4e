/*
 * Takes mail address text apart and puts it together: a list is split into entries, an entry into
 * address and display name, and addresses are joined with commas. The default mail account comes
 * from a callback that the program installs, and until then the lookup reports failure.
 */
#include "vxext/VxEmailUtil.h"

namespace {

// Separators and quotes are below 0x40, so they never occur as CP932 trail bytes.
std::string Trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::string Unquote(const std::string& s)
{
    // The size check keeps a lone quote from being taken as both the opening and the closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return Trim(s.substr(1, s.size() - 2));
    return s;
}

} // namespace

std::vector<std::string> CVxEmailUtil::SplitEmailAddress(const std::string& text)
{
    std::vector<std::string> parts;
    std::string cur;
    bool quoted = false;
    bool angle = false;
    auto flush = [&] {
        std::string t = Trim(cur);
        if (!t.empty())
            parts.push_back(std::move(t));
        cur.clear();
    };
    // A comma or semicolon separates only outside quotes and angle brackets: "Sales, East" <a@b>;
    // c@d gives two entries. Quotes and brackets stay in the entry, since ParseMailAddress needs
    // them.
    for (char c : text) {
        if (c == '"' && !angle)
            quoted = !quoted;
        else if (c == '<' && !quoted)
            angle = true;
        else if (c == '>' && !quoted)
            angle = false;
        else if ((c == ',' || c == ';') && !quoted && !angle) {
            // Blank entries are dropped, so a;;b gives two parts.
            flush();
            continue;
        }
        cur += c;
    }
    flush();
    return parts;
}

CVxEmailUtil::ParsedAddress CVxEmailUtil::ParseMailAddress(const std::string& text)
{
    // The last "<" outside quotes opens the address.
    size_t open = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '<' && !quoted)
            open = i;
    }
    // Without a complete <...> pair the whole trimmed text is the address and the name stays
    // empty.
    const size_t close = open == std::string::npos ? std::string::npos : text.find('>', open + 1);
    if (close == std::string::npos)
        return {Trim(text), {}};
    // For "Sales" <a@b> this gives the address a@b and the name Sales.
    return {Trim(text.substr(open + 1, close - open - 1)), Unquote(Trim(text.substr(0, open)))};
}

void CVxEmailUtil::ConcatEmailAddress(std::string& list, const std::string& address)
{
    if (address.empty())
        return;
    if (!list.empty())
        list += ',';
    list += address;
}

namespace {
CVxEmailUtil::MailAccountSource& DefaultMailAccountSource()
{
    static CVxEmailUtil::MailAccountSource source;
    return source;
}
} // namespace

void CVxEmailUtil::SetDefaultMailAccountSource(MailAccountSource source)
{
    DefaultMailAccountSource() = std::move(source);
}

bool CVxEmailUtil::GetDefaultMailAccount(std::string& server, std::string& account, std::string& password)
{
    MailAccount found;
    const MailAccountSource& source = DefaultMailAccountSource();
    // On failure the caller's three strings are left as they were.
    if (!source || !source(found))
        return false;
    server = std::move(found.server);
    account = std::move(found.account);
    password = std::move(found.password);
    return true;
}
