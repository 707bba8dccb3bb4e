#pragma once
// "Item Setting" (dialog 210): ticks the list view's columns to show. Rows are the columns
// that are not always shown; with "Only display the mobile phone supported items." on, the
// unsupported ones are left out and hidden on OK. The check box lives in the profile
// ("ColumnDlg" / "PhoneDependent", default 1), written when the dialog ends either way.

#include <QtWidgets/QDialog>

class CScheduleColumnSet;
class QCheckBox;
class QTreeWidget;

class CColumnSelectDlg : public QDialog {
public:
    enum : int {
        IDD = 210,
        IDC_COLUMN_LIST = 1036,
        IDC_SELECT_ALL = 1037,
        IDC_UNSELECT_ALL = 1038,
        IDC_PHONE_DEPENDENT = 1007,
    };
    static constexpr const char* kSection = "ColumnDlg";

    // set is not owned and outlives the dialog; it changes only on OK.
    explicit CColumnSelectDlg(CScheduleColumnSet* set, QWidget* parent = nullptr);
    ~CColumnSelectDlg() override;

    QTreeWidget* List() const { return m_pList; }
    QCheckBox* PhoneDependentBox() const { return m_pPhoneDependent; }
    bool IsPhoneDependent() const { return m_bPhoneDependent; }

    // Fills the list from the set (the check box's value, never the list's ticks).
    void FillList();
    // Check box 1007 clicked: reads it and refills the list.
    void OnPhoneDependent();
    void OnSelectAll() { SetAllTicks(true); }
    void OnUnselectAll() { SetAllTicks(false); }
    void accept() override;

private:
    void SetAllTicks(bool on);

    CScheduleColumnSet* m_pSet;
    bool m_bPhoneDependent = true;
    QTreeWidget* m_pList = nullptr;
    QCheckBox* m_pPhoneDependent = nullptr;
};
