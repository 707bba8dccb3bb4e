// The mail phone shipped with the simulated phone (Zandor ZX-212), from a new user's profile
// with only the installed files: reading its boxes into the folders, a second read, writing a
// mail to it and erasing its in-box.
#include "MailMainFixture.h"

#include "common/PhoneTables.h"
#include "core/CodePage.h"
#include "core/File.h"
#include "engine/SimMailBox.h"
#include "mailstore/MailRecord.h"
#include "vxext/CommSet.h"

#include <filesystem>
#include <string>
#include <vector>

namespace shippedmailtest {

using namespace mailmaintest;

constexpr const char* kShippedKey = "Zandor_ZX212";
// Half-width katakana "short mail": the subject of the phone's short messages.
const std::string kShortMail = "\xBC\xAE\xB0\xC4\xD2\xB0\xD9";
// DoCoMo pictographs as the phone keeps them (Shift-JIS).
const std::string kSun = "\xF8\x9F", kCloud = "\xF8\xA0", kHeart = "\xF9\x91";

std::string J(const char* utf8)
{
    return cp932::FromUtf8(utf8);
}

class ShippedPhoneMailTest : public MailMainTest {
protected:
    void SetUp() override
    {
        MailMainTest::SetUp();
        // A new user: no model yet; the start's first-run check asks for one.
        CCommSet set;
        set.SetPHONEID(0);
        ASSERT_TRUE(set.SaveProfileSettings());
        CMailMainDlg::SetPhoneSettingRunner([this](int* device, QWidget*) {
            ++m_settingRuns;
            CCommSet chosen;
            chosen.SetPHONEID(GetPhoneModelIdByKey(kShippedKey));
            chosen.SetDeviceType(0);
            *device = 0;
            return chosen.SaveProfileSettings() ? 1 : 0;
        });
    }
    // Opens the window, whose start has the user choose the shipped model, and reads the phone.
    CMailMainDlg& OpenAndRead()
    {
        CMailMainDlg& dlg = Open();
        EXPECT_EQ(m_settingRuns, 1);
        EXPECT_TRUE(dlg.ExecuteCommand(CMailMainDlg::ID_READ));
        ExpectNoFailureShown();
        return dlg;
    }
    // The transfers show only the class library's prompt and its success messages.
    void ExpectNoFailureShown() const
    {
        for (const auto& box : m_boxes->asked())
            EXPECT_TRUE(box.text.rfind("Get the mobile phone ready", 0) == 0 ||
                        box.text == "The data has been read from the mobile phone." ||
                        box.text == "The data has been written to the mobile phone.")
                << box.text;
    }
    static std::vector<std::string> PhoneSubjects(bool inbox)
    {
        std::vector<SimMail> mails;
        EXPECT_TRUE(LoadSimMailBox(SimMailBoxReadPath(kShippedKey, inbox), mails));
        std::vector<std::string> out;
        for (const SimMail& m : mails)
            out.push_back(m.subject);
        return out;
    }
    // The installed samples never change: a write or erase goes to the user's own boxes.
    void ExpectSamplesUnchanged() const
    {
        for (const char* name : {"InBox.dat", "OutBox.dat"}) {
            const std::string tail = std::string("/SimPhone/") + kShippedKey + "/Mail/" + name;
            EXPECT_EQ(ReadWholeFile(m_root + "/program" + tail),
                      ReadWholeFile(std::string(vxtest::DataDir()) + "/../../../data" + tail))
                << name;
        }
    }

