/*
 * Shows progress and a Cancel button during long work on the user interface thread, with the
 * parent disabled meanwhile. The caller opens it with Create, then alternates SetPos and
 * PumpMessages while working, and ends with DestroyWindow, which the destructor calls if it is
 * still open.
 */
#include "mailstore/ProgressDlg.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

// The parent is remembered but not passed to Qt, so it does not own or delete the dialog.
CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(nullptr), m_parent(parent)
{
    setWindowTitle(QStringLiteral("Address Book"));
    auto* layout = new QVBoxLayout(this);
    m_pStatus = new QLabel(QStringLiteral("Reading file..."), this);
    SetControlId(m_pStatus, IDC_STATUS);
    m_pBar = new QProgressBar(this);
    m_pBar->setTextVisible(false);
    m_pBar->setValue(0);
    SetControlId(m_pBar, IDC_PROGRESS);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps the Enter key from pressing Cancel.
    cancel->setAutoDefault(false);
    SetControlId(cancel, IDCANCEL);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pBar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    resize(280, 110);
}

CProgressDlg::~CProgressDlg()
{
    if (m_bCreated) {
        DestroyWindow();
        QCoreApplication::processEvents();
    }
}

bool CProgressDlg::Create(int range, QWidget* parent)
{
    m_parent = parent;
    if (m_parent)
        m_parent->setEnabled(false);
    // A range of 0 would turn the bar into a busy indicator, so the existing range is left alone.
    if (range > 0)
        m_pBar->setRange(0, range);
    m_bCancel = false;
    m_bCreated = true;
    if (m_parent) {
        move(m_parent->frameGeometry().center() - rect().center());
        // Kept above the parent's window by the window manager.
        winId();
        // The winId() call creates the native window; before it windowHandle() would be null.
        windowHandle()->setTransientParent(m_parent->window()->windowHandle());
    }
    show();
    raise();
    activateWindow();
    repaint();
    return true;
}

int CProgressDlg::SetPos(int pos, const char* utf8Text)
{
    const int old = m_pBar->value();
    m_pBar->setValue(pos);
    // Painted at once, since no event loop runs during the work to do it later.
    m_pBar->repaint();
    if (utf8Text) {
        m_pStatus->setText(QString::fromUtf8(utf8Text));
        m_pStatus->repaint();
    }
    return old;
}

bool CProgressDlg::PumpMessages()
{
    if (!m_bCreated)
        return false;
    if (m_bCancel)
        return true;
    // A click on Cancel is handled in here, so the flag is read again afterwards.
    QCoreApplication::processEvents();
    return m_bCancel;
}

bool CProgressDlg::DestroyWindow()
{
    if (!m_bCreated)
        return true;
    // Cleared first, which makes a second call do nothing.
    m_bCreated = false;
    if (m_parent) {
        // Enabled before the dialog hides, so that the parent can take the focus.
        m_parent->setEnabled(true);
        m_parent->activateWindow();
    }
    hide();
    return true;
}

QString CProgressDlg::GetStatusText() const { return m_pStatus->text(); }
