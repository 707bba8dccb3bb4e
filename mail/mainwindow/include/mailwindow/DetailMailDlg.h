#pragma once
// The message window: shows one mail of a mail list or composes a new one (modes in
// DetailMailModes.h), run modally by the main window, which acts on the result.
//
// Results: 1 saved (Save and Close), 2 closed, or a command for the caller: 32786 write the
// saved mail to the phone, 32841 send it by internet, 32796 reply to it, 32793 forward it.
//
// A mail made here (origin 0) is editable; any other is shown read-only. Texts are CP932.

#include "mailwindow/DetailMailModes.h"

#include "vxext/ResizeToolbarDlg.h"

#include <QtCore/QKeyCombination>

#include <memory>
#include <span>
#include <string>

class CAddressBook;
class CAddressComboBox;
class CCommandRouter;
class CDetailAttachments;
class CMailListCtrl;
class CMailPhone;
class CMailRecord;
class CProfile;
class CSpecCharEdit;
class CSpecCharMultiEdit;
class CStringTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace mailwindow {
// Messages, tooltips and the toolbar's folder name used by the window.
void AddDetailMailStrings(CStringTable& table);
}

class CDetailMailDlg : public CResizeToolbarDlg {
public:
    static constexpr int IDD = 515, IDR_MENU = 101, IDR_ACCELERATORS = 101;

    // Controls of the template.
    static constexpr int IDC_SENDER_LABEL = 2041,
                         IDC_SENDER = 2036,
                         IDC_ADD_SENDER = 2213,
                         IDC_DATE = 2045,
                         IDC_TO_BUTTON = 2169,
                         IDC_TO = 2166,
                         IDC_ADD_TO = 2205,
                         IDC_CC_BUTTON = 32790,
                         IDC_CC = 2167,
                         IDC_ADD_CC = 2206,
                         IDC_BCC_BUTTON = 32789,
                         IDC_BCC = 2168,
                         IDC_ADD_BCC = 2207,
                         IDC_SUBJECT = 2043,
                         IDC_STATUS = 2042,
                         IDC_COUNTER = 2040,
                         IDC_BODY = 2039,
                         IDC_TOOLBAR = 2153,
                         IDC_REPORT = 2242,
                         IDC_NEWSFLASH = 2243;
    // Commands.
    enum : unsigned {
        ID_SAVE_AS_TEXT = 32858, ID_SAVE_AS_EMAIL = 32857, ID_PRINT = 32853, ID_SAVE_CLOSE = 32797, ID_CLOSE = 32791,
        ID_SEND = 32786, ID_SEND_INET = 32841, ID_PREVIOUS = 32795, ID_NEXT = 32794, ID_REPLY = 32796,
        ID_FORWARD = 32793,
        ID_PICT_NONE = 32866, ID_PICT_DOCOMO = 32867, ID_PICT_AU = 32865, ID_PICT_JPHONE = 32868,
        ID_PICT_DDIPOCKET = 32869,
        ID_PICTOGRAPH = 32864, ID_FACE_MARK = 32862, ID_CHAR_MAP = 32792, ID_ADDRESS_BOOK = 32798,
        ID_HELP_TOPICS = 57666, ID_HOMEPAGE = 32824, ID_REGISTER = 32822, ID_TECH_SUPPORT = 32885,
        ID_ABOUT = 32821, ID_SUPPORT_MAIL = 32823,
    };
    enum : unsigned {
        IDS_SAVE_CHANGES = 15025, IDS_PICT_INPUT = 15086, IDS_PICT_OTHER_CARRIER = 15087,
        IDS_SELECT_PICT_TYPE = 15076,
    };
    static constexpr int kSubjectLimit = 2000, kBodyLimit = 160;  // typing limits in CP932 bytes
    static constexpr const char* kSection = "DetailMailDlg";

    // list: the folder's list (the shown row and where a new mail goes); source: the mail of
    // a reply or forward; phone, book: may be null. profile holds the window's values and the
    // address histories. The face-mark folder is prepared here (FaceMarkFolder.h).
    CDetailMailDlg(int mode, CMailListCtrl* list, const CMailRecord* source, CMailPhone* phone, CAddressBook* book,
                   CProfile& profile, QWidget* parent = nullptr);
    ~CDetailMailDlg() override;
    CDetailMailDlg(const CDetailMailDlg&) = delete;
    CDetailMailDlg& operator=(const CDetailMailDlg&) = delete;

