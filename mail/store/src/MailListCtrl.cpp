/*
 * Shows the mails of one folder as rows, and loads, saves, sorts, edits and drags them. The
 * records belong to m_box; a row holds only a raw pointer to its record as item data, and its
 * texts are made from the record on request. Sorting therefore reorders rows and leaves the box
 * alone, while removing a mail has to take out both the row and the record. Edits set bits in
 * m_nChanges, which SaveIfChanged reads to decide whether to write the file. The classes at the
 * end supply names, columns and file paths for the kinds of folder.
 */
#include "mailstore/MailListCtrl.h"

#include "mailstore/FolderTree.h"
#include "mailstore/MailDropData.h"
#include "mailstore/MailStoreArt.h"
#include "mailstore/MailStoreStrings.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/DragDrop.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/SettingsSave.h"
#include "vxext/VxStrUtil.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QHeaderView>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace vxmaillist {

// Byte-wise comparison ignoring ASCII case: <0, 0, >0.
int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The comparison of a sort key's absolute value.
// The sort key of each column: the comparison of CompareBy that orders what it shows.
constexpr int kColumnSortKeys[CMailListCtrl::kColumnCount] = {1, 3, 4, 5, 6, 7};

// Takes the key without its sign; the caller applies the direction. A key not listed, such as 2,
// makes all records equal, so a stable sort leaves their order as it was.
int CompareBy(int key, const CMailRecord& a, const CMailRecord& b)
{
    switch (key) {
    case 1: return a.m_nKind < b.m_nKind ? -1 : a.m_nKind > b.m_nKind;
    case 3: return a.m_nStatus < b.m_nStatus ? -1 : a.m_nStatus > b.m_nStatus;
    case 4: return CompareNoCase(a.m_mail.GetFrom(), b.m_mail.GetFrom());
    case 5: return CompareNoCase(a.m_mail.GetTo(), b.m_mail.GetTo());
    case 6: return a.m_mail.GetDate().Compare(b.m_mail.GetDate());
    case 7: return CompareNoCase(a.m_mail.GetSubject(), b.m_mail.GetSubject());
    default: return 0;
    }
}

// Bytes of BodyPreview(body) without making it: the body without line breaks, or the cut
// plus "..." when longer (the cut may end one byte early at a double-byte character).
size_t PreviewBytes(const std::string& body)
{
    size_t kept = 0;
    // Stops at the first byte over the limit, so a very long body costs no more than a short one.
    for (char ch : body)
        if (ch != '\r' && ch != '\n' && ++kept > CMailListCtrl::kPreviewBytes)
            return CMailListCtrl::kPreviewBytes + 3;
    return kept;
}

// A sort key that compares as CompareBy does for the numeric keys (kind, status, date):
// each pair of int fields packed into one int64 so that the order stays exact for any values.
struct RowSortKey {
    int64_t k[3] = {};
    CMailRecord* record = nullptr;
};

// Low is moved up by 2^31 into 0..2^32-1, less than one step of high, so it decides only between
// equal highs: (5, -1) stays below (5, 0), and (4, INT32_MAX) below both. The extremes just fit an
// int64, and multiplying instead of shifting suits a negative high.
int64_t PackPair(int high, int low)
{
    return int64_t(high) * (int64_t(1) << 32) + (int64_t(low) - int64_t(INT32_MIN));
}

// Fields that the key doesn't use stay 0 and so compare equal. A date fills all three, from year
// and month down to minute and second, in order of weight.
RowSortKey NumericKey(int key, CMailRecord* r)
{
    RowSortKey out;
    out.record = r;
    if (key == 1)
        out.k[0] = r->m_nKind;
    else if (key == 3)
        out.k[0] = r->m_nStatus;
    else if (key == 6) {
        const CMailTime& t = r->m_mail.GetDate();
        out.k[0] = PackPair(t.GetYear(), t.GetMonth());
        out.k[1] = PackPair(t.GetDay(), t.GetHour());
        out.k[2] = PackPair(t.GetMinute(), t.GetSecond());
    }
    return out;
}

} // namespace vxmaillist

