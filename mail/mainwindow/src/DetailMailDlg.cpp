/*
 * Shows one mail in a window, and lets it be edited when IsEditable allows. The constructor picks
 * or creates the mail and builds the controls and the command router; the first show adds the
 * toolbar, restores the placement and loads the mail. UpdateData(false) fills the fields from
 * m_pShown, and UpdateData(true) checks them and stores them back. Menus, toolbar, buttons and
 * accelerator keys run through m_pRouter, which also decides what is enabled. A new mail belongs
 * to m_pNewMail until its first save into the list; m_pShown only points at it. SaveIfModified
 * runs before the window closes through reject or moves to another row.
 */
#include "mailwindow/DetailMailDlg.h"
#include "mailwindow/MailImportExport.h"

#include "mailwindow/AddressComboBox.h"
#include "mailwindow/DetailAttachments.h"
#include "mailwindow/DetailToolbarArt.h"
#include "mailwindow/FaceMarkFolder.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailPhone.h"
#include "mailstore/MailRecord.h"
#include "mailtools/AddressBook.h"
#include "mailtools/AddressDialogs.h"
#include "mailtools/CharMap.h"
#include "mailtools/FaceMark.h"
#include "mailtools/SpecCharPicker.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MenuTrim.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "vxext/ButtonCtrls.h"
#include "vxext/SpecCharEdit.h"
#include "ui/Cp932Text.h"
#include "vxext/VxEmailUtil.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtGui/QBitmap>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>

namespace {

using Dlg = CDetailMailDlg;

// Command id -> pictograph set, and the set's pictograph type (the identity).
struct DetailPictItem {
    unsigned command;
    int set;
};
// The sets run from 0 to 4, the range that the constructor clamps to and ChangePictographSet
// accepts.
constexpr DetailPictItem kDetailPictItems[] = {
    {Dlg::ID_PICT_DOCOMO, 1}, {Dlg::ID_PICT_AU, 2}, {Dlg::ID_PICT_JPHONE, 3}, {Dlg::ID_PICT_DDIPOCKET, 4},
    {Dlg::ID_PICT_NONE, 0},
};

// RemoveWithheld takes these off the menus and the toolbar. Most of them still get handlers in
// RegisterCommands, so being absent from a menu does not mean that a command is unregistered.
constexpr unsigned kDetailWithheldIds[] = {
    CDetailAttachments::ID_ARCHIVE, Dlg::ID_PICT_NONE, Dlg::ID_PICT_DOCOMO, Dlg::ID_PICT_AU, Dlg::ID_PICT_JPHONE,
    Dlg::ID_PICT_DDIPOCKET, Dlg::ID_PICTOGRAPH, Dlg::ID_CHAR_MAP, Dlg::ID_SEND_INET, Dlg::ID_REGISTER,
    Dlg::ID_SAVE_AS_EMAIL, Dlg::ID_FACE_MARK, Dlg::ID_SUPPORT_MAIL,
};
// View-only edition: removed from the menu, and the first four from the toolbar.
constexpr unsigned kDetailViewOnlyIds[] = {Dlg::ID_SEND, Dlg::ID_SAVE_CLOSE, Dlg::ID_REPLY, Dlg::ID_FORWARD,
                                           Dlg::ID_ADDRESS_BOOK};

// Phone ids for which OnInitDialog shows the delivery report and newsflash boxes; for other ids
// both are hidden.
constexpr int kDetailReportModels[] = {15049, 15051, 15052, 15053, 15061, 15201, 15203, 15205, 15207};

// The index 0, 1, 2 means To, Cc, Bcc here, in the section names below and in m_pCombos; all three
// must keep the same order.
constexpr int kDetailFieldIds[3] = {Dlg::IDC_TO, Dlg::IDC_CC, Dlg::IDC_BCC};
constexpr const char* kDetailFieldSections[3] = {"AddressTo", "AddressCc", "AddressBcc"};

// The -1 ended id table MenuTrim takes.
std::vector<int> DetailIdTable(std::initializer_list<unsigned> ids)
{
    std::vector<int> out(ids.begin(), ids.end());
    out.push_back(-1);
    return out;
}
// Serves the constant arrays above, which cannot be passed as an initializer_list.
template <size_t N>
std::vector<int> DetailIdTable(const unsigned (&ids)[N])
{
    std::vector<int> out(ids, ids + N);
    out.push_back(-1);
    return out;
}

std::string DetailTextOf(const QString& s) { return vxtext::ToCp932Marked(s); }

// The text and children refer to data owned elsewhere. A braced tree of items lives only until the
// end of the statement that passes it, so it has to be used up within that call and not stored.
struct DetailMenuItem {
    unsigned id;  // 0 with children: a submenu; 0 without: a separator
    const char* text;
    std::initializer_list<DetailMenuItem> children;
};

// Calls itself for submenus, so the nesting can be of any depth. Only real commands get a control
// id; separators and submenus have none.
void AddDetailMenuItems(QMenu* menu, std::initializer_list<DetailMenuItem> items)
{
    for (const DetailMenuItem& it : items) {
        if (it.id == 0 && it.children.size() == 0) {
            menu->addSeparator();
        } else if (it.id == 0) {
            AddDetailMenuItems(menu->addMenu(QString::fromUtf8(it.text)), it.children);
        } else {
            QAction* a = menu->addAction(QString::fromUtf8(it.text));
            SetControlId(a, int(it.id));
        }
    }
}

} // namespace

namespace mailwindow {

void AddDetailMailStrings(CStringTable& t)
{
    AddDetailModeStrings(t);
    AddAttachmentStrings(t);
    t.Add(Dlg::IDS_SAVE_CHANGES, "Save changes to this message?");
    t.Add(Dlg::IDS_PICT_INPUT, "Pictograph is already input.\nIf you change the type, the pictograph may not be "
                               "displayed correctly.\nDo you want to change the type?");
    t.Add(Dlg::IDS_PICT_OTHER_CARRIER, "Pictograph for different carrier is already input.\nIf you change the type, "
                                       "the pictograph may not be displayed correctly.\nDo you want to change the "
                                       "type?");
    t.Add(Dlg::IDS_SELECT_PICT_TYPE, "Select type of pictograph.");
    // Toolbar tips: the text after "\n".
    t.Add(Dlg::ID_PREVIOUS, "Show the previous message\nPrevious");
    t.Add(Dlg::ID_NEXT, "Show the next message\nNext");
    t.Add(Dlg::ID_SAVE_CLOSE, "Save the message and close the window\nSave and Close");
    t.Add(Dlg::ID_SEND, "Write the message into the phone\nSend Message");
    t.Add(Dlg::ID_SEND_INET, "Send the message through the internet\nSend Mail via Internet");
    t.Add(Dlg::ID_REPLY, "Reply to the message\nReply");
    t.Add(Dlg::ID_FORWARD, "Forward the message\nForward");
    t.Add(Dlg::ID_PICTOGRAPH, "Show or hide the pictograph palette\nPictograph");
    t.Add(Dlg::ID_FACE_MARK, "Insert a face mark\nFace Mark");
    t.Add(Dlg::ID_CHAR_MAP, "Insert a character map\nCharacter Map");
}

} // namespace mailwindow

