/*
 * Puts the English texts for mail dates, statuses, folders and captions into the caller's string
 * table under fixed ids.
 */
#include "mailstore/MailStoreStrings.h"

#include "core/StringTable.h"

namespace mailstore {

void AddMailStoreStrings(CStringTable& table)
{
    table.Add(IDS_DATE_FORMAT, "%m/%d/%Y %I:%M%p");
    // GetStatusText appends this to the main state, so the leading slash is the separator.
    table.Add(IDS_STATUS_FORWARD, "/Forward");
    table.Add(IDS_STATUS_NOT_PROTECTED, "/Not protected");
    table.Add(IDS_STATUS_NOT_READ, "Not read");
    table.Add(IDS_STATUS_NOT_SENT, "Not sent");
    table.Add(IDS_STATUS_PROTECTED, "/Protected");
    table.Add(IDS_STATUS_READ, "Read");
    table.Add(IDS_STATUS_REPLY, "/Reply");
    table.Add(IDS_STATUS_REPORT, "Report");
    table.Add(IDS_STATUS_SENT, "Sent");
    table.Add(IDS_STATUS_NONE, " ");
    table.Add(IDS_FOLDER_SEARCH, "Search Results");
    table.Add(IDS_FOLDER_INBOX, "Inbox");
    table.Add(IDS_FOLDER_OUTBOX, "Outbox");
    table.Add(IDS_FOLDER_TRASH, "Trash");
    // Fills two adjoining blocks of six captions, 10016 to 10021 and 10022 to 10027, so a seventh
    // caption would run into the second block.
    for (unsigned base : {10016u, 10022u}) {
        table.Add(base, "Sender");
        table.Add(base + 1, "Status");
        table.Add(base + 2, "Subject");
        table.Add(base + 3, "Date and Time of Receipt");
        table.Add(base + 4, "To");
        table.Add(base + 5, "Type");
    }
}

} // namespace mailstore
