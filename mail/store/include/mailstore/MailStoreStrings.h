#pragma once
// Texts of the mail record (status words, the date format) and the system folders.

class CStringTable;

namespace mailstore {

enum StringId : unsigned {
    IDS_DATE_FORMAT = 10076,      // "%m/%d/%Y %I:%M%p"
    IDS_STATUS_FORWARD = 10099,
    IDS_STATUS_NOT_PROTECTED = 10100,
    IDS_STATUS_NOT_READ = 10101,
    IDS_STATUS_NOT_SENT = 10102,
    IDS_STATUS_PROTECTED = 10103,
    IDS_STATUS_READ = 10104,
    IDS_STATUS_REPLY = 10105,
    IDS_STATUS_REPORT = 10106,
    IDS_STATUS_SENT = 10107,
    IDS_STATUS_NONE = 15097,      // a single blank
    IDS_FOLDER_SEARCH = 10089,    // "Search Results"
    IDS_FOLDER_INBOX = 10090,
    IDS_FOLDER_OUTBOX = 10091,
    IDS_FOLDER_TRASH = 10092,
};

// Adds the texts above to table (the program merges them into its own table).
void AddMailStoreStrings(CStringTable& table);

} // namespace mailstore
