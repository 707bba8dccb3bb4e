/*
 * Shows a modal box for editing RTTTL text. The caller sets m_strText and calls DoModal, which
 * fills the edit from it, converted from code page 932 to UTF-8. Only a confirmed OK writes the
 * text back, so after Cancel m_strText still holds what the caller put in.
 */
#include "ringtone/RtttlInputDlg.h"

#include "core/CodePage.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/Cp932Text.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

CRtttlInputDlg::CRtttlInputDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("RTTTL INPUT"));
    SetControlId(this, IDD);
}

void CRtttlInputDlg::OnInitDialog()
{
    // A second DoModal on the same object finds the controls built and only reloads the text;
    // building again would stack duplicates.
    if (m_pEdit) {
        m_pEdit->setPlainText(QString::fromStdString(cp932::ToUtf8(m_strText)));
        return;
    }
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 260, 150);
    setFixedSize(size());

    auto* note = new QLabel(QStringLiteral("Enter the ringtone as RTTTL text (name:defaults:notes)."), this);
    SetControlId(note, IDC_NOTE);
    du.Place(note, 7, 7, 246, 10);

    m_pEdit = new QPlainTextEdit(this);
    SetControlId(m_pEdit, IDC_TEXT);
    // RTTTL has no blanks: wrap anywhere, so the whole text stays in view.
    m_pEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pEdit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_pEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pEdit->setPlainText(QString::fromStdString(cp932::ToUtf8(m_strText)));
    du.Place(m_pEdit, 7, 20, 246, 104);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 149, 130, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    // In dialog units 203 + 50 = 253 = 7 + 246, so Cancel ends flush with the edit's right edge.
    du.Place(cancel, 203, 130, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CRtttlInputDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRtttlInputDlg::reject);
}

int CRtttlInputDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CRtttlInputDlg::accept()
{
    const auto text = vxtext::TakeTyped(m_pEdit->toPlainText(), *m_pEdit);
    // Returning without QDialog::accept keeps the box open, both here and when the question below
    // is not answered with OK.
    if (!text)
        return;
    if (VxMessageBox(RingtonePhoneText(IDS_UNABLE_TO_CANCEL), MB_OKCANCEL | MB_ICONINFORMATION, this) != IDOK)
        return;
    m_strText = *text;
    QDialog::accept();
}
