// The main window's phone commands against the simulated phone, and the merge of read mails.
#include "MailMainFixture.h"

#include "common/PhoneTables.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "engine/SimMailBox.h"
#include "engine/SimPhoneConfig.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailBox.h"
#include "mailstore/MailPhone.h"
#include "mailstore/SaveSendMailDlg.h"
#include "mailwindow/DetailMailDlg.h"
#include "mailtools/MsgCenterDlg.h"
#include "mailtools/MsgCenterList.h"
#include "ui/ControlId.h"
#include "vxext/CommSet.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QRadioButton>

#include <chrono>
#include <filesystem>

namespace mailphonecmdtest {

using namespace mailmaintest;
using PhoneCmdDlg = CMailMainDlg;

// Drives the main window's read, write, erase and settings commands against a simulated phone
// whose boxes and settings are files in the sandbox. The phone tests save a model in the profile
// and mails in the phone's box files, then open the window, run a command and compare the lists
// with what is on the phone and on disk. The model has to be saved before the window opens,
// because the start already checks it. The merge tests leave the phone out and hand a filled box
// straight to MergeBox.
const std::string kWorkFolder = cp932::FromUtf8("仕事");
constexpr const char* kPhoneKey = "Zandor_ZX100";    // a DoCoMo model with mail
constexpr const char* kNoMailKey = "Audiovox_CDM8100";  // the shipped model list gives it no mail tool

class MailPhoneCommandsTest : public MailMainTest {
protected:
    void SetUp() override
    {
        // The base class installs a settings runner that does not count, so the counting one has
        // to be set after it.
        MailMainTest::SetUp();
        // The start opens the settings when the model is refused; tests never see the real one.
        PhoneCmdDlg::SetPhoneSettingRunner([this](int*, QWidget*) {
            ++m_settingRuns;
            return 0;
        });
    }
    // Saves the model in the profile; id 0 stands for no phone set. A failed assertion leaves only
    // this helper, and the calling test runs on.
    static void SetModel(int id, int device = 0)
    {
        CCommSet set;
        set.SetPHONEID(id);
        set.SetDeviceType(device);
        ASSERT_TRUE(set.SaveProfileSettings());
    }
    // A mail phone on the cable: both boxes readable (50 mails), in-box erasable. Unless
    // storeCapability is false, its capabilities are asked once and kept in the profile.
    static void SimulateMailPhone(bool storeCapability = true)
    {
        SetModel(GetPhoneModelIdByKey(kPhoneKey));
        CSimPhoneConfig cfg(kPhoneKey);
        // The capabilities belong to the simulated phone and stay there when a test later saves
        // another model in the profile.
        cfg.SetCapability(0, "Ml", 16, {0});
        cfg.SetCapability(0, "Ml", CE_ML_OUTBOX_MAX_GET, {50});
        cfg.SetCapability(0, "Ml", CE_ML_INBOX_MAX_GET, {50, 1});
        cfg.SetCapability(0, "Ml", CE_ML_SEPARATE_ATTACH, {0});
        cfg.SetCapabilitySize(0, "Ml", CE_ML_INFO_SIZE);
        ASSERT_TRUE(cfg.Save());
        if (!storeCapability)
            return;
        // Asked once, kept in the profile where the window's phone finds them.
        CMailPhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    }
    // Everything but the status is fixed or follows from the subject, so two mails with one
    // subject are the same mail to a merge even when their status differs.
    static SimMail PhoneMail(int status, const std::string& subject)
    {
        SimMail m;
        m.status = status;
        m.from = "friend@example.jp";
        m.to = "me@example.jp";
        m.subject = subject;
        m.date = "20030512T102030";
        m.body = "body of " + subject;
        return m;
    }
    // Reads the phone's box file directly, past the window, to show what really reached the phone.
    // It uses EXPECT because ASSERT cannot be used in a function that returns a value.
    static std::vector<SimMail> PhoneBox(bool inbox)
    {
        std::vector<SimMail> mails;
        EXPECT_TRUE(LoadSimMailBox(SimMailBoxPath(kPhoneKey, inbox), mails));
        return mails;
    }
    // Writes both parts of a user folder, its name in the folder list and its box file, and takes
    // over the mail. Call it before Open, so that the window starts with the folder in its tree.
    void MakeUserFolder(const std::string& name, std::unique_ptr<CMailRecord> mail)
    {
        CMailFolderTree tree(m_data + "/MailData.ini");
        tree.Initialize();
        tree.TreeAddItem(name);
        ASSERT_TRUE(tree.Save());
        CMailBox box;
        box.Add(std::move(mail));
        ASSERT_TRUE(SaveMailBoxFile(box, UserFile(name)));
    }
    // The tree holds folder names in CP932, while the file name on disk is UTF-8.
    std::string UserFile(const std::string& name) const { return m_data + "/" + cp932::ToUtf8(name) + ".zml"; }