    int m_settingRuns = 0;
};

struct ShippedRow {
    std::string subject, from, to;
    int32_t kind, status;
    CMailTime date;
    std::string body;
};

void ExpectRows(const CMailListCtrl& list, const std::vector<ShippedRow>& rows)
{
    ASSERT_EQ(list.GetItemCount(), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " " + cp932::ToUtf8(rows[i].subject));
        const CMailRecord& r = *list.GetRecord(int(i));
        EXPECT_EQ(r.m_mail.GetSubject(), rows[i].subject);
        EXPECT_EQ(r.m_mail.GetFrom(), rows[i].from);
        EXPECT_EQ(r.m_mail.GetTo(), rows[i].to);
        EXPECT_EQ(r.m_nKind, rows[i].kind);
        EXPECT_EQ(r.m_nStatus, rows[i].status);
        EXPECT_TRUE(r.m_mail.GetDate() == rows[i].date) << r.m_mail.GetDate().FormatTime("%Y%m%dT%H%M%S");
        EXPECT_EQ(r.m_mail.GetBody(), rows[i].body);
        EXPECT_EQ(r.m_nOrigin, 1);
        EXPECT_EQ(r.m_nPictSet, 1) << "DoCoMo pictographs";
    }
}

constexpr int32_t kPhone = CMailRecord::kindPhone, kShort = CMailRecord::kindShortMessage;
constexpr int32_t kNotRead = CMailRecord::statusNotRead, kRead = CMailRecord::statusRead,
                  kNotSent = CMailRecord::statusNotSent, kSent = CMailRecord::statusSent;

// The phone's in-box holds, oldest first: a mail, a short message, a mail to two addresses and
// a short message; its out-box two sent mails and a draft. Each box's mails follow the folder's
// rows, the phone's last one first.
std::vector<ShippedRow> InboxRows()
{
    return {
        {kShortMail, "iMS", "", kShort, kNotRead, CMailTime(2004, 4, 6, 17, 45, 30),
         J("電車が遅れています") + kCloud + J(" 15分ほど遅れます")},
        {"Meeting on Monday", "info@example.co.jp", "taro@docomo.ne.jp;jiro@example.jp", kPhone, kRead,
         CMailTime(2004, 4, 5, 8, 15, 0), "The meeting moves to 10:00 in room 3.\r\nPlease bring the slides."},
        {kShortMail, "iMS", "", kShort, kNotRead, CMailTime(2004, 4, 4, 9, 20, 15),
         J("了解です") + kHeart + J(" また連絡します")},
        {J("お花見"), "hanako@docomo.ne.jp", "taro@docomo.ne.jp", kPhone, kRead, CMailTime(2004, 4, 3, 18, 30, 12),
         J("明日のお花見、晴れるといいね") + kSun + J("\r\n10時に上野駅で待ってます。")},
    };
}

std::vector<ShippedRow> OutboxRows()
{
    return {
        {J("写真"), "taro@docomo.ne.jp", "saburo@example.jp", kPhone, kNotSent, CMailTime(2004, 4, 6, 21, 0, 0),
         J("週末の写真を送ります。")},
        {J("週末の予定"), "taro@docomo.ne.jp", "jiro@example.jp", kPhone, kSent, CMailTime(2004, 4, 5, 12, 0, 0),
         J("土曜日はどう？") + "\xF9\x95"},
        {J("Re: お花見"), "taro@docomo.ne.jp", "hanako@docomo.ne.jp", kPhone, kSent,
         CMailTime(2004, 4, 3, 19, 1, 2), J("楽しみにしてるよ") + "\xF9\x9B" + J("\r\nお弁当を持っていきます。")},
    };
}

TEST_F(ShippedPhoneMailTest, ReadFillsInboxAndOutboxFromTheShippedPhone)
{
    CMailMainDlg& dlg = OpenAndRead();
    ExpectRows(*dlg.Inbox(), InboxRows());
    ExpectRows(*dlg.Outbox(), OutboxRows());
    ExpectWindowOnDisk(dlg, m_data);
    ExpectSamplesUnchanged();
}

