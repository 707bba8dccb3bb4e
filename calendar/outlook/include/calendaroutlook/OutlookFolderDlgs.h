#pragma once
// Choosing store folders: the tree of stores, calendar folders and their sub-folders
// (COutlookTreeCtrl), the folder dialog "MS Outlook" (147), the new folder name (149) and
// the modeless progress window (148), which holds a logind "sleep" inhibitor while shown.

#include "vxext/OutlookAutomation.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

// Tree item images.
enum : int { kOlImageCalendar = 0, kOlImageSubFolder = 1, kOlImageSubFolderSelected = 2, kOlImageGroup = 3, kOlImageStore = 4 };

class COutlookTreeCtrl : public QTreeWidget {
public:
    // Opens the trace log "ComTraceOL.log" (mode 0); destruction closes it.
    explicit COutlookTreeCtrl(QWidget* parent = nullptr);
    ~COutlookTreeCtrl() override;

    // True when the store was reached and the namespace obtained; failure is reported.
    bool Init();
    // Lists stores, their calendar folders and sub-folders (only when Init reached the store).
    void Fill();
    void ExpandAll();
    // The ticked calendar folders and sub-folders, in tree order.
    void CollectChecked(std::vector<OL8_MAPIFolder>& chosen) const;
    // Asks a name and makes a calendar sub-folder under the selected folder.
    void AddFolder();

    bool IsOutlookAvailable() const { return m_bOutlookAvailable; }
    static int ItemImage(const QTreeWidgetItem* item);
    // Marks an item's kind by its image (groups are recognised, never made, by the tree).
    static void SetItemImage(QTreeWidgetItem* item, int image);
    // The folder of a calendar folder or sub-folder item; null for stores and groups.
    const OL8_MAPIFolder* ItemFolder(const QTreeWidgetItem* item) const;
    const std::vector<std::unique_ptr<OL8_MAPIFolder>>& Folders() const { return m_folders; }
    void SetCheckable(bool on) { m_bCheckable = on; }

    // Asks the new folder's name (CP932) starting from initial; nullopt when cancelled.
    // Defaults to CNewFolderDlg; tests replace it.
    std::function<std::optional<std::string>(const std::string& initial)> m_askFolderName;

    static constexpr int kMaxTreeFolders = 10000;

private:
    QTreeWidgetItem* AppendFolderItem(QTreeWidgetItem* parent, std::unique_ptr<OL8_MAPIFolder> folder, int image);
    void AddSubFolders(QTreeWidgetItem* parent, const OL8_MAPIFolder& folder);

    OL8_DApplication m_application;
    std::unique_ptr<OL8_NameSpace> m_pNameSpace;
    std::vector<std::unique_ptr<OL8_MAPIFolder>> m_folders;
    bool m_bOutlookAvailable = false;
    bool m_bCheckable = false;
};

// "Please input a new folder name" (149).
class CNewFolderDlg : public QDialog {
public:
    static constexpr int IDD = 149;
    static constexpr int IDC_NAME = 1067;
    explicit CNewFolderDlg(const std::string& initial, QWidget* parent = nullptr);
    std::string GetName() const { return m_strName; }  // CP932
    void OnOK();
    void reject() override;

private:
    class QLineEdit* m_pEdit;
    std::string m_strName;
};

// "MS Outlook" (147): the tree, "Add Folder" (export mode), OK, Cancel.
class COutlookFolderDlg : public QDialog {
public:
    static constexpr int IDD = 147;
    static constexpr int IDC_TREE = 1063;
    static constexpr int IDC_ADD_FOLDER = 1064;

    COutlookFolderDlg(bool importMode, QWidget* parent = nullptr);
    ~COutlookFolderDlg() override;

    void OnInitDialog();
    void OnOK();
    int DoModal();

    // After OK, in order.
    const std::vector<OL8_MAPIFolder>& ChosenFolders() const { return m_chosen; }
    COutlookTreeCtrl* Tree() const { return m_pTree; }
    QPushButton* AddFolderButton() const { return m_pAddFolder; }
    QPushButton* OkButton() const { return m_pOk; }

private:
    void OnSelectionChanged();

    bool m_bImportMode;
    COutlookTreeCtrl* m_pTree;
    QPushButton* m_pAddFolder;
    QPushButton* m_pOk;
    std::vector<OL8_MAPIFolder> m_chosen;
    std::vector<OL8_MAPIFolder> m_allFolders;
};

// A logind "sleep" inhibitor in block mode, over the system bus; nothing without one.
class CSleepInhibitor {
public:
    CSleepInhibitor() = default;
    ~CSleepInhibitor() { Release(); }
    CSleepInhibitor(const CSleepInhibitor&) = delete;
    CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;
    bool Acquire(const QString& why);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The progress window (148): text 1065, bar 1066, Cancel.
class COutlookProgressDlg : public QDialog {
public:
    static constexpr int IDD = 148;
    static constexpr int IDC_TEXT = 1065;
    static constexpr int IDC_PROGRESS = 1066;

    explicit COutlookProgressDlg(QWidget* mainWindow = nullptr);
    ~COutlookProgressDlg() override;

    // Resets the cancel flag and the last position and range, shows the window with text (CP932).
    void Open(const std::string& text);
    // Shows text and position of 0..range, pumps events; false when cancelled or quitting.
    bool Step(const std::string& text, int position, int range);
    void ShowBar(bool on);
    bool IsCancelled() const { return m_bCancelled; }
    void OnCancel() { m_bCancelled = true; }
    void reject() override { OnCancel(); }
    const CSleepInhibitor& Inhibitor() const { return m_inhibitor; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* m_pText;
    QProgressBar* m_pBar;
    std::string m_strText;
    int m_nLastPos = -1;
    int m_nLastRange = -1;
    bool m_bCancelled = false;
    CSleepInhibitor m_inhibitor;
};