    // Counts the runs of the phone settings, whether the start or a command opened them. A test
    // that installs its own runner has to count for itself.
    int m_settingRuns = 0;
};

// The mail as the phone gives it, with a status.
std::unique_ptr<CMailRecord> PhoneRecord(const std::string& subject, int32_t status)
{
    // MakeMail fills the other fields with constants, so records with one subject differ in status
    // alone and count as equal in a merge.
    auto m = MakeMail(subject);
    m->m_nStatus = status;
    return m;
}

// One place where the equal mail lies before the merge. For inboxRows, count the unrelated row,
// plus the old copy if it lies in Inbox, plus the read mail if it was added: 1+1+0 for Inbox,
// 1+0+1 for Trash, 1+0+0 for the user folder.
struct MergeCase {
    std::string where;  // the folder holding the mail before the read; "" none
    bool replacedThere;
    int inboxRows;      // after the merge; the Inbox starts with one unrelated row
};

// The old copy is unread and the one from the phone is read, so the old copy's status afterwards
// tells whether it was replaced.
TEST_F(MailPhoneCommandsTest, MergeReplacesEqualMailsOutsideTrashAndSearch)
{
    const MergeCase cases[] = {
        {"Inbox", true, 2},           // replaced in place, nothing added
        {"Trash", false, 2},          // Trash keeps its copy; the mail is added to Inbox
        {"Search Results", false, 2}, // the same for Search Results
        {kWorkFolder, true, 1},       // a user folder not shown: updated there, not added
        {"", false, 2},               // a new mail
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(cp932::ToUtf8(c.where));
        std::filesystem::remove_all(m_data);  // every case starts without folders
        std::filesystem::create_directories(m_data);
        auto before = PhoneRecord(kWorkFolder, CMailRecord::statusNotRead);
        // The folder is written before the window opens and is never selected, so no list shows it
        // and the merge has to work on its file.
        if (c.where == kWorkFolder)
            MakeUserFolder(kWorkFolder, std::move(before));
        PhoneCmdDlg& dlg = Open();
        dlg.Inbox()->AddRecord(0, MakeMail("kept"));
        // Null when no list holds the old copy: either it is in the user folder's file already, or
        // the case has none and the unused record is dropped at the end of the pass.
        CMailListCtrl* holder = c.where.empty() || c.where == kWorkFolder ? nullptr : dlg.ListOfFolder(c.where);
        if (holder)
            holder->AddRecord(holder->GetItemCount(), std::move(before));

        CMailBox box;
        box.Add(PhoneRecord(kWorkFolder, CMailRecord::statusRead));
        dlg.MergeBox(box, *dlg.Inbox());

        // The box ends up empty in every case, whether its mail replaced an old copy or was added
        // to Inbox.
        EXPECT_EQ(box.GetCount(), 0);
        const int32_t expected = c.replacedThere ? CMailRecord::statusRead : CMailRecord::statusNotRead;
        if (holder) {
            // In Inbox the unrelated mail has row 0 and the old copy row 1; in the other lists the
            // old copy is the only row.
            EXPECT_EQ(holder->GetRecord(holder == dlg.Inbox() ? 1 : 0)->m_nStatus, expected);
        }
        if (c.where == kWorkFolder) {
            CMailBox saved;
            // Read from disk while the window is still open, so the merge itself must have saved
            // the folder and not the closing.
            LoadMailBoxFile(saved, UserFile(kWorkFolder));
            ASSERT_EQ(saved.GetCount(), 1);
            EXPECT_EQ(saved.GetAt(0)->m_nStatus, expected);
        }
        EXPECT_EQ(dlg.Inbox()->GetItemCount(), c.inboxRows);
        // Without this the old window would live on while the next case clears the folder, and
        // would go only after the next Open had built its successor.
        Close();
    }
}

// A user folder not shown that holds none of the read mails is not written again.
TEST_F(MailPhoneCommandsTest, AFolderWithoutEqualMailsIsNotRewritten)
{
    MakeUserFolder(kWorkFolder, MakeMail("unrelated"));
    // A day back, so that a rewrite during the test cannot end up with the same file time.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(UserFile(kWorkFolder), old);
    PhoneCmdDlg& dlg = Open();
    CMailBox box;
    box.Add(PhoneRecord("new", CMailRecord::statusRead));
    dlg.MergeBox(box, *dlg.Inbox());
    EXPECT_EQ(std::filesystem::last_write_time(UserFile(kWorkFolder)), old);
    // The new mail did arrive in Inbox, so the untouched file is not merely the result of a merge
    // that did nothing.
    EXPECT_EQ(dlg.Inbox()->GetItemCount(), 1);
    Close();
}

// The expected list has one entry for each row, in row order, since equal mails must not change
// the number of rows.
struct EqualMailsCase {
    const char* what;
    std::vector<int32_t> rows;      // statuses of equal Inbox rows before the merge
    std::vector<int32_t> read;      // statuses of equal read mails
    std::vector<int32_t> expected;  // the rows' statuses after
};

// The extra bit 0x20 only serves to tell two read mails apart. In the last case the box holds read
// with 0x20, then plain read: the first row takes the former, the second read mail is dropped, and
// the second row stays unread.
TEST_F(MailPhoneCommandsTest, EqualRowsAndEqualReadMailsMergeIntoTheFirstRow)
{
    constexpr int32_t kNotRead = CMailRecord::statusNotRead, kRead = CMailRecord::statusRead;
    const EqualMailsCase cases[] = {
        {"two equal rows: the first takes the state", {kNotRead, kNotRead}, {kRead}, {kRead, kNotRead}},
        {"two equal read mails: the box's first wins", {kNotRead}, {kRead, kRead | 0x20}, {kRead}},
        {"both", {kNotRead, kNotRead}, {kRead | 0x20, kRead}, {kRead | 0x20, kNotRead}},
    };
    for (const EqualMailsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_data);  // no Inbox saved by the case before
        std::filesystem::create_directories(m_data);
        PhoneCmdDlg& dlg = Open();
        // Takes row 0, so the equal rows start at 1; the checks below add 1 for it.
        dlg.Inbox()->AddRecord(0, MakeMail("other"));
        for (int32_t status : c.rows)
            dlg.Inbox()->AddRecord(dlg.Inbox()->GetItemCount(), PhoneRecord("same", status));
        CMailBox box;
        for (int32_t status : c.read)
            box.Add(PhoneRecord("same", status));
        dlg.MergeBox(box, *dlg.Inbox());

        // Must hold before the loop, which fetches rows by index.
        ASSERT_EQ(dlg.Inbox()->GetItemCount(), int(c.rows.size()) + 1) << "nothing is added";
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(dlg.Inbox()->GetRecord(int(i) + 1)->m_nStatus, c.expected[i]) << "row " << i + 1;
        Close();
    }
}