// The table is static, so the returned span stays valid. Both HandleAccelerator and the
// ShortcutOverride branch of eventFilter read it, so a key added here is claimed and run without
// further code.
std::span<const Dlg::Accelerator> Dlg::Accelerators()
{
    static const Accelerator table[] = {
        {Qt::ALT | Qt::Key_Left, ID_PREVIOUS},
        {Qt::ALT | Qt::Key_Right, ID_NEXT},
        {Qt::CTRL | Qt::Key_W, ID_SEND},
    };
    return table;
}

std::span<const unsigned> Dlg::WithheldCommands() { return kDetailWithheldIds; }
std::span<const int> Dlg::ReportModels() { return kDetailReportModels; }

// The list, phone and book may each be null and are kept as pointers, so they must outlive the
// window. source is used only here, to make the new mail in modes other than kModeOpen.
Dlg::CDetailMailDlg(int mode, CMailListCtrl* list, const CMailRecord* source, CMailPhone* phone, CAddressBook* book,
                    CProfile& profile, QWidget* parent)
    : CResizeToolbarDlg(parent), m_nMode(mode), m_pList(list), m_pPhone(phone), m_pBook(book), m_profile(profile)
{
    setWindowTitle(QStringLiteral("Send SMS Message"));
    // 1. The window's set: the phone's carrier, then the stored choice.
    const int phoneSet = phone ? phone->GetPictographType() : 0;
    // The phone's set is only the default when the profile holds no value. The clamp brings a
    // stored 9 down to 4 and a stored -1 up to 0.
    m_nPictSet = std::clamp(profile.GetProfileInt(kSection, "SpecCharType", phoneSet), 0, 4);

    // 2. The remembered row; row 0 when none is selected.
    if (m_pList) {
        const QModelIndexList selected = m_pList->selectionModel()->selectedRows();
        if (!selected.isEmpty()) {
            m_nRow = selected.front().row();
        } else if (m_pList->GetItemCount() > 0) {
            // Row 0 is also selected in the list, so the list and the window point at the same
            // mail.
            ListSelectItem(*m_pList, 0, true);
            m_nRow = 0;
        }
    }

    // 3. The mail of the mode.
    if (m_nMode == mailwindow::kModeOpen) {
        // Without a list or a row there is no mail: the fields load empty and IsEditable is false.
        m_pShown = m_pList && m_nRow >= 0 ? m_pList->GetRecord(m_nRow) : nullptr;
    } else {
        // MakeDetailMail is given a book object, not a pointer, so an empty one stands in when the
        // window has no book.
        const CAddressBook emptyBook;
        m_pNewMail = mailwindow::MakeDetailMail(m_nMode, source, m_pBook ? *m_pBook : emptyBook, m_nPictSet,
                                                CMailTime::GetCurrentTime());
        m_pShown = m_pNewMail.get();
    }
    // 4. The window takes the shown mail's set.
    if (m_pShown)
        m_nPictSet = m_pShown->m_nPictSet;

    // 5. The user's face marks, at the shipped library's version.
    (void)mailwindow::PrepareFaceMarkFolder(mailwindow::DefaultFaceMarkFolder(),
                                            vxfs::ProgramFolder() + "/Mail/MailFaceMarks");

    // The order matters: BuildControls needs the filled menu bar's height, and RegisterCommands
    // connects the menu bar and looks up the buttons by id.
    m_pMenuBar = new QMenuBar(this);
    BuildMenu();
    BuildControls();
    RegisterCommands();
}

Dlg::~CDetailMailDlg()
{
    // The filter sits on the application object and must not outlive this window. Removing it a
    // second time, after done() already did, has no effect.
    qApp->removeEventFilter(this);
}