// A second read adds nothing; a status changed on the phone reaches the folder and a mail
// new on the phone follows the rows.
TEST_F(ShippedPhoneMailTest, ASecondReadMergesIntoTheFolders)
{
    CMailMainDlg& dlg = OpenAndRead();
    ASSERT_TRUE(dlg.ExecuteCommand(CMailMainDlg::ID_READ));
    ExpectRows(*dlg.Inbox(), InboxRows());
    ExpectRows(*dlg.Outbox(), OutboxRows());

    std::vector<SimMail> in;
    ASSERT_TRUE(LoadSimMailBox(SimMailBoxReadPath(kShippedKey, true), in));
    ASSERT_EQ(in.size(), 4u);
    in[1].status = kRead;  // the first short message, read on the phone since
    SimMail fresh = in[0];
    fresh.subject = J("新着") + kSun;
    fresh.date = "20040407T070000";
    fresh.status = kNotRead;
    in.push_back(fresh);
    ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kShippedKey, true), in));

    ASSERT_TRUE(dlg.ExecuteCommand(CMailMainDlg::ID_READ));
    std::vector<ShippedRow> rows = InboxRows();
    rows[2].status = kRead;
    rows.push_back({fresh.subject, fresh.from, fresh.to, kPhone, kNotRead, CMailTime(2004, 4, 7, 7, 0, 0), fresh.body});
    ExpectRows(*dlg.Inbox(), rows);
    ExpectRows(*dlg.Outbox(), OutboxRows());
    ExpectWindowOnDisk(dlg, m_data);
}

TEST_F(ShippedPhoneMailTest, AWrittenMailIsOnThePhoneAndAReReadFindsItOnce)
{
    CMailMainDlg& dlg = OpenAndRead();
    ASSERT_TRUE(dlg.SelectFolder("Outbox"));
    const std::string subject = J("テスト送信") + kHeart;
    dlg.Outbox()->AddRecord(3, MakeMail(subject, J("電話に書きます"), CMailTime(2004, 4, 8, 10, 0, 0), "", false));
    dlg.Outbox()->SelectAll(false);
    ListSelectItem(*dlg.Outbox(), 3, true);
    m_onDialog = [](QDialog&) { return int(QDialog::Accepted); };  // Save/Send Mail Data: save
    ASSERT_TRUE(dlg.ExecuteCommand(CMailMainDlg::ID_WRITE));
    ExpectNoFailureShown();

    EXPECT_EQ(PhoneSubjects(false), (std::vector<std::string>{J("Re: お花見"), J("週末の予定"), J("写真"), subject}))
        << "the shipped mails stay on the phone";
    EXPECT_EQ(PhoneSubjects(true).size(), 4u);
    ExpectSamplesUnchanged();

    ASSERT_TRUE(dlg.ExecuteCommand(CMailMainDlg::ID_READ));
    ASSERT_EQ(dlg.Outbox()->GetItemCount(), 4);
    EXPECT_EQ(dlg.Outbox()->GetRecord(3)->m_mail.GetSubject(), subject);
    EXPECT_EQ(dlg.Outbox()->GetRecord(3)->m_mail.GetBody(), J("電話に書きます"));
    EXPECT_EQ(dlg.Outbox()->GetRecord(3)->m_nOrigin, 1);
    EXPECT_EQ(dlg.Inbox()->GetItemCount(), 4);
}

TEST_F(ShippedPhoneMailTest, EraseEmptiesThePhonesInboxAndKeepsTheFolders)
{
    CMailMainDlg& dlg = OpenAndRead();
    ASSERT_FALSE(PhoneSubjects(true).empty());
    ASSERT_TRUE(dlg.ExecuteCommand(CMailMainDlg::ID_ERASE_PHONE));
    ExpectNoFailureShown();
    EXPECT_TRUE(PhoneSubjects(true).empty());
    EXPECT_EQ(PhoneSubjects(false).size(), 3u);
    ExpectRows(*dlg.Inbox(), InboxRows());
    ExpectSamplesUnchanged();

    ASSERT_TRUE(dlg.ExecuteCommand(CMailMainDlg::ID_READ));
    ExpectRows(*dlg.Inbox(), InboxRows());
    ExpectRows(*dlg.Outbox(), OutboxRows());
}

} // namespace shippedmailtest
