#pragma once
// "Mobile Phone Information" (dialog 154): what the current phone's calendar capability
// record holds, property by property, in a report list (1100) with a Close button.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CScheduleCapability;
class QDialog;
class QWidget;

class CPhoneCalendarInfoDlg {
public:
    static constexpr int IDD = 154;
    static constexpr int IDC_LIST = 1100;

    // pCapability: the record to show, or null (none to show).
    explicit CPhoneCalendarInfoDlg(const CScheduleCapability* pCapability, QWidget* parent = nullptr);
    ~CPhoneCalendarInfoDlg();
    CPhoneCalendarInfoDlg(const CPhoneCalendarInfoDlg&) = delete;
    CPhoneCalendarInfoDlg& operator=(const CPhoneCalendarInfoDlg&) = delete;

    int DoModal();
    QDialog* GetDialog() const;

    // The (label, value) rows of a record its device supports, in the dialog's order.
    static std::vector<std::pair<std::string, std::string>> BuildRows(const CScheduleCapability& cap);

private:
    void OnInitDialog();

    struct Impl;
    std::unique_ptr<Impl> m;
    const CScheduleCapability* m_pCapability;
};
