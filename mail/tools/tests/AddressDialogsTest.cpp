#include "mailtools/AddressBook.h"
#include "mailtools/AddressDialogs.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include <cstdlib>
#include <functional>

namespace {

void UseAddressStrings()
{
    mailtools::AddAddressDialogStrings(CStringTable::Current());
}

// "Yamada" in CP932 kanji, a non-ASCII row in every table.
const std::string kYamada = "\x8E\x52\x93\x63";

CAddressBook Book(std::initializer_list<std::array<std::string, 3>> rows)
{
    CAddressBook book;
    for (const auto& r : rows)
        book.AddNew(r[0], r[1], r[2], "");
    return book;
}

// Replaces the entry sheet for one test: edit is applied and answer returned.
struct SheetScript {
    static inline std::function<int(CAddressEntry*)> run;
    CAddressBookDlg::SheetRunner old;
    explicit SheetScript(std::function<int(CAddressEntry*)> f)
    {
        run = std::move(f);
        old = CAddressBookDlg::SetSheetRunner([](CAddressEntry* e, QWidget*) { return run(e); });
    }
    ~SheetScript() { CAddressBookDlg::SetSheetRunner(old); }
};

QStringList Column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

TEST(AddressBookDlg, CancelAfterDeleteAsksAndNoKeepsTheCallersBook)
{
    UseAddressStrings();
    const CAddressBook book = Book({{"Ann", "1", "a@x.jp"}, {kYamada, "2", "y@x.jp"}});
    for (int answer : {IDNO, IDYES}) {
        CMessageBoxScript boxes;
        boxes.Queue(answer);
        CAddressBookDlg dlg(book, nullptr);
        SelectListItem(dlg.List(), 0);
        FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_DELETE)->click();
        EXPECT_EQ(dlg.GetWorkingCopy().GetCount(), 1);
        EXPECT_EQ(book.GetCount(), 2);
        dlg.reject();
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], "Address Book has been changed.\nSave and close?");
        EXPECT_EQ(dlg.result(), answer == IDYES ? QDialog::Accepted : QDialog::Rejected);
    }
    // Without changes Cancel asks nothing.
    CMessageBoxScript boxes;
    CAddressBookDlg dlg(book, nullptr);
    dlg.reject();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST(AddressBookDlg, EmptyBookEditAndDeleteDoNothing)
{
    UseAddressStrings();
    CMessageBoxScript boxes;
    int sheets = 0;
    SheetScript sheet([&](CAddressEntry*) { ++sheets; return IDOK; });
    CAddressBookDlg dlg(CAddressBook{}, nullptr);
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 0);
    FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_EDIT)->click();
    FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_DELETE)->click();
    EXPECT_EQ(sheets, 0);
    EXPECT_FALSE(dlg.IsChanged());
}

TEST(AddressBookDlg, HeaderSortsBothWaysAndTheKeySurvivesReopening)
{
    UseAddressStrings();
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("mail.ini")).toStdString());
    const CAddressBook book = Book({{"Bob", "3", ""}, {"Ann", "1", ""}, {"Cid", "2", ""}});
    {
        CAddressBookDlg dlg(book, &profile);
        EXPECT_EQ(Column(dlg.List(), 0), (QStringList{"Ann", "Bob", "Cid"}));
        // Sorting keeps the selected entry; a refill keeps the row position.
        SelectListItem(dlg.List(), 0);
        dlg.List()->OnHeaderClick(1);
        dlg.List()->OnHeaderClick(1);
        EXPECT_EQ(Column(dlg.List(), 1), (QStringList{"3", "2", "1"}));
        ASSERT_EQ(dlg.List()->selectedItems().size(), 1);
        EXPECT_EQ(dlg.List()->selectedItems().front()->text(0), "Ann");
        dlg.GetWorkingCopy().AddNew("Dan", "15", "", "");
        dlg.FillList();
        ASSERT_EQ(dlg.List()->selectedItems().size(), 1);
        EXPECT_EQ(dlg.List()->selectedItems().front()->text(0), "Dan");
        dlg.List()->OnHeaderClick(0);
        dlg.List()->OnHeaderClick(0);
        EXPECT_EQ(dlg.List()->GetSortKey(), -1);
        EXPECT_EQ(Column(dlg.List(), 0), (QStringList{"Dan", "Cid", "Bob", "Ann"}));
    }
    CAddressBookDlg again(book, &profile);
    EXPECT_EQ(again.List()->GetSortKey(), -1);
    EXPECT_EQ(Column(again.List(), 0), (QStringList{"Cid", "Bob", "Ann"}));
}

TEST(AddressBookDlg, DuplicateAddIsDroppedSilentlyButEditingIntoOneIsAccepted)
{
    UseAddressStrings();
    CMessageBoxScript boxes;
    CAddressBookDlg dlg(Book({{"Ann", "1", "a@x.jp"}, {"Bob", "2", "b@x.jp"}}), nullptr);
    {
        SheetScript sheet([](CAddressEntry* e) {
            e->SetName("Ann");
            e->SetTel("1");
            return IDOK;
        });
        EXPECT_FALSE(dlg.EditAddress(nullptr));
        EXPECT_EQ(dlg.GetWorkingCopy().GetCount(), 2);
        EXPECT_FALSE(dlg.IsChanged());
        // Bob edited into Ann/1.
        SelectListItem(dlg.List(), 1);
        FindControl<QPushButton>(&dlg, CAddressBookDlg::IDC_EDIT)->click();
        EXPECT_TRUE(dlg.IsChanged());
        EXPECT_EQ(Column(dlg.List(), 0), (QStringList{"Ann", "Ann"}));
    }
    {
        // A new entry from a mail address keeps it as the telephone, flag 1.
        SheetScript sheet([](CAddressEntry* e) {
            e->SetName(kYamada);
            return IDOK;
        });
        EXPECT_TRUE(dlg.AddAddress("new@x.jp"));
        const CAddressEntry* added = dlg.GetWorkingCopy().GetAt(2);
        EXPECT_EQ(added->GetTel(), "new@x.jp");
        EXPECT_EQ(added->GetFlag(), 1);
        EXPECT_EQ(added->GetMaxRecvChars(), -1);
    }
    {
        SheetScript sheet([](CAddressEntry*) { return IDCANCEL; });
        EXPECT_FALSE(dlg.AddAddress("other@x.jp"));
        EXPECT_EQ(dlg.GetWorkingCopy().GetCount(), 3);
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(AddressBookDlg, ExchangeFailuresShowTheirMessages)
{
    UseAddressStrings();
    // A data folder without an Outlook store whose desktop address book is a plain file.
    std::string tmpl = (std::filesystem::path(::testing::TempDir()) / "vx_addr_dlg_data_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    const std::filesystem::path data = tmpl;
    std::filesystem::create_directories(data / "Velantrix");
    std::ofstream(data / "Velantrix" / "AddressBook") << "not a folder";
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    struct RestoreData {
        bool had;
        std::string value;
        ~RestoreData() { had ? setenv("XDG_DATA_HOME", value.c_str(), 1) : unsetenv("XDG_DATA_HOME"); }
    } restore{oldData != nullptr, savedData};
    CAddressBookDlg dlg(Book({{"Ann", "1", ""}}), nullptr);
    struct Case {
        unsigned command;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {32827, {"Import data from Outlook Express address book.\nIs this OK?", "Unable to import data from Outlook Express."}},
        {32826, {"Import data from Outlook address folder.\nIs this OK?", "Unable to import data from Outlook."}},
        {32809, {"Unable to write data to Outlook Express."}},
        {32808, {"Unable to write data to Outlook."}},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        boxes.Queue(IDYES);
        const auto actions = FindActions(&dlg, int(c.command));
        ASSERT_EQ(actions.size(), 1u) << c.command;
        actions.front()->trigger();
        EXPECT_EQ(boxes.Texts(), c.texts) << c.command;
    }
    EXPECT_FALSE(dlg.IsChanged());
}

struct SheetCase {
    const char* name;
    QString nameText, tel, email;
    bool accepted;
    std::string storedName, storedTel, storedEmail;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class EntrySheet : public testing::TestWithParam<SheetCase> {};

TEST_P(EntrySheet, OkStoresOrRefuses)
{
    UseAddressStrings();
    const SheetCase& c = GetParam();
    CMessageBoxScript boxes;
    CAddressEntry entry(1, "Old", "", "9", "o@x.jp", "m", {}, "", 0, 0, -1, 0);
    CAddressNamePage page(&entry);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME)->setText(c.nameText);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_TEL)->setText(c.tel);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_EMAIL)->setText(c.email);
    page.accept();
    EXPECT_EQ(page.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(boxes.Texts(), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"Name is not specified."});
    EXPECT_EQ(entry.GetName(), c.storedName);
    EXPECT_EQ(entry.GetTel(), c.storedTel);
    EXPECT_EQ(entry.GetEmail(), c.storedEmail);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntrySheet, testing::Values(
    SheetCase{"empty name refused", "", "1", "a@x.jp", false, "Old", "9", "o@x.jp"},
    SheetCase{"blank name accepted", "  ", " 123 ", " a@x.jp ", true, "  ", "123", " a@x.jp "},
    SheetCase{"kanji name", QString::fromUtf8("\xE5\xB1\xB1\xE7\x94\xB0"), "\t090\xE3\x80\x80", "", true, kYamada, "090", ""}));

TEST(EntrySheet, CancelLeavesTheEntryAndLimitsAreSet)
{
    CAddressEntry entry(1, "Old", "", "9", "o@x.jp", "m", {}, "", 0, 0, -1, 0);
    CAddressNamePage page(&entry);
    FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME)->setText("New");
    page.reject();
    EXPECT_EQ(entry.GetName(), "Old");
    EXPECT_EQ(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME)->maxLength(), 100);
    EXPECT_EQ(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_TEL)->maxLength(), 20);
    EXPECT_TRUE(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_TEL)->inputMethodHints() & Qt::ImhDialableCharactersOnly);
    EXPECT_TRUE(FindControl<QLineEdit>(&page, CAddressNamePage::IDC_EMAIL)->inputMethodHints() & Qt::ImhEmailCharactersOnly);
}

TEST(EntrySheet, ReadingComesFromTheLastKanaPreedit)
{
    UseAddressStrings();
    CAddressEntry entry(1, "", "", "", "", "", {}, "", 0, 0, -1, 1);
    CAddressNamePage page(&entry);
    auto* name = FindControl<QLineEdit>(&page, CAddressNamePage::IDC_NAME);
    auto preedit = [&](const char* utf8) {
        QInputMethodEvent e(QString::fromUtf8(utf8), {});
        QApplication::sendEvent(name, &e);
    };
    auto commit = [&](const char* utf8) {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(utf8));
        QApplication::sendEvent(name, &e);
    };
    // "ya", "yama", "yamada" in kana, then converted to kanji and committed.
    preedit("\xE3\x82\x84");
    preedit("\xE3\x82\x84\xE3\x81\xBE");
    preedit("\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0");
    preedit("\xE5\xB1\xB1\xE7\x94\xB0");
    commit("\xE5\xB1\xB1\xE7\x94\xB0");
    // A commit with no kana pre-edit adds nothing.
    commit("A");
    page.accept();
    EXPECT_EQ(entry.GetName(), kYamada + "A");
    EXPECT_EQ(entry.GetReading(), cp932::FromUtf8("\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0"));
}

struct SelectCase {
    const char* name;
    std::string to, cc;
    std::vector<int> addRows;  // rows of the address list (sorted by name) added to To
    std::string expectedTo, expectedCc;
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectRecipient : public testing::TestWithParam<SelectCase> {};

// Book sorted by name: A (tel 1, a@x.jp), B (no tel, b@x.jp), C (tel 2, no e-mail),
// D (no tel, no e-mail), Yamada (tel 3, y@x.jp).
TEST_P(SelectRecipient, TextsComeBackAsTelephoneNumbers)
{
    UseAddressStrings();
    const SelectCase& c = GetParam();
    const CAddressBook book = Book({{"A", "1", "a@x.jp"}, {"B", "", "b@x.jp"}, {"C", "2", ""}, {"D", "", ""},
                                    {kYamada, "3", "y@x.jp"}});
    CAddressSelectDlg dlg(book, c.to, c.cc, "", nullptr);
    EXPECT_TRUE(dlg.Addresses()->selectedItems().isEmpty());
    for (int row : c.addRows) {
        SelectListItem(dlg.Addresses(), row);
        dlg.AddSelected(0);
    }
    dlg.accept();
    EXPECT_EQ(dlg.GetTo(), c.expectedTo);
    EXPECT_EQ(dlg.GetCc(), c.expectedCc);
    EXPECT_EQ(book.GetCount(), 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectRecipient, testing::Values(
    SelectCase{"unknown To comes back empty", "x", "", {}, "", ""},
    SelectCase{"e-mail gives the telephone", "y@x.jp", "", {}, "3", ""},
    SelectCase{"unmatched then matched", "zz@x.jp, a@x.jp", "", {}, "1", ""},
    SelectCase{"telephone matches too", "2", "", {}, "2", ""},
    SelectCase{"1, none and 2 give 1,,2", "", "", {0, 1, 2}, "1,,2", ""},
    SelectCase{"none, none and 1 give 1", "", "", {1, 3, 0}, "1", ""},
    SelectCase{"the same entry twice adds once", "", "", {0, 0}, "1", ""},
    SelectCase{"two entries without e-mail add once", "", "", {2, 3}, "2", ""},
    SelectCase{"hidden Cc composed like To", "", "q@x.jp;a@x.jp", {}, "", "1"}));

TEST(SelectRecipient, RemoveDeletesSelectedRows)
{
    UseAddressStrings();
    const CAddressBook book = Book({{"A", "1", "a@x.jp"}, {"B", "2", "b@x.jp"}, {"C", "3", "c@x.jp"}});
    CAddressSelectDlg dlg(book, "a@x.jp,b@x.jp,c@x.jp", "", "", nullptr);
    QTreeWidget* to = dlg.Recipients(0);
    ASSERT_EQ(to->topLevelItemCount(), 3);
    to->topLevelItem(0)->setSelected(true);
    to->topLevelItem(2)->setSelected(true);
    FindControl<QPushButton>(&dlg, CAddressSelectDlg::IDC_TO_DELETE)->click();
    dlg.accept();
    EXPECT_EQ(dlg.GetTo(), "2");
}

TEST(AddressDialogs, Screenshots)
{
    UseAddressStrings();
    const CAddressBook book = Book({{"Ann Smith", "090-1111-2222", "ann@example.jp"},
                                    {kYamada, "080-3333-4444", "yamada@example.jp"},
                                    {"Bob", "", "bob@example.jp"}});
    CAddressBookDlg dlg(book, nullptr);
    dlg.show();
    dlg.resize(dlg.width() + 60, dlg.height() + 20);
    QApplication::processEvents();
    const QImage bookShot = dlg.grab().toImage();
    CAddressSelectDlg select(book, "ann@example.jp", "", "", nullptr);
    select.show();
    QApplication::processEvents();
    const QImage selectShot = select.grab().toImage();
    EXPECT_EQ(FindControl(&select, CAddressSelectDlg::IDC_CC)->isVisible(), false);
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        bookShot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/addressbook.png");
        selectShot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/selectrecipient.png");
    }
}

} // namespace