// Positions are given in dialog units and placed as if there were no menu bar; near the end
// everything is shifted down to make room for it. The hidden Cc, Bcc, subject and attachment
// controls still take part in UpdateData, so those parts of a mail are carried through a save.
void Dlg::BuildControls()
{
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 320, 218);
    auto place = [&](QWidget* w, int id, int x, int y, int cx, int cy, bool hidden = false) {
        SetControlId(w, id);
        du.Place(w, x, y, cx, cy);
        if (hidden) {
            w->hide();
            w->setEnabled(false);
        }
    };
    auto label = [&](int id, const char* text, int x, int y, int cx, int cy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        place(l, id, x, y, cx, cy);
        return l;
    };
    auto button = [&](int id, const char* text, int x, int y, int cx, int cy, bool hidden = false) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // Without this, Enter in a field of a dialog could press one of these buttons.
        b->setAutoDefault(false);
        place(b, id, x, y, cx, cy, hidden);
        return b;
    };

    auto* toolbarLine = new QFrame(this);
    toolbarLine->setFrameShape(QFrame::HLine);
    place(toolbarLine, IDC_TOOLBAR, 0, 0, 320, 19);

    label(IDC_SENDER_LABEL, "Sender", 7, 21, 40, 10);
    m_pSender = new QLineEdit(this);
    place(m_pSender, IDC_SENDER, 50, 19, 178, 12);
    button(IDC_ADD_SENDER, "Add to Address Book", 233, 19, 80, 12);
    m_pDate = label(IDC_DATE, "", 50, 33, 178, 9);

    const int rows[3] = {44, 59, 74};
    const char* buttons[3] = {"To", "CC", "BCC"};
    const int buttonIds[3] = {IDC_TO_BUTTON, IDC_CC_BUTTON, IDC_BCC_BUTTON};
    // FieldText and OnAddToBook compute with IDC_ADD_TO + i, so these three ids must be
    // consecutive and in this order.
    const int addIds[3] = {IDC_ADD_TO, IDC_ADD_CC, IDC_ADD_BCC};
    for (int i = 0; i < 3; ++i) {
        button(buttonIds[i], buttons[i], 7, rows[i], 38, 12, i > 0);
        m_pCombos[i] = new CAddressComboBox(this);
        place(m_pCombos[i], kDetailFieldIds[i], 50, rows[i], 178, 12, i > 0);
        button(addIds[i], "Add to Address Book", 233, rows[i], 80, 12, i > 0);
    }
    m_pSubject = new CSpecCharEdit(m_nPictSet, this);
    place(m_pSubject, IDC_SUBJECT, 50, 89, 263, 12, true);
    m_pAttachments = new CDetailAttachments(this);
    place(m_pAttachments->MenuButton(), CDetailAttachments::IDC_MENU_BUTTON, 7, 104, 38, 12, true);
    place(m_pAttachments->Combo(), CDetailAttachments::IDC_COMBO, 50, 104, 178, 12, true);
    place(m_pAttachments->View(), CDetailAttachments::IDC_VIEW, 233, 104, 80, 40, true);

    // The status and counter lines, and the body below them, lie over the area of the hidden Cc,
    // Bcc, subject and attachment rows. Showing one of those rows would need a new layout.
    m_pStatus = label(IDC_STATUS, "", 7, 61, 150, 9);
    m_pCounter = label(IDC_COUNTER, "", 160, 61, 153, 9);
    m_pCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pBody = new CSpecCharMultiEdit(m_nPictSet, this);
    place(m_pBody, IDC_BODY, 7, 72, 306, 128);
    m_pReport = new QCheckBox(QStringLiteral("Delivery Report"), this);
    place(m_pReport, IDC_REPORT, 7, 205, 90, 10);
    m_pNewsflash = new QCheckBox(QStringLiteral("Newsflash Message"), this);
    place(m_pNewsflash, IDC_NEWSFLASH, 100, 205, 110, 10);

    // The menu bar sits above the template's controls.
    const int menuHeight = m_pMenuBar->sizeHint().height();
    // The toolbar line moves by the menu height alone, the other child widgets by three dialog
    // units more. With a menu of 22 pixels and 3 units being 5 pixels, the line moves 22 and the
    // sender field 27. Child windows are left where they are, and the dialog grows by the same 27.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != m_pMenuBar && !w->isWindow())
            w->move(w->x(), w->y() + menuHeight + (w == toolbarLine ? 0 : du.ToPixelsY(3)));
    resize(width(), height() + menuHeight + du.ToPixelsY(3));

    // The sender is read-only: no typing limit that could cut a longer loaded address.
    m_pSubject->SetLimitText(kSubjectLimit);
    m_pBody->SetLimitText(kBodyLimit);

    // Every edit marks the window changed; loading clears the mark afterwards.
    QObject::connect(m_pBody, &QPlainTextEdit::textChanged, this, [this] {
        // The counter follows the text during loading too; only the modified mark is held back
        // then.
        UpdateLetterCount();
        if (!m_bLoading)
            SetModified();
    });
    // textEdited is not emitted by setText, so loading the subject needs no m_bLoading test here.
    QObject::connect(m_pSubject, &QLineEdit::textEdited, this, [this] { SetModified(); });
    for (CAddressComboBox* combo : m_pCombos) {
        // editTextChanged also fires when code sets the text, hence the m_bLoading test. The add
        // buttons are refreshed because they are enabled only while their field holds text.
        QObject::connect(combo, &QComboBox::editTextChanged, this, [this] {
            if (m_bLoading)
                return;
            SetModified();
            CMyCmdUI::DoUpdateEx(this, {IDC_ADD_SENDER, IDC_ADD_TO, IDC_ADD_CC, IDC_ADD_BCC});
        });
    }
    m_pAttachments->onChanged = [this] { SetModified(); };
    // Address fields switch the input method off (a hint for addresses).
    for (CAddressComboBox* combo : m_pCombos)
        combo->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
}

// Lists the full menu, including commands that RemoveWithheld takes out again on first show.
void Dlg::BuildMenu()
{
    auto* file = m_pMenuBar->addMenu(QStringLiteral("&File"));
    AddDetailMenuItems(file, {
        {ID_SAVE_AS_TEXT, "Save As Text...", {}},
        {ID_SAVE_AS_EMAIL, "Save as Email", {}},
        {0, nullptr, {}},
        {ID_PRINT, "Print...", {}},
        {0, nullptr, {}},
        {ID_SAVE_CLOSE, "Save and Close", {}},
        {ID_CLOSE, "Close", {}},
    });
    auto* message = m_pMenuBar->addMenu(QStringLiteral("&Message"));
    // The text after a tab is only displayed as a key hint. The keys themselves come from
    // Accelerators(), so both places have to be changed together.
    AddDetailMenuItems(message, {
        {ID_SEND, "Send Message\tCtrl+W", {}},
        {ID_SEND_INET, "Send Mail via Internet...", {}},
        {0, nullptr, {}},
        {ID_PREVIOUS, "Previous...\tAlt+Left", {}},
        {ID_NEXT, "Next...\tAlt+Right", {}},
        {0, nullptr, {}},
        {ID_REPLY, "Reply...", {}},
        {ID_FORWARD, "Forward...", {}},
    });
    auto* tool = m_pMenuBar->addMenu(QStringLiteral("&Tool"));
    AddDetailMenuItems(tool, {
        {0, "Pictograph", {
            {ID_PICT_NONE, "None(&N)", {}},
            {ID_PICT_DOCOMO, "DoCoMo(&D)...", {}},
            {ID_PICT_AU, "au(&A)...", {}},
            {ID_PICT_JPHONE, "J-PHONE(&J)...", {}},
            {ID_PICT_DDIPOCKET, "DDI POCKET(&P)...", {}},
        }},
        {ID_FACE_MARK, "Input Face Mark...", {}},
        {ID_CHAR_MAP, "Character Map...", {}},
        {0, nullptr, {}},
        {ID_ADDRESS_BOOK, "Address Book...", {}},
    });
    auto* help = m_pMenuBar->addMenu(QStringLiteral("&Help"));
    AddDetailMenuItems(help, {
        {ID_HELP_TOPICS, "Help Topics", {}},
        {0, nullptr, {}},
        {ID_HOMEPAGE, "Homepage...", {}},
        {ID_REGISTER, "Online Registration...", {}},
        {ID_TECH_SUPPORT, "Online Tech Support", {}},
        {ID_SUPPORT_MAIL, "Tech Support Mail...", {}},
        {0, nullptr, {}},
        {ID_ABOUT, "About...", {}},
    });
}