// New mails go below the rows already there, in reverse box order: the box holds first, second and
// the list ends as old, second, first.
TEST_F(MailPhoneCommandsTest, NewMailsFollowTheRowsLaterFirst)
{
    PhoneCmdDlg& dlg = Open();
    AddMails(*dlg.Inbox(), {"old"});
    CMailBox box;
    box.Add(MakeMail("first"));
    box.Add(MakeMail("second"));
    dlg.MergeBox(box, *dlg.Inbox());
    EXPECT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"old", "second", "first"}));
}

// The first read fills empty lists, the second meets the same mails again. Inbox shows again
// before hello, because new mails are added last first.
TEST_F(MailPhoneCommandsTest, ReadingTheSamePhoneTwiceAddsNothingButNewStatus)
{
    SimulateMailPhone();
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, true), {PhoneMail(0x01, "hello"), PhoneMail(0x01, "again")}));
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, false), {PhoneMail(0x08, "sent")}));
    PhoneCmdDlg& dlg = Open();
    ASSERT_TRUE(dlg.ExecuteCommand(PhoneCmdDlg::ID_READ));
    EXPECT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"again", "hello"}));
    EXPECT_EQ(Subjects(*dlg.Outbox()), (std::vector<std::string>{"sent"}));
    ExpectWindowOnDisk(dlg, m_data);  // saved by the read, the window open

    // Only the status of hello changes on the phone; its other fields are the same, so the second
    // read has to find the existing row and update it.
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, true), {PhoneMail(0x02, "hello"), PhoneMail(0x01, "again")}));
    dlg.ExecuteCommand(PhoneCmdDlg::ID_READ);
    EXPECT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"again", "hello"}));
    EXPECT_EQ(Subjects(*dlg.Outbox()), (std::vector<std::string>{"sent"}));
    // Row 1 is hello. Only the two low bits are compared.
    EXPECT_EQ(dlg.Inbox()->GetRecord(1)->m_nStatus & 0x03, CMailRecord::statusRead);
    ExpectWindowOnDisk(dlg, m_data);  // the new status too
    EXPECT_EQ(m_settingRuns, 0) << "a model with mail passes the start";
}

