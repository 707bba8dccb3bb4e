#pragma once
// The address book's exchange with vCard 2.1 text, the desktop address book and others:
// texts and the vCard 2.1 reader and writer on bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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

// Largest vCard file read.
constexpr size_t kMaxVCardFileBytes = 16u << 20;

// One card as read: CP932 texts, values decoded; folded counts the characters of a UTF-8 or
// other charset's value the code page could not hold (each replaced by its plain form, "?"
// where none exists).
struct VCardValues {
    std::string n, fn, tel, email, memo;
    // Characters each value's conversion replaced.
    int nFolded = 0, fnFolded = 0, telFolded = 0, emailFolded = 0, memoFolded = 0;
};

// Reads vCard 2.1 text: each END:VCARD hands the card's values to sink. Values are decoded
// (quoted-printable with soft line breaks, folded lines joined without their folding blank, CHARSET converted to CP932;
// without CHARSET, a 3.0 or 4.0 card's values are UTF-8 and a 2.1 card's are CP932; an unknown charset
// or bytes not of it keep their ASCII, each other byte "?" counted in the value's Folded);
// in the text values FN and MEMO, "\;", "\," and "\\" stand for ';', ',' and '\'. Returns how
// many cards began (BEGIN:VCARD lines); 0 for text that is no vCard.
size_t ReadVCard21(std::string_view bytes, const std::function<void(const VCardValues&)>& sink);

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
