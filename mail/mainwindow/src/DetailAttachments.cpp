/*
 * Manages the attachments of a mail window through a combo box, a drop-down menu and a picture
 * preview. Load copies the mail's attachments into m_list, the commands change that copy, and the
 * mail itself changes only when Save writes the copy back. Combo index and m_list index must stay
 * equal, because the selection is used directly to find the data. SetCurSel and the combo's
 * activated signal both lead to ShowSelected, which refreshes the preview. OnAdd and OnDelete
 * report through onChanged so that the owner can mark the mail as modified.
 */
#include "mailwindow/DetailAttachments.h"
#include "mailwindow/MailImportExport.h"

#include "common/LimitControls.h"
#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "core/StringTable.h"
#include "mailstore/MailRecord.h"
#include "ui/ControlId.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "vxext/ButtonCtrls.h"
#include "vxext/MyFileDialog.h"
#include "vxext/VxStrUtil.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <charconv>

namespace {

enum : unsigned {
    IDS_NO_DISPLAY = 10013, IDS_NO_FILE_NAME = 10110, IDS_OPEN_NO_NAME = 15083, IDS_FILE_FAILED = 15079,
    IDS_SAVE_TITLE = 10011, IDS_ALL_FILES = 10010, IDS_ADD_TITLE = 10009,
};

QString AttText(const std::string& cp932Text) { return QString::fromStdString(cp932::ToUtf8(cp932Text)); }

// Local file-name bytes of a CP932 name.
std::string AttLocalName(const std::string& cp932Name)
{
    return QFile::encodeName(AttText(cp932Name)).toStdString();
}

} // namespace

namespace mailwindow {

// AddDetailMailStrings calls this, so registering the mail window's strings brings these in as
// well.
void AddAttachmentStrings(CStringTable& t)
{
    t.Add(IDS_NO_DISPLAY, "Unable to display data.");
    t.Add(IDS_NO_FILE_NAME, "No file name");
    t.Add(IDS_OPEN_NO_NAME, "Unable to open file that has no name.");
    t.Add(IDS_FILE_FAILED, "Unable to open file.");
    t.Add(IDS_SAVE_TITLE, "Save attached file.");
    t.Add(IDS_ALL_FILES, "All files (*.*)|*.*||");
    t.Add(IDS_ADD_TITLE, "Add attached file.");
}

} // namespace mailwindow

// The text is cleared first so that a failure message from the previous attachment does not stay;
// OnLoadFailed and OnDecodeFailed put one up. Empty data just clears the picture. The QByteArray
// holds its own copy, so the view does not depend on the caller's string.
void CAttachmentPictureView::ShowData(const std::string& data)
{
    SetText({});
    if (data.empty())
        ClearImage();
    else
        SetImage(QByteArray(data.data(), qsizetype(data.size())));
}

void CAttachmentPictureView::ClearData()
{
    SetText({});
    ClearImage();
}

void CAttachmentPictureView::OnLoadFailed() { SetText(AttText(LoadStringId(IDS_NO_DISPLAY))); }
void CAttachmentPictureView::OnDecodeFailed() { SetText(AttText(LoadStringId(IDS_NO_DISPLAY))); }

// Hands out a reference to one shared function, so a caller can assign another way of opening
// files. OnOpen passes it a path in local file-name bytes and takes false to mean that no program
// opened the file.
std::function<bool(const std::string&)>& CDetailAttachments::Opener()
{
    static std::function<bool(const std::string&)> opener = [](const std::string& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
    };
    return opener;
}

CDetailAttachments::CDetailAttachments(QWidget* window) : QObject(window), m_pWindow(window)
{
    m_pCombo = new CLimitComboBox(false, window);
    SetControlId(m_pCombo, IDC_COMBO);
    m_pButton = new CDropMenuButton(QStringLiteral("Attachment"), window);
    SetControlId(m_pButton, IDC_MENU_BUTTON);
    m_pView = new CAttachmentPictureView(window);
    SetControlId(m_pView, IDC_VIEW);

    auto* menu = new QMenu;
    // The id stored on the action is what the aboutToShow handler below uses to look up its state;
    // the handler itself is passed as a member function pointer.
    auto item = [&](unsigned id, const char* utf8, void (CDetailAttachments::*run)()) {
        QAction* a = menu->addAction(QString::fromUtf8(utf8));
        SetControlId(a, int(id));
        QObject::connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    };
    item(ID_ADD, "\xE8\xBF\xBD\xE5\x8A\xA0", &CDetailAttachments::OnAdd);            // Add
    menu->addSeparator();
    item(ID_OPEN, "\xE9\x96\x8B\xE3\x81\x8F", &CDetailAttachments::OnOpen);          // Open
    item(ID_SAVE, "\xE5\x90\x8D\xE5\x89\x8D\xE3\x82\x92\xE4\xBB\x98\xE3\x81\x91\xE3\x81\xA6\xE4\xBF\x9D\xE5\xAD\x98",
         &CDetailAttachments::OnSave);                                                  // Save As
    item(ID_DELETE, "\xE5\x89\x8A\xE9\x99\xA4", &CDetailAttachments::OnDelete);      // Delete
    // The archive command is withheld in every edition: it is not on the menu.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // States are worked out each time the menu opens, since the list and the editable flag
        // change in between. A separator has the id 0 and is skipped.
        for (QAction* a : menu->actions())
            if (GetControlId(a) != 0)
                a->setEnabled(IsEnabled(unsigned(GetControlId(a))));
    });
    m_pButton->SetDropMenu(menu);
    // activated is emitted when the user picks an entry, not when code changes the index; that is
    // why SetCurSel refreshes the preview itself.
    QObject::connect(m_pCombo, &QComboBox::activated, this, [this] { ShowSelected(); });
}

