#pragma once
// The Outlook automation wrappers over our local store ($XDG_DATA_HOME/Velantrix/OutlookStore/,
// or the root given to CreateDispatch's overload). A top-level folder is a store; every folder
// may carry the folder-kind marker file ".vxfolderkind" holding its default item type as a
// decimal number (0 mail when missing, 1 appointment, 2 contact, 3 task, 4 journal, 5 note).
// A calendar folder holds one iCalendar file per item ("<uid>.ics"), read and written with
// libical; a file may hold a whole calendar (many events, other components skipped). Texts
// cross in CP932 (the store holds UTF-8); times are local.
// Failures of the store that a caller cannot foresee throw COutlookAutomationError.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A local date-time with a validity status.
struct OlDateTime {
    std::chrono::local_seconds value{};
    bool valid = false;

    static OlDateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    bool operator==(const OlDateTime&) const = default;
    int Year() const;
    int Month() const;
    int Day() const;
    int DayOfWeek() const;  // 1 Sunday ... 7 Saturday
    int Hour() const;
    int Minute() const;
    int Second() const;
    OlDateTime DateOnly() const;
};

// An automation error: status code and text.
class COutlookAutomationError : public std::runtime_error {
public:
    COutlookAutomationError(uint32_t scode, const std::string& text) : std::runtime_error(text), m_scode(scode) {}
    uint32_t GetStatusCode() const { return m_scode; }

private:
    uint32_t m_scode;
};

constexpr uint32_t kOlErrorFail = 0x80004005u;
constexpr uint32_t kOlErrorClassNotRegistered = 0x80040154u;
constexpr int kOlClassAppointment = 26;
constexpr int kOlClassNote = 44;
constexpr int kOlClassTask = 48;
constexpr int kOlClassJournal = 42;
constexpr int kOlFolderCalendar = 9;
constexpr int kOlAppointmentItem = 1;
constexpr int kOlFolderContacts = 10;
constexpr int kOlContactItem = 2;
// Mail folders and the item type the mail export adds to them.
constexpr int kOlFolderOutbox = 4;
constexpr int kOlFolderSentMail = 5;
constexpr int kOlFolderInbox = 6;
constexpr long kOlMailItem = 6;
constexpr int kOlByValue = 1;

// Bounds on what is read from the store.
// An item file is read up to this size; its inline attachments are dropped before the rest,
// at most kOlMaxCalendarTextBytes, is parsed.
constexpr size_t kOlMaxItemFileBytes = 64u << 20;
constexpr size_t kOlMaxCalendarTextBytes = 16u << 20;
constexpr int kOlMaxEventsPerFile = 100000;
// Occurrences one series gives to one import.
constexpr int kOlMaxOccurrences = 100000;
constexpr size_t kOlMaxTextBytes = 32 * 1024;
constexpr int kOlMaxItemsPerFolder = 100000;
constexpr int kOlMaxFoldersPerFolder = 1000;
constexpr int kOlMaxFolderDepth = 16;
constexpr int kOlMaxExceptions = 1000;
constexpr size_t kOlMaxAttachmentBytes = 64u << 20;
constexpr int kOlMaxAttachments = 1000;

class OL8_NameSpace;
class OL8_Folders;
class OL8_MAPIFolder;
class OL9_Items;
class OL8_Items;
class OL8_DContactItem;
class OL9_AppointmentItem;
class OL9_RecurrencePattern;
class OL9_Exceptions;
class OL9_Exception;
class OL9_MailItem;

class OL8_DApplication {
public:
    static std::string DefaultStoreRoot();
    // "Outlook.Application" exists when the store root does; false with *scode otherwise.
    bool CreateDispatch(const std::string& progId, uint32_t* scode = nullptr);
    bool CreateDispatch(const std::string& progId, const std::string& storeRoot, uint32_t* scode = nullptr);
    void ReleaseDispatch() { m_root.clear(); }
    bool IsAttached() const { return !m_root.empty(); }
    // "MAPI" only; null otherwise or when not attached.
    std::unique_ptr<OL8_NameSpace> GetNamespace(const std::string& type) const;

private:
    std::string m_root;
};

