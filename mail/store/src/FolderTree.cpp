/*
 * Shows folders in a flat tree that takes dropped mails, and builds the mail folder tree on it,
 * with system folders first and user folders after them. Drag events go from the tree to
 * CFolderDropTarget, which checks the payload and the item under the cursor and hands an accepted
 * drop back. The tree keeps the dropped data and calls its handler with the folder index from the
 * event loop. Texts are CP932 at the interface and Unicode in the items. Initialize has to run
 * before drops work, and before Save, which would otherwise write an empty folder list.
 */
#include "mailstore/FolderTree.h"

#include "mailstore/MailDropData.h"
#include "ui/MessageBox.h"
#include "mailstore/MailStoreArt.h"
#include "mailstore/MailStoreStrings.h"

#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/DragDrop.h"
#include "ui/Message.h"
#include "ui/QtText.h"
#include "ui/WaitCursor.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace vxfoldertree {

// Item data: 0 marks a folder that takes drops, see TreeCanDropOn.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
const char* const kSection = "FolderList";

std::string FolderEntry(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "Folder%03d", n);
    return name;
}

// n of a key "Folder%03d" (any case), 0 for another key.
int FolderEntryNumber(const std::string& key)
{
    if (key.size() < 9 || !vxfs::EqualsNoCase(key.substr(0, 6), "Folder") || key.size() > 16)
        return 0;
    int n = 0;
    for (size_t i = 6; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return 0;
        n = n * 10 + (key[i] - '0');
    }
    // Writing the number back must give the same length, which refuses extra leading zeros:
    // Folder0012 reads as 12, but Folder012 is one character shorter, so the result is 0.
    // Folder1000 is accepted.
    return n > 0 && FolderEntry(n).size() == key.size() ? n : 0;
}

} // namespace vxfoldertree

// ---- drop target

CFolderDropTarget::CFolderDropTarget(CFolderTreeCtrl& tree, std::string formatName)
    : m_tree(tree), m_strFormat(std::move(formatName))
{
    m_tree.setAcceptDrops(true);
    m_tree.viewport()->setAcceptDrops(true);
}

Qt::DropAction CFolderDropTarget::OnDragOver(const QMimeData& data, const QPoint& point)
{
    const bool own = VxHasPrivateBlock(data, m_strFormat);
    // The program's own mails win over e-mail content, which is looked for only without them.
    const bool email = !own && CMailDropData(data).IsEmailPresent();
    if (!own && !email)
        return Qt::IgnoreAction;
    QTreeWidgetItem* item = m_tree.TreeHitTest(point);
    // The item under the cursor is marked even if it then refuses the drop; over empty space the
    // mark goes away.
    m_tree.SetDropHilite(item);
    if (!item || !CFolderTreeCtrl::TreeCanDropOn(item))
        return Qt::IgnoreAction;
    return email ? Qt::CopyAction : Qt::MoveAction;
}

void CFolderDropTarget::OnDragLeave()
{
    m_tree.SetDropHilite(nullptr);
}

bool CFolderDropTarget::OnDrop(const QMimeData& data, const QPoint& point)
{
    const bool own = VxHasPrivateBlock(data, m_strFormat);
    const CMailDropData drop(data);
    if (!own && !drop.IsEmailPresent())
        return false;
    QTreeWidgetItem* item = m_tree.TreeHitTest(point);
    m_tree.SetDropHilite(nullptr);
    if (!item || !CFolderTreeCtrl::TreeCanDropOn(item))
        return false;
    if (own) {
        m_tree.MailsDropped(item, VxGetPrivateBlock(data, m_strFormat).value_or(std::vector<uint8_t>{}));
    } else {
        vxtext::FoldNotice notice;
        {
            // Ends with the block, so the wait cursor is gone before the message box opens.
            // Emptying the list first keeps mails of an earlier drop out of this one.
            CWaitCursor wait;
            m_tree.GetDroppedMails().RemoveAll();
            drop.ReadMails(data, m_tree.GetDroppedMails(), &notice);
        }
        m_tree.EmailsDropped(item);
        if (!notice.Empty())
            VxMessageBoxQt(notice.Text(), MB_OK | MB_ICONINFORMATION, &m_tree);
    }
    return true;
}