CDetailAttachments::~CDetailAttachments() = default;

// at() throws std::out_of_range for an index past the opened folders.
std::string CDetailAttachments::OpenedFolder(size_t i) const { return m_opened.at(i)->GetPath(); }

// Builds the text of one combo line: 1536 bytes named "a.jpg" read "a.jpg (1.5KB)". A nameless
// attachment shows the "No file name" text instead.
std::string CDetailAttachments::LineText(const CInetMailAttachment& a)
{
    const std::string name = a.name.empty() ? LoadStringId(IDS_NO_FILE_NAME) : a.name;
    // to_chars ignores the process locale: the size always reads "1.5".
    char size[64];
    // to_chars writes no terminating zero, so the string is built from the range up to end.ptr.
    const auto end = std::to_chars(size, size + sizeof size, double(a.data.size()) / 1024.0, std::chars_format::fixed, 1);
    return name + " (" + std::string(size, end.ptr) + "KB)";
}

void CDetailAttachments::AddLine(const CInetMailAttachment& a) { m_pCombo->addItem(AttText(LineText(a))); }

// Replaces the working list and cuts it to kMaxAttachments. onChanged is not called, so loading
// does not count as an edit.
void CDetailAttachments::Load(const CMailRecord& mail)
{
    m_list = mail.m_mail.GetAttachments();
    if (m_list.size() > size_t(kMaxAttachments))
        m_list.resize(kMaxAttachments);
    m_pCombo->clear();
    for (const CInetMailAttachment& a : m_list)
        AddLine(a);
    // With no attachments the index is -1, which clears both the selection and the preview.
    SetCurSel(m_list.empty() ? -1 : 0);
}

void CDetailAttachments::Save(CMailRecord& mail) const { mail.m_mail.GetAttachments() = m_list; }

// The flag gates Add and Delete only; Open and Save stay usable on a read-only mail. For a
// read-only mail the combo gets the palette's button colour, with the alpha byte masked off.
void CDetailAttachments::SetEditable(bool editable)
{
    m_bEditable = editable;
    m_pCombo->SetColors(-1, editable ? -1 : int(QApplication::palette().color(QPalette::Button).rgb() & 0xFFFFFF));
}

int CDetailAttachments::GetCurSel() const { return m_pCombo->currentIndex(); }

void CDetailAttachments::SetCurSel(int index)
{
    m_pCombo->setCurrentIndex(index);
    ShowSelected();
}

// The range check also covers -1, the combo's index when nothing is selected.
void CDetailAttachments::ShowSelected()
{
    const int i = GetCurSel();
    if (i < 0 || i >= int(m_list.size()))
        m_pView->ClearData();
    else
        m_pView->ShowData(m_list[size_t(i)].data);
}

// Answers for the drop-down menu and for the mail window's command router alike. Unknown ids are
// off. The handlers test the selection again, because a non-empty list does not prove that a line
// is selected.
bool CDetailAttachments::IsEnabled(unsigned command) const
{
    switch (command) {
    case ID_OPEN:
    case ID_SAVE:
    case ID_ARCHIVE: return !m_list.empty();
    case ID_ADD: return m_list.size() < size_t(kMaxAttachments) && m_bEditable;
    case ID_DELETE: return !m_list.empty() && m_bEditable;
    default: return false;
    }
}

