// Reading, writing and erasing mail on the simulated phone, and the capability sync.
#include "MailPhoneFixture.h"

#include "mailstore/MailRecord.h"
#include "mailstore/PhoneMailList.h"

#include "core/FileUtil.h"

#include <fstream>

namespace {

// The subject is compared byte for byte, and the escapes keep it independent of the source file's
// encoding.
const std::string kShortMail = "\xBC\xAE\xB0\xC4\xD2\xB0\xD9";

class MailPhoneTest : public MailPhoneFixture {
protected:
    // A phone whose records were filled from the engine.
    std::unique_ptr<CMailPhone> SyncedPhone()
    {
        auto phone = std::make_unique<CMailPhone>();
        // The sync takes the capabilities from the saved configuration, so a test must call
        // cfg.Save() before it asks for this phone.
        phone->SyncAllPhoneInfo(true);
        return phone;
    }
    // Runs a read operation directly; its error code.
    static int ReadWith(CMailPhone& phone, CMailBox* out, CMailBox* in)
    {
        // Going past GetData gives the test the bare error code instead of a message box. A null
        // box means that this box was not asked for.
        CMailCommOperator op(phone.GetCurDevice(), phone.GetMailDll(), &phone, out, in, 0, false);
        EXPECT_TRUE(op.CreateOnly());
        EXPECT_TRUE(op.OpenOnly());
        const bool ok = op.ReadFromPhone();
        // The error is fetched while the operator is still open, and is used below if the read
        // failed.
        const int error = op.GetLastErr();
        op.CloseAndDestroy();
        return ok ? 0 : error;
    }
};

// The status of a mail, not the box it lay in, decides where it is filed. Status 0x08 from the
// in-box ends in out, 0x02 from the out-box ends in in, and a mail with status 0 counts as
// received.
TEST_F(MailPhoneTest, ReadFilesEachMailByStatus)
{
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, 0, 50, 50);
    ASSERT_TRUE(cfg.Save());
    SimMail withFile = Mail(0x02, "a@x.jp,b@y.jp", "pics");
    withFile.cc = "c@z.jp,d@z.jp";
    // The length 4 is given explicitly because the data holds a zero byte; without it the string
    // would end after two bytes.
    withFile.attachments.push_back({"pic.jpg", std::string("\xFF\xD8\0\x01", 4), false});
    SimMail sms = Mail(0x01, "iMS", kShortMail);
    sms.to = "090,080";
    SetBox(true, {Mail(0x01, "new@x.jp", "unread"), withFile, Mail(0, "zero@x.jp", "no status", ""), sms,
                  Mail(0x08, "me@example.jp", "sent, found in the in-box")});
    SetBox(false, {Mail(0x08, "me@example.jp", "sent"), Mail(0x04, "me@example.jp", "draft"),
                   Mail(0x02, "other@x.jp", "read, found in the out-box")});

    auto phone = SyncedPhone();
    ASSERT_TRUE(phone->PrepareRead());
    CMailBox out, in;
    ASSERT_TRUE(phone->GetData(&out, &in, false));

    // The in-box is read first, then the out-box.
    std::vector<std::string> inSubjects, outSubjects;
    for (int i = 0; i < in.GetCount(); ++i)
        inSubjects.push_back(in.GetAt(i)->m_mail.GetSubject());
    for (int i = 0; i < out.GetCount(); ++i)
        outSubjects.push_back(out.GetAt(i)->m_mail.GetSubject());
    // The order follows from the reading order: the received mail from the out-box comes fifth,
    // after the four from the in-box, and in the other list the sent mail from the in-box comes
    // before the two from the out-box.
    EXPECT_EQ(inSubjects, (std::vector<std::string>{"unread", "pics", "no status", kShortMail,
                                                    "read, found in the out-box"}));
    EXPECT_EQ(outSubjects, (std::vector<std::string>{"sent, found in the in-box", "sent", "draft"}));

