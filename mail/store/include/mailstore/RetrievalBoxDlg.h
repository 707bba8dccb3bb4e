#pragma once
// The Read dialog: which of the phone's boxes to read. Starts from the profile section
// "RetrievalBox" ("OutBox", "InBox", default 1) and writes them back on OK. At least one
// box is always ticked; a phone that reads both boxes at once offers no choice.

#include <memory>

class CMailPhoneInfo;
class QDialog;
class QWidget;

class CRetrievalBoxDlg {
public:
    static constexpr int IDD = 512;
    static constexpr int IDC_INBOX = 2070;
    static constexpr int IDC_OUTBOX = 2071;

    explicit CRetrievalBoxDlg(const CMailPhoneInfo& info, QWidget* parent = nullptr);
    ~CRetrievalBoxDlg();
    CRetrievalBoxDlg(const CRetrievalBoxDlg&) = delete;
    CRetrievalBoxDlg& operator=(const CRetrievalBoxDlg&) = delete;

    // IDOK or IDCANCEL.
    int DoModal();
    bool GetOutBox() const { return m_bOutBox; }
    bool GetInBox() const { return m_bInBox; }
    QDialog* GetDialog() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    bool m_bOutBox = true;
    bool m_bInBox = true;
};