// Gives the window's commands a handler and an enabled test. It runs after BuildControls because
// it captures m_pAttachments and finds the push buttons and check boxes by id.
void Dlg::RegisterCommands()
{
    m_pRouter = new CCommandRouter(this);
    // Commands without a handler here, such as those for the help topics, the homepage and the
    // About box, are left to the application's router.
    m_pRouter->SetNext(CCommandRouter::Of(QCoreApplication::instance()));
    auto command = [this](unsigned id, std::function<void()> run, std::function<bool()> enabled) {
        m_pRouter->OnCommand(id, std::move(run));
        m_pRouter->OnUpdate(id, [enabled = std::move(enabled)](CMyCmdUI& ui) { ui.Enable(enabled()); });
    };
    auto always = [] { return true; };
    auto editable = [this] { return IsEditable(); };
    auto notUnchangedNew = [this] { return !HasNewUnchangedMail(); };

    // Save As Text: the main window's text export of the shown mail; Print has no output.
    command(ID_SAVE_AS_TEXT, [this] {
        // Cancel at the save question stops the export. After No the export goes on with the mail
        // as it was last stored, without the edits in the fields.
        if (SaveIfModified(false, false) && GetShownMail())
            (void)mailwindow::SaveMailsAsText({GetShownMail()}, m_pBook, this);
    }, notUnchangedNew);
    command(ID_PRINT, [] {}, notUnchangedNew);
    command(ID_SAVE_AS_EMAIL, [this] {
        if (SaveIfModified(false, false) && parentWidget())
            VxSendMessage(parentWidget(), WM_COMMAND, ID_SAVE_AS_EMAIL);
    }, notUnchangedNew);
    command(ID_SAVE_CLOSE, [this] { OnEndWith(1); }, editable);
    command(ID_CLOSE, [this] { reject(); }, always);
    command(ID_SEND, [this] { OnEndWith(ID_SEND); }, editable);
    command(ID_SEND_INET, [this] { OnEndWith(ID_SEND_INET); }, editable);
    // A mail not yet in the list has no neighbours. The first save empties m_pNewMail, and from
    // then on these two commands can become available.
    command(ID_PREVIOUS, [this] { OnPreviousNext(-1); }, [this] { return !m_pNewMail && m_nRow > 0; });
    command(ID_NEXT, [this] { OnPreviousNext(1); },
            [this] { return !m_pNewMail && m_pList && m_nRow >= 0 && m_nRow + 1 < m_pList->GetItemCount(); });
    // These close the window with the command id as its result, leaving the reply or forward to
    // whoever called DoModal. Nothing is asked about saving, because they run only for a mail that
    // cannot be edited.
    for (unsigned id : {ID_REPLY, ID_FORWARD})
        command(id, [this, id] {
            if (!IsEditable())
                done(int(id));
        }, [this] { return m_pShown && !IsEditable(); });
    // The carrying toolbar buttons of these four hide while the command is off.
    for (unsigned id : {ID_SEND, ID_SEND_INET, ID_REPLY, ID_FORWARD}) {
        // Carries the enabled condition again as well as the visibility, since it is registered
        // for ids that already got an update handler above. m_pToolBar is tested because the
        // toolbar is not made until the first show.
        m_pRouter->OnUpdate(id, [this, id](CMyCmdUI& ui) {
            const bool on = (id == ID_REPLY || id == ID_FORWARD) ? (m_pShown && !IsEditable()) : IsEditable();
            ui.Enable(on);
            if (m_pToolBar)
                for (QAction* a : m_pToolBar->actions())
                    if (GetControlId(a) == int(id))
                        a->setVisible(on);
        });
    }
    for (const DetailPictItem& item : kDetailPictItems) {
        const int set = item.set;
        // The palette opens only after a real change to a set other than 0. Choosing the current
        // set again, or answering No to the question, does not open it.
        m_pRouter->OnCommand(item.command, [this, set] {
            if (ChangePictographSet(set) && set != 0)
                OnPictographPalette();
        });
        m_pRouter->OnUpdate(item.command, [this, set](CMyCmdUI& ui) {
            ui.Enable(IsEditable());
            ui.SetCheck(m_nPictSet == set ? 1 : 0);
        });
    }
    command(ID_PICTOGRAPH, [this] { OnPictographPalette(); }, editable);
    command(ID_FACE_MARK, [this] { OnFaceMark(); }, editable);
    command(ID_CHAR_MAP, [this] { OnCharacterMap(); }, editable);
    command(ID_ADDRESS_BOOK, [this] { OnAddressBook(); }, always);
    // The view-only edition keeps the To button and its add button off.
    for (unsigned id : {unsigned(IDC_TO_BUTTON), unsigned(IDC_CC_BUTTON), unsigned(IDC_BCC_BUTTON)})
        command(id, [this] { OnSelectRecipients(); },
                [this, id] { return IsEditable() && !(m_bViewOnly && id == unsigned(IDC_TO_BUTTON)); });
    // These depend on text in the field and not on IsEditable, so an address can also be taken
    // from a mail that is read-only.
    for (int id : {IDC_ADD_SENDER, IDC_ADD_TO, IDC_ADD_CC, IDC_ADD_BCC})
        command(unsigned(id), [this, id] { OnAddToBook(id); },
                [this, id] { return !FieldText(id).empty() && !(m_bViewOnly && id == IDC_ADD_TO); });

    CDetailAttachments* att = m_pAttachments;
    command(CDetailAttachments::ID_OPEN, [att] { att->OnOpen(); }, [att] { return att->IsEnabled(CDetailAttachments::ID_OPEN); });
    command(CDetailAttachments::ID_SAVE, [att] { att->OnSave(); }, [att] { return att->IsEnabled(CDetailAttachments::ID_SAVE); });
    command(CDetailAttachments::ID_ADD, [att] { att->OnAdd(); }, [att] { return att->IsEnabled(CDetailAttachments::ID_ADD); });
    command(CDetailAttachments::ID_DELETE, [att] { att->OnDelete(); },
            [att] { return att->IsEnabled(CDetailAttachments::ID_DELETE); });
    // Only the selected attachment is passed on; with nothing selected the command does nothing.
    command(CDetailAttachments::ID_ARCHIVE, [this, att] {
        const int i = att->GetCurSel();
        if (i >= 0 && i < int(att->GetList().size()))
            (void)mailwindow::ExportAttachmentsToArchive({&att->GetList()[size_t(i)]}, this);
    }, [att] { return att->IsEnabled(CDetailAttachments::ID_ARCHIVE); });
    for (int id : {IDC_REPORT, IDC_NEWSFLASH})
        command(unsigned(id), [this, id] { OnCheckBox(id); }, editable);

    // Menus and toolbar through the router; the template's buttons and boxes by hand, as the
    // attachment menu already runs its own handlers.
    m_pRouter->Connect(m_pMenuBar);
    for (int id : {IDC_ADD_SENDER, IDC_TO_BUTTON, IDC_ADD_TO, IDC_CC_BUTTON, IDC_ADD_CC, IDC_BCC_BUTTON, IDC_ADD_BCC})
        if (auto* b = FindControl<QPushButton>(this, id))
            QObject::connect(b, &QPushButton::clicked, this, [this, id] { ExecuteCommand(unsigned(id)); });
    for (int id : {IDC_REPORT, IDC_NEWSFLASH})
        if (auto* b = FindControl<QCheckBox>(this, id))
            QObject::connect(b, &QCheckBox::clicked, this, [this, id] { ExecuteCommand(unsigned(id)); });
}