class OL8_NameSpace {
public:
    explicit OL8_NameSpace(std::string root) : m_root(std::move(root)) {}
    void Logon() {}
    void Logoff() {}
    std::string GetType() const { return "MAPI"; }
    // The stores.
    std::unique_ptr<OL8_Folders> GetFolders() const;
    // A default folder in the store "Personal Folders", both made when missing: 10 "Contacts"
    // (a contact-card folder); 6 "Inbox", 4 "Outbox", 5 "Sent Items" (Maildir folders, whose
    // "cur", "new" and "tmp" are not listed as sub-folders). Null for other types or when the
    // folder cannot be made.
    std::unique_ptr<OL8_MAPIFolder> GetDefaultFolder(int folderType) const;

private:
    std::string m_root;
};

// The sub-folders of one folder, in name order, at most kOlMaxFoldersPerFolder.
class OL8_Folders {
public:
    OL8_Folders(std::string path, int depth);
    int GetCount() const { return int(m_names.size()); }
    std::unique_ptr<OL8_MAPIFolder> GetFirst();
    std::unique_ptr<OL8_MAPIFolder> GetNext();  // null after the last
    // Makes a sub-folder of the folder type (9: calendar); throws on failure or when the name
    // is not a plain file name, is taken, or the folder is at the depth limit.
    std::unique_ptr<OL8_MAPIFolder> Add(const std::string& nameCp932, int folderType);

private:
    std::string m_path;
    int m_depth;
    std::vector<std::string> m_names;
    size_t m_next = 0;
};

class OL8_MAPIFolder {
public:
    OL8_MAPIFolder(std::string path, int depth) : m_path(std::move(path)), m_depth(depth) {}
    std::string GetName() const;  // CP932
    const std::string& GetPath() const { return m_path; }
    int GetDefaultItemType() const;
    // Sub-folders; none below kOlMaxFolderDepth.
    std::unique_ptr<OL8_Folders> GetFolders() const;
    // The items; null when the folder cannot be listed.
    std::unique_ptr<OL9_Items> GetItems() const;
    // The items of a contacts folder (vxext/ContactCards.h files); null when it cannot be listed.
    std::unique_ptr<OL8_Items> GetContactItems() const;

private:
    std::string m_path;
    int m_depth;
};

class OL9_Items {
public:
    explicit OL9_Items(std::string path);
    int GetCount() const { return int(m_files.size()); }
    // GetCount counts files. Item i (1-based): the file's first event; null when out of range or
    // the file cannot be read. A file that is not a calendar item gives an item of class
    // kOlClassNote (and a trace line).
    std::unique_ptr<OL9_AppointmentItem> Item(int i) const;
    // Every event of file i (1-based), in file order; false when out of range or the file cannot
    // be read. A file without events gives none (a trace line names it, *why says why); a file
    // cut at kOlMaxEventsPerFile events gives them, and *why names the rest. *skipped counts the
    // other components.
    bool ItemsOf(int i, std::vector<std::unique_ptr<OL9_AppointmentItem>>& out, int* skipped = nullptr,
                 std::string* why = nullptr) const;
    // The name of file i (1-based), UTF-8; "" when out of range.
    std::string FileName(int i) const { return i < 1 || i > GetCount() ? std::string() : m_files[size_t(i - 1)]; }
    // The file of item i (1-based), for messages; "" when out of range.
    std::string ItemPath(int i) const;
    // A new unsaved item of the type (1 appointment only); null otherwise.
    std::unique_ptr<OL9_AppointmentItem> Add(int itemType) const;
    // A new unsaved mail of the type (kOlMailItem only) in a Maildir folder; null otherwise.
    std::unique_ptr<OL9_MailItem> AddMail(long itemType) const;

private:
    // The name of file i (1-based) with its bytes in bytes; null when out of range or unreadable.
    const std::string* ReadFile(int i, std::string& bytes) const;