    const CMailRecord& pics = *in.GetAt(1);
    EXPECT_EQ(pics.m_mail.GetFrom(), "a@x.jp;b@y.jp");
    EXPECT_EQ(pics.m_mail.GetCc(), "c@z.jp;d@z.jp");
    EXPECT_EQ(pics.m_nKind, CMailRecord::kindPhone);
    EXPECT_EQ(pics.m_nOrigin, 1);
    EXPECT_EQ(pics.m_nPictSet, 1) << "DoCoMo pictographs";
    // Mail() supplies the date "20030512T102030", which must be split into these six numbers.
    EXPECT_EQ(pics.m_mail.GetDate(), CMailTime(2003, 5, 12, 10, 20, 30));
    ASSERT_EQ(pics.m_mail.GetAttachments().size(), 1u);
    EXPECT_EQ(pics.m_mail.GetAttachments()[0].data, std::string("\xFF\xD8\0\x01", 4));

    const CMailRecord& shortMail = *in.GetAt(3);
    EXPECT_EQ(shortMail.m_nKind, CMailRecord::kindShortMessage);
    EXPECT_EQ(shortMail.m_mail.GetTo(), "090,080") << "a short message keeps its commas";
    EXPECT_TRUE(in.GetAt(2)->m_mail.GetDate().IsValid()) << "an empty date is now";
    EXPECT_EQ(out.GetAt(0)->m_nKind, CMailRecord::kindPhone);
}

// A maximum of 0 makes a box unreadable, and a false target passes null for it. The two counts are
// those after filing by status, so they do not match the number of mails in the box of the same
// name.
struct BoxCase {
    const char* label;
    int inMax, outMax;
    bool inTarget, outTarget;
    int inCount, outCount;
};

// MailPhoneTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MailPhoneBoxes : public MailPhoneTest, public ::testing::WithParamInterface<BoxCase> {};

// In-box: one unread mail and one sent mail; out-box: one sent mail and one read mail.
TEST_P(MailPhoneBoxes, ReadsOnlyTheBoxesAskedAndAllowed)
{
    const BoxCase& c = GetParam();
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, 0, c.inMax, c.outMax);
    ASSERT_TRUE(cfg.Save());
    SetBox(true, {Mail(0x01, "a@x", "in unread"), Mail(0x08, "me@x", "in sent")});
    SetBox(false, {Mail(0x08, "me@x", "out sent"), Mail(0x02, "b@x", "out read")});
    auto phone = SyncedPhone();
    CMailBox out, in;
    // A mail whose target is null is dropped without an error, so the result is 0 in the cases
    // with one target too.
    EXPECT_EQ(ReadWith(*phone, c.outTarget ? &out : nullptr, c.inTarget ? &in : nullptr), 0);
    EXPECT_EQ(in.GetCount(), c.inCount);
    EXPECT_EQ(out.GetCount(), c.outCount);
}

