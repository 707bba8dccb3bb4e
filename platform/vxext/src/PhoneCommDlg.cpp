/*
 * Shows a progress window with a Cancel button while the caller's own loop does the work. Create
 * shows the window and returns at once; the caller then sets texts, range and position and polls
 * IsCancelled, which also lets Qt handle pending events. The widgets and the cancel flag live in
 * Impl, and texts arrive in CP932.
 */
#include "vxext/PhoneCommDlg.h"

#include "core/CodePage.h"
#include "ui/ControlId.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {
QString ScreenText(const std::string& cp932) {
    // The parameter does not hide the namespace here, because ordinary variables are ignored when
    // a name before :: is looked up.
    return QString::fromStdString(cp932::ToUtf8(cp932));
}
} // namespace

struct CCommProgressDlg::Impl {
    QDialog* dialog = nullptr;
    QLabel* message = nullptr;
    QLabel* messageSub = nullptr;
    QProgressBar* progress = nullptr;
    bool cancelled = false;
};

CCommProgressDlg::CCommProgressDlg(QWidget* parent) : m(std::make_unique<Impl>()) {
    m->dialog = new QDialog(parent);
    SetControlId(m->dialog, c_nIdDialog);
    auto* layout = new QVBoxLayout(m->dialog);
    m->message = new QLabel(m->dialog);
    SetControlId(m->message, c_nIdMessage);
    m->message->setWordWrap(true);
    m->messageSub = new QLabel(m->dialog);
    SetControlId(m->messageSub, c_nIdMessageSub);
    auto* separator = new QFrame(m->dialog);
    separator->setFrameShape(QFrame::HLine);
    SetControlId(separator, c_nIdSeparator);
    m->progress = new QProgressBar(m->dialog);
    SetControlId(m->progress, c_nIdProgress);
    // A range of 0 to 0 makes the bar a busy indicator until SetRange gives real limits.
    m->progress->setRange(0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, m->dialog);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), c_nIdCancel);
    layout->addWidget(m->message);
    layout->addWidget(m->messageSub);
    layout->addWidget(separator);
    layout->addWidget(m->progress);
    layout->addWidget(buttons);
    Impl* impl = m.get();
    // The button only sets the flag and leaves the window open. Escape or closing the window
    // reaches the second connection. Nothing resets the flag, so a cancelled dialog stays
    // cancelled.
    QObject::connect(buttons, &QDialogButtonBox::rejected, m->dialog, [impl] { impl->cancelled = true; });
    QObject::connect(m->dialog, &QDialog::rejected, m->dialog, [impl] { impl->cancelled = true; });
}

CCommProgressDlg::~CCommProgressDlg() {
    // The dialog goes before Impl, whose address the two lambdas hold; its child widgets go with
    // it.
    delete m->dialog;
}

void CCommProgressDlg::Create(const std::string& caption) {
    if (!caption.empty())
        m->dialog->setWindowTitle(ScreenText(caption));
    m->dialog->setModal(true);
    m->dialog->show();
    QCoreApplication::processEvents();
}

void CCommProgressDlg::SetMessage(const std::string& text) {
    m->message->setText(ScreenText(text));
}

void CCommProgressDlg::SetMessageSub(const std::string& text) {
    m->messageSub->setText(ScreenText(text));
}

void CCommProgressDlg::SetRange(int lower, int upper) {
    m->progress->setRange(lower, upper < lower ? lower : upper);
}

void CCommProgressDlg::SetPos(int pos) {
    m->progress->setValue(pos);
}

// Must be called regularly during the work, since a click on Cancel is noticed only when events
// are processed.
bool CCommProgressDlg::IsCancelled() {
    QCoreApplication::processEvents();
    return m->cancelled;
}

void CCommProgressDlg::Close() {
    m->dialog->hide();
}

QDialog* CCommProgressDlg::GetDialog() const {
    return m->dialog;
}