    std::string m_path;
    std::vector<std::string> m_files;
};

// The contacts of a folder, one card file each, in file-name order.
class OL8_Items {
public:
    explicit OL8_Items(std::string path);
    int GetCount() const { return int(m_files.size()); }
    // Item i (1-based); null when out of range or the file is not a readable card.
    std::unique_ptr<OL8_DContactItem> Item(long i) const;
    // A new unsaved item of the type (2 contact only); null otherwise.
    std::unique_ptr<OL8_DContactItem> Add(int itemType) const;

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// One contact; texts in CP932.
class OL8_DContactItem {
public:
    // CP932 texts; a character the code page cannot hold comes as its plain form ("?" where
    // none exists), and GetFoldedChars counts those of every field.
    std::string GetFullName() const;
    std::string GetEmail1Address() const;
    std::string GetPrimaryTelephoneNumber() const;
    std::string GetBusinessTelephoneNumber() const;
    std::string GetMobileTelephoneNumber() const;
    std::string GetHome2TelephoneNumber() const;
    std::string GetHomeTelephoneNumber() const;
    int GetFoldedChars() const;
    void SetFullName(const std::string& v);
    void SetEmail1Address(const std::string& v);
    void SetHomeTelephoneNumber(const std::string& v);
    // Writes a new card into the folder (atomically); throws COutlookAutomationError on failure.
    void Save();

private:
    friend class OL8_Items;
    std::string m_folder;
    // UTF-8 fields of the card.
    std::string m_fullName, m_email, m_primary, m_business, m_mobile, m_home2, m_home;
};

struct OlRecurrenceData {
    int type = 4;
    int interval = 1;
    int dayOfMonth = 0;
    int dayOfWeekMask = 0;
    int monthOfYear = 0;
    bool noEndDate = true;
    int occurrences = 0;
    int instance = 0;
    OlDateTime patternEnd;
    // Why a store rule reads as type 4; empty when the pattern holds the rule.
    std::string unheld;
};

struct OlExceptionData;
struct OlSeriesData;

// One occurrence of a series the item expands itself: local start and end, and the changed
// occurrence's item where the file changed it (null: the series' own fields).
struct OlOccurrenceData {
    OlDateTime start, end;
    std::shared_ptr<const OL9_AppointmentItem> changed;
};

// One calendar item; its fields as plain values. Texts in CP932.
class OL9_AppointmentItem {
public:
    OL9_AppointmentItem();
    ~OL9_AppointmentItem();
    OL9_AppointmentItem(const OL9_AppointmentItem&);
    OL9_AppointmentItem& operator=(const OL9_AppointmentItem&);

    // Reads iCalendar bytes: one item per VEVENT; the changed occurrences (RECURRENCE-ID) of a
    // series with the same UID become its exceptions, one without its series an item of its
    // own; VTODO, VJOURNAL and others are skipped (counted in *skipped). Empty when the bytes
    // are not a calendar, exceed kOlMaxItemFileBytes, or hold no event with a start.
    // *why (optional) says why bytes that give no item gave none; with items, it is empty or
    // names the events left out past kOlMaxEventsPerFile.
    static std::vector<std::unique_ptr<OL9_AppointmentItem>> AllFromBytes(std::string_view ics, int* skipped = nullptr,
                                                                          std::string* why = nullptr);
    // The first event of the bytes; when they hold none, an item of the first other component's
    // class (task, journal, note). Null as AllFromBytes is empty and no other component is there.
    static std::unique_ptr<OL9_AppointmentItem> FromBytes(std::string_view ics);
    // The item as iCalendar text: DTSTAMP, times in UTC, dates for all-day.
    std::string ToBytes() const;