// A new user's profile holds no capabilities: the start's check and Communication Setting ask
// the phone's engine, or every read and erase is refused.
class MailFreshProfileTest : public MailPhoneCommandsTest, public testing::WithParamInterface<bool> {};

// With false the model is in the profile before the window opens; with true the profile has none
// and the start's settings dialog supplies it. Both ways must end with a phone that can be read
// and erased.
TEST_P(MailFreshProfileTest, ReadAndEraseReachThePhone)
{
    const bool chosenAtStart = GetParam();
    SimulateMailPhone(false);
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, true), {PhoneMail(0x01, "hello")}));
    if (chosenAtStart) {
        // Takes the model out of the profile again, while the simulated phone and its mail stay in
        // place.
        SetModel(0);
        PhoneCmdDlg::SetPhoneSettingRunner([this](int* device, QWidget*) {
            ++m_settingRuns;
            // The runner saves the model itself, because its answer carries only the device and 1
            // for OK.
            SetModel(GetPhoneModelIdByKey(kPhoneKey));
            *device = 0;
            return 1;
        });
    }
    PhoneCmdDlg& dlg = Open();
    EXPECT_EQ(m_settingRuns, chosenAtStart ? 1 : 0);
    ASSERT_TRUE(dlg.ExecuteCommand(PhoneCmdDlg::ID_READ));
    EXPECT_EQ(Subjects(*dlg.Inbox()), std::vector<std::string>{"hello"});
    dlg.ExecuteCommand(PhoneCmdDlg::ID_ERASE_PHONE);
    EXPECT_TRUE(PhoneBox(true).empty());
}

// The generator gives each case a readable name in place of an index; googletest requires these
// names to be unique.
INSTANTIATE_TEST_SUITE_P(Starts, MailFreshProfileTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ChosenAtStart" : "ChosenBefore"); });

// The phone with a mail stays simulated, but the profile names another model. An empty Inbox at
// the end therefore shows that the read was stopped and not that there was nothing to read.
TEST_F(MailPhoneCommandsTest, AModelWithoutMailIsNamedAndReadStops)
{
    SimulateMailPhone();
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, true), {PhoneMail(0x01, "hello")}));
    const int noMail = GetPhoneModelIdByKey(kNoMailKey);
    // Id 0 would mean no phone set, which is a different case from a model without mail.
    ASSERT_GT(noMail, 0);
    SetModel(noMail);
    const std::string named = std::string("(") + GetPhoneModelName(noMail) + ")";

    PhoneCmdDlg& dlg = Open();
    EXPECT_EQ(m_settingRuns, 1) << "the start opens the settings";
    // One message from the start, then a second one from the read; the size is asserted first
    // because the text is fetched by index.
    ASSERT_EQ(m_boxes->asked().size(), 1u);
    EXPECT_NE(m_boxes->asked()[0].text.find(named), std::string::npos) << m_boxes->asked()[0].text;

    dlg.ExecuteCommand(PhoneCmdDlg::ID_READ);
    ASSERT_EQ(m_boxes->asked().size(), 2u);
    EXPECT_NE(m_boxes->asked()[1].text.find(named), std::string::npos) << m_boxes->asked()[1].text;
    EXPECT_EQ(m_boxes->asked()[1].caption, "DIV Izivede");
    EXPECT_EQ(dlg.Inbox()->GetItemCount(), 0);
}

