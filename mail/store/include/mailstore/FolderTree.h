#pragma once
// The folder tree of the mail window: top-level items only, addressed by position. Mails and
// e-mail files dropped on a folder are handed on through callbacks, called from the event
// loop after the drop returns.

#include "mailstore/MailBox.h"

#include <QtWidgets/QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFolderTreeCtrl;
class QMimeData;

// Decides and carries out drops on a folder tree.
class CFolderDropTarget {
public:
    CFolderDropTarget(CFolderTreeCtrl& tree, std::string formatName);

    // The effect a drop at point (viewport coordinates) would have; IgnoreAction refuses.
    // Highlights the folder under the point.
    Qt::DropAction OnDragOver(const QMimeData& data, const QPoint& point);
    void OnDragLeave();
    // True when the drop was taken.
    bool OnDrop(const QMimeData& data, const QPoint& point);

private:
    CFolderTreeCtrl& m_tree;
    std::string m_strFormat;
};

// Notifications: a change of the selected item is sent to the parent as WM_NOTIFY with
// kNotifySelChanged (Message.h); the parent's result is ignored.
class CFolderTreeCtrl : public QTreeWidget {
public:
    static constexpr int kNotifySelChanged = -402;

    // privateFormat: the program's own mail drag.
    explicit CFolderTreeCtrl(std::string privateFormat, QWidget* parent = nullptr);
    ~CFolderTreeCtrl() override;

    // Creates the drop target.
    virtual void Initialize();
    // Writes what the tree keeps; the base keeps nothing.
    virtual bool Save() { return true; }
    virtual void Sort() {}

    int TreeGetCount() const { return topLevelItemCount(); }
    int TreeGetSelIndex() const;
    std::string TreeGetSelText() const;
    QTreeWidgetItem* TreeGetItemByIndex(int index) const;
    // Texts are CP932; empty for a position out of range.
    std::string TreeGetItemText(int index) const;
    void TreeSetItemText(int index, const std::string& text);
    // First position whose text equals text ignoring ASCII case; -1 when none.
    int TreeFindItem(const std::string& text) const;
    int TreeAddItem(const std::string& text);
    QTreeWidgetItem* TreeInsertItem(const std::string& text, intptr_t data, int image = 0);
    // Pictures by image number; an item shows the one of its number (none out of range).
    void SetImageList(std::vector<QIcon> images);
    void TreeSelectItem(int index);
    // Deletes the item, then selects the position selected before, one less when the
    // deleted item was the selected one.
    void TreeDeleteItem(int index);
    // The item under a viewport point; null on empty space.
    QTreeWidgetItem* TreeHitTest(const QPoint& point) const;
    static bool TreeCanDropOn(const QTreeWidgetItem* item);
    static intptr_t GetItemData(const QTreeWidgetItem* item);
    static int GetItemImage(const QTreeWidgetItem* item);

    // The item shown as the drop target; null for none.
    void SetDropHilite(QTreeWidgetItem* item);
    QTreeWidgetItem* GetDropHilite() const { return m_pDropHilite; }

    // Called with the position of the folder after a drop of the program's own mails or of
    // e-mail files (read into GetDroppedMails()).
    void SetMailDropHandler(std::function<void(int)> handler) { m_onMailDrop = std::move(handler); }
    void SetEmailDropHandler(std::function<void(int)> handler) { m_onEmailDrop = std::move(handler); }
    CMailBox& GetDroppedMails() { return m_droppedMails; }
    // The private block of the last mail drop.
    const std::vector<uint8_t>& GetMailDropBlock() const { return m_mailDropBlock; }
    const std::string& GetPrivateFormat() const { return m_strFormat; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class CFolderDropTarget;
    void MailsDropped(QTreeWidgetItem* item, std::vector<uint8_t> block);
    void EmailsDropped(QTreeWidgetItem* item);

    std::unique_ptr<CFolderDropTarget> m_pDropTarget;
    std::string m_strFormat;
    QTreeWidgetItem* m_pDropHilite = nullptr;
    std::vector<uint8_t> m_mailDropBlock;
    CMailBox m_droppedMails;
    std::function<void(int)> m_onMailDrop;
    std::function<void(int)> m_onEmailDrop;
    std::vector<QIcon> m_images;
    QMetaObject::Connection m_selChanged;
};

// The mail window's folders: Inbox, Outbox, Trash, Search Results, then the user folders
// of the folder list file ("MailData.ini" in the mail data folder).
class CMailFolderTree : public CFolderTreeCtrl {
public:
    static constexpr int kFirstUserFolder = 4;
    static constexpr int kSearchResults = 3;
    static constexpr size_t kMaxFolderName = 1024;

    // listPath: the folder list file; empty for the mail data folder's.
    explicit CMailFolderTree(std::string listPath = {}, QWidget* parent = nullptr);

    // Drop target, the four system folders, the user folders of the file, sorted.
    void Initialize() override;
    // Writes the folder list atomically; false when it could not be written.
    bool Save() override;
    // User folders in ascending byte order.
    void Sort() override;

    const std::string& GetListPath() const { return m_strListPath; }
    // The names of the file's section "FolderList" in order, without the names no folder may
    // have ("." and "..", the characters \ / : , ; * ? " < > |, longer than kMaxFolderName).
    static std::vector<std::string> ReadFolderList(const std::string& iniText);
    static bool IsValidFolderName(const std::string& name);

private:
    std::string m_strListPath;
};