    int GetClass() const { return m_class; }
    const std::string& GetBody() const { return m_body; }
    const std::string& GetCategories() const { return m_categories; }
    const std::string& GetSubject() const { return m_subject; }
    const std::string& GetLocation() const { return m_location; }
    int GetAllDayEvent() const { return m_allDay; }
    int GetIsRecurring() const { return m_recurring; }
    int GetReminderSet() const { return m_reminderSet; }
    int GetReminderMinutesBeforeStart() const { return m_reminderMinutes; }
    OlDateTime GetStart() const { return m_start; }
    OlDateTime GetEnd() const { return m_end; }
    int GetMeetingStatus() const { return m_meetingStatus; }
    // Characters of the file's texts that CP932 cannot hold: each is read as its plain form
    // ("?" where none exists).
    int GetFoldedChars() const { return m_folded; }
    // Null when not recurring.
    std::unique_ptr<OL9_RecurrencePattern> GetRecurrencePattern() const;
    // True for a series the pattern cannot step as the file means it: a zoned or UTC start, a
    // rule outside the pattern or one whose stepping would add or move occurrences, RDATE. Its
    // occurrences come from GetOccurrences instead.
    bool ExpandsItself() const { return m_series != nullptr; }
    // The occurrences of such a series, expanded in the file's own zone and converted to local
    // time, whose place in the series starts before to and which end after from (or start at
    // it); deleted ones left out, changed ones as changed. False when kOlMaxOccurrences cut it.
    bool GetOccurrences(const OlDateTime& from, const OlDateTime& to, std::vector<OlOccurrenceData>& out) const;
    // What the item could not hold of the event (UTF-8, one short phrase each): an attachment,
    // a cut description, a reminder after the start.
    const std::vector<std::string>& GetLosses() const { return m_losses; }

    void SetBody(const std::string& v) { m_body = v; }
    void SetCategories(const std::string& v) { m_categories = v; }
    void SetSubject(const std::string& v) { m_subject = v; }
    void SetLocation(const std::string& v) { m_location = v; }
    void SetAllDayEvent(int v) { m_allDay = v != 0; }
    void SetReminderSet(int v) { m_reminderSet = v != 0; }
    void SetReminderMinutesBeforeStart(int v) { m_reminderMinutes = v; }
    void SetStart(const OlDateTime& v) { m_start = v; }
    void SetEnd(const OlDateTime& v) { m_end = v; }
    void SetMeetingStatus(int v) { m_meetingStatus = v; }
    // Writes the item into its folder (atomically); throws COutlookAutomationError on failure.
    void Save();

    const std::string& GetUid() const { return m_uid; }
    // The file Save writes, for messages; "" for an item without a folder.
    std::string FilePath() const { return m_folder.empty() ? std::string() : m_folder + "/" + m_uid + ".ics"; }

private:
    friend class OL9_Items;
    friend class OL9_RecurrencePattern;
    friend struct OlItemReader;