// ---- tree

CFolderTreeCtrl::CFolderTreeCtrl(std::string privateFormat, QWidget* parent)
    : QTreeWidget(parent), m_strFormat(std::move(privateFormat))
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_selChanged = connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        // Lives only for this call, so the receiver must not keep the pointer. A CFolderSplitter
        // parent passes it on with itself as the sender.
        VxNotifyHeader header{this, GetControlId(this), kNotifySelChanged};
        VxSendMessage(parentWidget(), WM_NOTIFY, header.idFrom, reinterpret_cast<intptr_t>(&header));
    });
}

CFolderTreeCtrl::~CFolderTreeCtrl()
{
    // Items going with the view change the current item: nobody is told any more.
    disconnect(m_selChanged);
}

void CFolderTreeCtrl::Initialize()
{
    if (!m_pDropTarget)
        m_pDropTarget = std::make_unique<CFolderDropTarget>(*this, m_strFormat);
}

int CFolderTreeCtrl::TreeGetSelIndex() const
{
    QTreeWidgetItem* item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}

std::string CFolderTreeCtrl::TreeGetSelText() const
{
    return TreeGetItemText(TreeGetSelIndex());
}

QTreeWidgetItem* CFolderTreeCtrl::TreeGetItemByIndex(int index) const
{
    return index >= 0 && index < topLevelItemCount() ? topLevelItem(index) : nullptr;
}

std::string CFolderTreeCtrl::TreeGetItemText(int index) const
{
    const QTreeWidgetItem* item = TreeGetItemByIndex(index);
    return item ? cp932::FromUtf8(item->text(0).toStdString()) : std::string();
}

void CFolderTreeCtrl::TreeSetItemText(int index, const std::string& text)
{
    if (QTreeWidgetItem* item = TreeGetItemByIndex(index))
        item->setText(0, Cp932ToQString(text));
}

// Upper and lower case count as equal for ASCII letters only; the first match wins and -1 means
// none.
int CFolderTreeCtrl::TreeFindItem(const std::string& text) const
{
    const std::string want = cp932::ToLowerAscii(text);
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (cp932::ToLowerAscii(TreeGetItemText(i)) == want)
            return i;
    return -1;
}

int CFolderTreeCtrl::TreeAddItem(const std::string& text)
{
    return indexOfTopLevelItem(TreeInsertItem(text, 0));
}

QTreeWidgetItem* CFolderTreeCtrl::TreeInsertItem(const std::string& text, intptr_t data, int image)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, Cp932ToQString(text));
    item->setData(0, vxfoldertree::kDataRole, QVariant::fromValue<qlonglong>(data));
    // Stored even when no image exists for it yet, so that SetImageList can add the icon later.
    item->setData(0, vxfoldertree::kImageRole, image);
    if (image >= 0 && size_t(image) < m_images.size())
        item->setIcon(0, m_images[size_t(image)]);
    addTopLevelItem(item);
    return item;
}

void CFolderTreeCtrl::SetImageList(std::vector<QIcon> images)
{
    m_images = std::move(images);
    if (!m_images.empty())
        setIconSize(m_images.front().availableSizes().value(0, iconSize()));
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const int image = GetItemImage(topLevelItem(i));
        topLevelItem(i)->setIcon(0, image >= 0 && size_t(image) < m_images.size() ? m_images[size_t(image)] : QIcon());
    }
}

void CFolderTreeCtrl::TreeSelectItem(int index)
{
    if (QTreeWidgetItem* item = TreeGetItemByIndex(index))
        setCurrentItem(item);
}

