/*
 * Lets the user pick a ringtone file and give it a title, then hands path, title and kind back
 * through members. Browsing fills both edits and sets the kind from the extension; Send checks the
 * title, stores the results and accepts the dialog. The controls open up in order: the title needs
 * a path, and Send needs a title.
 */
#include "ringtone/SendRingtoneFileDlg.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ui/ControlId.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "vxext/MyFileDialog.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// An empty result means the user cancelled, which OnBrowse tells apart from a chosen path.
std::optional<std::string> ShowOpenDialog(QWidget* parent, const std::string& filter) {
    CMyFileDialog dlg(true, {}, {}, CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_FILEMUSTEXIST, filter, parent);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return dlg.GetPathName();
}

} // namespace

// The file picker is held in m_openFile, so another function with the same signature can take the
// place of the real dialog.
CSendRingtoneFileDlg::CSendRingtoneFileDlg(QWidget* parent) : QDialog(parent), m_openFile(ShowOpenDialog) {
    SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("Send Ringtone File"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
    m_pPathEdit = new QLineEdit(this);
    SetControlId(m_pPathEdit, IDC_PATH);
    grid->addWidget(m_pPathEdit, 0, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    SetControlId(browse, IDC_BROWSE);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Title:"), this), 1, 0);
    m_pTitleEdit = new QLineEdit(this);
    SetControlId(m_pTitleEdit, IDC_TITLE);
    grid->addWidget(m_pTitleEdit, 1, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pSend = new QPushButton(QStringLiteral("Send"), this);
    SetControlId(m_pSend, IDC_SEND);
    m_pSend->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    SetControlId(exit, IDC_EXIT);
    buttons->addWidget(m_pSend);
    buttons->addWidget(exit);
    grid->addLayout(buttons, 2, 0, 1, 3);

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_pSend, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Both edits are still empty here, so the title and Send start disabled.
    UpdateControls();
}

// Works out the enabled states again on showing, so text put into the edits beforehand is taken
// into account.
void CSendRingtoneFileDlg::showEvent(QShowEvent* event) {
    UpdateControls();
    QDialog::showEvent(event);
}

void CSendRingtoneFileDlg::UpdateControls() {
    m_pSend->setEnabled(!m_pTitleEdit->text().isEmpty());
    m_pTitleEdit->setEnabled(!m_pPathEdit->text().isEmpty());
}

// The case with both formats must be tested first, or the single-format tests would catch it. MIDI
// is offered only when MP3 is allowed alone or when neither format is.
std::string CSendRingtoneFileDlg::BrowseFilter() const {
    if (m_bMP3Allowed && m_bMMFAllowed)
        return "MP3 Files & MMF Files (*.mp3;*.mmf)|*.mp3;*.mmf||";
    if (m_bMP3Allowed)
        return "Midi & MP3 Files (*.mid;*.mp3)|*.mid;*.mp3||";
    if (m_bMMFAllowed)
        return "MMF Files (*.mmf)|*.mmf||";
    return "Midi Files (*.mid)|*.mid||";
}

// The comparison ignores case, so "A.MP3" is an MP3. Any other extension, or none, counts as MIDI.
int CSendRingtoneFileDlg::KindOfPath(const std::string& path) {
    const std::string ext = vxfs::FileExtension(path);
    if (vxfs::EqualsNoCase(ext, ".mp3"))
        return kindMp3;
    if (vxfs::EqualsNoCase(ext, ".mmf"))
        return kindMmf;
    return kindMidi;
}

void CSendRingtoneFileDlg::OnBrowse() {
    // An empty m_openFile behaves like a cancelled dialog: edits and kind stay as they were.
    const std::optional<std::string> path = m_openFile ? m_openFile(this, BrowseFilter()) : std::nullopt;
    if (!path)
        return;
    const QString qpath = QFile::decodeName(QByteArray::fromStdString(*path));
    // Drops only the last extension: "my.song.mid" gives the title "my.song".
    const QString title = QFileInfo(qpath).completeBaseName();
    m_pPathEdit->setText(qpath);
    m_pTitleEdit->setText(title);
    m_pTitleEdit->setEnabled(!title.isEmpty());
    m_nKind = KindOfPath(*path);
    m_pSend->setEnabled(true);
}

void CSendRingtoneFileDlg::OnSend() {
    // The title starts as the file's name: one the phone cannot hold is for the user to mend.
    const auto title = vxtext::TakeTyped(m_pTitleEdit->text(), *m_pTitleEdit);
    // With no usable title the dialog stays open and the result members keep their old values.
    if (!title)
        return;
    // encodeName reverses the decodeName in OnBrowse, giving back the path in the file system's
    // own encoding.
    m_strPath = QFile::encodeName(m_pPathEdit->text()).toStdString();
    m_strTitle = *title;
    accept();
}
