#pragma once
// The Edit Mail Center dialog on a message-centre list, and the centre-text rules: a centre
// names its number as the digits of the first token after "(" (up to "(" or ")").
// Texts are CP932 bytes.

#include <QtWidgets/QDialog>

#include <string>
#include <string_view>

class CMsgCenterList;
class CStringTable;
class QPushButton;
class QTreeWidget;

// The token after the first "(" up to the next "(" or ")"; empty without "(".
std::string ExtractCenterNumber(std::string_view text);
// True when that token is non-empty and holds digits only.
bool IsValidCenter(std::string_view text);

namespace mailtools {
// Caption, column title, the new centre's text and the question on a text without a number.
void AddMsgCenterStrings(CStringTable& table);
}

class CMsgCenterDlg : public QDialog {
public:
    static constexpr int IDD = 525, IDC_LIST = 2139, IDC_ADD = 2133, IDC_EDIT = 2138, IDC_DELETE = 2137,
                         IDC_RESET = 2140;
    enum : unsigned { IDS_COLUMN = 10058, IDS_NEW_CENTER = 10109, IDS_NOT_IN_PARENTHESES = 15064 };

    // list changes only when the dialog ends with OK.
    CMsgCenterDlg(CMsgCenterList& list, QWidget* parent = nullptr);
    int DoModal() { return exec(); }

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnReset();
    // The end of label editing of row with text (CP932): taken when valid or confirmed.
    void OnEndLabelEdit(int row, const std::string& text);
    void accept() override;

    QTreeWidget* List() const { return m_pList; }
    int SelectedRow() const;
    std::string RowText(int row) const;
    void UpdateButtons();

private:
    CMsgCenterList& m_list;
    QTreeWidget* m_pList;
    QPushButton* m_pAdd;
    QPushButton* m_pEdit;
    QPushButton* m_pDelete;
    QPushButton* m_pReset;
};
