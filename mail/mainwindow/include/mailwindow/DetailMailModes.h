#pragma once
// The mail the message window composes in each mode: 0 open (none: the list's record is
// shown), 1 new, 2 reply, 3 forward, 4 the address-change notice to the whole address book.

#include "vxext/MailTime.h"

#include <memory>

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

} // namespace mailwindow
