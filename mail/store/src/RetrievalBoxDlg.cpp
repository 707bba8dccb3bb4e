/*
 * Asks which of two mail boxes to read and remembers the answer in the profile. The constructor
 * sets the ticks from the stored values, lets the phone's settings override them, and connects the
 * handlers last. From then on at least one box stays ticked. DoModal copies the ticks to the
 * members and the profile on OK.
 */
#include "mailstore/RetrievalBoxDlg.h"

#include "mailstore/MailPhone.h"

#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr const char* kSection = "RetrievalBox";

} // namespace

// The check boxes are children of the dialog and are deleted with it, so the plain pointers own
// nothing.
struct CRetrievalBoxDlg::Impl {
    QDialog dialog;
    QCheckBox* outBox = nullptr;
    QCheckBox* inBox = nullptr;

    explicit Impl(QWidget* parent) : dialog(parent) {}
};

CRetrievalBoxDlg::CRetrievalBoxDlg(const CMailPhoneInfo& info, QWidget* parent) : m(std::make_unique<Impl>(parent))
{
    QDialog& dlg = m->dialog;
    SetControlId(&dlg, IDD);
    dlg.setWindowTitle(QStringLiteral("Read"));
    auto* layout = new QVBoxLayout(&dlg);
    m->outBox = new QCheckBox(QStringLiteral("Mails in Sent Items"), &dlg);
    m->inBox = new QCheckBox(QStringLiteral("Mails in Inbox"), &dlg);
    SetControlId(m->outBox, IDC_OUTBOX);
    SetControlId(m->inBox, IDC_INBOX);
    layout->addWidget(m->outBox);
    layout->addWidget(m->inBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);

    const CProfile profile = CProfile::AtPath(CPhoneInfoBase::ProfilePath());
    // A missing entry counts as 1, so both boxes are ticked on first use.
    m->outBox->setChecked(profile.GetProfileInt(kSection, "OutBox", 1) != 0);
    m->inBox->setChecked(profile.GetProfileInt(kSection, "InBox", 1) != 0);
    // The handlers that keep one box ticked are not connected yet, so two stored zeros are dealt
    // with here.
    if (!m->outBox->isChecked() && !m->inBox->isChecked())
        m->inBox->setChecked(true);
    // Such a phone leaves no choice: both are ticked and locked, and OK then stores 1 for both.
    if (info.m_nInOutBoxTogether) {
        m->outBox->setChecked(true);
        m->inBox->setChecked(true);
        m->outBox->setEnabled(false);
        m->inBox->setEnabled(false);
    }
    // Unticking one box while the other is unticked ticks the other again.
    QCheckBox* out = m->outBox;
    QCheckBox* in = m->inBox;
    // If only the Inbox is ticked and the user unticks it, Sent Items is ticked instead. That
    // fires the other handler with on set to true, which does nothing, so the two cannot loop.
    QObject::connect(in, &QCheckBox::toggled, &dlg, [out](bool on) {
        if (!on && !out->isChecked())
            out->setChecked(true);
    });
    QObject::connect(out, &QCheckBox::toggled, &dlg, [in](bool on) {
        if (!on && !in->isChecked())
            in->setChecked(true);
    });
}

// Defined here because unique_ptr needs the complete Impl to delete it.
CRetrievalBoxDlg::~CRetrievalBoxDlg() = default;

QDialog* CRetrievalBoxDlg::GetDialog() const
{
    return &m->dialog;
}

int CRetrievalBoxDlg::DoModal()
{
    // Cancel leaves both the members and the profile untouched.
    if (m->dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    m_bOutBox = m->outBox->isChecked();
    m_bInBox = m->inBox->isChecked();
    CProfile profile = CProfile::AtPath(CPhoneInfoBase::ProfilePath());
    profile.WriteProfileInt(kSection, "OutBox", m_bOutBox ? 1 : 0);
    profile.WriteProfileInt(kSection, "InBox", m_bInBox ? 1 : 0);
    return IDOK;
}
