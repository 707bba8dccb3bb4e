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
    // Column titles of the mail lists: list 1 and list 2 (the Outbox).
    IDS_COL1_SENDER = 10016, IDS_COL1_STATUS = 10017, IDS_COL1_SUBJECT = 10018, IDS_COL1_DATE = 10019,
    IDS_COL1_TO = 10020, IDS_COL1_TYPE = 10021,
    IDS_COL2_SENDER = 10022, IDS_COL2_STATUS = 10023, IDS_COL2_SUBJECT = 10024, IDS_COL2_DATE = 10025,
    IDS_COL2_TO = 10026, IDS_COL2_TYPE = 10027,
};

// Adds the texts above to table (the program merges them into its own table).
void AddMailStoreStrings(CStringTable& table);

} // namespace mailstore
