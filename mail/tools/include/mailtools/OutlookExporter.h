#pragma once
// Export of mails into the Outlook store's mail folders (vxext/OutlookAutomation.h): the
// folder dialog, the progress window, and the exporter, which first adds the mails'
// correspondents to the store's contacts.

#include <QtWidgets/QDialog>

#include <string>
#include <vector>

struct CInetMailAttachment;
class CMailBox;
class CMailRecord;
class CVxTempFolder;
class OL9_MailItem;
class QLabel;
class QProgressBar;
class QRadioButton;

// One address of a mail's address fields. Texts in CP932.
struct CCorrespondent {
    std::string m_strAddress;
    std::string m_strName;
    bool operator==(const CCorrespondent&) const = default;
};

// "Outlookへエクスポート": the target folder, 0 Inbox, 1 Outbox, 2 Sent Items.
class COutlookExportDlg : public QDialog {
public:
    static constexpr int IDD = 511;
    static constexpr int IDC_INBOX = 2229;
    static constexpr int IDC_OUTBOX = 2230;
    static constexpr int IDC_SENT = 2231;

    explicit COutlookExportDlg(QWidget* parent = nullptr);
    // The checked button of the group; starts at 0.
    int GetFolder() const;

private:
    QRadioButton* m_pButtons[3] = {};
};

// "Outlookにエクスポート中...": a modeless window with a bar and an "n/total" counter; Enter and
// Escape do not close it.
class COutlookExportProgressDlg : public QDialog {
public:
    static constexpr int IDD = 259;
    static constexpr int IDC_PROGRESS = 2232;
    static constexpr int IDC_COUNTER = 2224;
    static constexpr int IDC_FORMAT = 2233;

    explicit COutlookExportProgressDlg(QWidget* owner = nullptr);
    void SetRange(int total);
    // Sets the bar and shows the hidden format "%d/%d" filled with pos and the total.
    void SetPos(int pos);
    QString GetCounterText() const;

    void accept() override {}
    void reject() override {}

private:
    QProgressBar* m_pBar = nullptr;
    QLabel* m_pCounter = nullptr;
    QLabel* m_pFormat = nullptr;
    int m_nTotal = 0;
};

class COutlookExporter {
public:
    // Folder numbers of the dialog's choices.
    static constexpr int kTargetFolders[3] = {6, 4, 5};

    // Asks for the folder (cancel: *cancelled = true, 0), adds the correspondents to the
    // contacts, then one item per mail in the chosen folder. Returns the number of items
    // saved; 0 at once for an empty box, and 0 without a store. owner: the progress window's.
    int ExportMails(const CMailBox& box, bool* cancelled, QWidget* owner = nullptr);

    // Subject, body followed by CR LF CR LF, message class "IPM.Note", the four address fields
    // and the attachments. Always true.
    static bool FillMailItem(OL9_MailItem& item, const CMailRecord& mail);
    // The address parts of a header text joined with ","; "" for an empty text.
    static std::string JoinAddressParts(const std::string& text);
    // Writes the attachment into folder under a safe name and adds it to the item; false when
    // the file cannot be created or written, or the item does not take it (left out).
    static bool AddAttachment(OL9_MailItem& item, const CInetMailAttachment& attachment, int index,
                              const CVxTempFolder& folder, size_t bodyLength);
    // The file name an attachment is written under (UTF-8): the last part of its name after
    // any '/' or '\', made a safe file name; "attachment" when nothing is left. It never
    // leaves the folder it is joined to.
    static std::string SafeAttachmentName(const std::string& nameCp932);

    // Every non-empty address of the sender, To, Cc and Bcc texts of every mail, in order,
    // without repeats of the same address and name.
    static std::vector<CCorrespondent> CollectCorrespondents(const CMailBox& box);
    // Adds a contact for each correspondent the store's contacts do not hold with the same
    // full name and first e-mail address. False without a store or when a contact cannot be
    // read or added.
    static bool SyncContacts(const CMailBox& box);
};
