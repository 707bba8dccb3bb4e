/*
 * Moves address book entries to and from vCard files. On import the file's bytes are joined into
 * logical lines, collected as raw values per card, converted to CP932 at the card's end and passed
 * through a callback that adds entries to the book. On export the entries are copied into plain
 * records, written as vCard 2.1 text and saved in one atomic write. Characters that had to be
 * replaced are counted per field, so that the import notice can report them. The string table
 * entries used by the other address imports are registered here too.
 */
#include "mailtools/AddressExchange.h"

#include "mailtools/AddressBook.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "core/StringTable.h"
#include "ui/Cp932Text.h"
#include "ui/QtText.h"

#include <cerrno>
#include <fstream>
#include <iconv.h>
#include <iterator>

namespace mailtools {

void AddAddressExchangeStrings(CStringTable& t)
{
    t.Add(IDS_OUTLOOK_MEMO, "Address for Outlook");
    t.Add(IDS_ADDR_NO_NAME, "No Name");
    t.Add(IDS_LABEL_HOME, "(home phone number)");
    t.Add(IDS_LABEL_HOME2, "(home phone number 2)");
    t.Add(IDS_LABEL_MOBILE, "(mobile phone number)");
    t.Add(IDS_LABEL_COMPANY1, "(company phone number 1)");
    t.Add(IDS_LABEL_COMPANY2, "(company phone number 2)");
    t.Add(IDS_LABEL_NORMAL, "(normal phone number)");
    t.Add(IDS_WAB_MEMO, "Outlook Express Address Book");
    t.Add(IDS_PHONEBOOK_NOT_REGISTERED, "Application for Phone Book is not registered in system.\n"
                                        "Resistory information of system might be broken.\nReinstall product.");
    t.Add(IDS_PHONEBOOK_NO_LAUNCH, "Failed to launch phone book application.");
    t.Add(IDS_PHONEBOOK_NO_OPEN, "Unable to open phone book file.");
}

namespace {

// Only s is upper-cased, so the prefix has to be passed in capitals.
bool VcStartsNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && cp932::ToUpperAscii(s.substr(0, prefix.size())) == prefix;
}

int VcHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An "=" without two hex digits behind it is kept as it stands, so malformed input loses nothing.
// "=8A" becomes 8 * 16 + 10 = 138, the byte 0x8A. The result is raw bytes still in the property's
// charset.
std::string VcDecodeQp(std::string_view v)
{
    std::string r;
    r.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '=' && i + 2 < v.size() && VcHex(v[i + 1]) >= 0 && VcHex(v[i + 2]) >= 0) {
            r += char(VcHex(v[i + 1]) * 16 + VcHex(v[i + 2]));
            i += 2;
        } else {
            r += v[i];
        }
    }
    return r;
}

// Text whose charset is unknown or whose bytes are not of it: its ASCII stays, every other byte
// becomes "?" and is counted.
std::string VcAsciiOnly(const std::string& text, int& folded)
{
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            c = '?';
            ++folded;
        }
    }
    return out;
}