// With "both", in gets "in unread" and "out read", and out gets the two sent mails. With
// "outOnlyReadable" the in-box is skipped, leaving one mail for each target from the out-box. With
// "outOnlyAsked" the in-box is not read at all: had it been, "in sent" would have made the out
// count 2.
INSTANTIATE_TEST_SUITE_P(Cases, MailPhoneBoxes,
    ::testing::Values(
        BoxCase{"both", 10, 10, true, true, 2, 2},
        BoxCase{"outOnlyReadable", 0, 10, true, true, 1, 1},
        BoxCase{"inOnlyReadable", 10, 0, true, true, 1, 1},
        BoxCase{"outOnlyAsked", 10, 10, false, true, 0, 1},   // the read out-box mail has no target
        BoxCase{"inOnlyAsked", 10, 10, true, false, 1, 0}),   // the sent in-box mail has no target
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MailPhoneTest, NothingReadableIsRefusedBeforeAnyTransfer)
{
    CSimPhoneConfig cfg(kKey);
    // The last argument turns off erasing of the in-box. It defaults to 1, so it must be passed
    // here for PrepareErase to refuse as well.
    SetMailCaps(cfg, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    EXPECT_FALSE(phone->PrepareRead());
    EXPECT_FALSE(phone->PrepareErase());
    // Each of the two refusals shows one message box, in the order of the calls above.
    ASSERT_EQ(m_script->asked().size(), 2u);
    EXPECT_NE(m_script->asked()[0].text.find("reading"), std::string::npos);
    EXPECT_NE(m_script->asked()[1].text.find("erasing"), std::string::npos);
}

TEST_F(MailPhoneTest, SeparateAttachmentsAreReadByName)
{
    // The capability for separate attachments is on in both passes; what changes is the flag in
    // the base record. Both are needed before attachment files are fetched.
    for (int fileFlags : {2, 0}) {
        SCOPED_TRACE(fileFlags);
        CSimPhoneConfig cfg(kKey);
        SetMailCaps(cfg, 0, 10, 10, 1, fileFlags);
        ASSERT_TRUE(cfg.Save());
        SimMail m = Mail(0x01, "a@x", "apart");
        // The data is empty and the last member is true: the mail carries just the name, and the
        // contents lie in the model's Files folder.
        m.attachments.push_back({"photo.jpg", "", true});
        m.attachments.push_back({"Note.TXT", "", true});
        SetBox(true, {m});
        SimMail sent = Mail(0x08, "me@x", "sent apart");
        sent.attachments.push_back({"note.txt", "", true});
        SetBox(false, {sent});
        const std::string files = CSimPhoneConfig::ModelFolder(kKey) + "/Files";
        ASSERT_TRUE(vxfs::MakeDirectories(files));
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the read. The names note.txt and Note.TXT differ in case alone, and the
        // out-box must get "text", which needs a file system that tells case apart; elsewhere the
        // last stream would overwrite the one before it.
        std::ofstream(files + "/photo.jpg") << "JPEGDATA";
        std::ofstream(files + "/note.txt") << "text";
        std::ofstream(files + "/Note.TXT") << "TEXT";

        auto phone = SyncedPhone();
        CMailBox out, in;
        ASSERT_EQ(ReadWith(*phone, &out, &in), 0);
        ASSERT_EQ(in.GetCount(), 1);
        const auto& att = in.GetAt(0)->m_mail.GetAttachments();
        ASSERT_EQ(att.size(), 2u);
        if (fileFlags) {
            EXPECT_EQ(att[0].data, "JPEGDATA");
            EXPECT_EQ(out.GetAt(0)->m_mail.GetAttachments()[0].data, "text");
        } else {
            EXPECT_EQ(att[0].data, "") << "the base record's flag is 0: nothing read apart";
        }
    }
}

TEST_F(MailPhoneTest, MissingAttachmentFileFailsTheRead)
{
    CSimPhoneConfig cfg(kKey);
    // The out-box maximum is 0 and no file is created for gone.jpg, so the failure can come from
    // nothing but the attachment in the in-box.
    SetMailCaps(cfg, 0, 10, 0, 1, 2);
    ASSERT_TRUE(cfg.Save());
    SimMail m = Mail(0x01, "a@x", "apart");
    m.attachments.push_back({"gone.jpg", "", true});
    SetBox(true, {m});
    auto phone = SyncedPhone();
    CMailBox in;
    // The mail is filed before its separate attachment is fetched, which is why the box holds one
    // mail although the read fails.
    EXPECT_EQ(ReadWith(*phone, nullptr, &in), CE_ERR_NOT_FOUND);
    EXPECT_EQ(in.GetCount(), 1) << "mails already filed stay";
}

TEST_F(MailPhoneTest, FaultsFailTheStepWithTheEngineError)
{
    struct Case {
        const char* label;
        bool missing;
        const char* entry;
        int code;
        int expected;
    };
    // A missing entry point gives CE_ERR_NO_ENTRY and its code column is not used; a failing one
    // passes the engine's code through unchanged, so 23 stays 23.
    for (const Case& c : {Case{"missing in-box reader", true, "CE_MlGetInBox", 0, CE_ERR_NO_ENTRY},
                          Case{"failing in-box reader", false, "CE_MlGetInBox", 23, 23},
                          Case{"failing out-box reader", false, "CE_MlGetOutBox", 31, 31}}) {
        SCOPED_TRACE(c.label);
        CSimPhoneConfig cfg(kKey);
        // The sandbox lasts for the whole loop, so faults saved by the pass before are cleared
        // first. Without this the in-box failure 23 would still be there when the out-box case
        // expects 31.
        cfg.ClearFailure("CE_MlGetInBox");
        cfg.ClearFailure("CE_MlGetOutBox");
        cfg.SetMissing({});
        SetMailCaps(cfg, 0, 10, 10);
        if (c.missing)
            cfg.SetMissing({c.entry});
        else
            cfg.SetFailure(c.entry, c.code);
        ASSERT_TRUE(cfg.Save());
        SetBox(true, {Mail(0x01, "a@x", "in")});
        auto phone = SyncedPhone();
        CMailBox out, in;
        EXPECT_EQ(ReadWith(*phone, &out, &in), c.expected);
        // Assigning the new script directly would construct it before the old one is destroyed. A
        // fresh script also starts without the texts of earlier passes.
        m_script.reset();  // one script at a time
        m_script = std::make_unique<CMessageBoxScript>();
        // The same fault now goes through the public call, which returns false and puts the code
        // into the last message shown.
        EXPECT_FALSE(phone->GetData(&out, &in, false));
        const auto texts = m_script->Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts.back().find("(Error code: " + std::to_string(c.expected) + ")"), std::string::npos);
    }
}

