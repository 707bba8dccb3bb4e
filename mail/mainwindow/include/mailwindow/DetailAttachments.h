#pragma once
// The attachment part of the message window: a working list of at most 10 (name, data)
// pairs, the combo (2163) listing them as "name (x.xKB)", the drop-down button (2164) with
// Add, Open, Save As and Delete, and the picture view (2165). Names and data are CP932 bytes
// and raw bytes as the mail holds them.
//
// Names come from outside: Open writes the data under a safe base name, without execute
// permission, into a "~VX" temporary folder of its own and hands the file to the desktop's
// default application, never to a shell.

#include "vxext/InetMailMsg.h"
#include "vxext/PhotoViewCtrl.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDropMenuButton;
class CLimitComboBox;
class CMailRecord;
class CStringTable;
class CVxTempFolder;
class QWidget;

namespace mailwindow {
void AddAttachmentStrings(CStringTable& table);
}

// Shows attachment bytes as a picture; what QImage cannot decode shows string 10013.
class CAttachmentPictureView : public CPhotoViewCtrl {
public:
    explicit CAttachmentPictureView(QWidget* parent = nullptr) : CPhotoViewCtrl(parent, 2, 2) {}
    // Empty data shows nothing.
    void ShowData(const std::string& data);
    void ClearData();

protected:
    void OnLoadFailed() override;
    void OnDecodeFailed() override;
};

class CDetailAttachments : public QObject {
public:
    static constexpr int IDC_COMBO = 2163, IDC_MENU_BUTTON = 2164, IDC_VIEW = 2165;
    enum : unsigned { ID_DELETE = 32772, ID_ARCHIVE = 32773, ID_ADD = 32774, ID_OPEN = 32775, ID_SAVE = 32776 };
    static constexpr int kMaxAttachments = 10;

    // Creates the three controls as children of window.
    explicit CDetailAttachments(QWidget* window);
    ~CDetailAttachments() override;

    void Load(const CMailRecord& mail);
    // Replaces the mail's attachments by the working list.
    void Save(CMailRecord& mail) const;
    void SetEditable(bool editable);
    bool IsEditable() const { return m_bEditable; }

    const std::vector<CInetMailAttachment>& GetList() const { return m_list; }
    int GetCurSel() const;
    void SetCurSel(int index);
    bool IsEnabled(unsigned command) const;

    void OnOpen();
    void OnSave();
    void OnAdd();
    void OnDelete();

    // "name (1.5KB)": string 10110 for an empty name; the size in the C locale.
    static std::string LineText(const CInetMailAttachment& a);

    // Called when a command changed the list (the window counts as changed).
    std::function<void()> onChanged;
    // Opens a written file; tests replace it. The default uses QDesktopServices.
    static std::function<bool(const std::string& path)>& Opener();

    CLimitComboBox* Combo() const { return m_pCombo; }
    CAttachmentPictureView* View() const { return m_pView; }
    CDropMenuButton* MenuButton() const { return m_pButton; }
    // Folders of opened attachments; removed with this object.
    size_t OpenedFolderCount() const { return m_opened.size(); }
    std::string OpenedFolder(size_t i) const;

private:
    void AddLine(const CInetMailAttachment& a);
    void ShowSelected();

    QWidget* m_pWindow;
    std::vector<CInetMailAttachment> m_list;
    CLimitComboBox* m_pCombo = nullptr;
    CDropMenuButton* m_pButton = nullptr;
    CAttachmentPictureView* m_pView = nullptr;
    std::vector<std::unique_ptr<CVxTempFolder>> m_opened;
    bool m_bEditable = true;
};