CMailListCtrl::CMailListCtrl(const std::string& kindName, CProfile* profile, QWidget* parent)
    : CSpecListBase(CSpecChar::DoCoMo, parent), m_pProfile(profile)
{
    // Without a kind name there is no section, and the sort key and date format are neither read
    // from the profile nor written to it.
    if (!kindName.empty())
        m_strSection = "MailBox" + kindName;
    if (m_pProfile && !m_strSection.empty()) {
        m_nSortKey = m_pProfile->GetProfileInt(m_strSection, "SortBy", kDefaultSortKey);
        m_nDateFormat = m_pProfile->GetProfileInt(m_strSection, "DateTimeFormat", kDefaultDateFormat);
    }
    SetRestrictIcons(true);
    SetShowSelectionAlways(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    header()->setResizeContentsPrecision(1000);
    m_rowIcons = mailart::LoadRowIcons();
    setIconSize(QSize(mailart::kCellSize, mailart::kCellSize));
}

CMailListCtrl::~CMailListCtrl()
{
    if (m_pProfile && !m_strSection.empty()) {
        (void)m_pProfile->WriteProfileInt(m_strSection, "SortBy", m_nSortKey);
        (void)m_pProfile->WriteProfileInt(m_strSection, "DateTimeFormat", m_nDateFormat);
    }
}

// To be called once the object is fully constructed: from the base constructor, the GetColumns of
// CSentListCtrl would not be reached. The profile's sort key is already in place by then, so the
// header can show its arrow.
void CMailListCtrl::InitControl()
{
    const std::vector<int> ids = GetColumns();
    QStringList titles;
    for (int id : ids)
        if (id >= 0)
            titles << Cp932ToQString(CStringTable::Current().Get(unsigned(id)));
    setColumnCount(int(titles.size()));
    setHeaderLabels(titles);
    GetSortHeader()->SetSortImage(ColumnOfSortKey(m_nSortKey), m_nSortKey > 0);
    GetSortHeader()->setSectionsClickable(true);  // a click sorts (SortItems)
    QFont headerFont = font();
    headerFont.setWeight(QFont::Normal);
    header()->setFont(headerFont);
    setAcceptDrops(WantsDropTarget());
    viewport()->setAcceptDrops(WantsDropTarget());
    AdjustColumnWidths(false);
}

std::vector<int> CMailListCtrl::GetColumns() const
{
    using namespace mailstore;
    return {IDS_COL1_TYPE, IDS_COL1_STATUS, IDS_COL1_SENDER, IDS_COL1_TO, IDS_COL1_DATE, IDS_COL1_SUBJECT, -1};
}

// A folder set for this list goes before the program-wide one.
std::string CMailListCtrl::GetMailDataFolder() const
{
    return m_strDataFolder.empty() ? ::GetMailDataFolder() : m_strDataFolder;
}

// An empty result means that the list has no file: LoadFile then loads nothing, SaveFolder fails,
// and SaveIfChanged drops the change flags instead of trying.
std::string CMailListCtrl::GetFilePath() const
{
    // Only a name the folder-name check accepts names a file in the folder.
    if (m_strFolderName.empty() || !CMailFolderTree::IsValidFolderName(m_strFolderName))
        return {};
    const std::string folder = GetMailDataFolder();
    return folder.empty() ? std::string() : folder + "/" + cp932::ToUtf8(m_strFolderName) + ".zml";
}

std::string CMailListCtrl::SystemFilePath(const char* fileName) const
{
    const std::string folder = GetMailDataFolder();
    return folder.empty() ? std::string() : folder + "/" + fileName;
}

// Writes the whole box whether or not anything changed. On failure the change flags stay set, so a
// later SaveIfChanged tries again.
bool CMailListCtrl::SaveFolder()
{
    const std::string path = GetFilePath();
    if (path.empty())
        return false;
    const bool exists = vxfs::FileExists(path);
    // An empty folder that never had a file needs none; this is a success that leaves m_nChanges
    // untouched.
    if (m_box.GetCount() == 0 && !exists)
        return true;
    // The file on disk could not be read in full, so the box may lack some of its mails. It is put
    // aside before being overwritten, and if that fails the save is refused and the file stays.
    if (m_bLoadFailed && exists) {
        errno = 0;
        if (vxfs::KeepAside(path).empty()) {
            m_nSaveError = errno;
            return false;
        }
        m_bLoadFailed = false;
    }
    if (!SaveMailBoxFile(m_box, path, &m_nSaveError))
        return false;
    m_nChanges = changeNone;
    return true;
}

bool CMailListCtrl::SaveIfChanged()
{
    if (m_nChanges != changeNone && GetFilePath().empty())
        m_nChanges = changeNone;  // no file to keep it in (Trash, Search Results, no folder)
    if (m_nChanges == changeNone)
        return true;
    if (!SaveFolder())
        return false;
    // Needed although SaveFolder clears the flags after writing: its early return for an empty box
    // without a file does not.
    m_nChanges = changeNone;
    return true;
}

// The pointer is valid only as long as m_box holds the record, so a row must never outlive its
// record.
CMailRecord* CMailListCtrl::GetRecord(int row) const
{
    return reinterpret_cast<CMailRecord*>(GetItemData(row));
}

// The absolute value names the comparison and the sign the direction: 6 sorts by date with the
// oldest first, -6 with the newest first.
void CMailListCtrl::SetSortKey(int key)
{
    m_nSortKey = key;
    // On disk at once: a killed program keeps the order the user chose.
    if (m_pProfile && !m_strSection.empty()) {
        (void)m_pProfile->WriteProfileInt(m_strSection, "SortBy", m_nSortKey);
        VxSaveSettings(this);
    }
    GetSortHeader()->SetSortImage(ColumnOfSortKey(key), key > 0);
    SortRows();
}

// Returns false both for a missing file and for one that fails to load; only the second can set
// m_bLoadFailed, which guards the file in SaveFolder.
bool CMailListCtrl::LoadFile(const std::string& path)
{
    if (path.empty() || !vxfs::FileExists(path))
        return false;
    try {
        LoadMailBoxFile(m_box, path);
    } catch (...) {
        // The empty file of a new folder holds nothing to keep aside.
        std::error_code ec;
        // A file whose size can't be read counts as damaged too.
        m_bLoadFailed = std::filesystem::file_size(path, ec) != 0 || ec;
        return false;
    }
    return true;
}

// Fills the list from its own file, or from morvanFolder when one is given. Edits not yet saved
// are lost, since rows, box and change flags all start afresh.
bool CMailListCtrl::Reload(const std::string& morvanFolder)
{
    setUpdatesEnabled(false);
    m_bRowsComplete = false;
    // Rows go before the records they point to.
    DeleteAllItems();
    m_box.RemoveAll();
    m_bLoadFailed = false;
    // An import leaves the box unlike the list's file.
    m_nChanges = morvanFolder.empty() ? changeNone : changeAdded;
    const std::string path = morvanFolder.empty() ? GetFilePath() : std::string();
    const bool ok = morvanFolder.empty() ? LoadFile(path) : ImportMorvanFolder(morvanFolder);

    std::vector<CMailRecord*> records;
    records.reserve(size_t(m_box.GetCount()));
    for (int i = 0; i < m_box.GetCount(); ++i)
        records.push_back(m_box.GetAt(i));
    SetRecordRows(SortedRecords(std::move(records)));
    AdjustColumnWidths(false);
    m_bRowsComplete = true;
    RebuildBoldRows();
    setUpdatesEnabled(true);
    // Comes last because the message box runs an event loop, during which the list may be painted
    // and used; by now its rows are complete and updates are on again. After an import path is
    // empty, so the list's own file is not touched here.
    if (m_bLoadFailed && !path.empty())
        KeepDamagedFile(path);
    return ok;
}

// Tells the user about the damage and tries to preserve the file at once. If no copy can be made,
// m_bLoadFailed stays set and SaveFolder tries again before it overwrites anything.
void CMailListCtrl::KeepDamagedFile(const std::string& path)
{
    // The file as it was goes aside untouched; the folder goes on in a copy of it until saved.
    errno = 0;
    const std::string kept = vxfs::KeepAside(path);
    // Taken before copy_file below, which may change errno; EIO stands in when KeepAside left no
    // error number.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    if (!kept.empty()) {
        m_bLoadFailed = false;  // the bytes are safe: the next save just replaces the file
        std::error_code ec;
        std::filesystem::copy_file(kept, path, ec);
    }
    const int count = m_box.GetCount();
    const auto fileName = [](const std::string& p) { return QFile::decodeName(p.substr(p.find_last_of('/') + 1).c_str()); };
    QString text = QStringLiteral("%1: the file %2 is damaged or is not a mail folder; %3 could be read.")
                       .arg(Cp932ToQString(GetName()), fileName(path),
                            count == 1 ? QStringLiteral("1 mail") : QStringLiteral("%1 mails").arg(count));
    text += kept.empty() ? QStringLiteral("\nNo copy of it could be made (%1): it is renamed aside before the folder is saved.").arg(reason)
                         : QStringLiteral("\nThe file as it was is kept as %1.").arg(fileName(kept));
    VxMessageBoxQt(text, MB_OK | MB_ICONEXCLAMATION, this);
}