TEST_F(MailPhoneTest, Error17KeepsTheProfileValues)
{
    {
        // The inner block stores values as an earlier program run would have. The objects are gone
        // before the phone below loads the profile.
        CMailPhoneInfo stored(CE_DEVICE_CABLE);
        stored.m_nInboxMaxGetRecords = 7;
        stored.m_nMaxEmailBodyLen = 1000;
        stored.SaveProfileSettings();
        ASSERT_TRUE(stored.FlushProfile());
        CMailPhoneInfo internet(CE_DEVICE_INTERNET);
        internet.m_nOutboxMaxGetRecords = 3;
        internet.SaveProfileSettings();
        ASSERT_TRUE(internet.FlushProfile());
    }
    CSimPhoneConfig cfg(kKey);
    cfg.SetCapability(CE_DEVICE_CABLE, "Cm", 36, {1});  // no mail values for the cable
    SetMailCaps(cfg, CE_DEVICE_IRDA, 4, 5);
    ASSERT_TRUE(cfg.Save());

    CMailPhone phone;
    // The sync succeeds although the cable and the internet device have no mail values to give;
    // this lack is not treated as a failure.
    EXPECT_TRUE(phone.SyncAllPhoneInfo(true));
    const CMailPhoneInfo* cable = phone.GetMailInfo(CE_DEVICE_CABLE);
    // The values 7 and 1000 from the profile survive, yet the device is reported as not supported.
    // Stored limits alone therefore do not show that a device can transfer mail.
    EXPECT_EQ(cable->m_nInboxMaxGetRecords, 7);
    EXPECT_EQ(cable->m_nMaxEmailBodyLen, 1000);
    EXPECT_FALSE(cable->IsDeviceSupported());
    EXPECT_EQ(phone.GetMailInfo(CE_DEVICE_INTERNET)->m_nOutboxMaxGetRecords, 3);
    const CMailPhoneInfo* irda = phone.GetMailInfo(CE_DEVICE_IRDA);
    EXPECT_TRUE(irda->IsDeviceSupported());
    EXPECT_EQ(irda->m_nInboxMaxGetRecords, 4);
    EXPECT_EQ(irda->m_nOutboxMaxGetRecords, 5);

    // Each device's answer: 17 counts as done, another error fails the sync.
    for (int device = 0; device < CE_DEVICE_COUNT; ++device) {
        // Starting at -1 makes the comparison fail if the call leaves the error untouched.
        int error = -1;
        EXPECT_TRUE(phone.onSyncPhoneInfo(phone.GetMailInfo(device), false, false, error));
        EXPECT_EQ(error, CE_ERR_NO_PHONE_INFO);
    }
    // Code 23 differs from the tolerated one, so the same sync, run on a new phone, must now
    // return false.
    cfg.SetFailure("CE_MlGetPhoneInfo", 23);
    ASSERT_TRUE(cfg.Save());
    CMailPhone failing;
    EXPECT_FALSE(failing.SyncAllPhoneInfo(true));
}

