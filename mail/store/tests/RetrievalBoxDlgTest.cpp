// The Read dialog: its rules and how its answer steers the read.
#include "MailPhoneFixture.h"

#include "mailstore/RetrievalBoxDlg.h"

#include "core/Profile.h"
#include "ui/ControlId.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>

#include <functional>

namespace {

// Runs act on the dialog once it is up, then presses OK or Cancel.
void Answer(bool ok, std::function<void(QDialog*)> act = {})
{
    // The zero timer fires once an event loop runs, which is the dialog's own modal loop. Answer
    // must therefore be called before the call that opens the dialog. The lambda captures by copy
    // because Answer has returned by then.
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // The changes go in before the dialog closes, so they are part of what OK takes over.
        if (act)
            act(dlg);
        ok ? dlg->accept() : dlg->reject();
    });
}

QCheckBox* Box(QDialog* dlg, int id)
{
    return FindControl<QCheckBox>(dlg, id);
}

class RetrievalBox : public MailPhoneFixture {
protected:
    void SetUp() override
    {
        MailPhoneFixture::SetUp();
        // The phone setup is saved here, before a test body creates its CMailPhone and syncs from
        // it.
        CSimPhoneConfig cfg(kKey);
        SetMailCaps(cfg, 0, 10, 10);
        ASSERT_TRUE(cfg.Save());
        // One mail in each box, so a count of 0 or 1 after a read tells whether that box was read.
        SetBox(true, {Mail(0x01, "a@x", "in")});
        SetBox(false, {Mail(0x08, "me@x", "out")});
    }
};

TEST_F(RetrievalBox, AtLeastOneBoxStaysTicked)
{
    CMailPhoneInfo info(0);
    CRetrievalBoxDlg dlg(info);
    QCheckBox* out = Box(dlg.GetDialog(), CRetrievalBoxDlg::IDC_OUTBOX);
    QCheckBox* in = Box(dlg.GetDialog(), CRetrievalBoxDlg::IDC_INBOX);
    ASSERT_TRUE(out && in);
    EXPECT_TRUE(out->isChecked() && in->isChecked()) << "both start ticked";
    // The out-box can be unticked while the in-box is still ticked. Unticking the in-box next
    // would leave none, so the other box comes back, and the same holds in the opposite direction.
    out->setChecked(false);
    in->setChecked(false);
    EXPECT_TRUE(out->isChecked()) << "unticking the in-box ticks the out-box again";
    EXPECT_FALSE(in->isChecked());
    out->setChecked(false);
    EXPECT_TRUE(in->isChecked());

    // With both boxes held together there is nothing to choose: the flag is set before the dialog
    // is built, which then ticks the out-box and disables the in-box.
    info.m_nInOutBoxTogether = 1;
    CRetrievalBoxDlg together(info);
    EXPECT_TRUE(Box(together.GetDialog(), CRetrievalBoxDlg::IDC_OUTBOX)->isChecked());
    EXPECT_FALSE(Box(together.GetDialog(), CRetrievalBoxDlg::IDC_INBOX)->isEnabled());
}

TEST_F(RetrievalBox, CancelReadsNothing)
{
    CMailPhone phone;
    phone.SyncAllPhoneInfo(true);
    CMailBox out, in;
    CMailCommOperator op(0, phone.GetMailDll(), &phone, &out, &in, 0, true);
    // The operator is created and opened step by step, so the read below fails because of the
    // cancel and not for want of a connection.
    ASSERT_TRUE(op.CreateOnly());
    ASSERT_TRUE(op.OpenOnly());
    Answer(false);
    EXPECT_FALSE(op.ReadFromPhone());
    EXPECT_EQ(op.GetLastErr(), CE_ERR_CANCELLED);
    EXPECT_EQ(in.GetCount() + out.GetCount(), 0);
    // Reset first so that the old script is destroyed before the new one is constructed; a direct
    // assignment would have both alive for a moment.
    m_script.reset();
    m_script = std::make_unique<CMessageBoxScript>();
    Answer(false);
    EXPECT_FALSE(phone.GetData(&out, &in, true));
    EXPECT_EQ(m_script->asked().size(), 1u) << "only the message before; a cancel shows no error";
}

TEST_F(RetrievalBox, UntickedBoxIsNotReadAndTheChoiceIsKept)
{
    CMailPhone phone;
    phone.SyncAllPhoneInfo(true);
    CMailBox out, in;
    Answer(true, [](QDialog* dlg) { Box(dlg, CRetrievalBoxDlg::IDC_OUTBOX)->setChecked(false); });
    ASSERT_TRUE(phone.GetData(&out, &in, true));
    EXPECT_EQ(in.GetCount(), 1);
    EXPECT_EQ(out.GetCount(), 0);
    const CProfile profile = CProfile::AtPath(CPhoneInfoBase::ProfilePath());
    // The defaults passed here are the opposite of the expected values, so a key that was never
    // written fails the check.
    EXPECT_EQ(profile.GetProfileInt("RetrievalBox", "OutBox", 1), 0);
    EXPECT_EQ(profile.GetProfileInt("RetrievalBox", "InBox", 0), 1);

    // A new dialog picks up the stored choice, so the out-box starts unticked this time.
    CRetrievalBoxDlg again(*phone.GetMailInfo(0));
    EXPECT_FALSE(Box(again.GetDialog(), CRetrievalBoxDlg::IDC_OUTBOX)->isChecked());
}

} // namespace