// Converts text in charset to CP932, a character the code page cannot hold as its plain form
// (counted in folded). Without a CHARSET, a vCard 2.1 value is the code page's own text and a
// 3.0 or 4.0 value is UTF-8, as their standards say.
std::string VcToCp932(const std::string& text, const std::string& charset, bool utf8Default, int& folded)
{
    std::string cs = cp932::ToUpperAscii(charset);
    // The default applies only when the property names no charset; a named one wins whatever the
    // version.
    if (cs.empty() && utf8Default)
        cs = "UTF-8";
    // Text already in the code page is returned byte for byte and adds nothing to folded.
    if (cs.empty() || cs == "SHIFT_JIS" || cs == "SHIFT-JIS" || cs == "CP932" || cs == "WINDOWS-31J" || cs == "SJIS")
        return text;
    int changed = 0;
    if (cs == "UTF-8" || cs == "UTF8") {
        std::string out = vxtext::FoldUtf8ToCp932(text, &changed);
        folded += changed;
        return out;
    }
    // Other charsets take two steps, first to UTF-8 with iconv and then to CP932, so that the
    // folding and its count work the same way for all of them.
    iconv_t cd = iconv_open("UTF-8", cs.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return VcAsciiOnly(text, folded);
    // Room for four UTF-8 bytes per input byte; the extra 16 keep the buffer usable for empty
    // text. If it were still too small, iconv would fail and the ASCII form below would be used.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // The fallback starts again from the original text, so a partly converted result is never
    // mixed in.
    if (rc == size_t(-1))
        return VcAsciiOnly(text, folded);
    // outLeft is the unused rest of the buffer; without the cut its NUL bytes would become part of
    // the value.
    out.resize(out.size() - outLeft);
    std::string folding = vxtext::FoldUtf8ToCp932(out, &changed);
    folded += changed;
    return folding;
}

// The property part (before the first colon) names quoted-printable encoding.
bool VcIsQp(std::string_view line)
{
    const size_t colon = line.find(':');
    const std::string head = cp932::ToUpperAscii(line.substr(0, colon));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// Upper-casing ASCII keeps the length, so positions found in the copy also fit head. In
// "FN;CHARSET=UTF-8;X" the match is at 2, the value starts at 2 + 9 = 11 and ends before the
// semicolon at 16. The name keeps its case; VcToCp932 upper-cases it.
std::string VcCharset(std::string_view head)
{
    const std::string up = cp932::ToUpperAscii(head);
    const size_t at = up.find(";CHARSET=");
    if (at == std::string::npos)
        return {};
    const size_t start = at + 9;
    const size_t end = up.find(';', start);
    return std::string(head.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// Works in two passes: first the bytes are cut at LF with a trailing CR dropped, then continuation
// lines are joined. A last line without a line end still counts.
std::vector<std::string> VcLogicalLines(std::string_view bytes)
{
    std::vector<std::string_view> phys;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view l = bytes.substr(pos, end - pos);
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        phys.push_back(l);
        pos = end + 1;
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < phys.size(); ++i) {
        std::string line(phys[i]);
        if (VcIsQp(line)) {
            // A quoted-printable line continues as long as it ends in "=", and the joined part may
            // itself end in one. On the last line of the file the "=" stays, as there is nothing
            // to join.
            while (!line.empty() && line.back() == '=' && i + 1 < phys.size()) {
                line.pop_back();
                line.append(phys[++i]);
            }
        } else {
            // Other properties continue on lines that begin with a blank or tab, and exactly one
            // such character is removed: "FN:Ann" followed by a line of two blanks and "Lee" gives
            // "FN:Ann Lee". The empty check must come before the look at the first character.
            while (i + 1 < phys.size() && !phys[i + 1].empty() && (phys[i + 1][0] == ' ' || phys[i + 1][0] == '\t'))
                line.append(phys[++i].substr(1));  // the folding blank is dropped
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

// Walks by whole characters and puts a backslash before each backslash, semicolon and comma.
// UnescapeVCardText is its inverse.
std::string EscapeVCardText(std::string_view cp932Text)
{
    std::string out;
    for (size_t pos = 0; pos < cp932Text.size();) {
        const size_t next = cp932::NextChar(cp932Text, pos);
        // A double-byte character's second byte may be 0x5C; only single bytes are escaped.
        if (next - pos == 1 && (cp932Text[pos] == '\\' || cp932Text[pos] == ';' || cp932Text[pos] == ','))
            out += '\\';
        out.append(cp932Text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

std::string UnescapeVCardText(std::string_view cp932Text)
{
    std::string out;
    for (size_t pos = 0; pos < cp932Text.size();) {
        size_t next = cp932::NextChar(cp932Text, pos);
        // For "a\;b" pos moves from the backslash at 1 to the semicolon at 2 and next to 3, so
        // only the semicolon is copied. A backslash before any other character, or at the very
        // end, is kept.
        if (next - pos == 1 && cp932Text[pos] == '\\' && next < cp932Text.size() &&
            (cp932Text[next] == '\\' || cp932Text[next] == ';' || cp932Text[next] == ','))
            pos = next++;  // the escaped character stays, its backslash goes
        out.append(cp932Text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

// Calls sink at each END:VCARD line, before reading on, and returns the number of BEGIN:VCARD
// lines. A card cut off before its END is therefore counted but not handed over.
size_t ReadVCard21(std::string_view bytes, const std::function<void(const VCardValues&)>& sink)
{
    VCardValues v;
    bool inCard = false;
    size_t begun = 0;
    // Values are converted at the card's end, when its VERSION is known.
    struct Raw {
        std::string value, charset;
        // Tells whether a non-empty value has been taken for the current card; later ones are then
        // ignored.
        bool set = false;
    };
    struct Prop {
        const char* a;
        const char* b;
        std::string VCardValues::*field;
        int VCardValues::*folded;
        bool text;  // a text value: backslash escapes undone
    };
    // Each property is listed with both delimiters, for lines with and without parameters. The
    // delimiter belongs to the prefix, so "NOTE:" does not match "N:".
    static const Prop props[] = {{"N:", "N;", &VCardValues::n, &VCardValues::nFolded, false},
                                 {"FN:", "FN;", &VCardValues::fn, &VCardValues::fnFolded, true},
                                 {"TEL;", "TEL:", &VCardValues::tel, &VCardValues::telFolded, false},
                                 {"EMAIL;", "EMAIL:", &VCardValues::email, &VCardValues::emailFolded, false},
                                 {"MEMO;", "MEMO:", &VCardValues::memo, &VCardValues::memoFolded, true}};
    constexpr size_t kProps = std::size(props);
    Raw raw[kProps];
    bool utf8Default = false;
    for (const std::string& line : VcLogicalLines(bytes)) {
        if (VcStartsNoCase(line, "BEGIN:VCARD")) {
            inCard = true;
            ++begun;
            continue;
        }
        if (VcStartsNoCase(line, "VERSION:")) {
            const std::string version = line.substr(8);
            // rfind from position 0 is a starts-with test, so "3.0" and "4.0" select UTF-8 while
            // "2.1" leaves the code page as default.
            utf8Default = version.rfind("3", 0) == 0 || version.rfind("4", 0) == 0;
            continue;
        }
        if (VcStartsNoCase(line, "END:VCARD")) {
            for (size_t i = 0; i < kProps; ++i) {
                if (!raw[i].set)
                    continue;
                std::string& field = v.*(props[i].field);
                field = VcToCp932(raw[i].value, raw[i].charset, utf8Default, v.*(props[i].folded));
                // Unescaping has to follow the conversion, because it steps through CP932
                // characters and would misread other encodings.
                if (props[i].text)
                    field = UnescapeVCardText(field);
                // Cleared so that a property the next card lacks is not filled from this one.
                raw[i] = Raw{};
            }
            sink(v);
            v = VCardValues{};
            utf8Default = false;
            inCard = false;
            continue;
        }
        for (size_t i = 0; i < kProps; ++i) {
            const Prop& p = props[i];
            if (!VcStartsNoCase(line, p.a) && !VcStartsNoCase(line, p.b))
                continue;
            const size_t colon = line.find(':');
            // The first non-empty value in a card wins: of two TEL lines the second is skipped,
            // but an empty first one leaves the place open. Lines outside a card are ignored.
            if (inCard && colon != std::string::npos && colon != 0 && !raw[i].set) {
                const std::string_view head = std::string_view(line).substr(0, colon);
                std::string value = line.substr(colon + 1);
                // Only the transfer encoding is undone here; the charset conversion waits for the
                // card's end.
                if (VcIsQp(line))
                    value = VcDecodeQp(value);
                if (!value.empty())
                    raw[i] = {value, VcCharset(head), true};
            }
            break;
        }
    }
    return begun;
}

namespace {

// A value without a line break is written as it is. One with CR or LF would split the property
// over several lines, so it is written as quoted-printable: "a", LF, "b" becomes "a=0Ab".
void VcWriteProp(std::string& out, const std::string& prop, const std::string& value)
{
    if (value.find_first_of("\r\n") == std::string::npos) {
        out += prop + ":" + value + "\r\n";
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    out += prop + ";ENCODING=QUOTED-PRINTABLE:";
    // The byte must be unsigned: as a negative char, a CP932 byte such as 0x83 would index outside
    // hex. Here it gives 8 and 3, written "=83".
    for (unsigned char c : value) {
        // The "=" itself is encoded too, or VcDecodeQp could take it for the start of a code.
        if (c == '=' || c < 0x20 || c >= 0x7F) {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += "\r\n";
}

} // namespace

// Empty fields are left out. The name goes out as FN alone, which ImportVCard takes when a card
// has no N. Name and memo are escaped because the reader unescapes these two; address and number
// are written and read without escapes.
std::string WriteVCard21(const std::vector<VCardOut>& cards)
{
    std::string out;
    for (size_t i = 0; i < cards.size(); ++i) {
        const VCardOut& c = cards[i];
        if (i > 0)
            out += "\r\n";
        out += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
        if (!c.name.empty())
            VcWriteProp(out, "FN;CHARSET=SHIFT_JIS", EscapeVCardText(c.name));
        if (!c.email.empty())
            VcWriteProp(out, "EMAIL;PREF;INTERNET", c.email);
        if (!c.tel.empty())
            VcWriteProp(out, "TEL;TYPE=HOME", c.tel);
        if (!c.memo.empty())
            VcWriteProp(out, "MEMO;CHARSET=SHIFT_JIS", EscapeVCardText(c.memo));
        out += "END:VCARD\r\n";
    }
    return out;
}

} // namespace mailtools

namespace {

// Why a vCard file was refused when no system call failed.
constexpr const char* kVCardTooLarge = "the file is larger than 16 MiB";
constexpr const char* kNoVCard = "the file holds no vCard (no BEGIN:VCARD line)";

} // namespace

// Returns true once the file holds at least one BEGIN:VCARD line, even if no card yielded an
// entry. On failure the cause goes to reason, which may be null.
bool CAddressBook::ImportVCard(const std::string& path, std::string* reason)
{
    auto fail = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    // A folder opens as a stream but reads nothing: the system's reason for both.
    if (std::string why = vxfs::ReadFailureReason(path); !why.empty())
        return fail(why);
    // Refused before a byte is read, naming its size.
    if (const uint64_t size = vxfs::SizeOver(path, mailtools::kMaxVCardFileBytes))
        return fail(vxfs::TooLargeReason(size, mailtools::kMaxVCardFileBytes, "a vCard file"));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(vxfs::SystemReason(errno));
    // One byte more than the limit is requested, so a file that grew after the size check is still
    // noticed: a count above the limit means too large.
    std::string bytes(mailtools::kMaxVCardFileBytes + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // Reading a smaller file hits its end and sets eof and fail, which is normal here; only bad
    // means a real read error.
    if (in.bad())
        return fail(vxfs::SystemReason(errno));
    if (size_t(in.gcount()) > mailtools::kMaxVCardFileBytes)
        return fail(kVCardTooLarge);
    // Cuts the buffer to what was read, so the parser does not see the NUL filling.
    bytes.resize(size_t(in.gcount()));
    m_importNotice = vxtext::FoldNotice();
    // The callback runs while ReadVCard21 is still parsing, once per finished card, so entries
    // enter the book in file order.
    const size_t cards = mailtools::ReadVCard21(bytes, [this](const mailtools::VCardValues& v) {
        const std::string& name = v.n.empty() ? v.fn : v.n;
        // The notice counts what the entry keeps: the name it takes, the number and the address.
        const int kept = (v.n.empty() ? v.fnFolded : v.nFolded) + v.telFolded + v.emailFolded;
        if (AddVCardEntry(name, v.tel, v.email, v.memo))
            m_importNotice.Add(Cp932ToQString(name.empty() ? v.email : name), kept);
    });
    return cards > 0 || fail(kNoVCard);
}

// A card needs a name or an e-mail address to be added; one with only a phone number returns false
// and is left out of the notice. Without a name the address serves as the name.
bool CAddressBook::AddVCardEntry(const std::string& name, const std::string& tel, const std::string& email,
                                 const std::string&)
{
    auto entry = std::make_unique<CAddressEntry>(GetNextSeqNo(), name, "", tel, email, "vCard", CCarrierKey{}, "",
                                                 0, 0, -1, 0);
    if (name.empty()) {
        if (email.empty())
            return false;
        entry->SetName(email);
    }
    Add(std::move(entry));
    return true;
}

// The whole text is built in memory first, so the file is touched only by the single write at the
// end. An empty book gives an empty file.
bool CAddressBook::ExportVCard(const std::string& path, std::string* reason)
{
    std::vector<mailtools::VCardOut> cards;
    for (const auto& e : m_entries)
        cards.push_back({e->GetName(), e->GetEmail(), e->GetTel(), e->GetMemo()});
    const std::string text = mailtools::WriteVCard21(cards);
    int osError = 0;
    if (vxfs::AtomicWriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()), &osError))
        return true;
    if (reason)
        *reason = vxfs::SystemReason(osError);
    return false;
}
