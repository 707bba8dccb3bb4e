#include "mailtools/AddressExchange.h"

#include "mailtools/AddressBook.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "core/StringTable.h"
#include "vxext/UnlabelledText.h"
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

bool VcIsCp932Charset(const std::string& upper)
{
    return upper == "SHIFT_JIS" || upper == "SHIFT-JIS" || upper == "CP932" || upper == "WINDOWS-31J" ||
           upper == "SJIS";
}

// Converts a value to CP932, a character the code page cannot hold as its plain form (counted
// in folded). Without a CHARSET: UTF-8 where the file or the card's version says so, else the
// mail reader's rule for unlabelled text. Valid code-page bytes read as the code page are kept
// as they stand. asRead (optional): the value as UTF-8 before folding.
std::string VcToCp932(const std::string& text, const std::string& charset, bool utf8Default, int& folded,
                      std::string* asRead = nullptr)
{
    const std::string cs = cp932::ToUpperAscii(charset);
    int changed = 0;
    std::string utf8;
    if (cs.empty() && !utf8Default) {
        // A reading that was a guess, and bad sequences, are told with the replaced characters.
        vxcharset::UnlabelledText read = vxcharset::ReadUnlabelled(text);
        folded += read.guessed + read.replaced;
        if (read.reading == vxcharset::Reading::Cp932 && read.replaced == 0)
            return text;
        utf8 = std::move(read.utf8);
    } else if (cs.empty() || cs == "UTF-8" || cs == "UTF8") {
        utf8 = text;
    } else if (VcIsCp932Charset(cs)) {
        bool lossy = false;
        utf8 = cp932::ToUtf8(text, &lossy);
        if (!lossy)
            return text;
    } else {
        iconv_t cd = iconv_open("UTF-8", cs.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            return VcAsciiOnly(text, folded);
        std::string out(text.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* dst = out.data();
        size_t outLeft = out.size();
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
        iconv_close(cd);
        if (rc == size_t(-1))
            return VcAsciiOnly(text, folded);
        out.resize(out.size() - outLeft);
        utf8 = std::move(out);
    }
    std::string out = vxtext::FoldUtf8ToCp932(utf8, &changed);
    folded += changed;
    if (asRead)
        *asRead = std::move(utf8);
    return out;
}

// The property part (before the first colon) names quoted-printable encoding.
bool VcIsQp(std::string_view line)
{
    const size_t colon = line.find(':');
    const std::string head = cp932::ToUpperAscii(line.substr(0, colon));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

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

// "\n" or "\N" of a 3.0 or 4.0 text value as a line break, by whole CP932 characters.
std::string VcLineBreaks(std::string_view cp932Text)
{
    std::string out;
    for (size_t pos = 0; pos < cp932Text.size();) {
        const size_t next = cp932::NextChar(cp932Text, pos);
        if (next - pos == 1 && cp932Text[pos] == '\\' && next < cp932Text.size()) {
            if (cp932Text[next] == 'n' || cp932Text[next] == 'N') {
                out += "\r\n";
                pos = next + 1;
                continue;
            }
            if (cp932Text[next] == '\\') {  // an escaped backslash stays for the unescaping
                out += "\\\\";
                pos = next + 1;
                continue;
            }
        }
        out.append(cp932Text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

// The property's name: before its parameters and value, without a group prefix ("item1.").
std::string VcPropertyName(std::string_view line)
{
    std::string_view name = line.substr(0, line.find_first_of(";:"));
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    return cp932::ToUpperAscii(name);
}

// What a line is. Kept values first, in the order of CVCardReader::m_raw.
enum VcKind : int { kN, kFn, kTel, kEmail, kMemo, kKept, kAdr = kKept, kNote, kBegin, kEnd, kVersion };

struct VcProp {
    std::string VCardValues::*field;
    int VCardValues::*folded;
    bool text;  // a text value: backslash escapes undone
};
const VcProp kVcProps[kKept] = {{&VCardValues::n, &VCardValues::nFolded, false},
                                {&VCardValues::fn, &VCardValues::fnFolded, true},
                                {&VCardValues::tel, &VCardValues::telFolded, false},
                                {&VCardValues::email, &VCardValues::emailFolded, false},
                                {&VCardValues::memo, &VCardValues::memoFolded, true}};

int VcKindOf(const std::string& line)
{
    if (VcStartsNoCase(line, "BEGIN:VCARD"))
        return kBegin;
    if (VcStartsNoCase(line, "END:VCARD"))
        return kEnd;
    static const std::pair<const char*, int> names[] = {{"N", kN},         {"FN", kFn},     {"TEL", kTel},
                                                        {"EMAIL", kEmail}, {"MEMO", kMemo}, {"ADR", kAdr},
                                                        {"NOTE", kNote},   {"VERSION", kVersion}};
    const std::string name = VcPropertyName(line);
    for (const auto& [n, kind] : names)
        if (name == n)
            return kind;
    return -1;
}

} // namespace

CVCardReader::CVCardReader(Sink sink) : m_sink(std::move(sink)) {}

CVCardReader::~CVCardReader()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

void CVCardReader::Feed(std::string_view bytes)
{
    if (m_encoding == Encoding::undecided) {
        const size_t take = std::min(bytes.size(), 4 - m_head.size());
        m_head.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_head.size() < 4)
            return;
        const std::string head = std::move(m_head);
        m_head.clear();
        const auto u = [&head](size_t i) { return static_cast<unsigned char>(head[i]); };
        size_t skip = 0;
        if (u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) {
            m_encoding = Encoding::utf8;
            skip = 3;
        } else if (u(0) == 0xFF && u(1) == 0xFE) {
            m_encoding = Encoding::utf16le;
            skip = 2;
        } else if (u(0) == 0xFE && u(1) == 0xFF) {
            m_encoding = Encoding::utf16be;
            skip = 2;
        } else if (u(0) != 0 && u(1) == 0 && u(2) != 0 && u(3) == 0) {
            m_encoding = Encoding::utf16le;
        } else if (u(0) == 0 && u(1) != 0 && u(2) == 0 && u(3) != 0) {
            m_encoding = Encoding::utf16be;
        } else {
            m_encoding = Encoding::bytes;
        }
        if (m_encoding == Encoding::utf16le || m_encoding == Encoding::utf16be) {
            iconv_t cd = iconv_open("UTF-8", m_encoding == Encoding::utf16le ? "UTF-16LE" : "UTF-16BE");
            m_iconv = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
        }
        Feed(std::string_view(head).substr(skip));
    }
    if (bytes.empty())
        return;
    if (m_encoding != Encoding::utf16le && m_encoding != Encoding::utf16be)
        return FeedText(bytes);
    // UTF-16 as UTF-8 text; a unit that is no character becomes U+FFFD.
    m_pending16.append(bytes);
    char out[4096];
    size_t at = 0;
    while (at < m_pending16.size()) {
        char* in = m_pending16.data() + at;
        size_t inLeft = m_pending16.size() - at;
        char* dst = out;
        size_t outLeft = sizeof out;
        const size_t rc = m_iconv ? iconv(static_cast<iconv_t>(m_iconv), &in, &inLeft, &dst, &outLeft) : size_t(-1);
        const int err = m_iconv ? errno : EILSEQ;
        at = m_pending16.size() - inLeft;
        FeedText(std::string_view(out, sizeof out - outLeft));
        if (rc != size_t(-1))
            break;
        if (err == EINVAL)
            break;  // an incomplete unit waits for the next piece
        if (err == EILSEQ) {
            FeedText("\xEF\xBF\xBD");
            at += 2;
        }
    }
    m_pending16.erase(0, std::min(at, m_pending16.size()));
}

void CVCardReader::FeedText(std::string_view text)
{
    for (const char c : text) {
        if (c == '\r' || (c == '\n' && !m_cr)) {
            EndPhysical();
        } else if (c != '\n') {
            if (m_phys.size() < kMaxVCardLineBytes + 1)
                m_phys += c;
            else
                m_physOver = true;
            m_physLast = c;
        }
        m_cr = c == '\r';
    }
}

void CVCardReader::EndPhysical()
{
    // A physical line goes on the property before it (a folded line, or a quoted-printable
    // soft line break), or begins a property of its own.
    Logical& l = m_logical;
    const char last = m_phys.empty() && !m_physOver ? char(0) : m_physLast;
    if (l.active && l.qp && l.last == '=') {
        if (l.keep)
            l.text.pop_back();
    } else if (l.active && !l.qp && !m_phys.empty() && (m_phys[0] == ' ' || m_phys[0] == '\t')) {
        m_phys.erase(0, 1);  // the folding blank is dropped
    } else {
        EndLogical();
        StartLogical(m_phys);
    }
    if (l.keep) {
        l.text += m_phys;
        if (m_physOver || l.text.size() > kMaxVCardLineBytes) {
            l.keep = false;
            l.text.clear();
            ++m_counts.tooLong;
        }
    }
    if (!l.colon) {
        const size_t colon = m_phys.find(':');
        l.colon = colon != std::string::npos;
        l.valueBytes = l.colon && (colon + 1 < m_phys.size() || m_physOver);
    } else {
        l.valueBytes = l.valueBytes || !m_phys.empty();
    }
    l.last = last;
    m_phys.clear();
    m_physOver = false;
    m_physLast = 0;
}

void CVCardReader::StartLogical(const std::string& line)
{
    Logical& l = m_logical;
    l = Logical{};
    l.active = true;
    l.kind = VcKindOf(line);
    l.qp = VcIsQp(line);
    // The first value of a kind in a card wins; later ones are only counted.
    l.keep = l.kind == kBegin || l.kind == kEnd || l.kind == kVersion ||
             (m_inCard && l.kind >= 0 && l.kind < kKept && !m_raw[l.kind].set);
}

void CVCardReader::EndLogical()
{
    Logical& l = m_logical;
    if (!l.active)
        return;
    l.active = false;
    switch (l.kind) {
    case kBegin:
        if (m_inCard)
            EndCard(true, true);  // the card before never ended
        m_counts = VCardValues{};  // nothing counted outside a card
        m_inCard = true;
        ++m_begun;
        return;
    case kEnd:
        if (m_inCard)
            EndCard(false);
        return;
    case kVersion:
        if (m_inCard) {
            const std::string version = l.text.substr(std::min(l.text.size(), l.text.find(':') + 1));
            m_utf8Default = version.rfind("3", 0) == 0 || version.rfind("4", 0) == 0;
        }
        return;
    default:
        break;
    }
    if (!m_inCard || l.kind < 0)
        return;
    if (!l.keep) {
        if (!l.valueBytes)
            return;
        if (l.kind == kTel && m_raw[kTel].set)
            ++m_counts.moreTel;
        else if (l.kind == kEmail && m_raw[kEmail].set)
            ++m_counts.moreEmail;
        else if (l.kind == kAdr)
            ++m_counts.addresses;
        else if (l.kind == kNote)
            ++m_counts.notes;
        return;
    }
    const std::string& line = l.text;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return;
    const std::string_view head = std::string_view(line).substr(0, colon);
    std::string value = line.substr(colon + 1);
    if (l.qp)
        value = VcDecodeQp(value);
    if (!value.empty())
        m_raw[l.kind] = {value, VcCharset(head), true};
}

void CVCardReader::EndCard(bool cut, bool unended)
{
    VCardValues v = m_counts;
    const bool fileUtf8 = m_encoding != Encoding::bytes && m_encoding != Encoding::undecided;
    for (size_t i = 0; i < kKept; ++i) {
        Raw& raw = m_raw[i];
        if (!raw.set)
            continue;
        std::string& field = v.*(kVcProps[i].field);
        int& folded = v.*(kVcProps[i].folded);
        // A UTF-16 file's text is UTF-8 here whatever its cards say.
        const bool utf16 = m_encoding == Encoding::utf16le || m_encoding == Encoding::utf16be;
        field = VcToCp932(raw.value, utf16 ? std::string() : raw.charset, fileUtf8 || m_utf8Default, folded,
                          i == kEmail ? &v.emailLeftOut : nullptr);
        if (m_utf8Default && i != kTel && i != kEmail)
            field = VcLineBreaks(field);
        if (kVcProps[i].text)
            field = UnescapeVCardText(field);
        raw = Raw{};
    }
    if (VcStartsNoCase(v.tel, "TEL:"))
        v.tel.erase(0, 4);
    if (v.emailFolded > 0) {
        // Its plain form would be another mailbox: left out, named as written.
        if (v.emailLeftOut.empty())
            v.emailLeftOut = cp932::ToUtf8(v.email);
        v.email.clear();
        v.emailFolded = 0;
    } else {
        v.emailLeftOut.clear();
    }
    v.cut = cut && !unended;
    v.unended = unended;
    m_counts = VCardValues{};
    m_utf8Default = false;
    m_inCard = false;
    m_sink(v);
}

void CVCardReader::Finish()
{
    if (m_encoding == Encoding::undecided) {
        m_encoding = Encoding::bytes;
        std::string head = std::move(m_head);
        m_head.clear();
        if (head.size() >= 3 && head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            m_encoding = Encoding::utf8;
            head.erase(0, 3);
        }
        FeedText(head);
    }
    if (!m_pending16.empty()) {
        FeedText("\xEF\xBF\xBD");
        m_pending16.clear();
    }
    if (!m_phys.empty() || m_physOver)
        EndPhysical();
    EndLogical();
    if (m_inCard)
        EndCard(true);
}

size_t ReadVCard21(std::string_view bytes, const std::function<void(const VCardValues&)>& sink)
{
    CVCardReader reader(sink);
    reader.Feed(bytes);
    reader.Finish();
    return reader.Begun();
}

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
        if (next - pos == 1 && cp932Text[pos] == '\\' && next < cp932Text.size() &&
            (cp932Text[next] == '\\' || cp932Text[next] == ';' || cp932Text[next] == ','))
            pos = next++;  // the escaped character stays, its backslash goes
        out.append(cp932Text.substr(pos, next - pos));
        pos = next;
    }
    return out;
}

namespace {

void VcWriteProp(std::string& out, const std::string& prop, const std::string& value)
{
    if (value.find_first_of("\r\n") == std::string::npos) {
        out += prop + ":" + value + "\r\n";
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    out += prop + ";ENCODING=QUOTED-PRINTABLE:";
    for (unsigned char c : value) {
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

namespace {

std::string VcCards(size_t n)
{
    return n == 1 ? "1 card" : std::to_string(n) + " cards";
}

// Up to five "name: what" lines, then how many more.
void VcListLines(std::string& out, const std::vector<std::pair<std::string, std::string>>& items)
{
    constexpr size_t kShown = 5;
    for (size_t i = 0; i < items.size() && i < kShown; ++i)
        out += "\n" + items[i].first + ": " + items[i].second;
    if (items.size() > kShown)
        out += "\nand " + std::to_string(items.size() - kShown) + " more";
}

} // namespace

std::string VCardImportReport::Text() const
{
    std::vector<std::string> parts;
    if (duplicates > 0)
        parts.push_back(VcCards(duplicates) + (duplicates == 1 ? " is" : " are") + " already in the address book.");
    if (nameless > 0)
        parts.push_back(VcCards(nameless) + (nameless == 1 ? " has" : " have") +
                        " neither a name nor an e-mail address, and " + (nameless == 1 ? "was" : "were") +
                        " not added.");
    if (!unended.empty()) {
        std::string t = VcCards(unended.size()) + (unended.size() == 1 ? " has" : " have") +
                        " no END:VCARD before the next card, and " + (unended.size() == 1 ? "was" : "were") +
                        " not added:";
        std::vector<std::pair<std::string, std::string>> items;
        for (const std::string& name : unended)
            items.emplace_back(name.empty() ? "(no name)" : name, "no END:VCARD");
        VcListLines(t, items);
        parts.push_back(t);
    }
    if (cut)
        parts.push_back("The file ends inside its last card" + (cutName.empty() ? "" : " (" + cutName + ")") +
                        ", which was not added.");
    if (!emailsLeftOut.empty()) {
        std::string t = "E-mail addresses the code page cannot hold were left out:";
        VcListLines(t, emailsLeftOut);
        parts.push_back(t);
    }
    if (!unheld.empty()) {
        std::string t = VcCards(unheld.size()) + (unheld.size() == 1 ? " holds" : " hold") +
                        " values an entry cannot hold, which were left out:";
        VcListLines(t, unheld);
        parts.push_back(t);
    }
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : "\n\n") + p;
    return text;
}

} // namespace mailtools

namespace {

constexpr const char* kNoVCard = "the file holds no vCard (no BEGIN:VCARD line)";

// The card's name: N, or FN when N is empty or holds only separators and blanks.
const std::string& VcNameOf(const mailtools::VCardValues& v)
{
    return v.n.find_first_not_of("; ") == std::string::npos ? v.fn : v.n;
}

// What one card holds that its entry cannot, in words; empty when nothing.
std::string VcUnheld(const mailtools::VCardValues& v)
{
    std::string out;
    const auto add = [&out](int n, const char* one, const char* more) {
        if (n > 0)
            out += (out.empty() ? "" : ", ") + (n == 1 ? std::string(one) : std::to_string(n) + " " + more);
    };
    add(v.moreTel, "a second number", "more numbers");
    add(v.moreEmail, "a second e-mail address", "more e-mail addresses");
    add(v.addresses, "an address", "addresses");
    add(v.notes, "a note", "notes");
    add(v.tooLong, "a value over 64 KiB", "values over 64 KiB");
    return out;
}

} // namespace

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
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(vxfs::SystemReason(errno));
    m_importNotice = vxtext::FoldNotice();
    m_vcardReport = mailtools::VCardImportReport();
    mailtools::VCardImportReport& report = m_vcardReport;
    mailtools::CVCardReader reader([this, &report](const mailtools::VCardValues& v) {
        ++report.cards;
        const std::string& name = VcNameOf(v);
        const std::string shown = cp932::ToUtf8(name.empty() ? v.email : name);
        if (v.cut) {
            report.cut = true;
            report.cutName = shown;
            return;
        }
        if (v.unended) {
            report.unended.push_back(shown);
            return;
        }
        const std::string shownOrAddress = shown.empty() ? v.emailLeftOut : shown;
        if (!v.emailLeftOut.empty())
            report.emailsLeftOut.emplace_back(shownOrAddress, v.emailLeftOut);
        if (name.empty() && v.email.empty()) {
            ++report.nameless;
            return;
        }
        if (!AddVCardEntry(name, v.tel, v.email, v.memo)) {
            ++report.duplicates;
            return;
        }
        ++report.added;
        if (const std::string unheld = VcUnheld(v); !unheld.empty())
            report.unheld.emplace_back(shownOrAddress, unheld);
        // The notice counts what the entry keeps: the name it takes, the number and the address.
        const int kept = (&name == &v.n ? v.nFolded : v.fnFolded) + v.telFolded + v.emailFolded;
        m_importNotice.Add(Cp932ToQString(name.empty() ? v.email : name), kept);
    });
    // Read block by block: only the lines of kept values are held.
    std::vector<char> block(64u << 10);
    while (in) {
        in.read(block.data(), std::streamsize(block.size()));
        if (in.bad())
            return fail(vxfs::SystemReason(errno));
        reader.Feed(std::string_view(block.data(), size_t(in.gcount())));
    }
    reader.Finish();
    return reader.Begun() > 0 || fail(kNoVCard);
}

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
    return Add(std::move(entry)) >= 0;
}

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