    // Set by the caller before running: the view-only edition.
    void SetViewOnly(bool viewOnly) { m_bViewOnly = viewOnly; }
    int DoModal();

    // Loads the shown mail into the controls (false) or checks and stores them (true); a
    // failed check shows its message, focuses the control and stores nothing.
    bool UpdateData(bool save);
    // Unless forced, an unchanged window drops an unsaved new mail (with dropNewMail) and
    // goes on; a changed one asks Yes/No/Cancel. False: the action stops.
    bool SaveIfModified(bool force, bool dropNewMail);
    // False when nothing changed (same set, or the user kept the current one).
    bool ChangePictographSet(int set);

    // Runs a command as if chosen; false when no handler takes it.
    bool ExecuteCommand(unsigned id);
    // The command's state as its update handler gives it.
    bool IsCommandEnabled(unsigned id) const;
    bool IsCommandChecked(unsigned id) const;

    bool IsModified() const { return m_bModified; }
    bool IsEditable() const;
    int GetMode() const { return m_nMode; }
    int GetRow() const { return m_nRow; }
    int GetPictographSet() const { return m_nPictSet; }
    // The new mail until the list takes it; null afterwards and in mode 0.
    const CMailRecord* GetNewMail() const { return m_pNewMail.get(); }
    const CMailRecord* GetShownMail() const { return m_pShown; }
    // The letter counter's number: the body's CP932 bytes.
    int GetLetterCount() const;

    CSpecCharMultiEdit* Body() const { return m_pBody; }
    CSpecCharEdit* Subject() const { return m_pSubject; }
    CAddressComboBox* AddressCombo(int field) const { return m_pCombos[field]; }  // 0 To, 1 Cc, 2 Bcc
    CDetailAttachments* Attachments() const { return m_pAttachments; }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    QToolBar* ToolBar() const { return m_pToolBar; }

    // Accelerator table 101.
    struct Accelerator {
        QKeyCombination key;
        unsigned command;
    };
    static std::span<const Accelerator> Accelerators();
    // Commands removed from menu, toolbar and the attachment menu in every edition.
    static std::span<const unsigned> WithheldCommands();
    // The phone models (ids of the phone-model table) that show the two check boxes.
    static std::span<const int> ReportModels();

    void reject() override;  // Close: asks to save, ends with 2
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void BuildControls();
    void BuildMenu();
    void OnInitDialog();
    void RegisterCommands();
    void RemoveWithheld();
    void ApplyReadOnly();
    void UpdateLetterCount();
    void UpdateStates();
    void SetModified() { m_bModified = true; }
    void ShowRow(int row);
    void OnPreviousNext(int step);
    void OnSelectRecipients();
    void OnAddToBook(int fieldId);
    void OnAddressBook();
    void OnEndWith(unsigned result);  // saves without asking, then ends
    void OnCheckBox(int id);
    // The tools built elsewhere; they do nothing until wired to them.
    void OnPictographPalette();
    void OnFaceMark();
    void OnCharacterMap();
    bool HandleAccelerator(QObject* watched, QKeyEvent* key);
    std::string FieldText(int fieldId) const;
    bool HasNewUnchangedMail() const { return m_pNewMail && !m_bModified; }

    int m_nMode;
    CMailListCtrl* m_pList;
    CMailPhone* m_pPhone;
    CAddressBook* m_pBook;
    CProfile& m_profile;
    std::unique_ptr<CMailRecord> m_pNewMail;
    CMailRecord* m_pShown = nullptr;
    int m_nRow = -1;
    int m_nPictSet = 0;
    bool m_bModified = false;
    bool m_bViewOnly = false;
    bool m_bInitDone = false;
    bool m_bLoading = false;

    CCommandRouter* m_pRouter = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLineEdit* m_pSender = nullptr;
    QLabel* m_pDate = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pCounter = nullptr;
    CSpecCharEdit* m_pSubject = nullptr;
    CSpecCharMultiEdit* m_pBody = nullptr;
    CAddressComboBox* m_pCombos[3] = {};
    QCheckBox* m_pReport = nullptr;
    QCheckBox* m_pNewsflash = nullptr;
    CDetailAttachments* m_pAttachments = nullptr;
};
