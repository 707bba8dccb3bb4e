/*
 * Runs a modal dialog in which the user edits a title and an artist name. DoModal builds the
 * controls on the first call, fills them from m_strTitle and m_strArtist and starts the event
 * loop. OK goes through accept, which writes both members once both texts have passed their
 * checks; Cancel leaves the members as they were. The artist is held as CP932 bytes and converted
 * to UTF-8 for its Qt field.
 */
#include "ringtone/TitleArtistDlg.h"

#include "core/CodePage.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/Cp932Text.h"
#include "vxext/SpecCharEdit.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {
constexpr const char* kTooLong = "Please enter no more than %d characters.";
}

CTitleArtistDlg::CTitleArtistDlg(int nSpecCharType, QWidget* parent)
    : QDialog(parent), m_nSpecCharType(nSpecCharType)
{
    setWindowTitle(QStringLiteral("Title and Artist"));
    SetControlId(this, IDD);
}

void CTitleArtistDlg::OnInitDialog()
{
    // DoModal comes through here on each call, and building again would put a second set of
    // widgets over the first.
    if (m_pTitleEdit)
        return;
    // Template 501: 187 x 73 dialog units.
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 187, 73);
    setFixedSize(size());  // a fixed template: no resizing, so no maximise box either

    auto* titleLabel = new QLabel(QStringLiteral("Title"), this);
    du.Place(titleLabel, 7, 9, 30, 8);
    m_pTitleEdit = new CSpecCharEdit(m_nSpecCharType, this);
    SetControlId(m_pTitleEdit, IDC_TITLE);
    du.Place(m_pTitleEdit, 40, 7, 140, 12);
    m_pTitleEdit->SetLimitText(kMaxLength);
    m_pTitleEdit->SetWindowText(m_strTitle);

    auto* artistLabel = new QLabel(QStringLiteral("Artist"), this);
    du.Place(artistLabel, 7, 28, 30, 8);
    m_pArtistEdit = new QLineEdit(this);
    SetControlId(m_pArtistEdit, IDC_ARTIST);
    du.Place(m_pArtistEdit, 40, 26, 140, 12);
    m_pArtistEdit->setText(QString::fromStdString(cp932::ToUtf8(m_strArtist)));
    // The same byte limit as the title, for typing.
    m_pArtistEdit->setValidator(m_pTitleEdit->validator());

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 76, 52, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 130, 52, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CTitleArtistDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTitleArtistDlg::reject);
}

int CTitleArtistDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CTitleArtistDlg::accept()
{
    // An empty result means the text was turned down: the dialog stays open, and neither member
    // has been touched yet.
    const auto title = vxtext::TakeTyped(m_pTitleEdit->text(), *m_pTitleEdit);
    if (!title)
        return;
    const auto artist = vxtext::TakeTyped(m_pArtistEdit->text(), *m_pArtistEdit);
    if (!artist)
        return;
    // The size counts CP932 bytes, so a double-byte character uses up two of the kMaxLength.
    if (artist->size() > size_t(kMaxLength)) {
        char text[64];
        std::snprintf(text, sizeof text, kTooLong, kMaxLength);
        VxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, this);
        m_pArtistEdit->setFocus();
        return;
    }
    m_strArtist = *artist;
    m_strTitle = *title;
    QDialog::accept();
}
