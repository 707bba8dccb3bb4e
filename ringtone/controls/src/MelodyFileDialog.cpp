/*
 * Extends the Qt file dialog with a panel that shows title and artist of the highlighted melody
 * and plays it. Each new highlight stops the sound, loads the file into a fresh editor and fills
 * the panel from its song. Playback also ends when the folder changes, when the dialog closes and
 * when it is destroyed. The chosen path can be read only after the dialog has been accepted.
 */
#include "ringtone/MelodyFileDialog.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "vxext/FileFilter.h"
#include "ringtone/ScoreEditor.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// Filters of the formats the preview cannot read.
constexpr const char* kNoPlayFilters[] = {
    "RTTL file (*.txt)|*.txt||",
    "Kyocera KWS Format (*.KWS)|*.KWS||",
    "iMelody Format (*.IMY)|*.IMY||",
    "eMelody Format (*.EMY)|*.EMY||",
    "Velantrix Ringtone file (*.vrt)|*.vrt||",
};

} // namespace

CMelodyFileDialog::CMelodyFileDialog(const std::string& filter, bool bSamples, int nSpecCharType, QWidget* parent)
    : QFileDialog(parent), m_pPreview(std::make_unique<CScoreEditor>()), m_bSamples(bSamples)
{
    SetControlId(this, IDD);
    // The extra panel goes into the layout of Qt's own dialog, which a native system dialog would
    // not show.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setDefaultSuffix(QStringLiteral("vxm"));
    setNameFilter(QString::fromStdString(ToQtFileFilter(filter)));
    // The whole filter string must match, including the closing bars; with any other filter, such
    // as a list of several formats, the play button stays enabled.
    for (const char* f : kNoPlayFilters)
        if (filter == f)
            m_bPlayAllowed = false;
    if (m_bSamples)
        setDirectory(QFile::decodeName(QByteArray::fromStdString(SamplesFolder())));

    // Child panel, 315 x 20 dialog units, below the standard controls.
    auto* panel = new QWidget(this);
    SetControlId(panel, IDD);
    const CDialogUnits du = CDialogUnits::For(this);
    panel->setFixedHeight(du.ToPixelsY(20));
    panel->setMinimumWidth(du.ToPixelsX(315));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_pPlayStop = new QPushButton(QStringLiteral("Play/Stop"), panel);
    SetControlId(m_pPlayStop, IDC_PLAYSTOP);
    // Keeps Enter for opening the file instead of starting the preview.
    m_pPlayStop->setAutoDefault(false);
    m_pPlayStop->setEnabled(m_bPlayAllowed);
    row->addWidget(m_pPlayStop);
    row->addSpacing(du.ToPixelsX(6));
    row->addWidget(new QLabel(QStringLiteral("Title:"), panel));
    m_pTitle = new CSpecCharEdit(nSpecCharType, panel);
    SetControlId(m_pTitle, IDC_TITLE);
    m_pTitle->setReadOnly(true);
    m_pTitle->setEnabled(false);
    m_pTitle->SetLimitText(CSpecCharEdit::kMaxLimit);
    row->addWidget(m_pTitle, 3);
    row->addSpacing(du.ToPixelsX(6));
    row->addWidget(new QLabel(QStringLiteral("Artist:"), panel));
    m_pArtist = new QLabel(panel);
    SetControlId(m_pArtist, IDC_ARTIST);
    m_pArtist->setTextFormat(Qt::PlainText);
    m_pArtist->setWordWrap(false);
    m_pArtist->setMinimumWidth(du.ToPixelsX(60));
    row->addWidget(m_pArtist, 2);
    // Adds the panel as a new last row across all columns, below whatever rows Qt has already laid
    // out.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());

    connect(m_pPlayStop, &QPushButton::clicked, this, [this] { OnPlayStop(); });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { OnFileNameChange(path); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) { OnFolderChange(); });
}

CMelodyFileDialog::~CMelodyFileDialog()
{
    m_pPreview->StopPlayback();
}

std::string CMelodyFileDialog::SamplesFolder()
{
    std::string folder = vxfs::ProgramFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/Ringtone/Samples";
}

// Translates Qt's result into the IDOK and IDCANCEL codes of Windows dialogs.
int CMelodyFileDialog::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Gives an empty string until the dialog is accepted, so a merely highlighted file is not
// reported. encodeName returns the bytes in the encoding used for file names, not always UTF-8.
std::string CMelodyFileDialog::GetPathName() const
{
    const QStringList files = selectedFiles();
    if (result() != QDialog::Accepted || files.isEmpty())
        return {};
    return QFile::encodeName(files.front()).toStdString();
}

// Accepting and rejecting both end here, so one stop covers every normal way of closing.
void CMelodyFileDialog::done(int result)
{
    m_pPreview->StopPlayback();
    QFileDialog::done(result);
}

void CMelodyFileDialog::OnFileNameChange(const QString& path)
{
    // Has to come before LoadPreview, which replaces and destroys the editor on success and
    // returns early for folders and missing files.
    m_pPreview->StopPlayback();
    LoadPreview(path);
}

void CMelodyFileDialog::OnFolderChange()
{
    m_pPreview->StopPlayback();
}

void CMelodyFileDialog::LoadPreview(const QString& path)
{
    // Cleared before the checks, so the old title and artist do not stay beside a folder or an
    // unreadable file.
    m_pTitle->SetWindowText({});
    m_pArtist->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return;
    // A fresh editor, quiet, kept only when the file loads: a failed load would otherwise
    // replace the previous song by an empty one.
    auto fresh = std::make_unique<CScoreEditor>();
    if (!fresh->Load(QFile::encodeName(path).toStdString(), false))
        return;
    m_pPreview = std::move(fresh);
    // Taken after the move, because a reference into the former editor would dangle.
    const CSong& song = m_pPreview->Song();
    m_pTitle->SetWindowText(song.m_strTitle.empty() ? std::string("No title") : song.m_strTitle);
    m_pArtist->setText(song.m_strArtist.empty() ? QStringLiteral("No artist")
                                                : QString::fromStdString(cp932::ToUtf8(song.m_strArtist)));
}

void CMelodyFileDialog::OnPlayStop()
{
    // Asks the editor and keeps no flag of its own, so the button cannot get out of step when
    // playback was stopped elsewhere, as on a folder change.
    if (m_pPreview->IsPlaying())
        m_pPreview->StopPlayback();
    else
        m_pPreview->Play(false);
}
