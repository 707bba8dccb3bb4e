#pragma once
// The address book's exchange with vCard 2.1 text, the desktop address book and others:
// texts and the vCard 2.1 reader and writer on bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CStringTable;

namespace mailtools {

enum AddressExchangeStringId : unsigned {
    IDS_OUTLOOK_MEMO = 10001,      // "Address for Outlook"
    IDS_ADDR_NO_NAME = 10002,      // "No Name"
    IDS_LABEL_HOME = 10003,
    IDS_LABEL_HOME2 = 10004,
    IDS_LABEL_MOBILE = 10005,
    IDS_LABEL_COMPANY1 = 10006,
    IDS_LABEL_COMPANY2 = 10007,
    IDS_LABEL_NORMAL = 10008,
    IDS_WAB_MEMO = 10112,          // "Outlook Express Address Book"
    IDS_PHONEBOOK_NOT_REGISTERED = 15034,
    IDS_PHONEBOOK_NO_LAUNCH = 15072,
    IDS_PHONEBOOK_NO_OPEN = 15077,
};

void AddAddressExchangeStrings(CStringTable& table);

// Longest property line (folded lines joined) whose value a card keeps; the lines of values
// that are not kept (photos, sounds, keys) are passed over whatever their length.
constexpr size_t kMaxVCardLineBytes = 64u << 10;

// One card as read: CP932 texts, values decoded; folded counts the characters of a UTF-8 or
// other charset's value the code page could not hold (each replaced by its plain form, "?"
// where none exists).
struct VCardValues {
    std::string n, fn, tel, email, memo;
    // Characters each value's conversion replaced.
    int nFolded = 0, fnFolded = 0, telFolded = 0, emailFolded = 0, memoFolded = 0;
    // An e-mail address the code page cannot hold as written (UTF-8): it is not in email,
    // since its plain form would be another mailbox.
    std::string emailLeftOut;
    // Values one entry cannot hold: numbers and addresses after the first, postal
    // addresses, notes, and kept values longer than kMaxVCardLineBytes.
    int moreTel = 0, moreEmail = 0, addresses = 0, notes = 0, tooLong = 0;
    // The text ended inside this card (no END:VCARD).
    bool cut = false;
    // Another BEGIN:VCARD came before this card's END:VCARD.
    bool unended = false;
};

// Reads vCard text handed over in pieces of any size (a file read block by block). The text
// may begin with a UTF-8 byte-order mark, or be UTF-16 (with a byte-order mark, or without
// one when it begins "BEGIN"); lines end with CR LF, LF or CR. Group prefixes ("item1.EMAIL")
// are read as the property. Only the lines of kept values are held, each up to
// kMaxVCardLineBytes. Values are decoded (quoted-printable with soft line breaks, folded
// lines joined without their folding blank, CHARSET converted to CP932; without CHARSET, text
// of a UTF-8 or UTF-16 file, or of a 3.0 or 4.0 card, is UTF-8, else it is read by the mail
// reader's rule for unlabelled text; an unknown charset or bytes not of it keep their ASCII,
// each other byte "?" counted in the value's Folded); in the text values FN and MEMO, "\;",
// "\," and "\\" stand for ';', ',' and '\', and in 3.0 and 4.0 cards "\n" in N, FN and MEMO
// for a line break; a TEL of the "tel:" scheme loses it. Each END:VCARD hands the card's
// values to sink; Finish hands over a card the text left open, with cut set.
class CVCardReader {
public:
    using Sink = std::function<void(const VCardValues&)>;
    explicit CVCardReader(Sink sink);
    ~CVCardReader();
    CVCardReader(const CVCardReader&) = delete;
    CVCardReader& operator=(const CVCardReader&) = delete;

    void Feed(std::string_view bytes);
    void Finish();
    // BEGIN:VCARD lines so far.
    size_t Begun() const { return m_begun; }

private:
    struct Raw {
        std::string value, charset;
        bool set = false;
    };
    // Lines of one property, joined.
    struct Logical {
        bool active = false;
        int kind = -1;         // what the line is (see the reader's table); -1 none of ours
        bool keep = false;     // its bytes are held in text
        bool qp = false;       // quoted-printable: a line ending in '=' goes on
        bool valueBytes = false;  // a byte after the colon
        bool colon = false;
        char last = 0;
        std::string text;
    };
    void FeedText(std::string_view text);
    void EndPhysical();
    void StartLogical(const std::string& line);
    void EndLogical();
    // cut: the card did not end; unended: because another began.
    void EndCard(bool cut, bool unended = false);

    Sink m_sink;
    size_t m_begun = 0;
    // Encoding of the bytes: undecided until four bytes (or the end) are seen.
    enum class Encoding { undecided, bytes, utf8, utf16le, utf16be } m_encoding = Encoding::undecided;
    std::string m_head;      // bytes before the encoding is decided
    void* m_iconv = nullptr;  // UTF-16 to UTF-8
    std::string m_pending16;  // an incomplete UTF-16 unit or pair
    std::string m_phys;       // the physical line so far, up to the cap
    bool m_physOver = false;
    char m_physLast = 0;
    bool m_cr = false;        // the last byte was CR (a LF after it ends nothing)
    Logical m_logical;
    bool m_inCard = false;
    bool m_utf8Default = false;  // VERSION 3 or 4
    Raw m_raw[5];
    VCardValues m_counts;    // the counts of values not held
};

// Reads vCard text in one piece: CVCardReader over bytes, then Finish. Returns how many cards
// began (BEGIN:VCARD lines); 0 for text that is no vCard.
size_t ReadVCard21(std::string_view bytes, const std::function<void(const VCardValues&)>& sink);

// What a vCard import did beside the entries it added, for its message.
struct VCardImportReport {
    size_t cards = 0;       // cards read, a cut last card included
    size_t added = 0;
    size_t duplicates = 0;  // refused by the address book's duplicate rule
    size_t nameless = 0;    // neither a name nor an e-mail address
    bool cut = false;       // the file ended inside its last card, which was not added
    std::string cutName;    // UTF-8, that card's name as far as it was read
    // UTF-8 names of cards followed by another before their END:VCARD, which were not added.
    std::vector<std::string> unended;
    // Entry name (UTF-8) and what was left out of it.
    std::vector<std::pair<std::string, std::string>> unheld;
    std::vector<std::pair<std::string, std::string>> emailsLeftOut;

    bool NoneAdded() const { return cards > 0 && added == 0; }
    // UTF-8 lines saying what was not added or left out, and why; empty when all came in.
    std::string Text() const;
};

// A CP932 text value with ';', ',' and '\' escaped by a backslash (a double-byte character's
// bytes are never escaped), and the reverse (other backslashes stay).
std::string EscapeVCardText(std::string_view cp932Text);
std::string UnescapeVCardText(std::string_view cp932Text);

// One entry's card lines as written (CR LF line ends); FN and MEMO escaped as text values; a
// value holding a line break is written quoted-printable.
struct VCardOut {
    std::string name, email, tel, memo;
};
std::string WriteVCard21(const std::vector<VCardOut>& cards);

} // namespace mailtools