void CFolderTreeCtrl::TreeDeleteItem(int index)
{
    QTreeWidgetItem* item = TreeGetItemByIndex(index);
    if (!item)
        return;
    // Deleting the selected item selects the one above it: 5 gives 4, while 0 gives -1, which
    // clears the current item below.
    int sel = TreeGetSelIndex();
    if (sel == index)
        --sel;
    // The item is about to be freed, and the next SetDropHilite would still write to it.
    if (m_pDropHilite == item)
        m_pDropHilite = nullptr;
    delete takeTopLevelItem(index);
    if (sel >= 0)
        TreeSelectItem(std::min(sel, topLevelItemCount() - 1));
    else
        setCurrentItem(nullptr);
}

QTreeWidgetItem* CFolderTreeCtrl::TreeHitTest(const QPoint& point) const
{
    return itemAt(point);
}

bool CFolderTreeCtrl::TreeCanDropOn(const QTreeWidgetItem* item)
{
    return item && GetItemData(item) == 0;
}

intptr_t CFolderTreeCtrl::GetItemData(const QTreeWidgetItem* item)
{
    return item ? intptr_t(item->data(0, vxfoldertree::kDataRole).toLongLong()) : 0;
}

int CFolderTreeCtrl::GetItemImage(const QTreeWidgetItem* item)
{
    return item ? item->data(0, vxfoldertree::kImageRole).toInt() : 0;
}

// Keeps at most one item marked. It is called again on each drag move, hence the early return.
// Empty variants give the item its default colours back.
void CFolderTreeCtrl::SetDropHilite(QTreeWidgetItem* item)
{
    if (m_pDropHilite == item)
        return;
    if (m_pDropHilite) {
        m_pDropHilite->setData(0, Qt::BackgroundRole, QVariant());
        m_pDropHilite->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_pDropHilite = item;
    if (item) {
        item->setBackground(0, palette().brush(QPalette::Highlight));
        item->setForeground(0, palette().brush(QPalette::HighlightedText));
    }
}

void CFolderTreeCtrl::MailsDropped(QTreeWidgetItem* item, std::vector<uint8_t> block)
{
    // The block waits here until the handler runs from the event loop, after the drop handler has
    // returned; a further drop replaces it. The index is taken now, so the item pointer is not
    // needed later.
    m_mailDropBlock = std::move(block);
    const int index = indexOfTopLevelItem(item);
    QTimer::singleShot(0, this, [this, index] {
        if (m_onMailDrop)
            m_onMailDrop(index);
    });
}

void CFolderTreeCtrl::EmailsDropped(QTreeWidgetItem* item)
{
    const int index = indexOfTopLevelItem(item);
    QTimer::singleShot(0, this, [this, index] {
        if (m_onEmailDrop)
            m_onEmailDrop(index);
    });
}

void CFolderTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CFolderTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action =
        m_pDropTarget ? m_pDropTarget->OnDragOver(*event->mimeData(), event->position().toPoint()) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The target's choice may differ from the proposed action, so accept() is used:
    // acceptProposedAction() would set the proposed one again.
    event->setDropAction(action);
    event->accept();
}

void CFolderTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (m_pDropTarget)
        m_pDropTarget->OnDragLeave();
    event->accept();
}