// Writes the attachment to a file in a temporary folder and hands that path to Opener(). Each step
// runs only if the one before succeeded, and the first failure supplies the reason shown at the
// end.
void CDetailAttachments::OnOpen()
{
    const int i = GetCurSel();
    if (i < 0 || i >= int(m_list.size())) {
        QApplication::beep();
        return;
    }
    const CInetMailAttachment& a = m_list[size_t(i)];
    if (a.name.empty()) {
        VxMessageBox(IDS_OPEN_NO_NAME, MB_OK, m_pWindow);
        return;
    }
    auto folder = std::make_unique<CVxTempFolder>("~VX");
    std::string base = CVxPathUtil::GetValidFileName(a.name, "attachment");
    // These two names mean the folder itself and its parent, so no file could be created under
    // them.
    if (base == "." || base == "..")
        base = "attachment";
    bool ok = folder->IsValid();
    std::string path = folder->GetPath();
    std::string reason = ok ? std::string() : "no work folder could be made";
    if (ok) {
        path = folder->FilePath(AttLocalName(base));
        QFile f(QFile::decodeName(QByteArray::fromStdString(path)));
        // NewOnly makes the open fail if the file already exists. Access is narrowed to the owner
        // before any data goes in, and flush brings a delayed write error out while it can still
        // be reported. The file closes at the end of this block, before another program opens it.
        ok = f.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
             f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
             f.write(a.data.data(), qint64(a.data.size())) == qint64(a.data.size()) && f.flush();
        if (!ok)
            reason = f.errorString().toStdString();
    }
    if (ok) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = Opener()(path);
        QApplication::restoreOverrideCursor();
        if (!ok)
            reason = "no program opens this file";
    }
    // The folder object is kept in m_opened because the other program may go on using the file
    // after this returns. It is kept even when opening failed; path is a separate string, so the
    // message below can still name the file.
    if (folder->IsValid())
        m_opened.push_back(std::move(folder));
    if (!ok)
        VxFileErrorBox(LoadStringId(IDS_FILE_FAILED), path, reason, MB_OK, m_pWindow);
}

void CDetailAttachments::OnSave()
{
    const int i = GetCurSel();
    if (i < 0 || i >= int(m_list.size())) {
        QApplication::beep();
        return;
    }
    const CInetMailAttachment& a = m_list[size_t(i)];
    const size_t dot = a.name.find_last_of('.');
    // The extension is what follows the last dot: "a.tar.gz" gives "gz".
    const std::string ext = dot == std::string::npos ? a.name : a.name.substr(dot + 1);
    CMyFileDialog dlg(false, cp932::ToUtf8(ext), AttLocalName(a.name),
                      CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_PATHMUSTEXIST, LoadStringId(IDS_ALL_FILES),
                      m_pWindow);
    dlg.SetTitle(cp932::ToUtf8(LoadStringId(IDS_SAVE_TITLE)));
    if (dlg.DoModal() != IDOK)
        return;
    // Created or truncated; the old file stays whole when writing fails.
    QSaveFile f(QFile::decodeName(QByteArray::fromStdString(dlg.GetPathName())));
    // A short write counts as a failure. commit() is reached only after all bytes were written;
    // without it QSaveFile drops its temporary file and leaves the target as it was.
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    f.write(a.data.data(), qint64(a.data.size())) == qint64(a.data.size()) && f.commit();
    if (!ok)
        VxFileErrorBox(LoadStringId(IDS_FILE_FAILED), dlg.GetPathName(), f.errorString().toStdString(),
                     MB_OK, m_pWindow);
}

// Repeats the limit and the editable test of IsEnabled, so a call that does not come from the menu
// is held to them too. Nothing changes until the file has been read completely.
void CDetailAttachments::OnAdd()
{
    if (m_list.size() >= size_t(kMaxAttachments) || !m_bEditable) {
        QApplication::beep();
        return;
    }
    CMyFileDialog dlg(true, {}, {},
                      CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_PATHMUSTEXIST | CMyFileDialog::OFN_FILEMUSTEXIST,
                      LoadStringId(IDS_ALL_FILES), m_pWindow);
    dlg.SetTitle(cp932::ToUtf8(LoadStringId(IDS_ADD_TITLE)));
    if (dlg.DoModal() != IDOK)
        return;
    std::string data, reason;
    if (!mailwindow::ReadAttachmentFile(dlg.GetPathName(), data, reason)) {
        VxFileErrorBox(LoadStringId(IDS_FILE_FAILED), dlg.GetPathName(), reason, MB_OK, m_pWindow);
        return;
    }
    // The file's name as CP932 holds it; the user is told what was replaced.
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(dlg.GetFileName()));
    int folded = 0;
    CInetMailAttachment a{vxtext::FoldToCp932(fileName, &folded), std::move(data)};
    // The record and its combo line are both appended at the end, which keeps the two indexes
    // equal.
    m_list.push_back(a);
    AddLine(a);
    SetCurSel(int(m_list.size()) - 1);
    // onChanged may be unset, and calling an empty std::function throws.
    if (onChanged)
        onChanged();
    vxtext::TellFolded(fileName, folded, m_pWindow);
}

void CDetailAttachments::OnDelete()
{
    const int i = GetCurSel();
    if (i < 0 || i >= int(m_list.size()) || !m_bEditable) {
        QApplication::beep();
        return;
    }
    m_list.erase(m_list.begin() + i);
    m_pCombo->removeItem(i);
    // Selects the entry that moved into the gap, or the new last one: deleting index 2 of 3 gives
    // min(2, 1) = 1. Deleting the only entry gives min(0, -1) = -1, which clears the preview.
    SetCurSel(std::min(i, int(m_list.size()) - 1));
    if (onChanged)
        onChanged();
}