// PreviewBytes predicts the length of this text from the body alone, so a change to the limit, the
// dots or the handling of line breaks must be made in both.
std::string CMailListCtrl::BodyPreview(const std::string& body)
{
    const std::string flat = CVxStrUtil::EliminateReturnCode(body);
    if (flat.size() <= kPreviewBytes)
        return flat;
    return CVxStrUtil::StrCpyMax(flat, kPreviewBytes) + "...";
}

// The type column has no text and falls to the default; GetItemIcon supplies its picture. The text
// of the subject column is the start of the body.
std::string CMailListCtrl::RowText(const CMailRecord& record, int column) const
{
    switch (column) {
    case colStatus: return record.GetStatusText();
    case colSender: return record.m_mail.GetFrom();
    case colTo: return record.m_mail.GetTo();
    case colDate: return record.GetDateText(m_nDateFormat);
    case colSubject: return BodyPreview(record.m_mail.GetBody());
    default: return {};
    }
}

std::string CMailListCtrl::GetItemText(int row, int column) const
{
    // Texts are made from the record when asked for, never stored.
    const CMailRecord* record = GetRecord(row);
    if (!record || column < 0 || column >= columnCount())
        return {};
    return RowText(*record, column);
}

QIcon CMailListCtrl::GetItemIcon(int row) const
{
    const CMailRecord* record = GetRecord(row);
    // A kind without an icon of its own, negative or past the loaded icons, gives an empty icon
    // instead of an index out of range.
    if (!record || record->m_nKind < 0 || size_t(record->m_nKind) >= m_rowIcons.size())
        return {};
    return m_rowIcons[size_t(record->m_nKind)];
}

