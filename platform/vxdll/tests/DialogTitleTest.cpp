// The function library's dialogs, shown by every program, show their whole title under a
// window manager: each is opened as a program opens it, measured once up, and cancelled.
#include "../../vxext/tests/PhoneTestSupport.h"

#include "imaging/LeadBitmap.h"
#include "ui/MessageBox.h"
#include "ui/WholeTitles.h"
#include "vxdll/ImagePrep.h"
#include "vxdll/PasswordDialogs.h"
#include "vxdll/PhoneSettingDlg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <functional>

namespace {

struct LibraryDialogRow {
    const char* name;
    std::function<void()> open;  // runs the dialog modally
};

// Found by argument-dependent lookup, so a failing case is reported by its row name instead of as
// raw bytes.
void PrintTo(const LibraryDialogRow& r, std::ostream* os) { *os << r.name; }

QApplication& DialogTitleApp()
{
    // QApplication keeps references to argc and argv, so they must outlive it and are static.
    static int argc = 1;
    static char name[] = "vxdll_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

const LibraryDialogRow kLibraryDialogs[] = {
    {"CommunicationSetting", [] {
         int device = 0;
         VxuPhoneSettingDialogEx(5, &device, nullptr, nullptr, 0);
     }},
    {"PasswordToUnlock", [] { (void)VxuGetPasswordToUnlock(); }},
    {"PasswordToLock", [] { (void)VxuGetPasswordToLock(""); }},
    {"TrimImage", [] {
         const CLeadBitmap image(40, 30, 24, RGB(1, 2, 3));
         CTrimImageDlg dlg(image, 20, 15);
         dlg.exec();
     }},
};

class LibraryDialogTitles : public PhoneFolders, public testing::WithParamInterface<LibraryDialogRow> {};

TEST_P(LibraryDialogTitles, ShowTheirWholeTitle)
{
    DialogTitleApp();
    ASSERT_TRUE(VxKeepTitlesWhole());
    bool seen = false;
    // Queued before open() because open() blocks; the zero timer fires once the dialog's own event
    // loop runs.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda; seen then stays false and the last check fails
        // as well.
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_FALSE(dlg->windowTitle().isEmpty());
        EXPECT_GE(dlg->width(), VxTitleMinimumWidth(*dlg)) << dlg->windowTitle().toStdString();
        // Ends the modal loop, without which open() would not return.
        dlg->reject();
    });
    GetParam().open();
    EXPECT_TRUE(seen);
}

// The suffix becomes part of the test name, so row names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, LibraryDialogTitles, testing::ValuesIn(kLibraryDialogs),
                         [](const testing::TestParamInfo<LibraryDialogRow>& info) { return std::string(info.param.name); });

}  // namespace