TEST_F(MailPhoneCommandsTest, FirstRunAndCommunicationSettingInstallANewPhoneOnlyOnOk)
{
    SetModel(0);
    PhoneCmdDlg& dlg = Open();  // posts the first-run check, which runs at once
    EXPECT_EQ(m_settingRuns, 1);
    // Runs the same check by command. Each of the two cancelled runs leaves one message, hence two
    // settings runs and two boxes.
    dlg.ExecuteCommand(PhoneCmdDlg::ID_FIRST_RUN);
    EXPECT_EQ(m_settingRuns, 2);
    ASSERT_EQ(m_boxes->asked().size(), 2u);
    EXPECT_EQ(m_boxes->asked()[1].text,
              "Mobile phone was not set.  Set model from menu \n[Communication]--[Set Mobile Phone].");

    // The runner from SetUp still answers 0, which is a cancel, so the window must keep the very
    // same phone object.
    const CPhoneBase* before = dlg.GetPhone();
    dlg.ExecuteCommand(PhoneCmdDlg::ID_COMM_SETTING);
    EXPECT_EQ(dlg.GetPhone(), before) << "cancelled: the old phone stays";

    // Answers OK with a new model on device 1. The device goes both into the profile and through
    // the pointer, and the window's phone must then report both values.
    PhoneCmdDlg::SetPhoneSettingRunner([](int* device, QWidget*) {
        SetModel(GetPhoneModelIdByKey(kPhoneKey), 1);
        *device = 1;
        return 1;
    });
    dlg.ExecuteCommand(PhoneCmdDlg::ID_COMM_SETTING);
    EXPECT_EQ(dlg.GetPhone()->GetCurDevice(), 1);
    EXPECT_EQ(dlg.GetPhone()->GetPhoneId(), GetPhoneModelIdByKey(kPhoneKey));
}

TEST_F(MailPhoneCommandsTest, CenterNumbersEditTheWindowsList)
{
    PhoneCmdDlg& dlg = Open();
    std::string seen;
    m_onDialog = [&seen](QDialog& d) {
        // The cast to a reference throws if another dialog comes up, so a wrong dialog cannot pass
        // unnoticed.
        seen = dynamic_cast<CMsgCenterDlg&>(d).RowText(0);
        return int(QDialog::Rejected);
    };
    dlg.ExecuteCommand(PhoneCmdDlg::ID_CENTER_NUMBERS);
    EXPECT_EQ(seen, "NTT DoCoMo Short Mail (1655)");
}

// The mail in the window's Inbox is not on the phone. It must survive, as must the phone's
// out-box, while the phone's in-box is emptied.
TEST_F(MailPhoneCommandsTest, EraseEmptiesThePhonesInboxOnly)
{
    SimulateMailPhone();
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, true), {PhoneMail(0x01, "hello")}));
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, false), {PhoneMail(0x08, "sent")}));
    PhoneCmdDlg& dlg = Open();
    AddMails(*dlg.Inbox(), {"kept"});
    dlg.ExecuteCommand(PhoneCmdDlg::ID_ERASE_PHONE);
    EXPECT_TRUE(PhoneBox(true).empty());
    EXPECT_EQ(PhoneBox(false).size(), 1u);
    EXPECT_EQ(dlg.Inbox()->GetItemCount(), 1);
}

// Write: the selected mails go to the phone's box of their direction, after the Save/Send
// Mail Data dialog; its mode and centre reach the engine.
struct WriteCase {
    const char* name;
    bool accept;
    // 0 is Save and 1 is Send. The cancelled case also chooses Send, to show that a changed dialog
    // has no effect without OK.
    int mode;
    bool written;
    // A centre is expected at the phone only when the mail is sent, not when it is saved.
    bool hasCenter;
};

