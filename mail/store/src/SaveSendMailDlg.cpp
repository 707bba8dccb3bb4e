/*
 * Lets the user choose between saving mail in the phone and sending it as a text message, the
 * latter with a choice of mail center. SetMode keeps the radio buttons, the center controls and
 * the dialog's height in step, and everything that changes the mode goes through it. FillCenters
 * reloads the list at the start and after an edit. The caller reads the mode and center index once
 * DoModal has returned IDOK.
 */
#include "mailstore/SaveSendMailDlg.h"

#include "mailstore/MsgCenterSource.h"

#include "core/CodePage.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

// The controls are children of the dialog, which deletes them; the pointers are for access alone.
struct CSaveSendMailDlg::Impl {
    QDialog dialog;
    QRadioButton* save = nullptr;
    QRadioButton* send = nullptr;
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* edit = nullptr;
    QFrame* upper = nullptr;
    QFrame* lower = nullptr;
    // 0 is save, 1 is send; SetMode stores no other value.
    int mode = 0;

    explicit Impl(QWidget* parent) : dialog(parent) {}

    QFrame* Divider(int id)
    {
        auto* line = new QFrame(&dialog);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        SetControlId(line, id);
        return line;
    }
};

// The centers are used again whenever Edit Center is clicked, so the object passed in must outlive
// this dialog.
CSaveSendMailDlg::CSaveSendMailDlg(IMsgCenterList& centers, QWidget* parent)
    : m(std::make_unique<Impl>(parent)), m_centers(centers)
{
    QDialog& dlg = m->dialog;
    SetControlId(&dlg, IDD);
    dlg.setWindowTitle(QStringLiteral("Save/Send Mail Data"));
    m->save = new QRadioButton(QStringLiteral("Save in mobile phone as i-Mode mail"), &dlg);
    m->send = new QRadioButton(QStringLiteral("Send as text message"), &dlg);
    m->label = new QLabel(QStringLiteral("Select mail center to send"), &dlg);
    m->combo = new QComboBox(&dlg);
    m->edit = new QPushButton(QStringLiteral("Edit Center"), &dlg);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dlg);
    SetControlId(m->save, IDC_SAVE);
    SetControlId(m->send, IDC_SEND);
    SetControlId(m->label, IDC_CENTER_LABEL);
    SetControlId(m->combo, IDC_CENTER_COMBO);
    SetControlId(m->edit, IDC_EDIT_CENTER);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    m->upper = m->Divider(IDC_DIVIDER_UPPER);
    m->lower = m->Divider(IDC_DIVIDER_LOWER);
    ok->setDefault(true);

    // There is no layout object, so every control is placed by hand. This must happen before
    // SetMode, which takes the dialog's height from where the dividers lie.
    const CDialogUnits du = CDialogUnits::For(&dlg);
    du.Place(m->save, 7, 7, 160, 10);
    du.Place(m->send, 7, 21, 160, 10);
    du.Place(ok, 172, 6, 50, 14);
    du.Place(cancel, 172, 23, 50, 14);
    du.Place(m->upper, 0, 42, 230, 2);
    du.Place(m->label, 7, 48, 160, 8);
    du.Place(m->combo, 7, 59, 160, 12);
    du.Place(m->edit, 172, 58, 50, 14);
    du.Place(m->lower, 0, 78, 230, 2);
    // Just the width is fixed here, to the length of the dividers; the height depends on the mode.
    dlg.setFixedWidth(du.ToPixelsX(230));

    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    // Uses clicked rather than toggled: setChecked inside SetMode does not emit it, so SetMode is
    // not entered again.
    QObject::connect(m->save, &QRadioButton::clicked, &dlg, [this] { SetMode(0); });
    QObject::connect(m->send, &QRadioButton::clicked, &dlg, [this] { SetMode(1); });
    QObject::connect(m->edit, &QPushButton::clicked, &dlg, [this] {
        // If the editor reports no change, the list and the user's current selection stay as they
        // are.
        if (m_centers.EditCenters(&m->dialog))
            FillCenters();
    });
    FillCenters();
    SetMode(0);
}

CSaveSendMailDlg::~CSaveSendMailDlg() = default;

QDialog* CSaveSendMailDlg::GetDialog() const
{
    return &m->dialog;
}

void CSaveSendMailDlg::FillCenters()
{
    m->combo->clear();
    for (int i = 0; i < m_centers.GetCenterCount(); ++i)
        m->combo->addItem(QString::fromStdString(cp932::ToUtf8(m_centers.GetCenter(i))));
    const int sel = m_centers.GetSelIndex();
    // Qt selects the first item added to an empty combo box, so "no selection" has to be set
    // explicitly. With three centers an index of 2 is kept, while 3 or a negative one gives -1.
    m->combo->setCurrentIndex(sel >= 0 && sel < m->combo->count() ? sel : -1);
}

void CSaveSendMailDlg::SetMode(int mode)
{
    // Any value other than 1 counts as 0.
    m->mode = mode == 1 ? 1 : 0;
    const bool send = m->mode == 1;
    m->save->setChecked(!send);
    m->send->setChecked(send);
    for (QWidget* w : {static_cast<QWidget*>(m->label), static_cast<QWidget*>(m->combo),
                       static_cast<QWidget*>(m->edit)}) {
        w->setVisible(send);
        w->setEnabled(send);
    }
    // Mode 0 ends at the top of the upper divider; mode 1 takes in the lower one.
    const int height = send ? m->lower->geometry().bottom() + 1 : m->upper->geometry().top();
    // bottom() is the last row inside the rectangle, hence the added 1. If a dialog unit were one
    // pixel, mode 0 would be 42 high and mode 1 80, the lower divider covering rows 78 and 79.
    m->dialog.setFixedHeight(height);
}

int CSaveSendMailDlg::GetMode() const
{
    return m->mode;
}

int CSaveSendMailDlg::GetCenterIndex() const
{
    // Is -1 when no center is selected, and does not depend on the mode, so check GetMode first.
    return m->combo->currentIndex();
}

int CSaveSendMailDlg::DoModal()
{
    return m->dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