    int m_class = kOlClassAppointment;
    std::string m_body, m_categories, m_subject, m_location;
    int m_allDay = 0;
    int m_recurring = 0;
    int m_reminderSet = 0;
    int m_reminderMinutes = 15;
    OlDateTime m_start, m_end;
    int m_meetingStatus = 0;
    int m_folded = 0;
    OlRecurrenceData m_pattern;
    std::vector<OlExceptionData> m_exceptions;
    std::shared_ptr<const OlSeriesData> m_series;
    std::vector<std::string> m_losses;
    std::string m_uid;
    std::string m_folder;  // where Save writes; "" for an item read from bytes
};

class OL9_RecurrencePattern {
public:
    explicit OL9_RecurrencePattern(const OL9_AppointmentItem& item) : m_item(item) {}
    int GetRecurrenceType() const { return m_item.m_pattern.type; }
    int GetInterval() const { return m_item.m_pattern.interval; }
    int GetDayOfMonth() const { return m_item.m_pattern.dayOfMonth; }
    int GetDayOfWeekMask() const { return m_item.m_pattern.dayOfWeekMask; }
    int GetMonthOfYear() const { return m_item.m_pattern.monthOfYear; }
    bool GetNoEndDate() const { return m_item.m_pattern.noEndDate; }
    int GetOccurrences() const { return m_item.m_pattern.occurrences; }
    int GetInstance() const { return m_item.m_pattern.instance; }
    int GetDuration() const;  // minutes
    OlDateTime GetStartTime() const;
    OlDateTime GetEndTime() const;
    OlDateTime GetPatternStartDate() const { return m_item.m_start.DateOnly(); }
    OlDateTime GetPatternEndDate() const { return m_item.m_pattern.patternEnd; }
    std::unique_ptr<OL9_Exceptions> GetExceptions() const;

private:
    OL9_AppointmentItem m_item;
};

struct OlExceptionData {
    OlDateTime originalDate;
    OlDateTime originalStart;  // the slot's local start; date only when originalIsDate
    bool originalIsDate = false;
    bool deleted = false;
    std::shared_ptr<OL9_AppointmentItem> item;  // the changed occurrence; null when deleted
};

class OL9_Exception {
public:
    explicit OL9_Exception(OlExceptionData data) : m_data(std::move(data)) {}
    OlDateTime GetOriginalDate() const { return m_data.originalDate; }
    bool GetDeleted() const { return m_data.deleted; }
    // Null for a deleted occurrence.
    std::unique_ptr<OL9_AppointmentItem> GetAppointmentItem() const;

private:
    OlExceptionData m_data;
};

class OL9_Exceptions {
public:
    explicit OL9_Exceptions(std::vector<OlExceptionData> list) : m_list(std::move(list)) {}
    int GetCount() const { return int(m_list.size()); }
    std::unique_ptr<OL9_Exception> Item(int i) const;  // 1-based

private:
    std::vector<OlExceptionData> m_list;
};

// The attachments of a mail item, in the order added.
class OL9_Attachments {
public:
    struct Attachment {
        std::string displayName;  // CP932
        long position = 0;
        std::string data;
    };
    int GetCount() const { return int(m_list.size()); }
    // Copies the file at source (a UTF-8 path) into the item, by value (type 1) only; throws
    // COutlookAutomationError when the type is another, the file cannot be read, is larger
    // than kOlMaxAttachmentBytes, or the item holds kOlMaxAttachments already.
    void Add(const std::string& source, int type, long position, const std::string& displayName);
    const Attachment& Item(int i) const { return m_list.at(size_t(i - 1)); }  // 1-based

private:
    std::vector<Attachment> m_list;
};

// One mail; texts in CP932. Saved as a MIME message (written with GMime) into the folder's
// Maildir "new", dated when saved; the sent-on-behalf-of name is its From.
class OL9_MailItem {
public:
    explicit OL9_MailItem(std::string folder) : m_folder(std::move(folder)) {}
    void SetSubject(const std::string& v) { m_subject = v; }
    void SetBody(const std::string& v) { m_body = v; }
    void SetMessageClass(const std::string& v) { m_messageClass = v; }
    void SetSentOnBehalfOfName(const std::string& v) { m_onBehalfOf = v; }
    void SetTo(const std::string& v) { m_to = v; }
    void SetCc(const std::string& v) { m_cc = v; }
    void SetBcc(const std::string& v) { m_bcc = v; }
    const std::string& GetSubject() const { return m_subject; }
    const std::string& GetBody() const { return m_body; }
    const std::string& GetMessageClass() const { return m_messageClass; }
    const std::string& GetSentOnBehalfOfName() const { return m_onBehalfOf; }
    const std::string& GetTo() const { return m_to; }
    const std::string& GetCc() const { return m_cc; }
    const std::string& GetBcc() const { return m_bcc; }
    OL9_Attachments& GetAttachments() { return m_attachments; }
    // Writes the message; throws COutlookAutomationError when it cannot be built or written.
    // Returns the file's path.
    std::string Save();

private:
    std::string m_folder;
    std::string m_subject, m_body, m_messageClass, m_onBehalfOf, m_to, m_cc, m_bcc;
    OL9_Attachments m_attachments;
};
