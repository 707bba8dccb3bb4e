/*
 * Drives the progress dialog as a transfer would: create it, set message, range and position, then
 * poll IsCancelled. Controls are found by the dialog's own ids, and cancelling is tried both
 * through the button and by rejecting the box.
 */
#include "vxext/PhoneCommDlg.h"

#include "ui/ControlId.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "vxext_tests";
    // Static, because QApplication keeps references to argc and argv for its whole life.
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

TEST(PhoneCommProgressDlg, CancelIsSeenByThePollingTransfer) {
    App();
    CCommProgressDlg dlg;
    dlg.Create("Writing");
    dlg.SetMessage("Reading tone\nPlease wait...");
    dlg.SetRange(0, 10);
    dlg.SetPos(4);
    auto* message = FindControl<QLabel>(dlg.GetDialog(), CCommProgressDlg::c_nIdMessage);
    auto* bar = FindControl<QProgressBar>(dlg.GetDialog(), CCommProgressDlg::c_nIdProgress);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(message->text(), "Reading tone\nPlease wait...");
    EXPECT_EQ(bar->value(), 4);
    EXPECT_FALSE(dlg.IsCancelled());
    auto* cancel = FindControl<QPushButton>(dlg.GetDialog(), CCommProgressDlg::c_nIdCancel);
    ASSERT_NE(cancel, nullptr);
    // click() emits its signal synchronously, so the flag can be read at once without running an
    // event loop.
    cancel->click();
    EXPECT_TRUE(dlg.IsCancelled());
    dlg.Close();
    EXPECT_FALSE(dlg.GetDialog()->isVisible());
}

TEST(PhoneCommProgressDlg, ClosingTheBoxCountsAsCancel) {
    App();
    CCommProgressDlg dlg;
    dlg.Create();
    // reject() is what Escape leads to in a QDialog.
    dlg.GetDialog()->reject();
    EXPECT_TRUE(dlg.IsCancelled());
}

} // namespace