void CFolderTreeCtrl::dropEvent(QDropEvent* event)
{
    if (m_pDropTarget && m_pDropTarget->OnDrop(*event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- mail folder tree

CMailFolderTree::CMailFolderTree(std::string listPath, QWidget* parent)
    : CFolderTreeCtrl(CMailDropData::kPrivateFormat, parent), m_strListPath(std::move(listPath))
{
    // Without a data folder the path stays empty: Initialize then adds no user folders and Save
    // returns false.
    if (m_strListPath.empty()) {
        const std::string folder = GetMailDataFolder();
        if (!folder.empty())
            m_strListPath = folder + "/MailData.ini";
    }
    SetImageList(mailart::LoadFolderImages());
}

bool CMailFolderTree::IsValidFolderName(const std::string& name)
{
    // The length counts bytes, so a two-byte character counts twice.
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxFolderName)
        return false;
    // Checked character by character: a trail byte may equal '\\' or '|'.
    for (size_t i = 0; i < name.size(); i = cp932::NextChar(name, i)) {
        const char c = name[i];
        if (c == '\0' || std::strchr("\\/:,;*?\"<>|", c))
            return false;
    }
    return true;
}

// Returns the valid names in the order of their numbers, whatever their order in the file. With
// NumFolders 3 and the keys Folder003, Folder001 and Folder004 it takes 1 and 3: gaps are allowed,
// numbers above the count are dropped, and of two keys with one number the first counts. A missing
// count is 0 and gives no folders.
std::vector<std::string> CMailFolderTree::ReadFolderList(const std::string& iniText)
{
    CIniFile ini;
    ini.LoadFromString(iniText);
    const int count = ini.GetInt(vxfoldertree::kSection, "NumFolders", 0);
    // Walks the keys present, so a large count costs nothing.
    std::map<int, std::string> byNumber;
    for (const std::string& key : ini.Keys(vxfoldertree::kSection)) {
        const int n = vxfoldertree::FolderEntryNumber(key);
        if (n >= 1 && n <= count && !byNumber.count(n))
            byNumber[n] = ini.GetString(vxfoldertree::kSection, key);
    }
    std::vector<std::string> names;
    for (auto& [n, name] : byNumber)
        if (IsValidFolderName(name))
            names.push_back(std::move(name));
    return names;
}

// To be called once, as each call appends the system folders again. They have to come first: Save
// and Sort treat everything from kFirstUserFolder on as user folders. The search folder's data 1
// makes it refuse drops.
void CMailFolderTree::Initialize()
{
    CFolderTreeCtrl::Initialize();
    const CStringTable& strings = CStringTable::Current();
    TreeInsertItem(strings.Get(mailstore::IDS_FOLDER_INBOX), 0, 1);
    TreeInsertItem(strings.Get(mailstore::IDS_FOLDER_OUTBOX), 0, 2);
    TreeInsertItem(strings.Get(mailstore::IDS_FOLDER_TRASH), 0, 3);
    TreeInsertItem(strings.Get(mailstore::IDS_FOLDER_SEARCH), 1, 4);
    if (!m_strListPath.empty()) {
        CIniFile file(m_strListPath);
        for (const std::string& name : ReadFolderList(file.ToString()))
            TreeInsertItem(name, 0, 0);
    }
    Sort();
}

bool CMailFolderTree::Save()
{
    if (m_strListPath.empty())
        return false;
    CIniFile ini(m_strListPath);
    // Emptied first, because going from five folders to three would otherwise leave Folder004 and
    // Folder005 behind.
    ini.DeleteSection(vxfoldertree::kSection);
    for (int p = kFirstUserFolder; p < TreeGetCount(); ++p)
        ini.SetString(vxfoldertree::kSection, vxfoldertree::FolderEntry(p - kFirstUserFolder + 1), TreeGetItemText(p));
    ini.SetInt(vxfoldertree::kSection, "NumFolders", std::max(0, TreeGetCount() - kFirstUserFolder));
    return ini.SaveAs(m_strListPath);
}

// Sorts the names and writes them back into the same items, so item data, images and the selected
// position stay where they are. Bytes are compared as unsigned: Z (0x5A) comes before a (0x61),
// and characters with lead bytes from 0x81 up come after both.
void CMailFolderTree::Sort()
{
    std::vector<std::string> names;
    for (int p = kFirstUserFolder; p < TreeGetCount(); ++p)
        names.push_back(TreeGetItemText(p));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    for (size_t i = 0; i < names.size(); ++i)
        TreeSetItemText(kFirstUserFolder + int(i), names[i]);
}