// Both mails lie in Outbox, yet each goes to the phone's box of its own direction: the draft to
// the out-box, the unread one to the in-box.
TEST_F(MailPhoneCommandsTest, WriteHandsModeAndCentreToThePhone)
{
    const std::string centre = cp932::FromUtf8("東京センター (0312345678)");
    const WriteCase cases[] = {
        {"save", true, 0, true, false},
        {"send as text", true, 1, true, true},
        {"cancel", false, 1, false, false},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulateMailPhone();
        ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, true), {}));
        ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kPhoneKey, false), {}));
        // The record of the last write would outlive its case, and the cancelled case expects to
        // find none.
        std::filesystem::remove(vxfs::DataFolder() + "/SimPhone/" + kPhoneKey + "/Mail/LastPut.ini");
        std::filesystem::remove_all(m_data);  // no rows of the case before
        std::filesystem::create_directories(m_data);
        {
            std::vector<std::string> centres;
            for (int i = 0; i < CMsgCenterList::kBuiltInCount; ++i)
                centres.push_back(CMsgCenterList::GetBuiltInCenter(i));
            // Added behind the built-in centres, so its index equals kBuiltInCount, which is then
            // saved as the selected one.
            centres.push_back(centre);
            CMsgCenterList list(1);
            list.SetCenters(centres, CMsgCenterList::kBuiltInCount);
        }  // saved as it ends
        PhoneCmdDlg& dlg = Open();
        ASSERT_TRUE(dlg.SelectFolder("Outbox"));
        dlg.Outbox()->AddRecord(0, MakeMail("draft", "to the phone", CMailTime(2004, 5, 6, 7, 8, 9), "", false));
        dlg.Outbox()->AddRecord(1, PhoneRecord("unread", CMailRecord::statusNotRead));
        // Reset to 0, so that an origin of 1 after the command can only come from the write.
        dlg.Outbox()->GetRecord(1)->m_nOrigin = 0;
        dlg.Outbox()->SelectAll(true);
        dlg.RefreshCommandStates();
        ASSERT_TRUE(dlg.IsCommandEnabled(PhoneCmdDlg::ID_WRITE));

        // Qt gives -1 for a combo box without a selection; -2 marks a dialog that never came or
        // had no combo box.
        int shownCentre = -2;
        m_onDialog = [&](QDialog& d) {
            EXPECT_EQ(GetControlId(&d), CSaveSendMailDlg::IDD);
            auto* save = FindControl<QRadioButton>(&d, CSaveSendMailDlg::IDC_SAVE);
            auto* send = FindControl<QRadioButton>(&d, CSaveSendMailDlg::IDC_SEND);
            auto* combo = FindControl<QComboBox>(&d, CSaveSendMailDlg::IDC_CENTER_COMBO);
            EXPECT_TRUE(save && save->isChecked()) << "starts in mode 0";
            shownCentre = combo ? combo->currentIndex() : -2;
            if (c.mode == 1 && send)
                send->click();
            return c.accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        dlg.ExecuteCommand(PhoneCmdDlg::ID_WRITE);
        EXPECT_EQ(shownCentre, CMsgCenterList::kBuiltInCount) << "the list's selected centre";

        const std::vector<SimMail> out = PhoneBox(false), in = PhoneBox(true);
        ASSERT_EQ(out.size(), c.written ? 1u : 0u);
        ASSERT_EQ(in.size(), c.written ? 1u : 0u);
        SimMailPut put;
        ASSERT_EQ(LoadSimMailPut(kPhoneKey, false, put), c.written);
        if (c.written) {
            EXPECT_EQ(out[0].subject, "draft");
            EXPECT_EQ(in[0].subject, "unread");
            EXPECT_EQ(put.mode, c.mode);
            EXPECT_EQ(put.hasCenter, c.hasCenter);
            // Only the number in the brackets reaches the phone, without the centre's name.
            EXPECT_EQ(put.center, c.hasCenter ? "0312345678" : "");
            SimMailPut inPut;
            ASSERT_TRUE(LoadSimMailPut(kPhoneKey, true, inPut));
            EXPECT_EQ(inPut.center, put.center);
        }
        // Marked only when written: origin 1 and kind phone mail; the rows stay in place.
        EXPECT_EQ(Subjects(*dlg.Outbox()), (std::vector<std::string>{"draft", "unread"}));
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(dlg.Outbox()->GetRecord(row)->m_nOrigin, c.written ? 1 : 0) << row;
        // Only the draft is checked, because it starts as local mail; the unread one is phone mail
        // from the beginning.
        EXPECT_EQ(dlg.Outbox()->GetRecord(0)->m_nKind, c.written ? CMailRecord::kindPhone : CMailRecord::kindLocal);
        Close();
    }
}

