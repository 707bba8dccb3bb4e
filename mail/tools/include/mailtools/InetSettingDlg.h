#pragma once
// The account dialogs of the mail servers: Set Internet (POP3, under the product-wide profile
// name) and the carrier mail server (IMAP, under the mail program's profile name). Both load
// their values when they open and store them on OK; passwords are stored protected by the
// per-user key (a clear value of an earlier version is still read) and only when "Save
// Password" is set. OK refuses a server the internet library cannot use, saying why. Account
// and password are UTF-8, kept and sent as typed (a section without the UTF-8 mark, written by
// an earlier version, holds them as CP932 and still reads); the server is CP932 bytes.

#include <QtWidgets/QDialog>

#include <string>

class CHistoryComboBox;
class QCheckBox;
class QLineEdit;

namespace mailtools {
// The product-wide profile name: "PRODUCTNAME" of the product INI file, else "Velantrix".
std::string ProductProfileName();
// A profile password as stored: protected, or clear from an earlier version.
std::string ReadStoredPassword(const std::string& stored);
}

class CInetSettingDlg : public QDialog {
public:
    static constexpr int IDD = 538, IDC_ACCOUNT = 2095, IDC_PASSWORD = 2096, IDC_SAVE_PASSWORD = 2097,
                         IDC_SERVER = 2098;
    static constexpr int kMaxChars = 100;
    static constexpr const char* kSection = "InetSettingDialog";
    static constexpr const char* kUtf8Key = "Pop3TextUtf8";

    // profileName empty: the product-wide one.
    explicit CInetSettingDlg(QWidget* parent = nullptr, std::string profileName = {});
    int DoModal() { return exec(); }
    // Stores the values and closes; stays open without a message when account or server is
    // empty, with one when the server cannot be used.
    void accept() override;

    std::string m_strAccount;
    std::string m_strPassword;
    int m_nSavePass = 0;
    std::string m_strServer;

    CHistoryComboBox* ServerCombo() const { return m_pServer; }

private:
    void Load();

    std::string m_profileName;
    QLineEdit* m_pAccount;
    QLineEdit* m_pPassword;
    QCheckBox* m_pSave;
    CHistoryComboBox* m_pServer;
};

class CInetSettingImapDlg : public QDialog {
public:
    static constexpr int IDD = 537, IDC_ACCOUNT = 2220, IDC_PASSWORD = 2221, IDC_SERVER = 2222,
                         IDC_SAVE_PASSWORD = 2223;
    static constexpr int kMaxChars = 100;
    static constexpr const char* kSection = "DialogInetSettingImap";
    static constexpr const char* kUtf8Key = "TextUtf8";
    static constexpr const char* kProgramProfile = "VxMail";

    explicit CInetSettingImapDlg(QWidget* parent = nullptr, std::string profileName = kProgramProfile);
    int DoModal() { return exec(); }
    void accept() override;

    std::string m_strAccount;
    std::string m_strPassword;
    std::string m_strServer;
    int m_nSavePassword = 0;

private:
    std::string m_profileName;
    QLineEdit* m_pAccount;
    QLineEdit* m_pPassword;
    QCheckBox* m_pSave;
    QLineEdit* m_pServer;
};