TEST_F(MailPhoneTest, CapabilityOffsets)
{
    CSimPhoneConfig cfg(kKey);
    // The values are consecutive ints, and each expected field has its own number, so two swapped
    // fields would show up. The 99s fill places that none of these fields may read. For example,
    // 21 is the tenth value, so m_nInboxMaxGetRecords lies nine ints after m_nInOutBoxTogether.
    cfg.SetCapability(0, "Ml", 36, {1, 11, 12, 13, 14, 15, 16, 99, 99, 21, 22, 23, 24, 25, 26, 99, 99, 31, 32, 33,
                                     34, 35, 36, 37, 38, 39, 99, 99, 99, 41, 42});
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    const CMailPhoneInfo& r = *phone->GetMailInfo(0);
    const std::vector<int> got = {r.m_nInOutBoxTogether, r.m_nOutboxMaxGetRecords, r.m_nOutboxErase,
                                  r.m_nOutboxMaxAddEmail, r.m_nOutboxMaxAddSms, r.m_nOutboxMaxEraseAndSetEmail,
                                  r.m_nOutboxMaxEraseAndSetSms, r.m_nInboxMaxGetRecords, r.m_nInboxErase,
                                  r.m_nInboxMaxAddEmail, r.m_nInboxMaxAddSms, r.m_nInboxMaxEraseAndSetEmail,
                                  r.m_nInboxMaxEraseAndSetSms, r.m_nMaxEmailAddrLen, r.m_nMaxEachEmailAddrLen,
                                  r.m_nMaxEmailSubLen, r.m_nMaxEmailBodyLen, r.m_nMaxAddressTo, r.m_nMaxAddressCc,
                                  r.m_nMaxAddressBcc, r.m_nMaxAttachments, r.m_nSeparateAttach,
                                  r.m_nMaxSmsAddressLen, r.m_nMaxSmsBodyLen};
    EXPECT_EQ(got, (std::vector<int>{1, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36, 37,
                                     38, 39, 41, 42}));
    // The configuration gives nothing for these two parts, and they stay 0 instead of picking up
    // neighbouring values.
    EXPECT_EQ(r.m_inboxRec.MaxNo, 0);
    EXPECT_EQ(r.m_strItem.MaxLen, 0);

    // What was filled is what the next program start loads.
    CMailPhoneInfo reloaded(0);
    EXPECT_EQ(reloaded.m_nMaxSmsBodyLen, 42);
    EXPECT_EQ(reloaded.m_nInboxMaxGetRecords, 21);
}

// The numbers after kindLocal are origin 0, delivery report 1, newsflash 0 and pictograph set 1.
// Origin 0 and kindLocal mark a mail that was not yet on a phone, which the write tests use to see
// whether a record was marked. The caller hands the record over to a box with Add.
std::unique_ptr<CMailRecord> Outgoing(const std::string& subject, int status)
{
    return std::make_unique<CMailRecord>("me@x", "a@x;b@x", "", "", subject, "body", CMailTime(2004, 1, 2, 3, 4, 5),
                                         status, CMailRecord::kindLocal, 0, 1, 0, 1);
}

TEST_F(MailPhoneTest, WriteMarksExactlyWhatTheEngineTook)
{
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, 0, 10, 10);
    ASSERT_TRUE(cfg.Save());
    // This limits the simulated box to two mails, so the third is refused partway through the
    // write.
    SetIni("Mail", "MaxRecords", 2);
    auto phone = SyncedPhone();

    // Only a status that says neither sent nor not sent becomes sent.
    CMailBox out;
    out.Add(Outgoing("one", 0))->m_nStatus = CMailRecord::statusNotProtected;
    out.Add(Outgoing("two", 0))->m_nStatus = CMailRecord::statusNotSent | CMailRecord::statusProtected;
    out.Add(Outgoing("three", 0))->m_nStatus = CMailRecord::statusNotProtected;
    // The call fails as a whole, but the two mails already taken stay on the phone and stay
    // marked. A retry must therefore expect a partly written box.
    EXPECT_FALSE(phone->PutData(&out, nullptr, 0)) << "the box holds two mails";
    EXPECT_EQ(out.GetAt(0)->m_nStatus, CMailRecord::statusSent | CMailRecord::statusNotProtected);
    EXPECT_EQ(out.GetAt(1)->m_nStatus, CMailRecord::statusNotSent | CMailRecord::statusProtected);
    EXPECT_EQ(out.GetAt(2)->m_nStatus, CMailRecord::statusNotProtected);
    EXPECT_EQ(out.GetAt(0)->m_nKind, CMailRecord::kindPhone);
    EXPECT_EQ(out.GetAt(0)->m_nOrigin, 1);
    // The refused mail keeps its kind, origin and status, so it still looks unwritten.
    EXPECT_EQ(out.GetAt(2)->m_nKind, CMailRecord::kindLocal);
    EXPECT_EQ(out.GetAt(2)->m_nOrigin, 0);

    const std::vector<SimMail> onPhone = GetBox(false);
    ASSERT_EQ(onPhone.size(), 2u);
    // On the phone the addresses are separated by commas, so "a@x;b@x" is converted on the way
    // out, the reverse of what a read does.
    EXPECT_EQ(onPhone[0].to, "a@x,b@x");
    EXPECT_EQ(onPhone[0].date, "20040102T030405");
    EXPECT_EQ(onPhone[0].deliveryReport, 1);
}

