#pragma once
// Contact cards: a folder of vCard 3.0 files (UTF-8, one contact per file), the store behind
// the desktop address book and the Outlook contacts folder. Texts here are UTF-8; callers
// convert at their own boundary.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxcards {

// Bounds on what is read.
constexpr size_t kMaxCardFileBytes = 256 * 1024;
constexpr size_t kMaxCardsPerFolder = 100000;

struct ContactCard {
    std::string fullName;     // FN
    std::string email;        // the first EMAIL
    std::string primaryTel;   // the first TEL of no CELL/WORK/HOME type
    std::string businessTel;  // the first WORK
    std::string business2Tel; // the second WORK
    std::string mobileTel;    // the first CELL
    std::string homeTel;      // the first HOME
    std::string home2Tel;     // the second HOME
    bool isGroup = false;     // KIND or X-ADDRESSBOOKSERVER-KIND "group"
    bool operator==(const ContactCard&) const = default;
};

// Parses one card (TEL and EMAIL lines without a value are passed over) (the first BEGIN:VCARD ... END:VCARD); nullopt when there is none or the
// bytes exceed kMaxCardFileBytes.
std::optional<ContactCard> ParseContactCard(std::string_view text);

// The card as vCard 3.0 text, CR LF line ends, long lines folded.
std::string FormatContactCard(const ContactCard& card, const std::string& uid);

// The ".vcf" files of folder in file-name order (at most kMaxCardsPerFolder); empty when
// the folder cannot be listed.
std::vector<std::string> ListCardFiles(const std::string& folder);

// Reads one card file; nullopt when unreadable, too large or not a card.
std::optional<ContactCard> ReadCardFile(const std::string& path);

// Writes card atomically under a new unique name in folder; the path, or "" on failure.
std::string SaveNewCard(const std::string& folder, const ContactCard& card);

} // namespace vxcards
