/*
 * Holds one calendar list with its path and modified flag, and carries out the file, exchange and
 * item commands on it. New and Open first pass through SaveModified, which can stop them, and then
 * replace the contents and have the views set themselves up again. Item edits change the list, set
 * the modified flag and send the views a hint; the view that made the edit is passed as sender and
 * skipped. Loading and saving share one layout, a counted signature followed by the list. Reading
 * from a phone or Outlook goes through a replaceable exchange object, with a built-in one that
 * only shows a message.
 */
#include "calendar/VxScheduleDoc.h"

#include "calendar/ScheduleText.h"
#include "core/Archive.h"
#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cstring>

namespace {

// The framework's own messages.
const char kWrongFormat[] = "%s\nThis is not a calendar file, or the file is damaged.";
const char kFailedOpen[] = "%s\nThe file could not be opened.";
const char kFailedSave[] = "%s\nThe file could not be saved.";
const char kAskSave[] = "Save changes to %s?";
// Why a load stopped when the data ran out.
const char kEndsEarly[] = "the file ends early";

// "/home/week.vxs" gives "week.vxs"; a path without a slash comes back whole.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A load or save message: its text with the path (CP932), then the reason.
void ShowFileError(const char* text, const std::string& path, const std::string& reason)
{
    const std::string message = FormatScheduleString(cp932::ToUtf8(text), {path});
    VxMessageBoxQt(QString::fromStdString(vxfs::FileErrorTextUtf8(message, path, reason)), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// ---- exchange that is not there yet ----

const std::string& CScheduleExchange::NotAvailableText()
{
    static const std::string text = "This feature is not available yet.";
    return text;
}

// False makes OnCommRead return before it compares counts, so the list, the flag and the views
// stay as they were. ImportOutlook stops OnImportOutlook in the same way.
bool CScheduleExchange::ReadPhone(CScheduleList&)
{
    VxMessageBox(NotAvailableText(), MB_OK | MB_ICONINFORMATION);
    return false;
}

void CScheduleExchange::WritePhone(CScheduleList&)
{
    VxMessageBox(NotAvailableText(), MB_OK | MB_ICONINFORMATION);
}

bool CScheduleExchange::ImportOutlook(CScheduleList&)
{
    VxMessageBox(NotAvailableText(), MB_OK | MB_ICONINFORMATION);
    return false;
}

void CScheduleExchange::ExportOutlook(CScheduleList&)
{
    VxMessageBox(NotAvailableText(), MB_OK | MB_ICONINFORMATION);
}

// ---- document ----

CVxScheduleDoc::CVxScheduleDoc(bool viewOnly) : m_bViewOnly(viewOnly) {}

CVxScheduleDoc::~CVxScheduleDoc()
{
    m_list.RemoveAll();
}

// Adding a view twice has no effect, so it gets each update once. The pointer is not owned: a view
// has to call RemoveView before it is destroyed.
void CVxScheduleDoc::AddView(CScheduleDocObserver* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CVxScheduleDoc::RemoveView(CScheduleDocObserver* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

// A null sender matches no view, so all of them are told.
void CVxScheduleDoc::UpdateAllViews(CScheduleDocObserver* sender, int hint)
{
    const auto views = m_views;  // a view may remove itself
    for (auto* v : views)
        if (v != sender)
            v->OnUpdate(sender, hint);
}

// The document does not own the exchange and its destructor leaves it alone, so the object must
// outlive its use here. Passing null brings back the built-in one.
void CVxScheduleDoc::SetExchange(CScheduleExchange* exchange)
{
    m_exchange = exchange;
}

// Always gives a usable object, so the commands need no null test.
CScheduleExchange& CVxScheduleDoc::Exchange()
{
    static CScheduleExchange notAvailable;
    return m_exchange ? *m_exchange : notAvailable;
}

// Saving uses this, and so does loading when the file's bytes could not be taken over whole. The
// other load path in OnOpenDocument calls ReadSignature and the list's Load itself, so a change to
// what precedes the list has to be made in both places.
void CVxScheduleDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << std::string(kSignature);
    else
        ReadSignature(ar);
    m_list.Serialize(ar);
}

void CVxScheduleDoc::ReadSignature(CArchive& ar)
{
    // The counted signature: its length byte, then the text.
    const size_t sigLen = std::strlen(kSignature);
    // The length is tested first, so with a wrong first byte the text is not read at all. The
    // badIndex cause makes OnOpenDocument show the wrong-format message.
    if (ar.ReadByte() != sigLen || ar.ReadSignature(sigLen) != kSignature)
        ThrowArchiveException(CArchiveException::badIndex, "not a calendar file");
}

void CVxScheduleDoc::DeleteContents()
{
    m_list.RemoveAll();
}

bool CVxScheduleDoc::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    // Runs over a copy, as in UpdateAllViews, and only after list, path and flag are reset, so the
    // views read the new state.
    for (auto* v : std::vector(m_views))
        v->OnInitialUpdate();
    return true;
}

bool CVxScheduleDoc::OnOpenDocument(const std::string& path)
{
    CDiskFile file;
    int err = 0;
    // Opening comes before DeleteContents: a file that cannot be opened leaves the current
    // calendar, its path and its flag untouched.
    if (!file.Open(path, CFile::modeRead, &err)) {
        ShowFileError(kFailedOpen, path, vxfs::SystemReason(err));
        UpdateAllViews(nullptr, hintOpenFailed);
        return false;
    }
    DeleteContents();
    const char* failure = nullptr;
    std::string reason;
    try {
        // The list keeps the file's bytes (its texts point into them) when the file was read
        // whole at the open, as any file but a very large one is.
        if (std::shared_ptr<CReadOnlyMemFile> memory = file.ReleaseBytes()) {
            // The archive works on the raw pointer while ownership of the bytes moves into the
            // list, which therefore keeps them alive for the texts pointing into them.
            CArchive ar(memory.get(), CArchive::load);
            ReadSignature(ar);
            m_list.Load(ar, std::move(memory));
        } else {
            CArchive ar(&file, CArchive::load);
            Serialize(ar);
        }
    } catch (const CArchiveException& e) {
        // A generic cause is reported as a failure to open, and every other archive cause as a
        // wrong or damaged file.
        failure = e.m_cause == CArchiveException::genericException ? kFailedOpen : kWrongFormat;
        reason = e.m_cause == CArchiveException::endOfFile ? kEndsEarly : e.what();
    } catch (const CFileException& e) {
        failure = kFailedOpen;
        reason = vxfs::SystemReason(e.m_lOsError);
    } catch (const std::exception& e) {
        failure = kFailedOpen;
        reason = e.what();
    }
    // The earlier contents are already gone and the list may be half filled, so the document
    // becomes empty and untitled. With the path cleared, a later Save asks for a name and does not
    // write over the file that failed to load.
    if (failure) {
        DeleteContents();
        m_strPathName.clear();
        SetModifiedFlag(false);
        ShowFileError(failure, path, reason);
        UpdateAllViews(nullptr, hintOpenFailed);
        return false;
    }
    m_strPathName = path;
    SetModifiedFlag(false);
    for (auto* v : std::vector(m_views))
        v->OnInitialUpdate();
    return true;
}

bool CVxScheduleDoc::OnSaveDocument(const std::string& path)
{
    int err = 0;
    // Path and flag change only after AtomicSave reports success, so after a failure the document
    // still counts as modified and keeps its old name.
    const bool saved = vxfs::AtomicSave(
        path,
        [this](CFile& f) {
            CArchive ar(&f, CArchive::store);
            Serialize(ar);
            ar.Close();
        },
        &err);
    if (!saved) {
        ShowFileError(kFailedSave, path, vxfs::SystemReason(err));
        return false;
    }
    m_strPathName = path;
    SetModifiedFlag(false);
    return true;
}

std::string CVxScheduleDoc::GetFolder() const
{
    // For "/week.vxs" the slash is at 0 and the length is raised to 1, giving "/" and not an empty
    // string. An untitled document has no folder and gives an empty one.
    const size_t slash = m_strPathName.find_last_of('/');
    return slash == std::string::npos ? std::string() : m_strPathName.substr(0, std::max<size_t>(slash, 1));
}

std::string CVxScheduleDoc::GetTitle() const
{
    return m_strPathName.empty() ? kUntitled : BaseName(m_strPathName);
}

// True means the caller may discard the contents: nothing was changed, the save succeeded, or the
// user chose No. Cancel, a failed save and a dismissed file dialog all give false, which stops New
// and Open.
bool CVxScheduleDoc::SaveModified()
{
    if (!IsModified())
        return true;
    // The file's name as the file system spells it, which the code page may not hold.
    const QString question = Cp932ToQString(FormatScheduleString(kAskSave, {"%1"})).arg(QFile::decodeName(GetTitle().c_str()));
    // The "%1" put in for %s is Qt's own placeholder, so the name enters as Unicode through arg()
    // and never passes through CP932.
    switch (VxMessageBoxQt(question, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return DoFileSave();
    case IDNO: return true;
    default: return false;
    }
}

bool CVxScheduleDoc::NewDocumentFile()
{
    return SaveModified() && OnNewDocument();
}

bool CVxScheduleDoc::OpenDocumentFile(const std::string& path)
{
    return SaveModified() && OnOpenDocument(path);
}

bool CVxScheduleDoc::DoFileSave()
{
    return DoSave(m_strPathName);
}

// An empty path means the name has to be asked for, as happens when an untitled document is saved.
bool CVxScheduleDoc::DoSave(const std::string& path)
{
    std::string target = path;
    if (target.empty()) {
        std::string suggested = GetTitle();
        // The comparison ignores case, so a title that already ends in the extension in capitals
        // does not get it twice.
        if (!vxfs::EqualsNoCase(vxfs::FileExtension(suggested), kExtension))
            suggested += kExtension;
        const auto chosen = AskSavePath(suggested);
        if (!chosen || chosen->empty())
            return false;
        target = *chosen;
    }
    if (!OnSaveDocument(target))
        return false;
    // Called after OnSaveDocument, so the callback already finds the new path and a cleared flag.
    if (m_onSaved)
        m_onSaved(target);
    return true;
}

// ---- commands ----

bool CVxScheduleDoc::OnCmdMsg(unsigned id)
{
    switch (id) {
    case ID_SCHED_FILE_NEW: OnFileNew(); return true;
    case ID_SCHED_FILE_SAVE: OnFileSave(); return true;
    case ID_SCHED_FILE_SAVE_AS: OnFileSaveAs(); return true;
    case ID_SCHED_COMM_READ: OnCommRead(); return true;
    case ID_SCHED_COMM_WRITE: OnCommWrite(); return true;
    case ID_SCHED_IMPORT_OUTLOOK: OnImportOutlook(); return true;
    case ID_SCHED_EXPORT_OUTLOOK: OnExportOutlook(); return true;
    case ID_SCHED_PASSWORD_SETTING: OnPasswordSetting(); return true;
    default: return false;
    }
}

void CVxScheduleDoc::OnFileNew()
{
    if (m_bViewOnly)
        return;
    NewDocumentFile();
}

void CVxScheduleDoc::OnCommRead()
{
    // A view-only document is emptied first, so what is read does not mix with what was shown. If
    // the user cancels or the save fails, the modified flag is still set, and that is how the
    // refusal is noticed here.
    if (m_bViewOnly) {
        NewDocumentFile();
        if (IsModified())
            return;
    }
    // Taken after the reset above, so in view-only mode it counts the emptied list.
    const int before = m_list.GetCount();
    if (!Exchange().ReadPhone(m_list))
        return;
    if (m_list.GetCount() != before) {
        SetModifiedFlag();
        UpdateAllViews(nullptr, hintItemsAdded);
    }
}

void CVxScheduleDoc::OnCommWrite()
{
    Exchange().WritePhone(m_list);
}

void CVxScheduleDoc::OnImportOutlook()
{
    CScheduleList result;
    if (!Exchange().ImportOutlook(result))
        return;
    const int n = result.GetCount();
    // Runs from the end because DeleteAt moves later items down; going upwards would skip the item
    // after each one deleted.
    for (int i = n - 1; i >= 0; --i)
        if (m_list.ContainsDuplicate(*result.GetAt(i)))
            result.DeleteAt(i);
    const int appended = AppendList(result);
    result.RemoveAll();  // what did not fit
    if (n != 0) {
        const std::string imported = FormatScheduleString(IDS_SCHED_IMPORTED, {std::to_string(n)});
        // The notice is UTF-8 and the imported text CP932, so the two are joined as QString and
        // shown in the Qt box.
        const std::string notice = Exchange().ImportNotice();
        if (notice.empty())
            VxMessageBox(imported, MB_OK | MB_ICONINFORMATION);
        else
            VxMessageBoxQt(Cp932ToQString(imported) + QStringLiteral("\n\n") + QString::fromStdString(notice),
                           MB_OK | MB_ICONINFORMATION);
        if (appended > 0) {
            SetModifiedFlag();
            UpdateAllViews(nullptr, hintItemsAdded);
        }
    } else {
        VxMessageBox(ScheduleString(IDS_SCHED_NO_VALID_DATA), MB_OK | MB_ICONINFORMATION);
    }
}

void CVxScheduleDoc::OnExportOutlook()
{
    Exchange().ExportOutlook(m_list);
}

void CVxScheduleDoc::OnPasswordSetting()
{
    if (m_list.SetPassword())
        SetModifiedFlag();
}

// ---- item operations ----

bool CVxScheduleDoc::AddNewItem(CScheduleDocObserver* sender, CScheduleItem* item)
{
    // Normalised before it enters the list, so the views never see the raw values. If the list
    // refuses the item, it does not take ownership and the item stays with the caller.
    item->Normalize();
    if (!m_list.Add(item)) {
        VxMessageBox(ScheduleString(IDS_SCHED_LIST_FULL), MB_OK);
        return false;
    }
    UpdateAllViews(sender, hintItemsAdded);
    SetModifiedFlag();
    return true;
}

// Moves what fits out of the given list and returns how many that was. The rest stays in the
// caller's list, and the user is told that the calendar is full. Flag and views are left to the
// caller.
int CVxScheduleDoc::AppendList(CScheduleList& list)
{
    const int offered = list.GetCount();
    const int appended = m_list.AppendFrom(list);
    if (appended < offered)
        VxMessageBox(ScheduleString(IDS_SCHED_LIST_FULL), MB_OK);
    return appended;
}

int CVxScheduleDoc::AddItems(CScheduleDocObserver* sender, CScheduleList& list)
{
    const int appended = AppendList(list);
    if (appended > 0) {
        UpdateAllViews(sender, hintItemsAdded);
        SetModifiedFlag();
    }
    return appended;
}

bool CVxScheduleDoc::ReplaceItem(CScheduleDocObserver* sender, CScheduleItem* item, const CScheduleItem& values)
{
    // The item is looked up before it is written to, so a pointer the list does not hold changes
    // nothing and gives false. The values are then copied into the existing object, which keeps
    // pointers to it valid.
    if (m_list.IndexOf(item) < 0)
        return false;
    *item = values;
    item->Normalize();
    SetModifiedFlag();
    UpdateAllViews(sender, hintItemsChanged);
    return true;
}

void CVxScheduleDoc::DeleteItems(CScheduleDocObserver* sender, const CScheduleList& refs)
{
    // Views are told after the deletion, so on hintItemsDeleted they must not use pointers they
    // kept to the deleted items.
    m_list.DeleteItemsOf(refs);
    UpdateAllViews(sender, hintItemsDeleted);
    SetModifiedFlag();
}

bool CVxScheduleDoc::CopyItemsShifted(CScheduleDocObserver* sender, int32_t days, int32_t date, int count,
                                      const int* indices)
{
    CScheduleList copies;
    for (int i = 0; i < count; ++i) {
        // Indices outside the list are skipped and do not count as wanted; if none is valid, 0
        // equals 0 and the result is true.
        if (indices[i] < 0 || indices[i] >= m_list.GetCount())
            continue;
        auto copy = std::make_unique<CScheduleItem>(*m_list.GetAt(indices[i]));
        // The list owns the copy only once Add accepts it; until then the unique_ptr would free
        // it.
        if (copies.Add(copy.get()))
            copy.release();
    }
    copies.ShiftAll(days, date);
    // Read before AddItems, which takes items out of copies. With 5 copies and room for 3,
    // AddItems returns 3 and the result is false, although those 3 stay in the calendar.
    const int wanted = copies.GetCount();
    return AddItems(sender, copies) == wanted;  // copies that did not fit go with the list
}

void CVxScheduleDoc::MoveItems(CScheduleDocObserver* sender, int32_t days, int32_t date, int count,
                               const int* indices)
{
    // This list only refers to the document's own items, so the shift changes them in place and
    // destroying refs does not delete them.
    CScheduleList refs(CScheduleList::Ownership::refersTo);
    m_list.CopyRefsTo(count, indices, refs);
    m_list.ShiftItemsOf(days, date, refs);
    SetModifiedFlag();
    UpdateAllViews(sender, hintItemsChanged);
}
