#pragma once
// The mail the message window composes in each mode: 0 open (none: the list's record is
// shown), 1 new, 2 reply, 3 forward, 4 the address-change notice to the whole address book.

#include "vxext/MailTime.h"

#include <memory>
#include <string>

class CAddressBook;
class CMailRecord;
class CStringTable;

namespace mailwindow {

enum DetailMode : int { kModeOpen = 0, kModeNew = 1, kModeReply = 2, kModeForward = 3, kModeAddressChange = 4 };

void AddDetailModeStrings(CStringTable& table);

// Null for mode 0 and for modes 2 and 3 without a source. A new mail takes windowPictSet; a
// reply or forward the source's set; the notice keeps the record's default.
std::unique_ptr<CMailRecord> MakeDetailMail(int mode, const CMailRecord* source, const CAddressBook& book,
                                            int windowPictSet, const CMailTime& now);

// Messages of the address checks on save.
enum : unsigned {
    IDS_ADDRESS_TOO_LONG = 15005, IDS_DOUBLE_BYTE_ADDRESS = 15033, IDS_ADDRESS_BLANK = 15037,
    IDS_ADDRESS_INVALID = 15063,
};
inline constexpr int kMaxAddressChars = 1000;

// The message a field's CP932 text fails with, 0 when it passes. Only a required field (To)
// may fail as blank (15037) or as holding no address at all, only separators (15063); any
// field fails for an address of kMaxAddressChars characters or more (15005) or a double-byte
// character (15033), in that order.
unsigned CheckAddressField(const std::string& text, bool required);

} // namespace mailwindow
