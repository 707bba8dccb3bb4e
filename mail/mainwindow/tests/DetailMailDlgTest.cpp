// The message window run on a bare mail list, with the program folder and home of a sandbox.
#include "mailwindow/DetailMailDlg.h"

#include "mailwindow/AddressComboBox.h"
#include "mailwindow/DetailAttachments.h"
#include "mailwindow/FaceMarkFolder.h"
#include "mailwindow/DetailMailModes.h"
#include "mailwindow/MailImportExport.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailPhone.h"
#include "mailstore/MailRecord.h"
#include "mailstore/MailStoreStrings.h"
#include "mailtools/AddressBook.h"
#include "mailtools/AddressDialogs.h"
#include "mailtools/CharMap.h"
#include "mailtools/FaceMark.h"
#include "mailtools/SpecCharPicker.h"
#include "ui/CmdUI.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/ButtonCtrls.h"
#include "vxext/MyFileDialog.h"
#include "vxext/SpecCharEdit.h"
#include "vxtest/Command.h"
#include "vxtest/DataDir.h"
#include "vxtest/PhoneSandbox.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Dlg = CDetailMailDlg;

// "Yamada" in CP932 kanji.
const std::string kYamada = "\x8E\x52\x93\x63";

// A nonzero origin makes a read mail from the phone, and 0 a local mail not yet sent. The tests
// rely on this split: the window opens the first kind read-only and the second for editing.
std::unique_ptr<CMailRecord> DetailTestMail(const std::string& subject, int origin, int pictSet = 1,
                                            const std::string& body = "body")
{
    return std::make_unique<CMailRecord>("from@x.jp", "to@x.jp", "cc@x.jp", "", subject, body,
                                         CMailTime(2004, 5, 6, 7, 8, 9), origin ? CMailRecord::statusRead
                                                                                : CMailRecord::statusNotSent,
                                         origin ? CMailRecord::kindPhone : CMailRecord::kindLocal, origin, 0, 0,
                                         pictSet);
}

// Every command id found on the menu bar, its submenus included.
std::vector<int> MenuIds(const QWidget* menu)
{
    // Works on the actions of any widget, so it serves the menu bar, the toolbar and a drop-down
    // menu alike. An entry with a submenu adds that submenu's ids but not its own, and actions
    // with id 0, such as separators, are left out.
    std::vector<int> out;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            const std::vector<int> sub = MenuIds(a->menu());
            out.insert(out.end(), sub.begin(), sub.end());
        } else if (GetControlId(a) != 0) {
            out.push_back(GetControlId(a));
        }
    }
    return out;
}

// Answers the mail tools' modal dialogs in place of the user; restores the previous runner.
class DetailToolScript {
public:
    // The runner is installed while the object is being built and holds this, so the object must
    // not be copied or moved.
    explicit DetailToolScript(std::function<int(QDialog&)> answer)
        : m_old(mailtools::SetDialogRunner([this, answer = std::move(answer)](QDialog& d) {
              // Counted before the answer runs, so a dialog that is rejected counts too.
              ++m_runs;
              return answer(d);
          }))
    {
    }
    ~DetailToolScript() { mailtools::SetDialogRunner(m_old); }
    int Runs() const { return m_runs; }

private:
    // Declared before m_old, so the counter is already zero when the runner that uses it is
    // installed.
    int m_runs = 0;
    mailtools::DialogRunner m_old;
};

// Chooses the shipped face mark "Grin" and presses OK.
int DetailChooseGrin(CFaceMarkDlg& dlg)
{
    // The mark sits inside a folder, so the search goes through all levels of the tree. Anything
    // but exactly one match rejects the dialog, and the test then fails on the missing text rather
    // than on a wrong mark.
    const QList<QTreeWidgetItem*> found = dlg.Tree()->findItems(QStringLiteral("Grin"), Qt::MatchExactly | Qt::MatchRecursive);
    if (found.size() != 1)
        return int(QDialog::Rejected);
    dlg.Tree()->setCurrentItem(found.front());
    // accept() sets the dialog's result, which is passed on as the runner's answer.
    dlg.accept();
    return dlg.result();
}

bool Holds(const std::vector<int>& ids, unsigned id) { return std::find(ids.begin(), ids.end(), int(id)) != ids.end(); }

// Gives each test a sandbox folder with its own profile and an empty mail list, plus an address
// book. The windows get plain pointers to the list and the book, so they must be gone before
// TearDown; tests hold them in local variables.
class DetailMailDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mailstore::AddMailStoreStrings(CStringTable::Current());
        mailwindow::AddDetailMailStrings(CStringTable::Current());
        m_root = vxtest::MakePhoneSandbox("vxdetail");
        // The program folder's mail data as the build places it.
        const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
        fs::create_directory_symlink(exeDir / "Mail", m_root + "/program/Mail");
        m_profile = std::make_unique<CProfile>(CProfile::AtPath(m_root + "/mail.ini"));
        m_list = std::make_unique<CUserListCtrl>(nullptr);
        // The data folder is set before the control is initialised, so that the list works inside
        // the sandbox from the start.
        m_list->SetMailDataFolder(m_root);
        m_list->InitControl();
    }
    void TearDown() override
    {
        // The list keeps its data in the sandbox, so it has to go before the folder is removed.
        m_list.reset();
        vxtest::RemovePhoneSandbox(m_root);
    }
    // Adds rows at the end, one for each origin. Subjects count from "mail 0" again with every
    // call, so they match the row numbers only when the list was empty before.
    void AddRows(std::initializer_list<int> origins)
    {
        int n = 0;
        for (int origin : origins)
            m_list->AddRecord(m_list->GetItemCount(), DetailTestMail("mail " + std::to_string(n++), origin));
    }
    // With mode 0 the window shows a mail of the list: the selected row, or the first one when
    // nothing is selected. Events are processed so that work queued by showing the window is done
    // before a test looks at it.
    std::unique_ptr<Dlg> Open(int mode, const CMailRecord* source = nullptr, CMailPhone* phone = nullptr)
    {
        auto dlg = std::make_unique<Dlg>(mode, m_list.get(), source, phone, &m_book, *m_profile);
        dlg->show();
        QApplication::processEvents();
        return dlg;
    }
    static void TypeTo(Dlg& dlg, const std::string& text)
    {
        dlg.AddressCombo(0)->SetWindowText(text);  // marks the window changed, as typing does
    }

    std::string m_root;
    std::unique_ptr<CProfile> m_profile;
    std::unique_ptr<CMailListCtrl> m_list;
    CAddressBook m_book;
};