// Returns what done() was given: IDCANCEL from reject, 1 after Save and Close, or the id of the
// command that ended the window.
int Dlg::DoModal() { return exec(); }

// Initialisation runs once, but the filter is installed on each show because done() removes it. It
// goes on the application so that keys sent to any child control are seen; installing it again
// does not make it run twice.
void Dlg::showEvent(QShowEvent* e)
{
    if (!m_bInitDone)
        OnInitDialog();
    qApp->installEventFilter(this);
    CResizeToolbarDlg::showEvent(e);
}

void Dlg::OnInitDialog()
{
    // done() looks at this flag as well, so a window that was never shown does not overwrite the
    // stored placement.
    m_bInitDone = true;
    m_pMenuBar->setGeometry(0, 0, width(), m_pMenuBar->sizeHint().height());

    // 2. The toolbar in place of its line.
    CToolbarCreate create;
    create.normal = {mailwindow::kDetailStripNormal, "DetailToolbarBtnNormal.bmp"};
    create.hot = {mailwindow::kDetailStripHot, "DetailToolbarBtnHot.bmp"};
    create.disabled = {mailwindow::kDetailStripDisabled, "DetailToolbarBtnDisable.bmp"};
    create.background = {-1, "DetailToolbarBkgnd.bmp"};
    create.logoNormal = {-1, "DetailToolbarLogoNormal.bmp"};
    create.logoHot = {-1, "DetailToolbarLogoHot.bmp"};
    create.logoPushed = {-1, "DetailToolbarLogoPushed.bmp"};
    create.logoCommand = ID_HOMEPAGE;
    create.drawFallback = [](int id, int size) {
        QPixmap strip = mailwindow::DrawDetailToolbarStrip(id, size);
        // Magenta marks the background of the drawn strip; the mask makes those pixels
        // transparent.
        if (!strip.isNull())
            strip.setMask(strip.createMaskFromColor(QColor(255, 0, 255)));
        return strip;
    };
    // The position in this array is also passed as the second value of each button below, so
    // inserting an id renumbers the ones after it.
    const unsigned order[] = {ID_PREVIOUS, ID_NEXT,   ID_SAVE_CLOSE, ID_SEND,     ID_SEND_INET,
                              ID_REPLY,    ID_FORWARD, ID_PICTOGRAPH, ID_FACE_MARK, ID_CHAR_MAP};
    // The buttons keep c_str() pointers into these strings. The vector is therefore filled
    // completely before the first pointer is taken, since growing it could move the strings, and
    // it lives until the toolbar has been created.
    std::vector<std::string> tipTexts;
    for (unsigned id : order) {
        const std::string& s = LoadStringId(id);
        const size_t nl = s.find('\n');
        // "Show the next message\nNext" gives the tip "Next". At most 80 bytes are taken, and a
        // text without a line break gives an empty tip.
        tipTexts.push_back(cp932::ToUtf8(nl == std::string::npos ? std::string() : s.substr(nl + 1, 80)));
    }
    std::vector<CToolbarButton> buttons;
    for (size_t i = 0; i < std::size(order); ++i)
        buttons.push_back({order[i], int(i), tipTexts[i].c_str()});
    m_pToolBar = CreateToolbar(IDC_TOOLBAR, vxfs::ProgramFolder() + "/Mail", create, buttons);
    if (m_pToolBar) {
        m_pToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
        m_pRouter->Connect(m_pToolBar);
    }

    // 3. Anchors, then the stored placement.
    AddCtrl(m_pMenuBar, kRightWhole);
    if (m_pToolBar)
        AddCtrl(m_pToolBar, kRightWhole);
    // The controls are registered before the stored placement is loaded, because that can change
    // the window's size.
    for (int id : {IDC_SENDER, IDC_DATE, IDC_TO, IDC_CC, IDC_BCC, IDC_SUBJECT, CDetailAttachments::IDC_COMBO})
        AddCtrl(id, kRightWhole);
    for (int id : {CDetailAttachments::IDC_VIEW, IDC_COUNTER, IDC_ADD_SENDER, IDC_ADD_TO, IDC_ADD_CC, IDC_ADD_BCC})
        AddCtrl(id, kLeftWhole | kRightWhole);
    AddCtrl(IDC_BODY, kRightWhole | kBottomFollows);
    AddCtrl(IDC_REPORT, kTopFollows | kBottomFollows);
    AddCtrl(IDC_NEWSFLASH, kTopFollows | kBottomFollows);
    LoadProfileWindowPlacement(m_profile, "DetailWindow");

    // 4. Fixed-pitch fonts made from the dialog's.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A dialog font set in pixels reports a point size of -1; the fixed font then keeps its own
    // size.
    fixed.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() : fixed.pointSizeF());
    m_pBody->setFont(fixed);
    m_pSubject->setFont(fixed);

    // 5. The mail, then the check boxes by phone model.
    UpdateData(false);
    // Without a phone the model is 0, which is not in the table, so both boxes are hidden. Hidden
    // boxes still hold the loaded values, and a save writes them back.
    const int model = m_pPhone ? m_pPhone->GetPhoneId() : 0;
    const bool report = std::find(std::begin(kDetailReportModels), std::end(kDetailReportModels), model) !=
                        std::end(kDetailReportModels);
    m_pReport->setVisible(report);
    m_pNewsflash->setVisible(report);

    // 6. Withheld and view-only removals.
    RemoveWithheld();
    UpdateStates();
}

