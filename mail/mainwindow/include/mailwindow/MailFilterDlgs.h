#pragma once
// The small dialogs of the main window: Search Mail Data and Display List (both choose the
// mails of a result by their match operation), Display Format for Date and Time, and
// Folder Name. Texts are CP932; the profile keeps the choices.

#include "vxext/ResizeDlgBase.h"

#include <ctime>
#include <string>

class CHistoryComboBox;
class CMailRecord;
class CProfile;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CMailFilterDlg : public CResizeDlgBase {
public:
    explicit CMailFilterDlg(QWidget* parent = nullptr) : CResizeDlgBase(parent) {}
    // True when the mail belongs in the result.
    virtual bool IsMatch(const CMailRecord& mail) const = 0;
    // Enables OK by the current input.
    virtual void UpdateControls() = 0;

protected:
    QPushButton* m_pOk = nullptr;
};

class CFindMailDlg : public CMailFilterDlg {
public:
    static constexpr int IDD = 531, IDC_WHERE_ADDRESS = 2081, IDC_WHERE_BODY = 2082, IDC_WHERE_SUBJECT = 2083,
                         IDC_WHAT = 2084;
    static constexpr int kTextLimit = 50;
    static constexpr const char* kSection = "FindMailDlg";

    CFindMailDlg(CProfile& profile, QWidget* parent = nullptr);

    // Case-sensitive multibyte search of the text in the ticked fields.
    bool IsMatch(const CMailRecord& mail) const override;
    void UpdateControls() override;
    // OK: stays open without a flag or text; else keeps history, flags and text.
    void accept() override;

    // The choice, as the dialog reads it on OK (tests set it directly).
    bool m_bWhereAddress = false, m_bWhereSubject = false, m_bWhereBody = true;
    std::string m_strWhat;

    CHistoryComboBox* WhatCombo() const { return m_pWhat; }
    QCheckBox* AddressBox() const { return m_pAddress; }
    QCheckBox* BodyBox() const { return m_pBody; }

private:
    CProfile& m_profile;
    CHistoryComboBox* m_pWhat = nullptr;
    QCheckBox* m_pAddress = nullptr;
    QCheckBox* m_pSubject = nullptr;
    QCheckBox* m_pBody = nullptr;
};

class CLoveLoveDlg : public CMailFilterDlg {
public:
    static constexpr int IDD = 540, IDC_SPAN = 2120, IDC_ADDRESS = 2121;
    static constexpr int kTextLimit = 200, kDefaultSpan = 365;
    static constexpr const char* kSection = "LoveLoveDlg";

    CLoveLoveDlg(CProfile& profile, QWidget* parent = nullptr);

    // Within the span (days; 0 or less: any age) and one address of From, To, Cc or Bcc
    // equal to the chosen one ignoring case.
    bool IsMatch(const CMailRecord& mail) const override;
    void UpdateControls() override;
    void accept() override;

    int m_nSpan = kDefaultSpan;
    std::string m_strAddress;
    // The time ages are measured from; 0: the clock when asked.
    std::time_t m_now = 0;

    CHistoryComboBox* AddressCombo() const { return m_pAddress; }

private:
    CProfile& m_profile;
    QSpinBox* m_pSpan = nullptr;
    CHistoryComboBox* m_pAddress = nullptr;
};

class CDateTimeFormatDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 514, IDC_FORMAT = 2050;
    explicit CDateTimeFormatDlg(QWidget* parent = nullptr);
    // Sets the choice and its button.
    void SetFormat(int format);
    void accept() override;
    // 0 to 2; -1 before the caller sets it.
    int m_nFormat = -1;

private:
    QRadioButton* m_pButtons[3] = {};
};

class CFolderNameDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 532, IDC_NAME = 2086, kMaxName = 100;
    static constexpr unsigned IDS_BAD_LETTERS = 15067;
    explicit CFolderNameDlg(QWidget* parent = nullptr);
    // The name shown (rename).
    void SetName(const std::string& name);
    // Empty name: stays open; a name no folder may have: 15067 and stays open.
    void accept() override;
    std::string m_strName;  // CP932
    QLineEdit* NameEdit() const { return m_pName; }

private:
    QLineEdit* m_pName = nullptr;
    QPushButton* m_pOk = nullptr;
};