// The put mode reaches both write entry points; in mode 1 the centre's number travels with
// it, in mode 0 the engine gets null whatever the caller passed.
TEST_F(MailPhoneTest, PutModeAndCentreReachTheEngine)
{
    struct Case {
        uint8_t mode;
        const char* number;
        bool hasCenter;
        const char* center;
    };
    // The second case passes a number in mode 0 and still expects none at the engine. The
    // hasCenter flag tells a null number from an empty one.
    const Case cases[] = {
        {0, "", false, ""},
        {0, "1655", false, ""},
        {1, "09017777000", true, "09017777000"},
    };
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, 0, 10, 10);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.number);
        CMailBox out, in;
        // Both boxes get a mail so that one PutData goes through both write entry points.
        out.Add(Outgoing("out", CMailRecord::statusNotSent));
        in.Add(Outgoing("in", CMailRecord::statusNotRead));
        ASSERT_TRUE(phone->PutData(&out, &in, c.mode, c.number));
        for (bool inbox : {false, true}) {
            SimMailPut put;
            ASSERT_TRUE(LoadSimMailPut(kKey, inbox, put));
            EXPECT_EQ(put.mode, c.mode);
            EXPECT_EQ(put.hasCenter, c.hasCenter);
            EXPECT_EQ(put.center, c.center);
        }
    }
}

// In the in-box a mail must have a received status: "draft", which is marked not sent, becomes
// read, while "unread" already has one and keeps it.
TEST_F(MailPhoneTest, InboxWriteMarksMailsRead)
{
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, 0, 10, 10);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    CMailBox in;
    in.Add(Outgoing("draft", CMailRecord::statusNotSent));
    in.Add(Outgoing("unread", CMailRecord::statusNotRead));
    ASSERT_TRUE(phone->PutData(nullptr, &in, 0));
    EXPECT_EQ(in.GetAt(0)->m_nStatus, CMailRecord::statusRead);
    EXPECT_EQ(in.GetAt(1)->m_nStatus, CMailRecord::statusNotRead);
    EXPECT_EQ(GetBox(true).size(), 2u);
}

TEST_F(MailPhoneTest, EraseEmptiesTheInbox)
{
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, 0, 10, 10);
    ASSERT_TRUE(cfg.Save());
    SetBox(true, {Mail(0x01, "a@x", "one"), Mail(0x02, "b@x", "two")});
    // Erasing concerns the in-box alone, so this sent mail must outlast it.
    SetBox(false, {Mail(0x08, "me@x", "kept")});
    auto phone = SyncedPhone();
    ASSERT_TRUE(phone->PrepareErase());
    ASSERT_TRUE(phone->EraseData());
    EXPECT_TRUE(GetBox(true).empty());
    EXPECT_EQ(GetBox(false).size(), 1u);
}

TEST_F(MailPhoneTest, MemoryCardRoundTripThroughPhoneFormat)
{
    // This replaces the cable chosen in SetUp and must come before the phone is created.
    // Capabilities are held per device, so they are set for the card too.
    SetDevice(CE_DEVICE_MEMORY_CARD);
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, CE_DEVICE_MEMORY_CARD, 10, 10);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    ASSERT_EQ(phone->GetCurDevice(), CE_DEVICE_MEMORY_CARD);
    CMailBox out;
    out.Add(Outgoing("card", CMailRecord::statusSent));
    ASSERT_TRUE(phone->PutData(&out, nullptr, 0));

    // Fresh boxes make sure that what is compared comes from the card and not from the records
    // just written.
    CMailBox readOut, readIn;
    ASSERT_TRUE(phone->GetData(&readOut, &readIn, false));
    ASSERT_EQ(readOut.GetCount(), 1);
    EXPECT_EQ(readOut.GetAt(0)->m_mail.GetSubject(), "card");
    EXPECT_EQ(readOut.GetAt(0)->m_mail.GetTo(), "a@x;b@x");
}