// Strips the menu bar, the toolbar and the attachment menu. It runs in OnInitDialog after the
// toolbar was created, as removal works on menus and bars that are already filled.
void Dlg::RemoveWithheld()
{
    const std::vector<int> withheld = DetailIdTable(kDetailWithheldIds);
    RemoveCommands(m_pMenuBar, withheld.data());
    RemoveCommands(m_pToolBar, withheld.data());
    if (QMenu* menu = m_pAttachments->MenuButton()->GetDropMenu())
        RemoveCommands(menu, withheld.data());
    if (!m_bViewOnly)
        return;
    const std::vector<int> menuIds = DetailIdTable(kDetailViewOnlyIds);
    // The address book is left out here because it has no toolbar button; the menu list above
    // includes it.
    const std::vector<int> barIds = DetailIdTable({ID_SEND, ID_SAVE_CLOSE, ID_REPLY, ID_FORWARD});
    RemoveCommands(m_pMenuBar, menuIds.data());
    RemoveCommands(m_pToolBar, barIds.data());
    ApplyReadOnly();
}

// The one test behind the read-only state of the fields and the enabling of the edit commands.
// With no mail shown it is false.
bool Dlg::IsEditable() const { return m_pShown && m_pShown->m_nOrigin == 0; }

// Takes either the id of a field or the id of the add button beside it; the add buttons' enabled
// test passes the latter. Any other id gives an empty text.
std::string Dlg::FieldText(int fieldId) const
{
    if (fieldId == IDC_ADD_SENDER || fieldId == IDC_SENDER)
        return DetailTextOf(m_pSender->text());
    for (int i = 0; i < 3; ++i)
        if (fieldId == kDetailFieldIds[i] || fieldId == IDC_ADD_TO + i)
            return m_pCombos[i]->GetWindowText();
    return {};
}

// With save false the mail is copied into the fields, with true the fields into the mail. Storing
// returns false when no mail is shown or a field is refused, and in those cases neither the mail
// nor the address history has been touched. The mail must be loaded before it is stored, since a
// store writes all fields back.
bool Dlg::UpdateData(bool save)
{
    if (!save) {
        // Keeps the change handlers from marking the window modified while the fields are filled,
        // and restores the old value on leaving this block.
        const QScopedValueRollback<bool> loading(m_bLoading, true);
        // An empty record lets the same code clear all fields when no mail is shown.
        static const CMailRecord kNoMail;
        const CMailRecord& mail = m_pShown ? *m_pShown : kNoMail;
        const CInetMailMsg& msg = mail.m_mail;
        // Both editors get the set before their text, so the text is taken in with the mail's own
        // pictographs.
        m_pSubject->ChangeSpecCharType(m_nPictSet);
        m_pBody->ChangeSpecCharType(m_nPictSet);
        m_pSender->setText(Cp932ToQString(msg.GetFrom()));
        m_pSubject->SetWindowText(msg.GetSubject());
        m_pBody->SetWindowText(msg.GetBody());
        m_pStatus->setText(m_pShown ? Cp932ToQString(mail.GetStatusText()) : QString());
        m_pDate->setText(m_pShown ? Cp932ToQString(mail.GetDateText()) : QString());
        m_pReport->setChecked(mail.m_nDeliveryReport != 0);
        m_pNewsflash->setChecked(mail.m_nNewsflash != 0);
        m_pAttachments->Load(mail);
        const std::string texts[3] = {msg.GetTo(), msg.GetCc(), msg.GetBcc()};
        for (int i = 0; i < 3; ++i)
            m_pCombos[i]->Load(m_profile, std::string(kSection) + "\\" + kDetailFieldSections[i], texts[i]);
        // Cleared after the fields are filled, so nothing done while loading can leave the mark
        // set.
        m_bModified = false;
        ApplyReadOnly();
        return true;
    }
    if (!m_pShown)
        return false;

    // 0. Nothing is stored while a field holds a character the code page cannot hold; what is
    // stored is what was checked.
    const auto sender = vxtext::TakeTyped(m_pSender->text(), *m_pSender);
    if (!sender)
        return false;
    // These strings are the ones checked and later stored. Reading the fields a second time could
    // give a different result from what was checked.
    std::string texts[3];
    for (int i = 0; i < 3; ++i)
        if (!m_pCombos[i]->GetStorableText(texts[i]))
            return false;
    const auto subject = m_pSubject->TakeText();
    if (!subject)
        return false;
    const auto body = m_pBody->TakeText();
    if (!body)
        return false;

    // 1. The sender holds addresses only.
    if (std::any_of(sender->begin(), sender->end(), [](unsigned char c) { return cp932::IsLeadByte(c); })) {
        VxMessageBox(mailwindow::IDS_DOUBLE_BYTE_ADDRESS, MB_OK | MB_ICONEXCLAMATION, this);
        m_pSender->setFocus();
        return false;
    }
    // 2. Every field is checked before anything is stored.
    for (int i = 0; i < 3; ++i) {
        // Zero means that the field passed; any other result is the string id of the message to
        // show. The second argument is true for To alone. Focus goes to the first field that
        // fails.
        if (const unsigned message = mailwindow::CheckAddressField(texts[i], i == 0)) {
            VxMessageBox(message, MB_OK | MB_ICONEXCLAMATION, this);
            m_pCombos[i]->setFocus();
            return false;
        }
    }
    // Runs only after all three fields passed, so a refused save leaves no trace in the history. A
    // field with two addresses adds two history entries, and then the whole text is put back into
    // the field.
    for (int i = 0; i < 3; ++i) {
        for (const std::string& address : CVxEmailUtil::SplitEmailAddress(texts[i]))
            m_pCombos[i]->AddString(address);
        (void)m_pCombos[i]->SaveHistory(m_profile, std::string(kSection) + "\\" + kDetailFieldSections[i]);
        m_pCombos[i]->SetWindowText(texts[i]);
    }

    // 3. The mail takes the window's texts.
    CMailRecord& mail = *m_pShown;
    mail.m_mail.SetFrom(*sender);
    mail.m_mail.SetTo(texts[0]);
    mail.m_mail.SetCc(texts[1]);
    mail.m_mail.SetBcc(texts[2]);
    mail.m_mail.SetSubject(*subject);
    mail.m_mail.SetBody(*body);
    mail.m_nDeliveryReport = m_pReport->isChecked() ? 1 : 0;
    mail.m_nNewsflash = m_pNewsflash->isChecked() ? 1 : 0;
    mail.m_nPictSet = m_nPictSet;
    // Saving stamps the mail with the current time, which is why the date label is refreshed at
    // the end.
    mail.m_mail.SetDate(CMailTime::GetCurrentTime());
    m_pAttachments->Save(mail);

    // 4. A new mail goes into the list; an existing row is redrawn.
    if (m_pList && m_pNewMail) {
        // With m_nRow 4, row 4 is deselected and the new mail goes in and is selected at 4,
        // pushing the old one down. With no remembered row it goes in at 0.
        const int row = m_nRow >= 0 ? m_nRow : 0;
        if (m_nRow >= 0)
            ListSelectItem(*m_pList, m_nRow, false);
        // Only ownership moves: mail and m_pShown still refer to the same record, now held by the
        // list. m_pNewMail is empty afterwards, so a second save refreshes the row instead of
        // adding the mail again.
        m_pList->AddRecord(row, std::move(m_pNewMail));
        ListSelectItem(*m_pList, row, true);
        m_nRow = row;
    } else if (m_pList && m_nRow >= 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_pList->RefreshRow(m_nRow);
        QApplication::restoreOverrideCursor();
    }
    // The saved mail is on disk while the window stays open.
    if (m_pList)
        (void)m_pList->SaveIfChanged();
    m_pDate->setText(Cp932ToQString(mail.GetDateText()));
    return true;
}

