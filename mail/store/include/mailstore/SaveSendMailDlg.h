#pragma once
// The Save/Send Mail Data dialog: save the mail in the phone (mode 0) or send it as a text
// message through a message centre (mode 1). In mode 0 the window ends at the upper divider
// and the centre controls are hidden and disabled; in mode 1 it reaches the lower divider.

#include <memory>

class IMsgCenterList;
class QDialog;
class QWidget;

class CSaveSendMailDlg {
public:
    static constexpr int IDD = 533;
    static constexpr int IDC_CENTER_COMBO = 2089;
    static constexpr int IDC_CENTER_LABEL = 2090;
    static constexpr int IDC_EDIT_CENTER = 2091;
    static constexpr int IDC_SAVE = 2092;
    static constexpr int IDC_SEND = 2093;
    static constexpr int IDC_DIVIDER_LOWER = 2087;
    static constexpr int IDC_DIVIDER_UPPER = 2088;

    // Starts in mode 0.
    CSaveSendMailDlg(IMsgCenterList& centers, QWidget* parent = nullptr);
    ~CSaveSendMailDlg();
    CSaveSendMailDlg(const CSaveSendMailDlg&) = delete;
    CSaveSendMailDlg& operator=(const CSaveSendMailDlg&) = delete;

    // IDOK or IDCANCEL.
    int DoModal();
    // 0 save in the phone, 1 send as a text message.
    int GetMode() const;
    void SetMode(int mode);
    // Index of the chosen centre in the list; -1 when none.
    int GetCenterIndex() const;
    QDialog* GetDialog() const;

private:
    void FillCenters();

    struct Impl;
    std::unique_ptr<Impl> m;
    IMsgCenterList& m_centers;
};