// Both boxes in one run: each box is its own piece on the card, and another program's files
// on the card stay out of the mail read.
TEST_F(MailPhoneTest, MemoryCardKeepsBothBoxes)
{
    namespace fs = std::filesystem;
    SetDevice(CE_DEVICE_MEMORY_CARD);
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, CE_DEVICE_MEMORY_CARD, 10, 10);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    CMailBox out, in;
    // The mails differ in status, sender, attachment and subject bytes, so a mix-up between the
    // boxes or between neighbouring mails would be noticed.
    out.Add(Outgoing("first", CMailRecord::statusSent));
    out.Add(Outgoing("\x91\x97\x90\x4D", CMailRecord::statusNotSent))->m_mail.AddAttachment("a.jpg", "JPEG");
    in.Add(Outgoing("received", CMailRecord::statusRead))->m_mail.SetFrom("friend@x");
    ASSERT_TRUE(phone->PutData(&out, &in, 0));

    const std::string card = vxfs::DataFolder() + "/MemoryCard";
    // The foreign files are added between the write and the read. One lies in a folder under the
    // same phone key and one directly on the card, so neither place may lead the mail read to pick
    // them up.
    fs::create_directories(card + "/Melody/" + kKey);
    std::ofstream(card + "/Melody/" + kKey + "/tone.mld") << "melody";
    std::ofstream(card + "/tone.mld") << "melody";

    CMailBox readOut, readIn;
    ASSERT_TRUE(phone->GetData(&readOut, &readIn, false)) << (m_script->Texts().empty() ? "" : m_script->Texts().back());
    // Mails are compared by index, so the order must survive as well. The wanted side is the box
    // after PutData, including any status the write changed. An ASSERT in here leaves the lambda
    // and not the test.
    const auto same = [](const CMailBox& want, const CMailBox& got) {
        ASSERT_EQ(got.GetCount(), want.GetCount());
        for (int i = 0; i < want.GetCount(); ++i) {
            const CMailRecord& w = *want.GetAt(i);
            const CMailRecord& g = *got.GetAt(i);
            EXPECT_EQ(g.m_mail.GetSubject(), w.m_mail.GetSubject());
            EXPECT_EQ(g.m_mail.GetFrom(), w.m_mail.GetFrom());
            EXPECT_EQ(g.m_mail.GetTo(), w.m_mail.GetTo());
            EXPECT_EQ(g.m_mail.GetBody(), w.m_mail.GetBody());
            EXPECT_EQ(g.m_mail.GetDate(), w.m_mail.GetDate());
            EXPECT_EQ(g.m_mail.GetAttachments(), w.m_mail.GetAttachments());
            EXPECT_EQ(g.m_nStatus, w.m_nStatus);
        }
    };
    same(out, readOut);
    same(in, readIn);
}

// An attachment the phone's record cannot hold fails the step; the mail is not marked written.
TEST_F(MailPhoneTest, OversizedAttachmentFailsTheWriteUncut)
{
    CSimPhoneConfig cfg(kKey);
    SetMailCaps(cfg, 0, 10, 10);
    ASSERT_TRUE(cfg.Save());
    auto phone = SyncedPhone();
    CMailBox out;
    // One byte over the limit is the smallest size that must be refused.
    out.Add(Outgoing("big", CMailRecord::statusNotSent))
        ->m_mail.AddAttachment("big.bin", std::string(size_t(phonemail::kMaxAttachmentSize) + 1, 'x'));
    EXPECT_FALSE(phone->PutData(&out, nullptr, 0));
    ASSERT_FALSE(m_script->Texts().empty());
    EXPECT_NE(m_script->Texts().back().find("(Error code: 107)"), std::string::npos) << m_script->Texts().back();
    // Status, kind and origin are as Outgoing set them, and the phone's box is empty: the mail was
    // neither shortened nor written in part.
    EXPECT_EQ(out.GetAt(0)->m_nStatus, CMailRecord::statusNotSent);
    EXPECT_EQ(out.GetAt(0)->m_nKind, CMailRecord::kindLocal);
    EXPECT_EQ(out.GetAt(0)->m_nOrigin, 0);
    EXPECT_TRUE(GetBox(false).empty());
}

} // namespace