// Returns true when the caller may go on, false after Cancel or when a field was refused. force
// skips the question and saves even an unmodified mail. dropNewMail is passed when the window is
// closing and lets go of a new mail that was not saved; the other callers leave it in place
// because the window may stay open.
bool Dlg::SaveIfModified(bool force, bool dropNewMail)
{
    if (!force && !m_bModified) {
        if (dropNewMail && m_pNewMail) {
            // m_pShown points at this same mail, so it must be cleared together with it.
            m_pNewMail.reset();
            m_pShown = nullptr;
        }
        return true;
    }
    if (!force) {
        const int answer = VxMessageBox(IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION, this);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDNO) {
            if (dropNewMail && m_pNewMail) {
                m_pNewMail.reset();
                m_pShown = nullptr;
            }
            return true;
        }
    }
    if (!UpdateData(true))
        return false;
    // Cleared only after UpdateData, because writing the address fields back there can set the
    // mark again through editTextChanged.
    m_bModified = false;
    return true;
}

// Saves without asking and closes with the given result. If a field is refused the window stays
// open, with the focus and text ready for correction.
void Dlg::OnEndWith(unsigned result)
{
    if (SaveIfModified(true, false))
        done(int(result));
}

// Esc, the close box and the Close command come through here. Cancel at the save question, or a
// refused field, keeps the window open.
void Dlg::reject()
{
    if (SaveIfModified(false, true))
        done(IDCANCEL);
}

// The placement is stored before the base class closes the window, and the key filter is taken off
// so that a closed window handles no keys.
void Dlg::done(int result)
{
    if (m_bInitDone)
        (void)SaveProfileWindowPlacement(m_profile, "DetailWindow");
    qApp->removeEventFilter(this);
    CResizeToolbarDlg::done(result);
}

// step is -1 or 1. The target row is checked before the save question: on row 4 of 5, a step of 1
// gives 5 and returns without asking anything.
void Dlg::OnPreviousNext(int step)
{
    if (!m_pList || m_pNewMail || m_nRow < 0)
        return;
    const int row = m_nRow + step;
    if (row < 0 || row >= m_pList->GetItemCount())
        return;
    if (!SaveIfModified(false, false))
        return;
    ListSelectItem(*m_pList, m_nRow, false);
    ListSelectItem(*m_pList, row, true);
    ShowRow(row);
}

// The mail's set is taken over before UpdateData(false), which passes m_nPictSet to both editors.
// A row without a record leaves m_pShown null and the fields empty.
void Dlg::ShowRow(int row)
{
    m_nRow = row;
    m_pShown = m_pList->GetRecord(row);
    if (m_pShown)
        m_nPictSet = m_pShown->m_nPictSet;
    UpdateData(false);
    UpdateStates();
}