TEST_F(DetailMailDlgTest, ModesFillTheControls)
{
    // Mode 4 fills To from these two entries, joined with a comma in book order.
    m_book.AddNew(kYamada, "1", "a@x.jp", "");
    m_book.AddNew("B", "2", "b@x.jp", "");
    // Mode 0 shows the first of these rows, which explains "mail 0" in its case.
    AddRows({1, 0});
    const auto source = DetailTestMail("Hi" + kYamada, 1, 2);
    struct Case {
        int mode;
        std::string to, subject;
        int pictSet;
    };
    // A reply takes the sender of the source as its To and keeps the Cc. A forward leaves both
    // empty. Both put a prefix before the subject and take over the source's pictograph set 2,
    // while the notice of mode 4 uses set 1.
    const Case cases[] = {
        {0, "to@x.jp", "mail 0", 1},
        {1, "", "", 0},  // no phone: the window's set is 0
        {2, "from@x.jp", "RE:Hi" + kYamada, 2},
        {3, "", "FW:Hi" + kYamada, 2},
        {4, "a@x.jp,b@x.jp", "Address is changed.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto dlg = Open(c.mode, source.get());
        EXPECT_EQ(dlg->AddressCombo(0)->GetWindowText(), c.to);
        EXPECT_EQ(dlg->Subject()->GetWindowText(), c.subject);
        EXPECT_EQ(dlg->GetPictographSet(), c.pictSet);
        // The body edit must follow the window's set, or it would draw pictographs from the wrong
        // table.
        EXPECT_EQ(dlg->Body()->GetSpecCharType(), c.pictSet);
        EXPECT_EQ(dlg->AddressCombo(1)->GetWindowText(), c.mode == 2 || c.mode == 0 ? "cc@x.jp" : "");
        // Filling the fields must not count as an edit, otherwise closing an untouched window
        // would ask to save.
        EXPECT_FALSE(dlg->IsModified());
        // Mode 0 works on a record the list owns, so there is no new mail. The other modes create
        // one and hold it until it is saved or dropped.
        EXPECT_EQ(dlg->GetNewMail() != nullptr, c.mode != 0);
    }
}

TEST_F(DetailMailDlgTest, NothingToShowLeavesAnEmptyReadOnlyWindow)
{
    // Open on an empty list, and a reply without the mail replied to.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        auto dlg = Open(mode);
        EXPECT_EQ(dlg->GetShownMail(), nullptr);
        EXPECT_FALSE(dlg->IsEditable());
        EXPECT_FALSE(dlg->IsCommandEnabled(Dlg::ID_SAVE_CLOSE));
        EXPECT_FALSE(dlg->IsCommandEnabled(Dlg::ID_REPLY));
        // Passes when the command is refused, and also when it runs but leaves the row at -1; the
        // point is that no row gets shown.
        EXPECT_FALSE(dlg->ExecuteCommand(Dlg::ID_NEXT) && dlg->GetRow() != -1);
        CMessageBoxScript boxes;
        dlg->reject();
        // 2 is the result of closing without saving, the same as for the Close command.
        EXPECT_EQ(dlg->result(), 2);
        EXPECT_EQ(m_list->GetItemCount(), 0);
    }
}

TEST_F(DetailMailDlgTest, FailedChecksShowTheirMessageFocusTheFieldAndSaveNothing)
{
    struct Case {
        const char* name;
        std::string sender, to;
        unsigned message;
        int focusId;
    };
    // The second case is not empty but holds no address, so it gets a message of its own. In the
    // third, 995 letters and the 5 characters of "@x.jp" make an address of exactly 1000, behind a
    // valid one that must not hide it.
    const Case cases[] = {
        {"empty To", "me@x.jp", "", 15037, Dlg::IDC_TO},
        {"To of separators only", "me@x.jp", " , ;", 15063, Dlg::IDC_TO},
        {"1000-character address", "me@x.jp", "a@x.jp," + std::string(995, 'a') + "@x.jp", 15005, Dlg::IDC_TO},
        {"double-byte To", "me@x.jp", kYamada + "@x.jp", 15033, Dlg::IDC_TO},
        {"double-byte sender", kYamada + "@x.jp", "a@x.jp", 15033, Dlg::IDC_SENDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddRows({0});
        CMailRecord* mail = m_list->GetRecord(0);
        // Set on the record before the window opens, because the fields are filled at that time.
        mail->m_mail.SetFrom(c.sender);
        auto dlg = Open(0);
        // Without an active window Qt reports no focus widget, and the focus check below could not
        // work.
        QApplication::setActiveWindow(dlg.get());
        TypeTo(*dlg, c.to);
        // Gives the save something to write, so that an unchanged "body" afterwards proves that
        // nothing was stored.
        dlg->Body()->SetWindowText("changed");
        CMessageBoxScript boxes;
        EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_SAVE_CLOSE));
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], LoadStringId(c.message));
        EXPECT_TRUE(dlg->isVisible());
        // The combo's focus lies in its inner line edit, which has no id of the field, so the
        // parent's id is accepted too.
        EXPECT_EQ(GetControlId(QApplication::focusWidget()) == c.focusId ||
                      (QApplication::focusWidget() && GetControlId(QApplication::focusWidget()->parentWidget()) == c.focusId),
                  true);
        EXPECT_EQ(mail->m_mail.GetBody(), "body");
        EXPECT_EQ(mail->m_mail.GetTo(), "to@x.jp");
        // A failed check must not leave the typed address in the history either.
        EXPECT_EQ(m_profile->GetProfileInt("DetailMailDlg\\AddressTo", "NumItems", 0), 0);
        // The window goes before its row, since it was showing the record that DeleteRow removes.
        // An emptied list lets the next case use row 0 again.
        dlg.reset();
        m_list->DeleteRow(0);
    }
}

// Typed text with a character CP932 cannot hold is refused in the field it was typed into,
// naming the characters; the window stays open and the mail keeps its texts. Japanese saves,
// and what was checked is what is stored: ¥ as ￥ (818F), ¦ as ￤ (FA55), ¯ as ￣ (8150),
// Ω U+2126 as Ω (83B6), K U+212A as K, a decomposed が as が (82AA), Å U+212B as 81F0.
TEST_F(DetailMailDlgTest, TypedTextTheCodePageCannotHoldIsRefusedNamingIt)
{
    enum Field { Sender, To, Subject, Body };  // Subject, Cc and Bcc are hidden: only loaded texts
    struct Case {
        Field field;
        const char* typed;     // UTF-8
        const char* message;   // null: saved
        std::string stored;    // CP932, when saved
        int focusId;
    };
    const Case cases[] = {
        {Subject, "写真", nullptr, "\x8E\xCA\x90\x5E", 0},
        {Body, "写真です", nullptr, "\x8E\xCA\x90\x5E\x82\xC5\x82\xB7", 0},
        {Subject, "¥500", nullptr, "\x81\x8F" "500", 0},
        {Subject, "写真¦¯", nullptr, "\x8E\xCA\x90\x5E\xFA\x55\x81\x50", 0},
        {Subject, "10\u2126", nullptr, "10\x83\xB6", 0},
        {Body, "¥500 ¦ ¯ \u2126", nullptr, "\x81\x8F" "500 \xFA\x55 \x81\x50 \x83\xB6", 0},
        {Body, "\u304B\u3099\u212B", nullptr, "\x82\xAA\x81\xF0", 0},
        {Subject, "\u304B\u3099", nullptr, "\x82\xAA", 0},
        {Sender, "\u212Aen@x.jp", nullptr, "Ken@x.jp", 0},
        {To, "\u212Aen@x.jp", nullptr, "Ken@x.jp", 0},
        {Body, "Café", "é cannot be stored in this file.", "", Dlg::IDC_BODY},
        {Body, "Grüße – 10 €", "ü ß – € cannot be stored in this file.", "", Dlg::IDC_BODY},
        {Body, "写真 😀", "😀 cannot be stored in this file.", "", Dlg::IDC_BODY},
        {Sender, "zoë@x.jp", "ë cannot be stored in this file.", "", Dlg::IDC_SENDER},
        {To, "jürgen@x.jp", "ü cannot be stored in this file.", "", Dlg::IDC_TO},
        {To, "a@x.jp, €@x.jp", "€ cannot be stored in this file.", "", Dlg::IDC_TO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AddRows({0});
        CMailRecord* mail = m_list->GetRecord(0);
        auto dlg = Open(0);
        QApplication::setActiveWindow(dlg.get());
        // Sets the address the mail already has. The text is the same but the window now counts as
        // changed, so the save really runs in each case.
        TypeTo(*dlg, "to@x.jp");
        const QString typed = QString::fromUtf8(c.typed);
        // The Qt setters take Unicode, so a character outside CP932 reaches the field.
        // SetWindowText takes CP932 bytes and could not carry it.
        switch (c.field) {
        case Sender: FindControl<QLineEdit>(dlg.get(), Dlg::IDC_SENDER)->setText(typed); break;
        case To: dlg->AddressCombo(0)->setEditText(typed); break;
        case Subject: dlg->Subject()->setText(typed); break;
        case Body: dlg->Body()->setPlainText(typed); break;
        }
        CMessageBoxScript boxes;
        EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_SAVE_CLOSE));
        if (!c.message) {
            EXPECT_TRUE(boxes.asked().empty());
            const std::string& stored = c.field == Sender ? mail->m_mail.GetFrom()
                : c.field == To                       ? mail->m_mail.GetTo()
                : c.field == Subject                  ? mail->m_mail.GetSubject()
                                                      : mail->m_mail.GetBody();
            EXPECT_EQ(stored, c.stored);
        } else {
            ASSERT_EQ(boxes.asked().size(), 1u);
            // The message names characters the code page lacks, so it has to travel as UTF-8.
            EXPECT_TRUE(boxes.asked()[0].utf8);
            EXPECT_EQ(boxes.asked()[0].text, c.message);
            EXPECT_TRUE(dlg->isVisible());
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && (GetControlId(focus) == c.focusId ||
                                  (focus->parentWidget() && GetControlId(focus->parentWidget()) == c.focusId)));
            // All five texts are checked, since a refusal in one field must also keep the others
            // from being stored.
            EXPECT_EQ(mail->m_mail.GetFrom(), "from@x.jp");
            EXPECT_EQ(mail->m_mail.GetTo(), "to@x.jp");
            EXPECT_EQ(mail->m_mail.GetCc(), "cc@x.jp");
            EXPECT_EQ(mail->m_mail.GetSubject(), "mail 0");
            EXPECT_EQ(mail->m_mail.GetBody(), "body");
        }
        dlg.reset();
        m_list->DeleteRow(0);
    }
}

TEST_F(DetailMailDlgTest, SaveAndCloseStoresTheMailAndTheHistory)
{
    AddRows({1});
    auto dlg = Open(1);
    TypeTo(*dlg, "a@x.jp, B@x.jp");
    // A body longer than the typing limit, loaded whole, saves whole.
    const std::string body(300, 'x');
    // Set by the program rather than typed, so the typing limit does not cut it.
    dlg->Body()->SetWindowText(body);
    EXPECT_EQ(dlg->GetLetterCount(), 300);
    FindControl<QCheckBox>(dlg.get(), Dlg::IDC_NEWSFLASH)->setChecked(true);
    EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_SAVE_CLOSE));
    EXPECT_EQ(dlg->result(), 1);
    ASSERT_EQ(m_list->GetItemCount(), 2);
    // The new mail goes in at the top, and the phone mail that was there moves to row 1.
    const CMailRecord* saved = m_list->GetRecord(0);
    EXPECT_EQ(saved->m_mail.GetBody(), body);
    // Kept as entered, with the blank after the comma; only the history splits it into its
    // addresses, which makes the 2 items below.
    EXPECT_EQ(saved->m_mail.GetTo(), "a@x.jp, B@x.jp");
    EXPECT_EQ(saved->m_nNewsflash, 1);
    EXPECT_EQ(saved->m_nDeliveryReport, 0);
    // The list has taken over the record, so the window must no longer hold it.
    EXPECT_EQ(dlg->GetNewMail(), nullptr);
    EXPECT_EQ(m_profile->GetProfileInt("DetailMailDlg\\AddressTo", "NumItems", 0), 2);
    // An empty body counts 0.
    auto fresh = Open(1);
    EXPECT_EQ(fresh->GetLetterCount(), 0);
    EXPECT_NE(fresh->findChild<QLabel*>()->text(), QString());
}

// Replaces the address entry sheet for one test.
struct DetailSheetScript {
    // Static because the runner below captures nothing and so can only reach shared state. The
    // constructor resets both before installing it, so nothing is left over from an earlier
    // script.
    static inline std::vector<std::string> seen;
    static inline int answer = IDOK;
    CAddressBookDlg::SheetRunner old;
    explicit DetailSheetScript(int a)
    {
        seen.clear();
        answer = a;
        old = CAddressBookDlg::SetSheetRunner([](CAddressEntry* e, QWidget*) {
            seen.push_back(e->GetTel());  // a new entry keeps the address as its number
            if (answer == IDOK)
                e->SetName("Named");
            return answer;
        });
    }
    ~DetailSheetScript() { CAddressBookDlg::SetSheetRunner(old); }
};

TEST_F(DetailMailDlgTest, AddToAddressBookTakesTheFieldsFirstAddress)
{
    auto dlg = Open(1);
    // An empty field leaves its button off.
    EXPECT_FALSE(dlg->IsCommandEnabled(Dlg::IDC_ADD_TO));
    // Only the bare address of the first entry is taken: neither the display name nor the second
    // address reaches the sheet.
    TypeTo(*dlg, "Ann <ann@x.jp>, bob@x.jp");
    EXPECT_TRUE(dlg->IsCommandEnabled(Dlg::IDC_ADD_TO));
    // Cancel has to come first: it must leave the book empty, and the OK after it then makes the
    // count 1.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        DetailSheetScript sheet(answer);
        EXPECT_TRUE(dlg->ExecuteCommand(Dlg::IDC_ADD_TO));
        EXPECT_EQ(sheet.seen, std::vector<std::string>{"ann@x.jp"});
        EXPECT_EQ(m_book.GetCount(), answer == IDOK ? 1 : 0);
    }
    // The name was set inside the sheet, so the entry stored in the book is the one the sheet
    // edited.
    EXPECT_EQ(m_book.GetAt(0)->GetName(), "Named");
}

// Types text into edit key by key, as a keyboard does (the edit reports it as typed).
void TypeKeys(QLineEdit* edit, const QString& text)
{
    // Goes by code points, not by UTF-16 units, so a character outside the basic plane arrives as
    // one key press instead of two halves.
    for (uint c : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        // The key code is 0 because the edit inserts the event's text and needs nothing else.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
        QCoreApplication::sendEvent(edit, &press);
    }
}

// Every field of the message window a user types into (To and the body; the sender is read
// only, subject, Cc and Bcc are hidden) with a typed "jürgen", "Zoë", "€" and Japanese, through
// each action: picking a history entry after it keeps the typed text, Set Address and Save store
// it as typed or refuse it naming the character; nothing is stored changed. Send saves first
// (MailInternetTest sends the same rows).
TEST_F(DetailMailDlgTest, EveryFieldKeepsWhatWasTypedThroughEachAction)
{
    // The first three texts contain a character that CP932 lacks. The last fits in CP932 but
    // consists of double-byte characters, so it is fine in a body and refused in an address.
    const struct {
        const char* typed;   // UTF-8
        const char* named;   // the refusal's characters; null: the code page holds it
        std::string cp932;
    } texts[] = {
        {"j\u00FCrgen", "\u00FC", ""},
        {"Zo\u00EB", "\u00EB", ""},
        {"\u20AC", "\u20AC", ""},
        {"\u5C71\u7530", nullptr, kYamada},
    };
    const std::string doubleByte = CStringTable::Current().Get(mailwindow::IDS_DOUBLE_BYTE_ADDRESS);
    // Written before the window opens, because the combo fills its list from the profile at that
    // time.
    m_profile->WriteProfileInt("DetailMailDlg\\AddressTo", "NumItems", 1);
    m_profile->WriteProfileString("DetailMailDlg\\AddressTo", "Item000", "picked@x.jp");
    for (const bool to : {true, false}) {
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(to ? "To " : "Body ") + t.typed);
            const QString value = QString::fromUtf8(t.typed) + (to ? QStringLiteral("@x.jp") : QString());
            const std::string refusal = t.named ? std::string(t.named) + " cannot be stored in this file." : "";
            AddRows({0});
            CMailRecord* mail = m_list->GetRecord(0);
            // A copy of the whole message, so that one comparison can show a refused save changed
            // nothing in it.
            const CInetMailMsg before = mail->m_mail;
            auto dlg = Open(0);
            QApplication::setActiveWindow(dlg.get());
            CAddressComboBox* combo = dlg->AddressCombo(0);
            QString shown = value;
            if (to) {
                combo->lineEdit()->clear();
                // The comma is typed as well, so the pick must follow it directly and not add a
                // second one.
                TypeKeys(combo->lineEdit(), value + QStringLiteral(","));
                // Pick: the history entry is appended to the text as typed.
                const int picked = combo->findText(QStringLiteral("picked@x.jp"));
                // Stops here when the entry is missing; -1 would make the pick below meaningless.
                ASSERT_GE(picked, 0);
                combo->setCurrentIndex(picked);
                Q_EMIT combo->activated(picked);
                QApplication::processEvents();
                shown = value + QStringLiteral(",picked@x.jp");
                EXPECT_EQ(combo->currentText(), shown);
                // Set Address: the address as typed goes to the book, or it is refused by name.
                CMessageBoxScript boxes;
                // Cancelled, so the sheet records the address it was given while the book stays
                // empty in every round.
                DetailSheetScript sheet(IDCANCEL);
                EXPECT_TRUE(dlg->ExecuteCommand(Dlg::IDC_ADD_TO));
                if (t.named) {
                    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{refusal});
                    // The refusal comes before the sheet is opened, so the sheet never sees a
                    // damaged address.
                    EXPECT_TRUE(sheet.seen.empty());
                } else {
                    EXPECT_TRUE(boxes.asked().empty());
                    // The Japanese address is passed on here, though saving the mail refuses it
                    // further down: the address rule belongs to the save, not to this button.
                    EXPECT_EQ(sheet.seen, std::vector<std::string>{t.cp932 + "@x.jp"});
                }
                EXPECT_EQ(m_book.GetCount(), 0);
            } else {
                dlg->Body()->clear();
                dlg->Body()->setFocus();
                // Key by key as for To, so the text passes through the same typing path as a
                // user's.
                for (uint c : value.toUcs4()) {
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier,
                                    QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
                    QCoreApplication::sendEvent(dlg->Body(), &press);
                }
                EXPECT_EQ(dlg->Body()->toPlainText(), shown);
            }
            // Save: stored as typed, or refused by name (an address of double-byte characters
            // by the address rule) with the mail unchanged and the text still as typed.
            CMessageBoxScript boxes;
            EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_SAVE_CLOSE));
            // To fails for each text, either because of a character that cannot be stored or
            // because of the address rule. Only the Japanese body is saved.
            if (t.named || to) {
                EXPECT_EQ(boxes.Texts(), std::vector<std::string>{t.named ? refusal : doubleByte});
                EXPECT_TRUE(mail->m_mail == before);
                // The field keeps the Unicode text, so the user can correct it instead of finding
                // question marks.
                EXPECT_EQ(to ? combo->currentText() : dlg->Body()->toPlainText(), shown);
            } else {
                EXPECT_TRUE(boxes.asked().empty());
                EXPECT_EQ(mail->m_mail.GetBody(), t.cp932);
            }
            dlg.reset();
            m_list->DeleteRow(0);
        }
    }
}

TEST_F(DetailMailDlgTest, EndingCommandsSaveFirstAndEndWithTheirResult)
{
    struct Case {
        unsigned command;
        int origin;  // of the shown mail
        int result;  // 0: the window stays
        bool saved;
    };
    // Commands that end the window return their own id as the result, so the caller can carry on
    // with sending or replying. Save and Close gives 1 and Close gives 2. Replying to a local mail
    // does nothing and leaves the window open.
    const Case cases[] = {
        {Dlg::ID_SAVE_CLOSE, 0, 1, true},      {Dlg::ID_SEND, 0, int(Dlg::ID_SEND), true},
        {Dlg::ID_SEND_INET, 0, int(Dlg::ID_SEND_INET), true},
        {Dlg::ID_REPLY, 1, int(Dlg::ID_REPLY), false}, {Dlg::ID_FORWARD, 1, int(Dlg::ID_FORWARD), false},
        {Dlg::ID_REPLY, 0, 0, false},          {Dlg::ID_CLOSE, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        AddRows({c.origin});
        auto dlg = Open(0);
        dlg->Body()->SetWindowText("edited");
        CMessageBoxScript boxes;
        // Answers the question that Close asks about the edited body; the mail then keeps its old
        // text. Commands that save by themselves leave the answer unused.
        boxes.Queue(IDNO);
        dlg->ExecuteCommand(c.command);
        EXPECT_EQ(dlg->isVisible(), c.result == 0);
        // The result means something only once the window has ended.
        if (c.result != 0) {
            EXPECT_EQ(dlg->result(), c.result);
        }
        EXPECT_EQ(m_list->GetRecord(0)->m_mail.GetBody(), c.saved ? "edited" : "body");
        dlg.reset();
        m_list->DeleteRow(0);
    }
}

TEST_F(DetailMailDlgTest, LongTextsLoadAndSaveWhole)
{
    AddRows({0});
    CMailRecord* mail = m_list->GetRecord(0);
    std::string to;
    // Stops at the first length of 1700 or more, with a comma before each address but the first.
    for (int i = 0; to.size() < 1700; ++i)
        to += (i ? "," : "") + std::string("user") + std::to_string(i) + "@example.jp";
    const std::string from = std::string(1600, 'f') + "@x.jp";
    // 298 letters and one whole two-byte kanji give 300, which is the count expected below:
    // letters are counted in bytes.
    const std::string body = std::string(298, 'b') + kYamada.substr(0, 2);
    mail->m_mail.SetFrom(from);
    mail->m_mail.SetTo(to);
    mail->m_mail.SetBody(body);
    auto dlg = Open(0);
    EXPECT_EQ(dlg->GetLetterCount(), 300);
    // Saved without touching a field, so any cut made while loading would show up in the stored
    // texts.
    EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_SAVE_CLOSE));
    EXPECT_EQ(dlg->result(), 1);
    EXPECT_EQ(mail->m_mail.GetFrom(), from);
    EXPECT_EQ(mail->m_mail.GetTo(), to);
    EXPECT_EQ(mail->m_mail.GetBody(), body);
}

TEST_F(DetailMailDlgTest, SaveQuestion)
{
    // Two rows are the base for the counts below: 2 means nothing was added, 3 means the new mail
    // was saved.
    AddRows({0, 0});
    // An unchanged new mail is dropped without a question.
    {
        CMessageBoxScript boxes;
        auto dlg = Open(1);
        dlg->reject();
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(dlg->result(), 2);
        EXPECT_EQ(dlg->GetNewMail(), nullptr);
        EXPECT_EQ(m_list->GetItemCount(), 2);
    }
    // Save as Email asks without dropping the new mail.
    {
        CMessageBoxScript boxes;
        // No to the question must not count as dropping the mail here, since this command leaves
        // the window open and the mail in it.
        boxes.Queue(IDNO);
        auto dlg = Open(1);
        dlg->Body()->SetWindowText("x");
        EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_SAVE_AS_EMAIL));
        EXPECT_EQ(boxes.Texts().size(), 1u);
        EXPECT_NE(dlg->GetNewMail(), nullptr);
        EXPECT_TRUE(dlg->isVisible());
    }
    struct Case {
        const char* name;
        int answer;
        std::string to;
        bool closes;
        int rows;
    };
    // In the second case Yes starts a save that fails on the empty To, so the window stays open
    // with its new mail and a second message may follow the question.
    const Case cases[] = {
        {"Cancel stops", IDCANCEL, "a@x.jp", false, 2},
        {"Yes with a failing check stops", IDYES, "", false, 2},
        {"Yes saves", IDYES, "a@x.jp", true, 3},
        {"No drops the new mail", IDNO, "a@x.jp", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxScript boxes;
        boxes.Queue(c.answer);
        // Created after the script and so destroyed before it; a window left open by a case is
        // still covered by the script when it goes.
        auto dlg = Open(1);
        TypeTo(*dlg, c.to);
        dlg->Body()->SetWindowText("x");
        dlg->reject();
        ASSERT_GE(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], "Save changes to this message?");
        EXPECT_EQ(dlg->isVisible(), !c.closes);
        EXPECT_EQ(dlg->GetNewMail() != nullptr, !c.closes);
        EXPECT_EQ(m_list->GetItemCount(), c.rows);
        // Removes the mail saved at the top, so the next case starts from two rows again.
        if (c.rows == 3)
            m_list->DeleteRow(0);
    }
}

TEST_F(DetailMailDlgTest, PreviousAndNextAskAndPage)
{
    AddRows({0, 1, 0});
    // Opening follows the selection, so the window starts in the middle with a row on either side.
    ListSelectItem(*m_list, 1, true);
    auto dlg = Open(0);
    EXPECT_EQ(dlg->GetRow(), 1);
    // Row 1 is a phone mail. Editing is decided anew for each mail, so paging to row 2, a local
    // one, turns it on.
    EXPECT_FALSE(dlg->IsEditable());
    EXPECT_TRUE(dlg->IsCommandEnabled(Dlg::ID_PREVIOUS));
    EXPECT_TRUE(dlg->IsCommandEnabled(Dlg::ID_NEXT));
    // Alt+Right runs Next through the accelerator table.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier);
    // Sent to the body, because the shortcut has to work while the focus is in the text.
    QApplication::sendEvent(dlg->Body(), &key);
    EXPECT_EQ(dlg->GetRow(), 2);
    EXPECT_EQ(dlg->Subject()->GetWindowText(), "mail 2");
    EXPECT_TRUE(dlg->IsEditable());
    EXPECT_FALSE(dlg->IsCommandEnabled(Dlg::ID_NEXT));
    // A changed mail asks first; Cancel stays, No pages without saving.
    dlg->Body()->SetWindowText("edited");
    CMessageBoxScript boxes;
    // Answers are used in the order queued: the first Previous is cancelled and stays on row 2,
    // the second goes to row 1.
    boxes.Queue(IDCANCEL);
    boxes.Queue(IDNO);
    dlg->ExecuteCommand(Dlg::ID_PREVIOUS);
    EXPECT_EQ(dlg->GetRow(), 2);
    dlg->ExecuteCommand(Dlg::ID_PREVIOUS);
    EXPECT_EQ(dlg->GetRow(), 1);
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(m_list->GetRecord(2)->m_mail.GetBody(), "body");
    // The list's selection moves with the window, and the old row must not stay selected beside
    // the new one.
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 1);
    // A new mail pages nowhere.
    auto fresh = Open(1);
    EXPECT_FALSE(fresh->IsCommandEnabled(Dlg::ID_PREVIOUS));
    EXPECT_FALSE(fresh->IsCommandEnabled(Dlg::ID_NEXT));
}

TEST_F(DetailMailDlgTest, PictographSetChange)
{
    const CSpecChar au(2);
    ASSERT_GT(au.NumSpecChars(), 0) << "the pictograph table (unicode-data) is missing";
    // The code holds two bytes, the high one first: a code of 0xF340 would become F3 40.
    const unsigned code = au.IndexToShiftJis(0);
    const std::string pict{char(code >> 8), char(code & 0xFF)};
    // No comes first on purpose: the profile must still be without a stored set then, and the Yes
    // round writes one.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        AddRows({0});
        m_list->GetRecord(0)->m_nPictSet = 2;
        m_list->GetRecord(0)->m_mail.SetBody("a" + pict);
        auto dlg = Open(0);
        ASSERT_EQ(dlg->GetPictographSet(), 2);
        EXPECT_TRUE(dlg->IsCommandChecked(Dlg::ID_PICT_AU));
        CMessageBoxScript boxes;
        boxes.Queue(answer);
        // The picker is turned down, so any change seen below comes from the switch alone.
        DetailToolScript picker([](QDialog&) { return int(QDialog::Rejected); });
        // Withheld from the menu, the command still runs when dispatched.
        EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_PICT_DOCOMO));
        // A switch to a set with pictographs opens the picker.
        EXPECT_EQ(picker.Runs(), answer == IDYES ? 1 : 0);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], LoadStringId(Dlg::IDS_PICT_OTHER_CARRIER));
        const int expected = answer == IDYES ? 1 : 2;
        EXPECT_EQ(dlg->GetPictographSet(), expected);
        EXPECT_EQ(dlg->Body()->GetSpecCharType(), expected);
        EXPECT_EQ(dlg->IsModified(), answer == IDYES);
        // The default -1 shows that the key is missing, so a refused switch has stored nothing.
        EXPECT_EQ(m_profile->GetProfileInt("DetailMailDlg", "SpecCharType", -1), answer == IDYES ? 1 : -1);
        dlg.reset();
        m_list->DeleteRow(0);
    }
    // The same set changes nothing; a plain text switches without asking.
    AddRows({0});
    auto dlg = Open(0);
    CMessageBoxScript boxes;
    // False stands for no change. The text here has no pictographs, so the switch to 3 that
    // follows needs no question.
    EXPECT_FALSE(dlg->ChangePictographSet(dlg->GetPictographSet()));
    EXPECT_TRUE(dlg->ChangePictographSet(3));
    EXPECT_TRUE(boxes.Texts().empty());
    // The next window starts from the stored set for a new mail.
    auto fresh = Open(1);
    EXPECT_EQ(fresh->GetPictographSet(), 3);
}

// The three tool commands, dispatched by id, insert their dialog's text at the caret of the
// body or the subject, whole characters only and within the edit's byte limit.
TEST_F(DetailMailDlgTest, ToolCommandsInsertWithinTheByteLimits)
{
    const CSpecChar docomo(CSpecChar::DoCoMo);
    ASSERT_GT(docomo.NumSpecChars(), 3) << "the pictograph table (unicode-data) is missing";
    // Index 3 is the fourth pictograph, the same one pickFourth chooses by its row.
    const unsigned code = docomo.IndexToShiftJis(3);
    const std::string pict{char(code >> 8), char(code & 0xFF)};
    const std::string kana = "\x82\xA0";  // U+3042
    const auto pickFourth = [](QDialog& d) {
        // The cast to a reference throws when another dialog turns up, so the wrong tool cannot
        // pass unnoticed.
        auto& dlg = dynamic_cast<CSpecCharDlg&>(d);
        dlg.List()->setCurrentRow(3);
        dlg.accept();
        return dlg.result();
    };
    // The Face Mark dialog starts on the body; the answer picks the target itself.
    const auto grinInto = [](int target) {
        // The inner function copies target, because it runs after grinInto has returned.
        return [target](QDialog& d) {
            auto& dlg = dynamic_cast<CFaceMarkDlg&>(d);
            auto* button = FindControl<QRadioButton>(&dlg, target == 1 ? CFaceMarkDlg::IDC_BODY : CFaceMarkDlg::IDC_SUBJECT);
            if (!button)
                return int(QDialog::Rejected);
            button->setChecked(true);
            return DetailChooseGrin(dlg);
        };
    };
    const auto map = [kana](QDialog& d) {
        auto& dlg = dynamic_cast<CCreateMapDlg&>(d);
        // Starting at column 1 leaves one empty cell before the text, and that cell comes out as
        // the two blanks in the expected bodies.
        dlg.Map()->SetCursorCellAt(dlg.Map()->CellCentre(1, 0));
        dlg.Map()->InsertText(kana + "B");
        return int(QDialog::Accepted);
    };
    struct Case {
        const char* name;
        unsigned command;
        std::function<int(QDialog&)> answer;
        int target;  // insertion target the profile keeps: 1 body, 0 subject
        std::string subject, body;  // before; the caret stands at the end of the body
        std::string subjectAfter, bodyAfter;
    };
    // Leaves two bytes free in the body. The face mark fills them with its first two characters,
    // "(^", while one letter more leaves a single byte, too little for a pictograph.
    const std::string body158(Dlg::kBodyLimit - 2, 'b');
    const std::string body157(Dlg::kBodyLimit - 3, 'b');
    // One byte is free in the subject: enough for the "(" of the face mark, but a two-byte
    // pictograph is left out whole.
    const std::string subjectFull(Dlg::kSubjectLimit - 1, 's');
    const Case cases[] = {
        {"pictograph into the body", Dlg::ID_PICTOGRAPH, pickFourth, 1, "s", "b", "s", "b" + pict},
        {"pictograph into the subject", Dlg::ID_PICTOGRAPH, pickFourth, 0, "s", "b", "s" + pict, "b"},
        {"pictograph past the body limit", Dlg::ID_PICTOGRAPH, pickFourth, 1, "s", body158 + "b", "s", body158 + "b"},
        {"pictograph past the subject limit", Dlg::ID_PICTOGRAPH, pickFourth, 0, subjectFull, "b", subjectFull, "b"},
        {"face mark into the body", Dlg::ID_FACE_MARK, grinInto(1), 1, "s", "b", "s", "b(^_^)"},
        {"face mark cut at the body limit", Dlg::ID_FACE_MARK, grinInto(1), 1, "s", body158, "s", body158 + "(^"},
        {"face mark into the subject", Dlg::ID_FACE_MARK, grinInto(0), 0, "s", "b", "s(^_^)", "b"},
        {"face mark cut at the subject limit", Dlg::ID_FACE_MARK, grinInto(0), 0, subjectFull, "b", subjectFull + "(", "b"},
        {"character map into the body", Dlg::ID_CHAR_MAP, map, 1, "s", "b\r\n", "s", "b\r\n  " + kana + "B\r\n"},
        // Two bytes left: the blanks fit, the kana does not, and nothing after it goes in.
        {"character map cut whole", Dlg::ID_CHAR_MAP, map, 1, "s", body157 + "b", "s", body157 + "b  "},
    };
    AddRows({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both dialogs keep their target in the profile, so it is written before the command opens
        // them.
        m_profile->WriteProfileInt("DlgSpecChar", "ReflectType", c.target);
        m_profile->WriteProfileInt("DlgFacemark", "ReflectType", c.target);
        // One row serves all cases. Nothing is saved back, and the fields that matter are set
        // again each time before the window opens.
        CMailRecord* mail = m_list->GetRecord(0);
        mail->m_nPictSet = CSpecChar::DoCoMo;
        mail->m_mail.SetSubject(c.subject);
        mail->m_mail.SetBody(c.body);
        auto dlg = Open(0);
        // Text goes in at the caret, so both fields get theirs at the end, where the expected
        // results have it.
        dlg->Subject()->end(false);
        dlg->Body()->moveCursor(QTextCursor::End);
        DetailToolScript tool(c.answer);
        EXPECT_TRUE(dlg->ExecuteCommand(c.command));
        EXPECT_EQ(tool.Runs(), 1);
        EXPECT_EQ(dlg->Subject()->GetWindowText(), c.subjectAfter);
        EXPECT_EQ(dlg->Body()->GetWindowText(), c.bodyAfter);
    }
}

TEST_F(DetailMailDlgTest, ToolCommandsStopForPhoneMailAndWithoutAPictographSet)
{
    AddRows({1, 0});
    // The second row is a local mail, so only the lack of a pictograph set can stop the command
    // there.
    m_list->GetRecord(1)->m_nPictSet = CSpecChar::None;
    // Would accept any dialog; its count staying at 0 is the proof that none was opened.
    DetailToolScript tool([](QDialog&) { return int(QDialog::Accepted); });
    auto phoneMail = Open(0);
    ASSERT_FALSE(phoneMail->IsEditable());
    const std::string body = phoneMail->Body()->GetWindowText();
    // Disabled, and dispatched anyway: no dialog, nothing inserted.
    for (unsigned id : {Dlg::ID_PICTOGRAPH, Dlg::ID_FACE_MARK, Dlg::ID_CHAR_MAP}) {
        EXPECT_FALSE(phoneMail->IsCommandEnabled(id)) << id;
        phoneMail->ExecuteCommand(id);
    }
    EXPECT_EQ(tool.Runs(), 0);
    EXPECT_EQ(phoneMail->Body()->GetWindowText(), body);
    phoneMail.reset();

    // Row 0 is deselected first, leaving row 1 as the only selected one for the next window.
    ListSelectItem(*m_list, 0, false);
    ListSelectItem(*m_list, 1, true);
    auto plain = Open(0);
    ASSERT_EQ(plain->GetPictographSet(), CSpecChar::None);
    CMessageBoxScript boxes;
    // The command is carried out, hence true, but it ends in a message instead of the picker.
    EXPECT_TRUE(plain->ExecuteCommand(Dlg::ID_PICTOGRAPH));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Select type of pictograph."}));
    EXPECT_EQ(tool.Runs(), 0);
}

TEST_F(DetailMailDlgTest, PhoneMailIsReadOnlyAndWithheldCommandsAreGone)
{
    AddRows({1});
    auto dlg = Open(0);
    EXPECT_FALSE(dlg->IsEditable());
    EXPECT_TRUE(dlg->Body()->isReadOnly());
    EXPECT_FALSE(dlg->AddressCombo(0)->isEnabled());
    for (unsigned id : {Dlg::ID_REPLY, Dlg::ID_FORWARD, Dlg::ID_ADDRESS_BOOK, Dlg::ID_CLOSE})
        EXPECT_TRUE(dlg->IsCommandEnabled(id)) << id;
    // The type is spelled out because the ids come from two classes and a plain list could not
    // deduce a common one.
    for (unsigned id : std::initializer_list<unsigned>{Dlg::ID_SAVE_CLOSE, Dlg::ID_SEND, Dlg::ID_PICTOGRAPH, Dlg::ID_FACE_MARK, Dlg::ID_CHAR_MAP,
                        unsigned(Dlg::IDC_TO_BUTTON), unsigned(CDetailAttachments::ID_ADD)})
        EXPECT_FALSE(dlg->IsCommandEnabled(id)) << id;

    const std::vector<int> menu = MenuIds(dlg->MenuBar());
    const std::vector<int> bar = MenuIds(dlg->ToolBar());
    // The attachment menu hangs on its own button and is not reached from the menu bar, so it is
    // collected separately.
    const std::vector<int> attachments = MenuIds(dlg->Attachments()->MenuButton()->GetDropMenu());
    for (unsigned id : Dlg::WithheldCommands()) {
        EXPECT_FALSE(Holds(menu, id)) << id;
        EXPECT_FALSE(Holds(bar, id)) << id;
        EXPECT_FALSE(Holds(attachments, id)) << id;
        // A withheld command must have no shortcut either, or a key would still start it.
        for (const Dlg::Accelerator& a : Dlg::Accelerators())
            EXPECT_NE(a.command, id);
    }
    EXPECT_TRUE(Holds(menu, Dlg::ID_REPLY));
    EXPECT_TRUE(Holds(bar, Dlg::ID_SAVE_CLOSE));
    // Reply ends the window with its command.
    EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_REPLY));
    // The caller learns from this result that a reply is wanted, and the window itself has already
    // ended.
    EXPECT_EQ(dlg->result(), int(Dlg::ID_REPLY));
}

TEST_F(DetailMailDlgTest, ViewOnlyEditionRemovesItsCommands)
{
    AddRows({0});
    // Built by hand instead of through Open, because view-only has to be set before the window is
    // shown.
    auto dlg = std::make_unique<Dlg>(0, m_list.get(), nullptr, nullptr, &m_book, *m_profile);
    dlg->SetViewOnly(true);
    dlg->show();
    QApplication::processEvents();
    const std::vector<int> menu = MenuIds(dlg->MenuBar());
    const std::vector<int> bar = MenuIds(dlg->ToolBar());
    // The list holds commands that are usually offered, so their absence comes from view-only and
    // not from the general list of withheld ones.
    for (unsigned id : {Dlg::ID_SEND, Dlg::ID_SAVE_CLOSE, Dlg::ID_REPLY, Dlg::ID_FORWARD}) {
        EXPECT_FALSE(Holds(menu, id)) << id;
        EXPECT_FALSE(Holds(bar, id)) << id;
    }
    EXPECT_FALSE(Holds(menu, Dlg::ID_ADDRESS_BOOK));
    EXPECT_TRUE(Holds(menu, Dlg::ID_CLOSE));
    EXPECT_FALSE(dlg->Body()->isEnabled());
    EXPECT_FALSE(dlg->AddressCombo(0)->isEnabled());
    // Stays off through the window's state refresh.
    dlg->AddressCombo(0)->SetWindowText("a@x.jp");
    // With an address in To the normal rule would enable the add button, so this refresh would
    // undo a plain disable.
    CMyCmdUI::DoUpdateEx(dlg.get(), {unsigned(Dlg::IDC_TO_BUTTON), unsigned(Dlg::IDC_ADD_TO)});
    EXPECT_FALSE(FindControl(dlg.get(), Dlg::IDC_TO_BUTTON)->isEnabled());
    EXPECT_FALSE(FindControl(dlg.get(), Dlg::IDC_ADD_TO)->isEnabled());
}

TEST_F(DetailMailDlgTest, ReportBoxesShowForTheirModelsOnly)
{
    AddRows({0});
    // The first nine models show the report boxes; 15050, 15202 and 0 do not. The numbers lie
    // between each other, so a check by range would fail.
    for (int model : {15049, 15051, 15052, 15053, 15061, 15201, 15203, 15205, 15207, 15050, 15202, 0}) {
        SCOPED_TRACE(model);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when CMailPhone reads it.
        std::ofstream(vxfs::ConfigFolder() + "/CommSettings.ini")
            << "[CommSet]\nDeviceType=0\nPHONEID=" << model << "\n";
        CMailPhone phone;
        ASSERT_EQ(phone.GetPhoneId(), model);
        auto dlg = Open(0, nullptr, &phone);
        const bool shown = std::find(Dlg::ReportModels().begin(), Dlg::ReportModels().end(), model) !=
                           Dlg::ReportModels().end();
        EXPECT_EQ(FindControl(dlg.get(), Dlg::IDC_REPORT)->isVisible(), shown);
        EXPECT_EQ(FindControl(dlg.get(), Dlg::IDC_NEWSFLASH)->isVisible(), shown);
        // Compared with fixed numbers, because the value of shown comes from the same table as the
        // window's choice and would follow an error in it.
        EXPECT_EQ(shown, model != 15050 && model != 15202 && model != 0);
    }
}

TEST_F(DetailMailDlgTest, BuildingTheWindowCopiesTheShippedFaceMarks)
{
    const std::string user = mailwindow::DefaultFaceMarkFolder();
    // The folder must be missing at first, otherwise the files found later could be old ones.
    ASSERT_FALSE(fs::exists(user));
    // Not shown on purpose: building the window is enough to copy the files.
    auto dlg = std::make_unique<Dlg>(1, m_list.get(), nullptr, nullptr, &m_book, *m_profile);
    EXPECT_TRUE(fs::is_regular_file(user + "/Smile/Grin.fmk"));
    std::ifstream grin(user + "/Smile/Grin.fmk", std::ios::binary);
    // Read in binary and compared whole, so a line end added to the mark would be noticed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(grin), {}), "(^_^)");
    EXPECT_EQ(CProfile::AtPath(user + "/MailFaceMarks.ini").GetProfileInt("MailFaceMarks", "Version", 0), 100);
}

TEST_F(DetailMailDlgTest, Screenshots)
{
    const CSpecChar docomo(1);
    ASSERT_GT(docomo.NumSpecChars(), 2);
    std::string picts;
    for (int i = 0; i < 3; ++i) {
        // The first three pictographs, each turned into its two bytes, go into the body so that
        // the picture shows them among plain text.
        const unsigned code = docomo.IndexToShiftJis(i);
        picts += std::string{char(code >> 8), char(code & 0xFF)};
    }
    AddRows({0});
    CMailRecord* mail = m_list->GetRecord(0);
    mail->m_nPictSet = 1;
    mail->m_mail.SetFrom("me@example.jp");
    mail->m_mail.SetTo("yamada@example.jp");
    mail->m_mail.SetBody("See you at 7 " + picts + "\r\n" + kYamada);
    mail->m_mail.GetAttachments().push_back({"photo.png", std::string(1536, 'x')});
    auto dlg = Open(0);
    dlg->resize(dlg->width() + 40, dlg->height());
    QApplication::processEvents();
    EXPECT_EQ(dlg->Attachments()->Combo()->itemText(0), QStringLiteral("photo.png (1.5KB)"));
    // The pictographs, the line end and the kanji all count by their bytes, two for each of them.
    EXPECT_EQ(dlg->GetLetterCount(), int(dlg->Body()->GetWindowText().size()));
    const QImage shot = dlg->grab().toImage();
    // A phone mail: read-only, Reply and Forward on the toolbar instead of the sending buttons.
    m_list->AddRecord(1, DetailTestMail("from the phone", 1));
    // The window opens on the selected row, so the selection has to move from row 0 to the phone
    // mail first.
    ListSelectItem(*m_list, 0, false);
    ListSelectItem(*m_list, 1, true);
    auto phoneMail = Open(0);
    // Same size as the first window, so the two pictures can be compared side by side.
    phoneMail->resize(dlg->size());
    QApplication::processEvents();
    const QImage readOnlyShot = phoneMail->grab().toImage();
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/detailmail-composing.png");
        readOnlyShot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/detailmail-phone.png");
    }
}

// Save As Text writes the shown mail as the main window's text export does; the archive
// command hands the selected attachment to the archive.
class DetailFileAnswers final : public IFileDialogScript {
public:
    // Used from the front, one for each dialog. With none left the answer is empty, as if the user
    // had cancelled.
    std::vector<std::string> answers;
    std::optional<std::string> Answer(const CMyFileDialog::Request&) override
    {
        if (answers.empty())
            return std::nullopt;
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

TEST_F(DetailMailDlgTest, SaveAsTextAndArchiveOfTheShownMail)
{
    // The text export has strings of its own, which the fixture does not register.
    mailwindow::AddImportExportStrings(CStringTable::Current());
    auto mail = DetailTestMail("shown", 1);
    mail->m_mail.AddAttachment("a.jpg", "first");
    // The length counts the four bytes 89 50 4E 47; they come back as hex in the last check.
    mail->m_mail.AddAttachment("b.png", std::string("\x89PNG", 4));
    m_list->AddRecord(0, std::move(mail));
    ListSelectItem(*m_list, 0, true);
    auto dlg = Open(0);
    ASSERT_NE(dlg->GetShownMail(), nullptr);
    DetailFileAnswers files;
    // Installed by hand, so the earlier script is kept here and put back before files goes out of
    // scope.
    IFileDialogScript* previous = IFileDialogScript::Install(&files);
    const std::string text = m_root + "/shown.txt", zip = m_root + "/att.zip";
    // The order must match the commands below: the text file is asked for first, then the archive.
    files.answers = {text, zip};
    EXPECT_TRUE(dlg->ExecuteCommand(Dlg::ID_SAVE_AS_TEXT));
    // Selects b.png, so an archive holding the first attachment, or both, would fail the check.
    dlg->Attachments()->SetCurSel(1);
    EXPECT_TRUE(dlg->ExecuteCommand(CDetailAttachments::ID_ARCHIVE));
    IFileDialogScript::Install(previous);
    std::ifstream in(text, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds the mail's text form followed by two line ends, and the same function is used
    // here to build the expected text.
    EXPECT_EQ(written, mailwindow::MailTextForm(*m_list->GetRecord(0), &m_book) + "\r\n\r\n");
    // The archive is read back by an independent program. The output lists name and content of all
    // its entries, so an extra one would be seen, and error text is included through 2>&1.
    EXPECT_EQ(vxtest::CaptureOutput("/usr/bin/python3 -c 'import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "print([(i.filename, z.read(i).hex()) for i in z.infolist()])' '" +
                                    zip + "' 2>&1"),
              "[('b.png', '89504e47')]\n");
}

} // namespace