TEST_F(MailPhoneCommandsTest, AFailedWriteMarksOnlyWhatThePhoneTook)
{
    SimulateMailPhone();
    {
        // Limits the simulated phone to one record. This comes after SimulateMailPhone, which
        // saves the phone's settings first.
        CIniFile ini(CSimPhoneConfig(kPhoneKey).IniPath());
        ini.SetInt("Mail", "MaxRecords", 1);
        ASSERT_TRUE(ini.Save());
    }
    PhoneCmdDlg& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder("Outbox"));
    for (const char* s : {"first", "second"})
        dlg.Outbox()->AddRecord(dlg.Outbox()->GetItemCount(),
                                MakeMail(s, "body", CMailTime(2004, 5, 6, 7, 8, 9), "", false));
    dlg.Outbox()->SelectAll(true);
    m_onDialog = [](QDialog&) { return int(QDialog::Accepted); };
    dlg.ExecuteCommand(PhoneCmdDlg::ID_WRITE);
    // The phone takes the first mail and has no room for the second, so row 0 gets origin 1 and
    // row 1 keeps 0.
    ASSERT_EQ(PhoneBox(false).size(), 1u);
    EXPECT_EQ(dlg.Outbox()->GetRecord(0)->m_nOrigin, 1);
    EXPECT_EQ(dlg.Outbox()->GetRecord(1)->m_nOrigin, 0);
    EXPECT_FALSE(m_boxes->asked().empty()) << "the failure is reported";
}

TEST_F(MailPhoneCommandsTest, SendMessageInTheMessageWindowWritesTheShownMail)
{
    SimulateMailPhone();
    PhoneCmdDlg& dlg = Open();
    ASSERT_TRUE(dlg.SelectFolder("Outbox"));
    for (const char* s : {"other", "shown"})
        dlg.Outbox()->AddRecord(dlg.Outbox()->GetItemCount(),
                                MakeMail(s, "body", CMailTime(2004, 5, 6, 7, 8, 9), "", false));
    dlg.Outbox()->SelectAll(true);  // the message window keeps the first selected row only
    // Leaves row 1, the mail called shown, as the only selected row.
    ListSelectItem(*dlg.Outbox(), 0, false);
    std::vector<int> seen;
    // Called twice, one call inside the other: first for the message window, whose Send command
    // then opens the Save/Send dialog. The recorded ids prove that order.
    m_onDialog = [&seen](QDialog& d) {
        auto* message = dynamic_cast<CDetailMailDlg*>(&d);
        seen.push_back(message ? CDetailMailDlg::IDD : GetControlId(&d));
        if (!message)
            return int(QDialog::Accepted);  // Save/Send Mail Data
        // Send Message as the window's own command.
        message->show();
        QApplication::processEvents();
        message->ExecuteCommand(CDetailMailDlg::ID_SEND);
        // The runner stands in for running the dialog, so it hands back the result that the window
        // has set itself.
        return message->result();
    };
    dlg.ExecuteCommand(PhoneCmdDlg::ID_OPEN);
    EXPECT_EQ(seen, (std::vector<int>{CDetailMailDlg::IDD, CSaveSendMailDlg::IDD}));
    const std::vector<SimMail> out = PhoneBox(false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].subject, "shown");
    // Only the mail that was shown is marked as written; the other row keeps origin 0.
    EXPECT_EQ(dlg.Outbox()->GetRecord(0)->m_nOrigin, 0);
    EXPECT_EQ(dlg.Outbox()->GetRecord(1)->m_nOrigin, 1);
}

} // namespace mailphonecmdtest