// Returns true only when the set really changed. The current set, a number outside 0 to 4 and a No
// to the question all give false and change nothing.
bool Dlg::ChangePictographSet(int set)
{
    if (set == m_nPictSet || set < 0 || set > 4)
        return false;
    const CSpecChar current(m_nPictSet);
    // The search uses the old set, because that is the one the present text was written with. The
    // question differs when no carrier set was active, that is when m_nPictSet is 0.
    if (current.HasSpecChar(m_pSubject->GetWindowText()) || current.HasSpecChar(m_pBody->GetWindowText())) {
        const unsigned question = m_nPictSet == 0 ? IDS_PICT_INPUT : IDS_PICT_OTHER_CARRIER;
        if (VxMessageBox(question, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
            return false;
    }
    m_pSubject->ChangeSpecCharType(set);
    m_pBody->ChangeSpecCharType(set);
    m_pSubject->update();
    m_pBody->viewport()->update();
    // The set reaches the mail on the next save, hence the modified mark. The profile gets it at
    // once, as the starting value for windows opened later.
    m_nPictSet = set;
    SetModified();
    (void)m_profile.WriteProfileInt(kSection, "SpecCharType", set);
    return true;
}

// ---- the mail tools; each inserts what its dialog gives at the caret, within the byte limit.
// Off unless editable, also when dispatched by id: a mail from outside is never changed.

void Dlg::OnPictographPalette()
{
    if (IsEditable())
        mailtools::RunPictographCommand(m_nPictSet, false, m_pSubject, m_pBody, &m_profile);
}

void Dlg::OnFaceMark()
{
    if (IsEditable())
        mailtools::RunFaceMarkCommand(mailwindow::DefaultFaceMarkFolder(), false, m_pSubject, m_pBody, &m_profile);
}

void Dlg::OnCharacterMap()
{
    // Only the body is passed, so a character map cannot go into the subject as a pictograph or
    // face mark can.
    if (IsEditable())
        mailtools::RunCreateMapCommand(m_pBody, &m_profile);
}

// ----

void Dlg::OnSelectRecipients()
{
    if (!m_pBook || !IsEditable())
        return;
    // The dialog shows and gives back what the code page holds: a field it cannot hold is
    // refused, naming the character, before the dialog could change it.
    std::string texts[3];
    for (int i = 0; i < 3; ++i)
        if (!m_pCombos[i]->GetStorableText(texts[i]))
            return;
    CAddressSelectDlg dlg(*m_pBook, texts[0], texts[1], texts[2], &m_profile, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Reached only when the dialog was accepted; Cancel leaves the three fields as they were.
    m_pCombos[0]->SetWindowText(dlg.GetTo());
    m_pCombos[1]->SetWindowText(dlg.GetCc());
    m_pCombos[2]->SetWindowText(dlg.GetBcc());
    SetModified();
    UpdateStates();
}

// fieldId is the id of the add button that was pressed. text stays unset for an unknown id or a
// refused field, and then nothing is opened.
void Dlg::OnAddToBook(int fieldId)
{
    if (!m_pBook)
        return;
    // The address goes into the book as typed, or is refused naming what cannot be stored.
    std::optional<std::string> text;
    if (fieldId == IDC_ADD_SENDER) {
        text = vxtext::TakeTyped(m_pSender->text(), *m_pSender);
    } else if (fieldId >= IDC_ADD_TO && fieldId <= IDC_ADD_BCC) {
        std::string typed;
        if (m_pCombos[fieldId - IDC_ADD_TO]->GetStorableText(typed))
            text = std::move(typed);
    }
    if (!text)
        return;
    // Only the first address of the field is added: with two addresses in To, the second is
    // ignored. A field without any address ends the command quietly.
    const std::vector<std::string> addresses = CVxEmailUtil::SplitEmailAddress(*text);
    if (addresses.empty())
        return;
    // The dialog is asked for its own working copy, which replaces the window's book only if
    // AddAddress returns true.
    CAddressBookDlg dlg(*m_pBook, &m_profile, this);
    if (dlg.AddAddress(CVxEmailUtil::ParseMailAddress(addresses.front()).address))
        *m_pBook = dlg.GetWorkingCopy();
}

void Dlg::OnAddressBook()
{
    if (!m_pBook)
        return;
    CAddressBookDlg dlg(*m_pBook, &m_profile, this);
    // Changes made in the dialog reach the book only through this assignment, so leaving it
    // without OK discards them.
    if (dlg.DoModal() == IDOK)
        *m_pBook = dlg.GetWorkingCopy();
}

void Dlg::OnCheckBox(int id)
{
    // The box toggled itself; the flag is stored on save.
    (void)id;
    SetModified();
}

// Brings the controls in line with IsEditable, so it has to run again whenever another mail is
// shown; UpdateData(false) does that. The sender is read-only in both cases. The view-only edition
// also turns off the To field and the whole body.
void Dlg::ApplyReadOnly()
{
    const bool editable = IsEditable();
    m_pSender->setReadOnly(true);
    m_pSubject->setReadOnly(!editable);
    m_pBody->setReadOnly(!editable);
    m_pAttachments->SetEditable(editable);
    for (int i = 0; i < 3; ++i)
        m_pCombos[i]->setEnabled(editable && !(i == 0 && m_bViewOnly));
    if (m_bViewOnly)
        m_pBody->setEnabled(false);
    UpdateLetterCount();
    UpdateStates();
    // If the control with the focus was disabled above, the body takes the focus over. A focus in
    // another window is left alone.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this && !focus->isEnabled())
        m_pBody->setFocus();
}

void Dlg::UpdateStates()
{
    // The router is created after the controls, so this may be called before it exists.
    if (!m_pRouter)
        return;
    m_pRouter->UpdateAll();
}

int Dlg::GetLetterCount() const { return m_pBody->GetWindowTextLength(); }

void Dlg::UpdateLetterCount()
{
    char text[64];
    // The 160 is only part of the text; the real typing limit is kBodyLimit, set in BuildControls.
    // Twelve letters read "12/160 letters".
    std::snprintf(text, sizeof text, "%d/160 letters", GetLetterCount());
    m_pCounter->setText(QString::fromLatin1(text));
}

bool Dlg::ExecuteCommand(unsigned id) { return m_pRouter->Execute(id); }

bool Dlg::IsCommandEnabled(unsigned id) const
{
    CMyCmdUI ui(id);
    // A command whose handler sets no enabled state counts as enabled, while one that QueryState
    // does not answer for counts as disabled.
    return m_pRouter->QueryState(ui) && ui.enabled().value_or(true);
}

bool Dlg::IsCommandChecked(unsigned id) const
{
    CMyCmdUI ui(id);
    // A state that was never set counts as unchecked.
    return m_pRouter->QueryState(ui) && ui.check().value_or(0) != 0;
}

// Accelerator table 101 for this window: a disabled window translates nothing, and a key
// runs its command only while the command is on.
bool Dlg::HandleAccelerator(QObject* watched, QKeyEvent* key)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sees the keys of the whole application, so those meant for other windows, such as
    // a dialog opened from here, are passed over.
    if (!w || w->window() != this || !isEnabled())
        return false;
    // The modifiers must match exactly: Ctrl+W matches, Ctrl+Shift+W does not.
    const QKeyCombination combo = key->keyCombination();
    for (const Accelerator& a : Accelerators()) {
        if (a.key != combo)
            continue;
        if (IsCommandEnabled(a.command))
            ExecuteCommand(a.command);
        // The key is used up even when its command is off, so Alt+Left on the first row does not
        // reach the focused field.
        return true;
    }
    return false;
}

// A key arrives in two steps. Qt first sends ShortcutOverride to ask whether the key is wanted,
// then KeyPress, where the command runs.
bool Dlg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress)
        return HandleAccelerator(watched, static_cast<QKeyEvent*>(e));
    if (e->type() == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(e);
        if (w && w->window() == this)
            for (const Accelerator& a : Accelerators())
                if (a.key == key->keyCombination()) {
                    // Accepting tells Qt to deliver the combination as a normal KeyPress instead
                    // of treating it as a shortcut. No command runs at this point, so it cannot
                    // run twice.
                    e->accept();
                    return false;
                }
    }
    return CResizeToolbarDlg::eventFilter(watched, e);
}

// Accepting the event keeps it from being passed on to the parent window.
void Dlg::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }
