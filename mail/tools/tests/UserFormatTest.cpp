// User standard formats: the file, the list, the dialog and the user-string phone classes.
#include "mailtools/SpecCharPicker.h"
#include "mailtools/ToolStrings.h"
#include "mailtools/UserFormat.h"
#include "mailtools/UserFormatPhone.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "engine/SimPhoneConfig.h"
#include "ui/ControlId.h"
#include "ui/DragDrop.h"
#include "ui/MessageBox.h"
#include "vxext/CommEngOpener.h"
#include "vxext/CommSet.h"
#include "vxext/SpecCharEdit.h"
#include "vxtest/PhoneSandbox.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include "vxtest/StoredAsChecked.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "Aisatsu" in CP932 kanji: a non-ASCII row.
const std::string kGreeting = "\x88\xA5\x8E\x41";

// File bytes written from the file table: signature string, version, count, then per item
// version, number and text. Strings use the one-byte length form (texts below 255 bytes).
class UsFileBytes {
public:
    UsFileBytes& Str(const std::string& s)
    {
        m_b.push_back(char(s.size()));
        m_b += s;
        return *this;
    }
    UsFileBytes& Int(int32_t v)
    {
        // Low byte first: 100 becomes 64 00 00 00. The cast makes the shift work on the unsigned
        // bit pattern of a negative number.
        for (int i = 0; i < 4; ++i)
            m_b.push_back(char(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // Nothing ties the count to the items that follow, so a test can build a file that promises
    // more than it holds; signature and version can be set wrong in the same way.
    UsFileBytes& Head(int32_t count, const std::string& sig = "VelantrixUserStringDataFile", int32_t version = 100)
    {
        return Str(sig).Int(version).Int(count);
    }
    UsFileBytes& Item(int32_t number, const std::string& text, int32_t version = 100)
    {
        return Int(version).Int(number).Str(text);
    }
    const std::string& Bytes() const { return m_b; }

private:
    std::string m_b;
};

// Items of a written file, read by the table, not by the list.
std::vector<std::pair<int32_t, std::string>> ReadItems(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    size_t at = 0;
    // The two lambdas share the read position, so calls must follow the order of the file. at()
    // throws when the file is too short, which fails the test instead of reading past the end.
    auto i32 = [&] {
        int32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= int32_t(uint8_t(b.at(at + i))) << (8 * i);
        at += 4;
        return v;
    };
    auto str = [&] {
        const size_t n = uint8_t(b.at(at++));
        std::string s = b.substr(at, n);
        at += n;
        return s;
    };
    EXPECT_EQ(str(), "VelantrixUserStringDataFile");
    EXPECT_EQ(i32(), 100);
    const int32_t count = i32();
    std::vector<std::pair<int32_t, std::string>> items;
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(i32(), 100);
        // Read into a local first: the evaluation order of function arguments is unspecified, and
        // number and text must come off the buffer in this order.
        const int32_t n = i32();
        items.emplace_back(n, str());
    }
    EXPECT_EQ(at, b.size());
    return items;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the code under test opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Texts(const CUserFormatListCtrl& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetFormat(i)->m_strText);
    return out;
}

// Gives each test a phone sandbox with saved cable settings for model kModel, a path for the
// format file that does not exist until a test writes it, and a scripted message box. SetUp loads
// the tool strings, with which the expected message texts are compared.
class UserFormatFixture : public ::testing::Test {
protected:
    static constexpr int kModel = 13001;
    static constexpr const char* kKey = "Zandor_ZX100";

    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vxuserformat");
        CPhoneInfoBase::SetProfileProgram("UserFormatTest");
        mailtools::AddToolStrings(CStringTable::Current());
        CCommSet set;
        set.SetPHONEID(kModel);
        set.SetDeviceType(CE_DEVICE_CABLE);
        ASSERT_TRUE(set.SaveProfileSettings());
        m_path = m_root + "/docs/VelantrixUserString.dat";
        m_profile = std::make_unique<CProfile>(CProfile::AtPath(m_root + "/mail.ini"));
    }
    void TearDown() override
    {
        // Runners capture a test's locals by reference, so none may stay installed after the test
        // body has ended.
        mailtools::SetDialogRunner(nullptr);
        vxtest::RemovePhoneSandbox(m_root);
    }

    std::string m_root;
    std::string m_path;
    std::unique_ptr<CProfile> m_profile;
    CMessageBoxScript m_script;
};

// One good or damaged file. rows is what the list holds afterwards, even when ok is false; cause
// is what Serialize throws for the same bytes, none when it does not throw.
struct LoadCase {
    const char* name;
    std::string bytes;
    bool ok;
    std::vector<std::string> rows;
    CArchiveException::Cause cause;
};

class UserFormatLoad : public UserFormatFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(UserFormatLoad, KeepsRowsReadBeforeAFault)
{
    const LoadCase& c = GetParam();
    WriteFile(m_path, c.bytes);
    CUserFormatListCtrl list;
    list.SetFilePath(m_path);
    EXPECT_EQ(list.LoadFile(), c.ok);
    EXPECT_EQ(Texts(list), c.rows);

    // LoadFile turns a fault into false, so the same bytes go through Serialize from memory to see
    // the exception's cause.
    CMemFile mem(c.bytes.data(), c.bytes.size());
    CArchive ar(&mem, CArchive::load);
    CUserFormatListCtrl again;
    CArchiveException::Cause cause = CArchiveException::none;
    try {
        again.Serialize(ar);
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(cause, c.cause);
}

// Rows are expected in text order, not file order: ItemVersion101 stores z, y and a bad third
// item, and leaves y, z. CountPastTheEnd promises 100000000 items but holds one, so reading stops
// at the end of the file with that row kept. CutInAText gives its second item a length byte of 9
// followed by two bytes only; the explicit size 11 is needed because the literal contains zero
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, UserFormatLoad,
    ::testing::Values(
        LoadCase{"Good", UsFileBytes().Head(2).Item(7, kGreeting).Item(3, "ok").Bytes(), true, {"ok", kGreeting},
                 CArchiveException::none},
        LoadCase{"WrongSignature", UsFileBytes().Head(1, "VelantrixUserStringDataFilf").Item(1, "a").Bytes(), false, {},
                 CArchiveException::badIndex},
        LoadCase{"FileVersion101", UsFileBytes().Head(1, "VelantrixUserStringDataFile", 101).Item(1, "a").Bytes(),
                 false, {}, CArchiveException::badSchema},
        LoadCase{"ItemVersion101", UsFileBytes().Head(3).Item(1, "z").Item(2, "y").Item(3, "x", 101).Bytes(), false,
                 {"y", "z"}, CArchiveException::badSchema},
        LoadCase{"CountPastTheEnd", UsFileBytes().Head(100000000).Item(1, "a").Bytes(), false, {"a"},
                 CArchiveException::endOfFile},
        LoadCase{"CutInAText", UsFileBytes().Head(2).Item(1, "a").Bytes() + std::string("\x64\0\0\0\x05\0\0\0\x09xy", 11),
                 false, {"a"}, CArchiveException::endOfFile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserFormatFixture, MissingFileLoadsEmptyWithoutMessage)
{
    CUserFormatListCtrl list;
    list.SetFilePath(m_path);
    EXPECT_FALSE(list.LoadFile());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(m_script.asked().empty());
}

TEST_F(UserFormatFixture, LoadSortsAndCloseNumbersFromOne)
{
    // Numbers 40 to 42 follow the file order b, A, c, so the expected A, b, c shows sorting by
    // text. Closing then gives the rows 1, 2 and 3 in list order and drops the loaded numbers.
    WriteFile(m_path, UsFileBytes().Head(3).Item(40, "b").Item(41, "A").Item(42, "c").Bytes());
    {
        CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
        EXPECT_EQ(Texts(*dlg.List()), (std::vector<std::string>{"A", "b", "c"}));
        EXPECT_EQ(GetFirstSelectedItem(dlg.List()), 0);
        FindControl<QPushButton>(&dlg, 1)->click();
    }
    EXPECT_EQ(ReadItems(m_path), (std::vector<std::pair<int32_t, std::string>>{{1, "A"}, {2, "b"}, {3, "c"}}));
}

TEST_F(UserFormatFixture, EscapeSavesLikeClose)
{
    WriteFile(m_path, UsFileBytes().Head(1).Item(9, kGreeting).Bytes());
    CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
    dlg.show();
    // With the file gone after loading, finding it again proves that Escape wrote it.
    fs::remove(m_path);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &esc);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ReadItems(m_path), (std::vector<std::pair<int32_t, std::string>>{{1, kGreeting}}));
}

TEST_F(UserFormatFixture, ADroppedTextOfThreeLinesIsOneItem)
{
    CUserFormatListCtrl list;
    list.SetFilePath(m_path);
    list.Init();
    ASSERT_TRUE(list.GetDropTarget());
    CUserFormatDropTarget& target = *list.GetDropTarget();
    QMimeData other;
    other.setData(QStringLiteral("text/uri-list"), "file:///tmp/x\r\n");
    EXPECT_EQ(target.OnDragOver(other), Qt::IgnoreAction);
    EXPECT_FALSE(target.OnDrop(other));
    QMimeData mime;
    VxSetDropText(mime, "one\r\ntwo\r\nthree");
    EXPECT_EQ(target.OnDragOver(mime), Qt::CopyAction);
    EXPECT_TRUE(target.OnDrop(mime));
    ASSERT_EQ(Texts(list), (std::vector<std::string>{"one\r\ntwo\r\nthree"}));
    EXPECT_EQ(list.GetFormat(0)->m_nNumber, 0);
    // Another program's UTF-8 text: U+3042 and the pictograph F89F (U+E63E) arrive as CP932.
    QMimeData outside;
    // The six bytes are two characters: E3 81 82 is U+3042 and EE 98 BE is U+E63E. They are stored
    // as 82 A0 and F8 9F.
    outside.setText(QString::fromUtf8("\xE3\x81\x82\xEE\x98\xBE"));
    EXPECT_TRUE(target.OnDrop(outside));
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(Texts(list)[1], "\x82\xA0\xF8\x9F");
    // What folding changed is told once, over the list; Japanese text is not changed.
    const struct {
        const char* utf8;
        const char* stored;
        const char* told;
    } rows[] = {
        {"写真", "\x8E\xCA\x90\x5E", nullptr},
        {"Café – 10 €", "Cafe - 10 EUR", "3 characters that cannot be stored were replaced:\nDropped text: 3"},
    };
    for (const auto& row : rows) {
        CMessageBoxScript boxes;
        QMimeData folded;
        folded.setText(QString::fromUtf8(row.utf8));
        EXPECT_TRUE(target.OnDrop(folded));
        EXPECT_EQ(Texts(list).back(), row.stored);
        EXPECT_EQ(boxes.Texts(), row.told ? std::vector<std::string>{row.told} : std::vector<std::string>{});
    }
    ASSERT_EQ(list.GetItemCount(), 4);
    // An empty text adds nothing but the drop still succeeds.
    QMimeData empty;
    VxSetDropText(empty, "");
    EXPECT_TRUE(target.OnDrop(empty));
    EXPECT_EQ(list.GetItemCount(), 4);
}

TEST_F(UserFormatFixture, DeletingTheLastTwoOfFiveSelectsTheNewLastRow)
{
    WriteFile(m_path, UsFileBytes().Head(5).Item(1, "a").Item(2, "b").Item(3, "c").Item(4, "d").Item(5, "e").Bytes());
    CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
    CUserFormatListCtrl& list = *dlg.List();
    list.clearSelection();
    list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The first answer is No and must leave all five rows; the second is Yes. Answers have to be
    // queued before OnDelete, which asks at once.
    m_script.Queue(IDNO);
    dlg.OnDelete();
    EXPECT_EQ(list.GetItemCount(), 5);
    m_script.Queue(IDYES);
    dlg.OnDelete();
    ASSERT_EQ(m_script.asked().size(), 2u);
    EXPECT_EQ(m_script.asked()[1].text, "Delete selected standard format.\nIs it OK?");
    // MB_DEFBUTTON2 makes No the default, so pressing Enter deletes nothing.
    EXPECT_EQ(m_script.asked()[1].type, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.GetSelectedCount(), 1);
    // The first deleted row was 3; only rows 0 to 2 remain, so the selection falls back to 2. Edit
    // is enabled again because exactly one row is selected.
    EXPECT_EQ(GetFirstSelectedItem(&list), 2);
    EXPECT_TRUE(FindControl<QPushButton>(&dlg, CUserFormatDlg::IDC_EDIT)->isEnabled());
    // Deleting the middle row selects the row that moved into its place.
    list.SelectRow(1);
    m_script.Queue(IDYES);
    dlg.OnDelete();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(GetFirstSelectedItem(&list), 1);
}

TEST_F(UserFormatFixture, EditNeedsOneRowAndDeleteAtLeastOne)
{
    WriteFile(m_path, UsFileBytes().Head(3).Item(1, "a").Item(2, "b").Item(3, "c").Bytes());
    CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
    QPushButton* edit = FindControl<QPushButton>(&dlg, CUserFormatDlg::IDC_EDIT);
    QPushButton* del = FindControl<QPushButton>(&dlg, CUserFormatDlg::IDC_DELETE);
    struct Case { int rows; bool edit, del; };
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{2, false, true}, Case{3, false, true}}) {
        dlg.List()->clearSelection();
        for (int r = 0; r < c.rows; ++r)
            dlg.List()->selectionModel()->select(dlg.List()->model()->index(r, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dlg.UpdateButtons();
        EXPECT_EQ(edit->isEnabled(), c.edit) << c.rows;
        EXPECT_EQ(del->isEnabled(), c.del) << c.rows;
    }
}

TEST_F(UserFormatFixture, FreeNumbersAndRenumbering)
{
    UsFileBytes all;
    all.Head(10000);
    // All of 0 to 9999 are in use, so no number is free and GetFreeNumber returns -1. The texts
    // are equal, so finding 9999 in row 0 shows that sorting keeps the file order of equal rows.
    for (int n = 9999; n >= 0; --n)
        all.Item(n, "t");
    WriteFile(m_path, all.Bytes());
    CUserFormatListCtrl list;
    list.SetFilePath(m_path);
    ASSERT_TRUE(list.LoadFile());
    EXPECT_EQ(list.GetFreeNumber(), -1);
    EXPECT_EQ(list.FindNumber(9999), 0);
    list.SelectRow(0);
    list.DeleteSelected();
    EXPECT_EQ(list.GetFreeNumber(), 9999);
    // Deleting row 0 freed 9999. Renumber(5) then returns the count of rows, 9999, and numbers
    // them 5 to 10003; this leaves 0 to 4 free, and GetFreeNumber reports the lowest.
    EXPECT_EQ(list.Renumber(5), 9999);
    EXPECT_EQ(list.GetFormat(9998)->m_nNumber, 5 + 9998);
    EXPECT_EQ(list.GetFreeNumber(), 0);
}

TEST_F(UserFormatFixture, AddRefusesANumberTakenByADropMeanwhile)
{
    WriteFile(m_path, UsFileBytes().Head(1).Item(0, "zero").Bytes());
    CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
    CUserFormatListCtrl& list = *dlg.List();
    // The runner takes the place of the modal loop and receives the edit dialog that OnAdd opens.
    // The new item's number, 1, is picked before the runner is called; the drop then takes 1 as
    // the next free number, so at acceptance the number is in use and the typed item is refused.
    mailtools::SetDialogRunner([&](QDialog& d) {
        auto& edit = static_cast<CUserFormatEditDlg&>(d);
        edit.Edit()->SetWindowText("typed");
        list.DropText("dropped");
        edit.accept();
        return int(QDialog::Accepted);
    });
    dlg.OnAdd();
    EXPECT_EQ(m_script.Texts(), (std::vector<std::string>{"Unable to register due to standard format which has same name."}));
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.FindNumber(1), 0);  // the drop went before the selected row

    // Without a drop the item is added before the selected row, not selected itself.
    mailtools::SetDialogRunner([](QDialog& d) {
        static_cast<CUserFormatEditDlg&>(d).Edit()->SetWindowText(kGreeting);
        d.accept();
        return int(QDialog::Accepted);
    });
    // Row 1 is "zero". The new item goes in at row 1 with number 2, since 0 and 1 are in use, and
    // "zero" moves to row 2 with its selection.
    list.SelectRow(1);
    dlg.OnAdd();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"dropped", kGreeting, "zero"}));
    EXPECT_EQ(list.GetFormat(1)->m_nNumber, 2);
    EXPECT_EQ(GetFirstSelectedItem(&list), 2);
}

TEST_F(UserFormatFixture, EditReplacesOnlyOnOkAndNeedsOneRow)
{
    WriteFile(m_path, UsFileBytes().Head(2).Item(4, "a").Item(5, "b").Bytes());
    CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
    CUserFormatListCtrl& list = *dlg.List();
    int runs = 0;
    // Returns Rejected after changing the text, so the item must keep its own. The runner counts
    // its calls: the second OnEdit, with no row selected, must not open the dialog, and runs stays
    // at 1.
    mailtools::SetDialogRunner([&](QDialog& d) {
        ++runs;
        static_cast<CUserFormatEditDlg&>(d).Edit()->SetWindowText("changed");
        return int(QDialog::Rejected);
    });
    dlg.OnEdit();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));
    list.SelectRow(-1);
    dlg.OnEdit();
    EXPECT_EQ(runs, 1);
    mailtools::SetDialogRunner([](QDialog& d) {
        static_cast<CUserFormatEditDlg&>(d).Edit()->SetWindowText("changed");
        d.accept();
        return int(QDialog::Accepted);
    });
    list.SelectRow(1);
    dlg.OnEdit();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "changed"}));
    EXPECT_EQ(list.GetFormat(1)->m_nNumber, 5);
}

// A format's text goes to the phone as CP932: typed text it cannot hold is refused naming the
// characters and the item keeps its text; Japanese is taken, and what was checked is what is
// stored (vxtest::kStoredAsChecked).
TEST_F(UserFormatFixture, TypedTextTheCodePageCannotHoldIsRefused)
{
    struct Case {
        const char* typed;
        std::string stored;   // CP932 afterwards
        const char* message;  // null: none
    };
    std::vector<Case> cases = {
        {"写真", "\x8E\xCA\x90\x5E", nullptr},
        {"Café", "old", "é cannot be stored in this file."},
        {"Grüße – 10 €", "old", "ü ß – € cannot be stored in this file."},
        {"😀", "old", "😀 cannot be stored in this file."},
    };
    for (const auto& r : vxtest::kStoredAsChecked)
        cases.push_back({r.typed, r.cp932, nullptr});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The script keeps the messages of earlier rows, so each row looks only at the growth.
        const size_t before = m_script.asked().size();
        CUserFormatItem item{3, "old"};
        CUserFormatEditDlg dlg(&item, nullptr, nullptr, m_profile.get());
        // setText takes Unicode as a user would type it, while SetWindowText and GetWindowText
        // work on CP932 bytes.
        dlg.Edit()->setText(QString::fromUtf8(c.typed));
        dlg.accept();
        // A refused accept leaves the dialog without an Accepted result and the item with "old".
        // The message names each offending character: in "Grüße – 10 €" these are ü, ß, – and €,
        // and 😀 is named whole although it takes two UTF-16 units.
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.message == nullptr);
        EXPECT_EQ(item.m_strText, c.stored);
        ASSERT_EQ(m_script.asked().size(), before + (c.message ? 1u : 0u));
        if (c.message) {
            EXPECT_EQ(m_script.asked().back().text, c.message);
        }
    }
}

TEST_F(UserFormatFixture, DamagedFileIsKeptAsideBeforeItIsReplaced)
{
    // The second item has a bad version, so loading stops with only "kept" in the list. Saving
    // that list would lose the rest of the file, hence the byte-for-byte copy made first.
    const std::string damaged = UsFileBytes().Head(3).Item(1, "kept").Item(2, "y", 101).Bytes();
    WriteFile(m_path, damaged);
    // The plain .bak name is taken, so the copy has to go to .1.bak.
    WriteFile(m_path + ".bak", "older");
    {
        CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
        EXPECT_EQ(Texts(*dlg.List()), (std::vector<std::string>{"kept"}));
        dlg.done(IDOK);
    }
    EXPECT_TRUE(m_script.asked().empty());
    std::ifstream in(m_path + ".1.bak", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), damaged);
    EXPECT_EQ(ReadItems(m_path), (std::vector<std::pair<int32_t, std::string>>{{1, "kept"}}));
}

// The start number stands only if start + rows - 1 fits in a 32-bit int; otherwise numbering
// begins at 1. Three rows from INT_MAX - 2 end exactly at INT_MAX; from INT_MAX - 1 they would go
// one past it. A negative start or an empty list leaves the start as it is.
TEST(UserFormatStartNumber, LastRowMustStayIn32Bits)
{
    struct Case { int start, rows, expected; };
    const Case cases[] = {{1, 3, 1}, {100, 0, 100}, {INT_MAX - 2, 3, INT_MAX - 2}, {INT_MAX - 1, 3, 1},
                          {INT_MAX, 1, INT_MAX}, {INT_MAX, 2, 1}, {-5, 3, -5}};
    for (const Case& c : cases)
        EXPECT_EQ(UserFormatStartNumber(c.start, c.rows), c.expected) << c.start << " " << c.rows;
}

TEST_F(UserFormatFixture, CloseNumbersFromTheDevicesStartNumber)
{
    struct Case { int start; int32_t first; };
    for (const Case& c : {Case{50, 50}, Case{INT_MAX - 1, 1}}) {
        {
            // The start number must be flushed to the settings before the dialog is made, because
            // the dialog's own phone object reads it from there.
            CUserFormatPhoneInfo cable(CE_DEVICE_CABLE);
            cable.m_nUsStrStartRecordNo = c.start;
            cable.SaveProfileSettings();
            ASSERT_TRUE(cable.FlushProfile());
        }
        WriteFile(m_path, UsFileBytes().Head(3).Item(0, "a").Item(0, "b").Item(0, "c").Bytes());
        {
            // No button is pressed here: leaving the scope destroys the dialog, and that alone has
            // to write the file.
            CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
            // The phone still reports the stored value; the fall back to 1 shows only in the
            // numbers written to the file. Three rows from 50 get 50 to 52.
            ASSERT_EQ(dlg.Phone()->GetStartRecordNo(), c.start);
        }
        const auto items = ReadItems(m_path);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].first, c.first);
        EXPECT_EQ(items[2].first, c.first + 2);
    }
}

TEST_F(UserFormatFixture, ItemDialogPaletteInsertsAndToggles)
{
    CUserFormatItem item{3, "ab"};
    CUserFormatEditDlg dlg(&item, nullptr, nullptr, m_profile.get());
    dlg.show();
    EXPECT_EQ(dlg.Edit()->GetWindowText(), "ab");
    EXPECT_FALSE(dlg.Palette()->isVisible());
    dlg.PictographButton()->click();
    EXPECT_TRUE(dlg.Palette()->isVisible());
    EXPECT_TRUE(dlg.PictographButton()->isChecked());
    dlg.Palette()->List()->setCurrentRow(0);
    ASSERT_TRUE(dlg.Palette()->Apply());
    // Apply posts its command, so the text changes only when events are processed. The two code
    // bytes go in after "ab", high byte first.
    QApplication::processEvents();
    const unsigned code = CSpecChar(CSpecChar::DoCoMo).IndexToShiftJis(0);
    EXPECT_EQ(dlg.Edit()->GetWindowText(), std::string("ab") + char(code >> 8) + char(code & 0xFF));
    FindControl<QAbstractButton>(dlg.Palette(), CDockableSideDlg::IDC_CLOSE)->click();
    QApplication::processEvents();
    EXPECT_FALSE(dlg.Palette()->isVisible());
    EXPECT_FALSE(dlg.PictographButton()->isChecked());
    dlg.accept();
    EXPECT_EQ(item.m_strText, dlg.Edit()->GetWindowText());
    EXPECT_EQ(item.m_nNumber, 3);
}

TEST_F(UserFormatFixture, ListScreenshot)
{
    const CSpecChar docomo(CSpecChar::DoCoMo);
    auto code = [&](int i) {
        const unsigned c = docomo.IndexToShiftJis(i);
        return std::string{char(c >> 8), char(c & 0xFF)};
    };
    WriteFile(m_path, UsFileBytes().Head(3).Item(1, "Good morning" + code(0)).Item(2, kGreeting + code(5) + code(6))
                          .Item(3, "See you " + code(12)).Bytes());
    CUserFormatDlg dlg(m_profile.get(), nullptr, m_path);
    dlg.show();
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    EXPECT_EQ(dlg.List()->GetItemCount(), 3);
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/userformat.png");
}

// ---- phone classes

struct SyncCase {
    int device;
    bool askEngine;
    // result is what onSyncPhoneInfo returns; error is looked at only when that is true; filled
    // tells whether the engine's values reached the info object.
    bool result;
    int error;
    bool filled;
};

class UserFormatSync : public UserFormatFixture, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(UserFormatSync, DevicesAndTheEngineFlag)
{
    const SyncCase& c = GetParam();
    CSimPhoneConfig cfg(kKey);
    // All seven devices get the same engine values, so a device left unfilled is the doing of the
    // phone class and not of an absent record. The third value, 5, is the start number checked
    // below.
    for (int d = 0; d < 7; ++d)
        cfg.SetCapability(d, "Us", 36, {1, 1, 5, 200, 48, 1});
    ASSERT_TRUE(cfg.Save());
    CUserFormatPhone phone;
    CUserFormatPhoneInfo info(c.device);
    CCommEngOpener opener(CE_DEVICE_CABLE, phone.GetDll(), &phone);
    ASSERT_TRUE(opener.CreateOnly());
    int error = -1;
    EXPECT_EQ(phone.onSyncPhoneInfo(&info, c.askEngine, true, error), c.result);
    if (c.result) {
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(info.m_nUsStrStartRecordNo, c.filled ? 5 : 1);
    EXPECT_EQ(info.IsDeviceSupported(), c.filled);
}

// Devices 0, 1 and 6 are filled when the engine is asked. With the flag off they give error 17,
// which still returns true and leaves the default start number 1. Devices 2 to 5 give 17 as well,
// and 7 lies outside the range and returns false.
INSTANTIATE_TEST_SUITE_P(Table, UserFormatSync,
                         ::testing::Values(SyncCase{0, true, true, 0, true}, SyncCase{1, true, true, 0, true},
                                           SyncCase{6, true, true, 0, true}, SyncCase{0, false, true, 17, false},
                                           SyncCase{1, false, true, 17, false}, SyncCase{6, false, true, 17, false},
                                           SyncCase{2, true, true, 17, false}, SyncCase{3, true, true, 17, false},
                                           SyncCase{4, false, true, 17, false}, SyncCase{5, true, true, 17, false},
                                           SyncCase{7, true, false, 0, false}, SyncCase{7, false, false, 0, false}));

TEST_F(UserFormatFixture, SixValuesAtTheirOffsetsAndAShortRecordKeepsTheRest)
{
    CSimPhoneConfig cfg(kKey);
    cfg.SetCapability(CE_DEVICE_CABLE, "Us", 36, {11, 12, 13, 14, 15, 16});
    cfg.SetCapability(CE_DEVICE_IRDA, "Us", 36, {21, 22, 23, 24, 25, 26});
    // The values start at offset 36, so a record of 48 bytes holds three four-byte values and ends
    // before the fourth.
    cfg.SetCapabilitySize(CE_DEVICE_IRDA, "Us", 48);
    ASSERT_TRUE(cfg.Save());
    CUserFormatPhone phone;
    phone.SyncAllPhoneInfo(true);
    const CUserFormatPhoneInfo* cable = phone.GetUserFormatInfo(CE_DEVICE_CABLE);
    EXPECT_EQ(cable->m_nUsStrRecordNoYN, 11);
    EXPECT_EQ(cable->m_nUsStrSpecialCharYN, 12);
    EXPECT_EQ(cable->m_nUsStrStartRecordNo, 13);
    EXPECT_EQ(cable->m_nUsStrMaxRecordNo, 14);
    EXPECT_EQ(cable->m_nUsStrMaxUserStrLen, 15);
    EXPECT_EQ(cable->m_nUsStrSortUserStrings, 16);
    const CUserFormatPhoneInfo* irda = phone.GetUserFormatInfo(CE_DEVICE_IRDA);
    EXPECT_EQ(irda->m_nUsStrRecordNoYN, 21);
    EXPECT_EQ(irda->m_nUsStrStartRecordNo, 23);
    // 100 is the value from before the sync: the fourth value, 24, lies past the end of the short
    // record. The length below was likewise not read, and its 24 only happens to equal that value.
    EXPECT_EQ(irda->m_nUsStrMaxRecordNo, 100);
    EXPECT_EQ(irda->m_nUsStrMaxUserStrLen, 24);
    // The phone's own start number comes from the cable, 13, not from the infrared device's 23.
    EXPECT_EQ(phone.GetStartRecordNo(), 13);
}

TEST_F(UserFormatFixture, EngineFailuresAndMissingEntry)
{
    struct Case { const char* name; bool missing; int failure; bool result; int error; };
    const Case cases[] = {{"error 17 counts as done", false, 17, true, 17},
                          {"other errors fail", false, 61, false, 61},
                          {"missing entry gives the engine's last error", true, 0, false, 0}};
    for (const Case& c : cases) {
        CSimPhoneConfig cfg(kKey);
        cfg.SetCapability(CE_DEVICE_CABLE, "Us", 36, {1, 1, 5, 200, 48, 1});
        // The saved configuration outlives a pass, so each pass sets or clears both the missing
        // entry and the failure.
        cfg.SetMissing(c.missing ? std::vector<std::string>{"CE_UsGetPhoneInfo"} : std::vector<std::string>{});
        if (c.failure)
            cfg.SetFailure("CE_UsGetPhoneInfo", c.failure);
        else
            cfg.ClearFailure("CE_UsGetPhoneInfo");
        ASSERT_TRUE(cfg.Save());
        CUserFormatPhone phone;
        CCommEngOpener opener(CE_DEVICE_CABLE, phone.GetDll(), &phone);
        ASSERT_TRUE(opener.CreateOnly()) << c.name;
        EXPECT_EQ(phone.GetUserFormatDll()->m_pfnGetPhoneInfo == nullptr, c.missing) << c.name;
        EXPECT_NE(phone.GetUserFormatDll()->m_pfnGetUserStrings, nullptr) << c.name;
        EXPECT_NE(phone.GetUserFormatDll()->m_pfnSetUserStrings, nullptr) << c.name;
        CUserFormatPhoneInfo info(CE_DEVICE_CABLE);
        int error = -1;
        EXPECT_EQ(phone.onSyncPhoneInfo(&info, true, true, error), c.result) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // The engine offers 5, but none of the three cases copies it, not even error 17, which
        // counts as success.
        EXPECT_EQ(info.m_nUsStrStartRecordNo, 1) << c.name;
    }
}

} // namespace