// Replaces all rows in one call. The bold rows are kept by row number and are not updated here, so
// the caller has to run RebuildBoldRows afterwards.
void CMailListCtrl::SetRecordRows(const std::vector<CMailRecord*>& records)
{
    std::vector<intptr_t> data;
    data.reserve(records.size());
    for (CMailRecord* r : records)
        data.push_back(reinterpret_cast<intptr_t>(r));
    SetAllItems(data);
}

// The box takes ownership first, then the row gets the pointer. The mail appears at the given row
// whatever the sort order is, until the next sort.
void CMailListCtrl::AddRecord(int row, std::unique_ptr<CMailRecord> record)
{
    CMailRecord* r = m_box.Add(std::move(record));
    InsertItem(row, {}, reinterpret_cast<intptr_t>(r));
    m_nChanges |= changeAdded;
    RebuildBoldRows();
}

void CMailListCtrl::AddRecords(int row, std::vector<std::unique_ptr<CMailRecord>> records)
{
    for (std::unique_ptr<CMailRecord>& record : records) {
        CMailRecord* r = m_box.Add(std::move(record));
        // Counting row up keeps the order given: three records added at row 5 land in rows 5, 6
        // and 7. The bold rows are rebuilt once, after the last of them.
        InsertItem(row++, {}, reinterpret_cast<intptr_t>(r));
        m_nChanges |= changeAdded;
    }
    RebuildBoldRows();
}

// For a record that was altered in place: nothing is copied, as the row reads its texts from the
// record. It marks the folder as changed, and RebuildBoldRows also repaints the view.
void CMailListCtrl::RefreshRow(int row)
{
    if (!GetRecord(row))
        return;
    m_nChanges |= changeAdded;
    RebuildBoldRows();
}

// Takes the mail out of the list and gives it to the caller, or returns null if the row has no
// record.
std::unique_ptr<CMailRecord> CMailListCtrl::DetachRow(int row)
{
    CMailRecord* record = GetRecord(row);
    if (!record)
        return nullptr;
    // The row goes first, so that no row points to a record the box has given away.
    DeleteItem(row);
    m_nChanges |= changeRemoved;
    std::unique_ptr<CMailRecord> out;
    // Rows and box positions differ once the list is sorted, so the record is looked up by its
    // address.
    for (int i = 0; i < m_box.GetCount(); ++i)
        if (m_box.GetAt(i) == record) {
            out = m_box.Detach(i);
            break;
        }
    RebuildBoldRows();
    return out;
}

void CMailListCtrl::DeleteRow(int row)
{
    DetachRow(row).reset();
}

// Works in two passes: rows first, noting their records, then one walk through the box. This
// spares a search of the box for each deleted mail, as DetachRow would need.
void CMailListCtrl::DeleteSelected()
{
    std::set<CMailRecord*> doomed;
    // From the bottom up, so that a deletion shifts only rows already visited; the loop over the
    // box below runs backwards for the same reason.
    for (int row = GetItemCount() - 1; row >= 0; --row)
        if (IsItemSelected(row)) {
            doomed.insert(GetRecord(row));
            DeleteItem(row);
            m_nChanges |= changeRemoved;
        }
    for (int i = m_box.GetCount() - 1; i >= 0; --i)
        if (doomed.count(m_box.GetAt(i)))
            m_box.Detach(i).reset();
    RebuildBoldRows();
}

// The row given as except gets the opposite state. With five rows, (true, 0) selects rows 1 to 4
// and makes row 1 current, and (false, 2) selects only row 2 and makes it current. An except
// outside the rows is ignored.
void CMailListCtrl::SelectAll(bool select, int except)
{
    QItemSelectionModel* model = selectionModel();
    const int count = GetItemCount();
    if (select && count > 0)
        model->select(QItemSelection(IndexOfRow(0), IndexOfRow(count - 1)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        model->clearSelection();
    if (except >= 0 && except < count)
        SetItemSelected(except, !select);
    // NoUpdate moves the current row without disturbing the selection just made. With a single
    // row, min keeps the index at 0.
    if (select && count > 0)
        model->setCurrentIndex(IndexOfRow(except == 0 ? std::min(1, count - 1) : 0), QItemSelectionModel::NoUpdate);
    else if (except >= 0 && except < count)
        model->setCurrentIndex(IndexOfRow(except), QItemSelectionModel::NoUpdate);
}

// Searches in the order shown and returns the first match, or -1.
int CMailListCtrl::FindSameMail(const CMailRecord& record) const
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetRecord(row)->IsSameMail(record))
            return row;
    return -1;
}

// Adds copies, so box owns its mails independently of this list. What box held before stays in it
// and is not counted in the result.
int CMailListCtrl::CollectMatching(const std::function<bool(const CMailRecord&)>& criterion, CMailBox& box) const
{
    int copied = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        const CMailRecord& r = *GetRecord(row);
        if (criterion(r)) {
            box.Add(std::make_unique<CMailRecord>(r));
            ++copied;
        }
    }
    return copied;
}

void CMailListCtrl::SetDateFormat(int format)
{
    m_nDateFormat = format;
    // Written where it is taken; the caller saves once for all its lists.
    if (m_pProfile && !m_strSection.empty())
        (void)m_pProfile->WriteProfileInt(m_strSection, "DateTimeFormat", m_nDateFormat);
    RefreshItems();
    AdjustColumnWidths(true);
}

// Makes each visible column as wide as its title or its widest text, whichever is wider. Lengths
// in bytes are cheap to get and pick the candidates; only those are measured in pixels. Columns
// before colStatus get the width of their title.
void CMailListCtrl::AdjustColumnWidths(bool redraw)
{
    if (redraw)
        setUpdatesEnabled(false);
    // Measured in bold, the widest a row is drawn.
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics fm(bold);
    std::vector<int> widths(size_t(columnCount()), 0);
    for (int c = 0; c < columnCount(); ++c)
        widths[size_t(c)] = QFontMetrics(header()->font()).horizontalAdvance(GetColumnTitle(c)) + 2 * kTextIndent + 16;
    const int rowWidthExtra = kTextIndent + 6;
    // Each column measures only its longest texts (by bytes): measuring every row of a large
    // folder took seconds, and a text far shorter than the longest is not the widest.
    constexpr size_t kMeasuredTexts = 64;
    const int lastColumn = std::min<int>(kColumnCount, columnCount());
    const int rows = GetItemCount();
    // Caches of text lengths, so a status or a day that many mails share is formatted once.
    std::map<int, size_t> statusBytes;  // by status value: few distinct ones
    std::map<std::tuple<int, int, int, bool>, size_t> dateBytes;
    const std::string dateFormat = LoadStringId(mailstore::IDS_DATE_FORMAT);
    for (int c = colStatus; c < lastColumn; ++c) {
        std::vector<std::pair<size_t, int>> longest;  // (bytes, row), a min-heap
        for (int row = 0; row < rows; ++row) {
            const CMailRecord& r = *GetRecord(row);
            size_t bytes = 0;
            switch (c) {
            case colStatus: {
                auto [at, added] = statusBytes.try_emplace(r.m_nStatus, 0);
                if (added)
                    at->second = r.GetStatusText().size();
                bytes = at->second;
                break;
            }
            case colSender: bytes = r.m_mail.GetFrom().size(); break;
            case colTo: bytes = r.m_mail.GetTo().size(); break;
            case colDate: {
                // The length of a formatted date depends on the day (names, year digits) and on
                // morning or afternoon, never on the hour's, minute's or second's value.
                const CMailTime& t = r.m_mail.GetDate();
                auto [at, added] = dateBytes.try_emplace({t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour() >= 12}, 0);
                if (added)
                    at->second = t.FormatTime(dateFormat).size();
                bytes = at->second;
                break;
            }
            case colSubject: bytes = vxmaillist::PreviewBytes(r.m_mail.GetBody()); break;
            default: break;
            }
            if (longest.size() < kMeasuredTexts) {
                longest.emplace_back(bytes, row);
                std::push_heap(longest.begin(), longest.end(), std::greater<>());
            } else if (bytes > longest.front().first) {
                std::pop_heap(longest.begin(), longest.end(), std::greater<>());
                longest.back() = {bytes, row};
                std::push_heap(longest.begin(), longest.end(), std::greater<>());
            }
        }
        for (const auto& [bytes, row] : longest)
            widths[size_t(c)] = std::max(widths[size_t(c)], TextExtent(fm, RowText(*GetRecord(row), c)) + rowWidthExtra);
    }
    for (int c = 0; c < columnCount(); ++c) {
        const bool hidden = std::find(m_hiddenColumns.begin(), m_hiddenColumns.end(), c) != m_hiddenColumns.end();
        setColumnHidden(c, hidden);
        if (!hidden)
            header()->resizeSection(c, widths[size_t(c)]);
    }
    if (redraw)
        setUpdatesEnabled(true);
}

// Puts count copies of the selected mail at its row, pushing the original down. With stamp, each
// copy gets the time appended to its body and an origin of 0, which shows it in bold.
void CMailListCtrl::DuplicateMail(int count, bool stamp)
{
    const int row = GetSelectedIndex();
    if (row < 0)
        return;
    // Copied by value because after the first AddRecord this row holds the new copy, whose body
    // may already carry a stamp.
    const CMailRecord source = *GetRecord(row);
    for (int i = 0; i < count; ++i) {
        auto copy = std::make_unique<CMailRecord>(source);
        if (stamp) {
            const QDateTime now = QDateTime::currentDateTime();
            const QDate d = now.date();
            const QTime t = now.time();
            char text[64];
            std::snprintf(text, sizeof text, " %04d/%02d/%02d %02d%02d%02d %d", d.year(), d.month(), d.day(), t.hour(),
                          t.minute(), t.second(), int(QDateTime::currentMSecsSinceEpoch() & 0x7FFFFFFF));
            copy->m_mail.SetBody(copy->m_mail.GetBody() + text);
            copy->m_nOrigin = 0;
        }
        AddRecord(row, std::move(copy));
    }
}

// Bold rows are kept by number, so each insertion, removal or sort must be followed by this call,
// or the wrong rows are drawn bold. Every row must have a record by then.
void CMailListCtrl::RebuildBoldRows()
{
    std::vector<int32_t>& bold = BoldRows();
    bold.clear();
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetRecord(row)->m_nOrigin == 0)
            bold.push_back(row);  // ascending already
    viewport()->update();
}

// Returns the records in the order of m_nSortKey without touching rows or box. Kind, status and
// date compare prepared integers; the text columns go through CompareBy.
std::vector<CMailRecord*> CMailListCtrl::SortedRecords(std::vector<CMailRecord*> records) const
{
    const int key = std::abs(m_nSortKey);
    const bool descending = m_nSortKey < 0;
    if (key == 1 || key == 3 || key == 6) {
        // Numeric keys are taken out once and sorted beside their records.
        std::vector<vxmaillist::RowSortKey> keys;
        keys.reserve(records.size());
        for (CMailRecord* r : records)
            keys.push_back(vxmaillist::NumericKey(key, r));
        std::stable_sort(keys.begin(), keys.end(), [descending](const auto& a, const auto& b) {
            // Descending swaps the operands instead of reversing the result, so equal records keep
            // their previous order in both directions: statuses 2a, 1, 2b become 2a, 2b, 1.
            return descending ? std::lexicographical_compare(b.k, b.k + 3, a.k, a.k + 3)
                              : std::lexicographical_compare(a.k, a.k + 3, b.k, b.k + 3);
        });
        for (size_t i = 0; i < keys.size(); ++i)
            records[i] = keys[i].record;
        return records;
    }
    std::stable_sort(records.begin(), records.end(), [key, descending](const CMailRecord* a, const CMailRecord* b) {
        const int c = vxmaillist::CompareBy(key, *a, *b);
        return descending ? c > 0 : c < 0;
    });
    return records;
}

// Sorts the rows as they stand now, so mails that tie on the new key stay in the order of the
// previous sort.
void CMailListCtrl::SortRows()
{
    std::vector<CMailRecord*> records;
    std::set<CMailRecord*> selected;
    records.reserve(size_t(GetItemCount()));
    for (int row = 0; row < GetItemCount(); ++row)
        records.push_back(GetRecord(row));
    // The selection is remembered by record, while records is still indexed by the old rows; after
    // the sort the same index means another mail.
    for (int row : GetSelectedItems())
        selected.insert(records[size_t(row)]);
    records = SortedRecords(std::move(records));
    setUpdatesEnabled(false);
    SetRecordRows(records);
    // The selection follows its records, as runs of rows.
    QItemSelection again;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (!selected.count(records[size_t(row)]))
            continue;
        // Extends the run as far as selected rows follow each other: rows 2, 3, 4 and 7 become the
        // ranges 2 to 4 and 7 to 7, which keeps the selection small in a large folder.
        int last = row;
        while (last + 1 < GetItemCount() && selected.count(records[size_t(last + 1)]))
            ++last;
        again.select(IndexOfRow(row), IndexOfRow(last));
        row = last;
    }
    if (!again.isEmpty())
        selectionModel()->select(again, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    setUpdatesEnabled(true);
    RebuildBoldRows();
}

// Returns the ascending key, so column 4 gives 6, or 0 for a column that can't be sorted.
int CMailListCtrl::SortKeyOfColumn(int column)
{
    return column >= 0 && column < kColumnCount ? vxmaillist::kColumnSortKeys[column] : 0;
}

