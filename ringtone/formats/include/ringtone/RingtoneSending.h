#pragma once
// Sending melodies without the cable: Smart Messaging texts through a carrier's
// e-mail-to-SMS gateway, a melody file and its download page uploaded to a web server, and a
// ready SMAF ringtone by mail or upload. The dialogs "Target Mobile Phone" (527), "Send Tones
// via Internet" (512) and "Send via Mail" (513) send on OK; the internet library gives the
// servers and their settings.

#include "inet/VxInet.h"

#include <QtWidgets/QDialog>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CHistoryComboBox;
class CMailRecipientComboBox;
class CProfile;
class CRingtonePhoneInfo;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

enum : unsigned {
    IDS_SMS_NOT_SUPPORTED = 10086,
    IDS_INET_NOT_SUPPORTED = 10087,
    IDS_RINGTONE_NOT_SUPPORTED = 10088,
    IDS_INPUT_RECIPIENT = 10090,
    IDS_MAIL_FAILED = 10091,
    IDS_UPLOAD_FAILED = 10092,
    IDS_SEND_COMPLETED = 10093,
    IDS_PAGE_SET_MODEL = 10094,
    IDS_PAGE_PRESS_EZ = 10095,
    IDS_PAGE_DOWNLOAD = 10096,
    IDS_RINGTONE_CREATE_FAILED = 10097,
    IDS_SIZE_EXCEEDS = 10098,
    IDS_SEND_MFI_NOW = 10135,
    IDS_CHANGE_MAIL_SETTINGS = 10136,
};

namespace rtsend {

// Told when a typed recipient is not one plain ASCII mail address.
inline constexpr const char* kInvalidAddress = vxinet::kEnterPlainAddress;

// One carrier's e-mail-to-SMS gateway: its domain and "Carrier (domain)".
struct SmsGatewayEntry {
    const char* domain;
    const char* display;
};
// The 46 gateways in list order.
const std::vector<SmsGatewayEntry>& SmsGateways();

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, MSB first, no final inversion.
uint16_t Crc16CcittFalse(const uint8_t* data, size_t size);
// Appends the CRC of the whole file, high byte first; false when the file cannot be read or
// written.
bool AppendSmafCrc(const std::string& path);

// Markup-escapes &, <, >, " and '.
std::string EscapeMarkup(const std::string& text);
// Whether the carrier name is one of those whose phones take "index.hdml" (au, Tu-Ka).
bool IsHdmlCarrier(const std::string& carrier);
// Writes the one-line download page for melodyPath's file into folder ("index.hdml" for the
// au and Tu-Ka carriers, else "index.html"), model and file name escaped; its path in
// pagePath. False when the page cannot be written.
bool WriteDownloadPage(const std::string& folder, const std::string& melodyPath, const std::string& carrier,
                       const std::string& model, std::string& pagePath);
// The size question (above MaxDataSize of info, when set) or, for formats 1-3, the MFi
// question; true to go on.
bool ConfirmSize(size_t size, int format, const CRingtonePhoneInfo* info, QWidget* parent = nullptr);
// Lets the user choose a ready SMAF file and copies it into folder; its path and size.
// False on Cancel or when it cannot be copied.
bool MakeRingtoneFile(const std::string& folder, std::string& filePath, size_t& size, QWidget* parent = nullptr);

// Text of a sending string id.
const std::string& SendingText(unsigned id);

} // namespace rtsend

// Dialog 527: the telephone number and carrier the short messages go to.
class CTargetPhoneDlg : public QDialog {
public:
    static constexpr int IDD = 527;
    static constexpr int IDC_NUMBER = 1003;
    static constexpr int IDC_CARRIER = 1233;
    static constexpr int IDC_DOMAIN = 1079;
    static constexpr int IDC_DOMAIN_LABEL = 1243;
    static constexpr const char* kSection = "SelSPNumberDlg";

    // texts: the short messages (sent one each); profile keeps number and carrier.
    CTargetPhoneDlg(std::vector<std::string> texts, CProfile& profile, QWidget* parent = nullptr);
    ~CTargetPhoneDlg() override;

    // IDOK (sent or failed, after telling) or IDCANCEL. Send with a recipient that is not one
    // plain ASCII address says why, naming the character, and the dialog stays.
    int DoModal();
    // The recipient of the current entries; empty when it is not one plain ASCII address, and
    // then why (UTF-8, naming the first character a mail address cannot hold) in *why.
    std::string Recipient(std::string* why = nullptr) const;

protected:
    void accept() override;

private:
    // Number and carrier into the profile (at Send and when the dialog goes).
    void WriteTarget();
    void UpdateControls();

    std::vector<std::string> m_texts;
    CProfile& m_profile;
    QLineEdit* m_pNumber = nullptr;
    QComboBox* m_pCarrier = nullptr;
    QLineEdit* m_pDomain = nullptr;
    QLabel* m_pDomainLabel = nullptr;
    QPushButton* m_pSend = nullptr;
};

// Dialog 512: the address the server notifies of the upload.
class CSendInternetDlg : public QDialog {
public:
    static constexpr int IDD = 512;
    static constexpr int IDC_ADDRESS = 2105;

    CSendInternetDlg(std::string melodyPath, std::string pagePath, QWidget* parent = nullptr);
    int DoModal();

protected:
    void accept() override;

private:
    std::string m_melodyPath;
    std::string m_pagePath;
    CMailRecipientComboBox* m_pAddress = nullptr;
};

// Dialog 513: recipient and subject of a mail with an optional attachment.
class CSendMailDlg : public QDialog {
public:
    static constexpr int IDD = 513;
    static constexpr int IDC_RECIPIENT = 2399;
    static constexpr int IDC_SUBJECT = 2398;

    CSendMailDlg(std::string body, std::string attachmentPath, QWidget* parent = nullptr);
    int DoModal();

protected:
    void accept() override;

private:
    std::string m_body;
    std::string m_attachmentPath;
    CMailRecipientComboBox* m_pRecipient = nullptr;
    QLineEdit* m_pSubject = nullptr;
};
