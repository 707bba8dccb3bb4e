#pragma once
// The address book dialog, its sortable list, the entry sheet and the recipient selection.
// Texts passed in and out are CP932 bytes.

#include "vxext/ResizeDlgBase.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAddressBook;
namespace mailtools {
struct VCardImportReport;
}
class CAddressEntry;
class CDropMenuButton;
class CProfile;
class CSortHeaderCtrl;
class CStringTable;

namespace mailtools {
// Messages and column titles of these dialogs.
void AddAddressDialogStrings(CStringTable& table);
}

// A report list whose header sorts it. The key is the column plus one, negative for
// descending, 0 unsorted; it starts at 1 and lives in the profile value "SortBy" of section.
class CSortListCtrl : public QTreeWidget {
public:
    // profile may be null or section empty: the key is then neither read nor written.
    CSortListCtrl(CProfile* profile, const std::string& section, QWidget* parent = nullptr);
    ~CSortListCtrl() override;

    int GetSortKey() const { return m_nSortKey; }
    // Sorts the items by the key: texts compared by the user's locale rules.
    void SortItems();
    // Shows the arrow of the key on the header; header clicks sort from now on.
    void AttachSortHeader();
    // A click on column c: the same column reverses the order, another sorts it ascending.
    void OnHeaderClick(int column);
    // Widens every column to its contents.
    void FitColumns();

private:
    CProfile* m_pProfile;
    std::string m_section;
    int m_nSortKey = 1;
    CSortHeaderCtrl* m_pHeader = nullptr;
    bool m_bAttached = false;
};

// Selects and focuses only row index (none for -1) and scrolls it into view.
void SelectListItem(QTreeWidget* list, int index);
// Appends the rows of the selected items, ascending; returns how many were added.
int GetSelectedListItems(const QTreeWidget* list, std::vector<int>& indexes);

// The entry of a list row (row data); null when there is none.
CAddressEntry* ListEntry(const QTreeWidgetItem* item);

// An edit that writes the reading of what the input method commits into a buddy edit: the
// last pre-edit text made only of kana before the commit.
class CKanjiRubiEdit : public QLineEdit {
public:
    explicit CKanjiRubiEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void SetRubiBuddy(QLineEdit* buddy) { m_pBuddy = buddy; }

protected:
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    QLineEdit* m_pBuddy = nullptr;
    QString m_lastKana;
};

// An edit whose input-method mode becomes a hint: mode 2 numbers, 4 addresses.
class CImeEdit : public QLineEdit {
public:
    CImeEdit(int nImeOn, int nMode, QWidget* parent = nullptr);
};

// The "Set Address" sheet with its one page "Name/Telephone Number". OK stores the page's
// fields into the entry; an empty name is refused with 15003.
class CAddressNamePage : public QDialog {
public:
    static constexpr int IDD = 519;
    static constexpr int IDC_NAME = 2061, IDC_READING = 2064, IDC_TEL = 2065, IDC_EMAIL = 2057, IDC_MEMO = 2060;

    explicit CAddressNamePage(CAddressEntry* entry, QWidget* parent = nullptr);
    void accept() override;

private:
    CAddressEntry* m_pEntry;
};

class CAddressBookDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 500;
    static constexpr int IDC_ADD = 2004, IDC_DELETE = 2006, IDC_EDIT = 2007, IDC_EXPORT = 2008, IDC_IMPORT = 2009,
                         IDC_LIST = 2010;

    CAddressBookDlg(const CAddressBook& book, CProfile* profile, QWidget* parent = nullptr);
    ~CAddressBookDlg() override;

    // The working copy; the caller reads it after OK.
    CAddressBook& GetWorkingCopy() { return *m_pBook; }
    bool IsChanged() const { return m_bChanged; }

    int DoModal();
    // Adds (or edits the entry with this e-mail address); FALSE when cancelled or rejected
    // as a duplicate.
    bool AddAddress(const std::string& address) { return EditAddress(&address); }
    bool EditAddress(const std::string* address);
    void FillList();

    // Runs the entry sheet on entry; IDOK or IDCANCEL.
    static int RunEntrySheet(CAddressEntry* entry, QWidget* parent);
    // Tests replace the sheet: the function edits the entry and returns IDOK or IDCANCEL.
    using SheetRunner = int (*)(CAddressEntry* entry, QWidget* parent);
    static SheetRunner SetSheetRunner(SheetRunner runner);

    void OnEdit();
    void OnDelete();
    void OnImportPhoneBook();
    // 32828 and 32810, which no menu offers: a vCard file chosen, imported into or written
    // from the working copy; a failure names the file and why.
    void OnImportVCard();
    void OnExportVCard();
    void reject() override;
    CSortListCtrl* List() const { return m_pList; }

private:
    // The result's message; a failure with a path is followed by the file and reason (UTF-8).
    // report: a vCard import's, told with the message (nothing added: said instead of success).
    void RunImport(bool ok, unsigned failure, const std::string& path = {}, const std::string& reason = {},
                   const mailtools::VCardImportReport* report = nullptr);
    void RunExport(bool ok, unsigned failure, const std::string& path = {}, const std::string& reason = {});

    std::unique_ptr<CAddressBook> m_pBook;
    CProfile* m_pProfile;
    CSortListCtrl* m_pList = nullptr;
    CDropMenuButton* m_pExport = nullptr;
    CDropMenuButton* m_pImport = nullptr;
    bool m_bChanged = false;
};

class CAddressSelectDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 502;
    static constexpr int IDC_ADDRESSES = 2170, IDC_TO_BUTTON = 2171, IDC_CC_BUTTON = 2172, IDC_BCC_BUTTON = 2173,
                         IDC_TO = 2180, IDC_CC = 2181, IDC_BCC = 2182, IDC_TO_DELETE = 2183, IDC_CC_DELETE = 2184,
                         IDC_BCC_DELETE = 2185;

    CAddressSelectDlg(const CAddressBook& book, const std::string& to, const std::string& cc, const std::string& bcc,
                      CProfile* profile, QWidget* parent = nullptr);
    ~CAddressSelectDlg() override;

    const std::string& GetTo() const { return m_strTo; }
    const std::string& GetCc() const { return m_strCc; }
    const std::string& GetBcc() const { return m_strBcc; }

    // Appends the selected address rows to list (0 To, 1 Cc, 2 Bcc) unless it holds the
    // same e-mail address; removes the selected rows of list.
    void AddSelected(int list);
    void RemoveSelected(int list);
    void accept() override;
    QTreeWidget* Recipients(int list) const { return m_pLists[list]; }
    CSortListCtrl* Addresses() const { return m_pAddresses; }

private:
    void FillRecipients(QTreeWidget* list, const std::string& text);

    const CAddressBook& m_book;
    CProfile* m_pProfile;
    std::string m_strTo, m_strCc, m_strBcc;
    CSortListCtrl* m_pAddresses = nullptr;
    QTreeWidget* m_pLists[3] = {};
};