// The reverse of SortKeyOfColumn, ignoring the direction: 6 and -6 both give column 4. A key
// without a column, such as 0 or 2, gives -1.
int CMailListCtrl::ColumnOfSortKey(int key)
{
    for (int column = 0; column < kColumnCount; ++column)
        if (key != 0 && vxmaillist::kColumnSortKeys[column] == std::abs(key))
            return column;
    return -1;
}

void CMailListCtrl::SortItems(int column, bool ascending)
{
    const int key = SortKeyOfColumn(column);
    if (key != 0)
        SetSortKey(ascending ? key : -key);
}

void CMailListCtrl::DrawRowHook(QPainter&, int row, intptr_t itemData) const
{
    const auto* record = reinterpret_cast<const CMailRecord*>(itemData);
    // The control has one character set at a time, so it is switched when a record asks for a
    // different one; neighbouring rows of the same set cause no new object. A value outside 0 to 3
    // leaves the current set in use. The cast is needed because the hook is const.
    if (record && record->m_nPictSet >= 0 && record->m_nPictSet <= 3 && GetSpecChar()
        && GetSpecChar()->GetSpecCharType() != record->m_nPictSet)
        const_cast<CMailListCtrl*>(this)->SetSpecChar(std::make_unique<CSpecChar>(record->m_nPictSet));
    (void)row;
}

// Reads the mails into a box of its own first, then moves them to the top of the list. Returns how
// many were added.
int CMailListCtrl::DropEmails(const QMimeData& data)
{
    const CMailDropData drop(data);
    if (!drop.IsEmailPresent())
        return 0;
    CMailBox dropped;
    vxtext::FoldNotice notice;
    drop.ReadMails(data, dropped, &notice);
    const int n = dropped.GetCount();
    // Each mail goes in at row 0, so the last is added first: A, B and C end up in that order.
    // Detaching from the end also leaves the remaining indexes as they were.
    for (int i = n - 1; i >= 0; --i)
        AddRecord(0, dropped.Detach(i));
    AdjustColumnWidths(true);
    if (!notice.Empty())
        VxMessageBoxQt(notice.Text(), MB_OK | MB_ICONINFORMATION, this);
    return n;
}

void CMailListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CMailListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (WantsDropTarget() && CMailDropData(*event->mimeData()).IsEmailPresent()) {
        // Answers with a copy even when the source proposes a move, so the source has no cause to
        // delete its mails.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMailListCtrl::dropEvent(QDropEvent* event)
{
    if (!WantsDropTarget() || !CMailDropData(*event->mimeData()).IsEmailPresent()) {
        event->ignore();
        return;
    }
    const int added = DropEmails(*event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Runs after the event is accepted and the mails are in the list, and not at all if none could
    // be read.
    if (added > 0 && m_onDrop)
        m_onDrop();
}

// Writes each selected mail as an .eml file into a temporary folder and offers those files for
// dragging. Returns null if nothing is selected or the folder can't be used.
std::unique_ptr<QMimeData> CMailListCtrl::MakeDragData()
{
    const std::vector<int> rows = GetSelectedItems();
    if (rows.empty())
        return nullptr;
    if (!m_pTempFolder)
        m_pTempFolder = std::make_unique<CVxTempFolder>("~VX~");
    if (!m_pTempFolder->IsValid())
        return nullptr;
    std::error_code ec;
    // Clears the files of the previous drag. They are left in place when a drag ends, so a target
    // that reads them late still finds them.
    for (const auto& entry : std::filesystem::directory_iterator(m_pTempFolder->GetPath(), ec))
        if (entry.is_regular_file(ec))
            std::filesystem::remove(entry.path(), ec);

    std::set<std::string> taken;
    std::vector<std::string> paths;
    for (int row : rows) {
        const CMailRecord& record = *GetRecord(row);
        const std::string base = CVxPathUtil::GetValidFileName(record.m_mail.GetSubject(), "VxMail");
        std::string name = base;
        // Names are compared in lower case, so files don't collide where the file system ignores
        // case: "Re", "RE" and "re" become "Re", "RE(1)" and "re(2)".
        for (int n = 1; taken.count(cp932::ToLowerAscii(name)); ++n)
            name = base + "(" + std::to_string(n) + ")";
        taken.insert(cp932::ToLowerAscii(name));
        const std::string path = m_pTempFolder->GetPath() + "/" + cp932::ToUtf8(name + ".eml");
        // A mail that can't be written is left out of the drag; the others still go.
        if (record.WriteMime(path))
            paths.push_back(path);
    }
    auto mime = std::make_unique<QMimeData>();
    const std::string listName = GetName();
    std::vector<uint8_t> block(listName.begin(), listName.end());
    block.push_back(0);
    // This block lets CMailDropData recognise a drag that comes from a mail list. It holds the
    // list's name, ended by a zero byte.
    VxSetPrivateBlock(*mime, CMailDropData::kPrivateFormat, block);
    VxSetDropFiles(*mime, paths);
    return mime;
}

void CMailListCtrl::startDrag(Qt::DropActions)
{
    if (!CanDragOut())
        return;
    std::unique_ptr<QMimeData> data = MakeDragData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The QDrag takes ownership of the data, hence the release.
    drag->setMimeData(data.release());
    // The result is not used, so this list removes no mails here even if the target reports a
    // move.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// Both files are read into the same box, and either one is enough for success. Their results are
// stored before being tested, so the second is read even when the first succeeded. The archive is
// tried only if both fail.
bool CMailListCtrl::ImportMorvan(const std::string& folder, bool sent, const char* archiveName)
{
    const bool zml = m_box.ReadMorvanFile(folder + "/morvan.zml", sent);
    const bool msg = m_box.ReadMorvanFile(folder + "/morvan.msg", sent);
    if (zml || msg)
        return true;
    return LoadFile(folder + "/" + archiveName);
}

// ---- the five kinds

CReceivedListCtrl::CReceivedListCtrl(CProfile* profile, QWidget* parent) : CMailListCtrl("Received", profile, parent)
{
    SetHiddenColumns({colTo});
}

std::string CReceivedListCtrl::GetName() const
{
    return CStringTable::Current().Get(mailstore::IDS_FOLDER_INBOX);
}

bool CReceivedListCtrl::IsSystemFileName(const std::string& name) const
{
    return vxfs::EqualsNoCase(name, "~Sys~inbox");
}

bool CReceivedListCtrl::ImportMorvanFolder(const std::string& folder)
{
    return ImportMorvan(folder, false, "morvan_inbox.zml");
}

// A fixed file in the data folder, independent of m_strFolderName and its check.
std::string CReceivedListCtrl::GetFilePath() const
{
    return SystemFilePath(kInboxFileName);
}

CSentListCtrl::CSentListCtrl(CProfile* profile, QWidget* parent) : CMailListCtrl("Sent", profile, parent)
{
    SetHiddenColumns({colSender});
}

std::string CSentListCtrl::GetName() const
{
    return CStringTable::Current().Get(mailstore::IDS_FOLDER_OUTBOX);
}

bool CSentListCtrl::IsSystemFileName(const std::string& name) const
{
    return vxfs::EqualsNoCase(name, "~Sys~outbox");
}

// Other titles for the same six columns in the same order; RowText and the sort keys go by column
// position, so the order must match the base.
std::vector<int> CSentListCtrl::GetColumns() const
{
    using namespace mailstore;
    return {IDS_COL2_TYPE, IDS_COL2_STATUS, IDS_COL2_SENDER, IDS_COL2_TO, IDS_COL2_DATE, IDS_COL2_SUBJECT, -1};
}

bool CSentListCtrl::ImportMorvanFolder(const std::string& folder)
{
    return ImportMorvan(folder, true, "morvan_outbox.zml");
}

std::string CSentListCtrl::GetFilePath() const
{
    return SystemFilePath(kOutboxFileName);
}

// GetFilePath is not overridden here or in CFilterListCtrl, so without a folder name these lists
// have no file and their mails last only as long as the list.
CTrashListCtrl::CTrashListCtrl(CProfile* profile, QWidget* parent) : CMailListCtrl("Trash", profile, parent) {}

std::string CTrashListCtrl::GetName() const
{
    return CStringTable::Current().Get(mailstore::IDS_FOLDER_TRASH);
}

CFilterListCtrl::CFilterListCtrl(CProfile* profile, QWidget* parent) : CMailListCtrl("Filter", profile, parent) {}

std::string CFilterListCtrl::GetName() const
{
    return CStringTable::Current().Get(mailstore::IDS_FOLDER_SEARCH);
}

// The file comes from the base GetFilePath, so the folder name has to be set before Reload or a
// save.
CUserListCtrl::CUserListCtrl(CProfile* profile, QWidget* parent) : CMailListCtrl("User", profile, parent) {}

// Changes one row and leaves the rest of the selection alone. Selecting also makes the row current
// and scrolls to it; deselecting clears the current row only if it was this one. A row out of
// range is ignored.
void ListSelectItem(CMailListCtrl& list, int row, bool select)
{
    if (row < 0 || row >= list.GetItemCount())
        return;
    list.SetItemSelected(row, select);
    const QModelIndex index = list.IndexOfRow(row);
    if (select) {
        list.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        list.scrollTo(index);
    } else if (list.currentIndex().row() == row) {
        list.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}
