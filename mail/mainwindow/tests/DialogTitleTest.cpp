// Every dialog of the mail program shows its whole title under a window manager.
#include "MailMainFixture.h"
#include "vxtest/DialogTitles.h"

#include "core/Profile.h"
#include "mailstore/MailBox.h"
#include "mailstore/ProgressDlg.h"
#include "mailtools/AddressBook.h"
#include "mailtools/AddressDialogs.h"
#include "mailtools/AuNetRas.h"
#include "mailtools/CharMap.h"
#include "mailtools/FaceMark.h"
#include "mailtools/InetSettingDlg.h"
#include "mailtools/MorvanImport.h"
#include "mailtools/MsgCenterDlg.h"
#include "mailtools/MsgCenterList.h"
#include "mailtools/NuisanceMail.h"
#include "mailtools/OldMailImport.h"
#include "mailtools/OutlookExporter.h"
#include "mailtools/SpecCharPicker.h"
#include "mailtools/UserFormat.h"
#include "mailwindow/ConversationWnd.h"
#include "mailwindow/MailFilterDlgs.h"

using namespace mailmaintest;

namespace {

// What the dialogs of one row read.
struct MailDialogModels {
    // Members are constructed from top to bottom and destroyed from bottom to top, so the profile
    // is the last of the models to go. Several dialogs are given its address, not just its values.
    CProfile profile{"VxMail"};
    CAddressBook book;
    CMailBox box;
    CMsgCenterList centers{0};
};

using MM = MailDialogModels;

// Each row pairs a test name with a captureless lambda that builds one dialog. The lambdas run
// only when a row's function is called, so filling this table at static initialization creates no
// widget, which Qt would not allow before the application object exists. Dialogs that read a book,
// box, profile or center list go through WithModels, whose inner lambda picks what the constructor
// needs: AddressBook takes m.book and &m.profile. The others hand their constructor arguments, if
// any, straight to MakeTitled.
const vxtest::DialogTitleRow kMailDialogs[] = {
    {"AddressBook", [] { return vxtest::WithModels<MailDialogModels, CAddressBookDlg>([](MM& m) { return std::make_shared<CAddressBookDlg>(m.book, &m.profile); }); }},
    {"AddressSelect", [] { return vxtest::WithModels<MailDialogModels, CAddressSelectDlg>([](MM& m) { return std::make_shared<CAddressSelectDlg>(m.book, "", "", "", &m.profile); }); }},
    {"DialUpStatus", [] { return vxtest::MakeTitled<CDialUpStatusDlg>(); }},
    {"ModemSelect", [] { return vxtest::MakeTitled<CModemSelectDlg>(std::vector<std::string>{"modem0"}); }},
    {"AddChar", [] { return vxtest::MakeTitled<CAddCharDlg>(); }},
    {"CreateMap", [] { return vxtest::WithModels<MailDialogModels, CCreateMapDlg>([](MM& m) { return std::make_shared<CCreateMapDlg>(&m.profile); }); }},
    {"AllMails", [] { return vxtest::WithModels<MailDialogModels, CAllMailsDlg>([](MM& m) { return std::make_shared<CAllMailsDlg>(m.box); }); }},
    {"FaceMark", [] { return vxtest::WithModels<MailDialogModels, CFaceMarkDlg>([](MM& m) { return std::make_shared<CFaceMarkDlg>(std::string("/nonexistent"), &m.profile); }); }},
    {"FaceMarkEdit", [] { return vxtest::MakeTitled<CFaceMarkEditDlg>(std::string("(^_^)"), std::string("smile")); }},
    {"FaceMarkGenre", [] { return vxtest::MakeTitled<CFaceMarkGenreDlg>(std::string("\x8a\xe7")); }},
    {"InetSetting", [] { return vxtest::MakeTitled<CInetSettingDlg>(); }},
    {"InetSettingImap", [] { return vxtest::MakeTitled<CInetSettingImapDlg>(); }},
    {"DateTimeFormat", [] { return vxtest::MakeTitled<CDateTimeFormatDlg>(); }},
    {"FindMail", [] { return vxtest::WithModels<MailDialogModels, CFindMailDlg>([](MM& m) { return std::make_shared<CFindMailDlg>(m.profile); }); }},
    {"FolderName", [] { return vxtest::MakeTitled<CFolderNameDlg>(); }},
    {"LoveLove", [] { return vxtest::WithModels<MailDialogModels, CLoveLoveDlg>([](MM& m) { return std::make_shared<CLoveLoveDlg>(m.profile); }); }},
    {"MorvanImport", [] { return vxtest::MakeTitled<CMorvanImportDlg>(); }},
    {"MsgCenter", [] { return vxtest::WithModels<MailDialogModels, CMsgCenterDlg>([](MM& m) { return std::make_shared<CMsgCenterDlg>(m.centers); }); }},
    {"NuisanceMailNotice", [] { return vxtest::MakeTitled<CNuisanceMailNoticeDlg>(); }},
    {"OldMailImport", [] { return vxtest::MakeTitled<COldMailImportDlg>(); }},
    {"OutlookExport", [] { return vxtest::MakeTitled<COutlookExportDlg>(); }},
    {"OutlookExportProgress", [] { return vxtest::MakeTitled<COutlookExportProgressDlg>(); }},
    {"Progress", [] { return vxtest::MakeTitled<CProgressDlg>(); }},
    {"SpecChar", [] { return vxtest::WithModels<MailDialogModels, CSpecCharDlg>([](MM& m) { return std::make_shared<CSpecCharDlg>(0, &m.profile); }); }},
    {"UserFormat", [] { return vxtest::WithModels<MailDialogModels, CUserFormatDlg>([](MM& m) { return std::make_shared<CUserFormatDlg>(&m.profile); }); }},
};

// Joining the mail fixture with the parameter interface gives each row the fixture's own set-up
// and tear-down, so one dialog's test starts from the same state as the next.
class MailDialogTitles : public MailMainTest, public testing::WithParamInterface<vxtest::DialogTitleRow> {};

// The body knows nothing of the single dialogs: a new one is covered by adding a row to the table.
TEST_P(MailDialogTitles, ShowTheirWholeTitle) { vxtest::ExpectRowShowsWholeTitle(GetParam()); }

// Each row becomes a test of its own, so one cut title fails alone and can be run alone with a
// filter. gtest needs the generated names to be unique and made of letters, digits and
// underscores, which limits what a row may be called.
INSTANTIATE_TEST_SUITE_P(Dialogs, MailDialogTitles, testing::ValuesIn(kMailDialogs), vxtest::DialogTitleRowName);

}  // namespace
