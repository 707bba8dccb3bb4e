/*
 * Lets the user choose a genre and pattern, hear the result and accept it as backing for a song.
 * Two objects carry the data: m_pEditor loads pattern files and plays, while m_pBacking holds the
 * song with its melody and receives the generated tracks. Changes of row and clicks on the play
 * buttons end in Preview, which reads the controls, loads the pattern and renders it if the melody
 * is wanted. accept loads and renders once more. OnInitDialog has to run before anything that
 * reads the controls.
 */
#include "ringtone/AutoEnsembleDlg.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ringtone/BackingArt.h"
#include "ringtone/BackingSong.h"
#include "ringtone/BackingStrings.h"
#include "ringtone/BackingStyles.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/SetKeyDlg.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "vxext/ImageListBox.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace autoensemble_detail {

constexpr const char* kSection = "MakeBacking";

// The string table's bytes are CP932 while QString takes UTF-8 here, so names pass through this
// before they reach a widget.
QString Ui(const std::string& cp932Text)
{
    return QString::fromStdString(cp932::ToUtf8(cp932Text));
}

} // namespace autoensemble_detail

// The two play choices are read from the profile now, and OnInitDialog later copies them to the
// buttons.
CAutoEnsembleDlg::CAutoEnsembleDlg(const CScoreEditor& editor, CProfile& profile, QWidget* parent)
    : QDialog(parent), m_profile(profile), m_pEditor(std::make_unique<CScoreEditor>(editor.Song())),
      m_pBacking(std::make_unique<CBackingSong>(editor.Song()))
{
    setWindowTitle(QStringLiteral("Auto Ensemble"));
    SetControlId(this, IDD);
    m_bPlayMelody = m_profile.GetProfileInt(autoensemble_detail::kSection, "PlayMelody", 0) != 0;
    m_bPlayPattern = m_profile.GetProfileInt(autoensemble_detail::kSection, "PlayPattern", 0) != 0;
}

// Saves the play choices however the dialog was closed. The values are those of the last
// TakeValues, or the ones read at construction if it never ran.
CAutoEnsembleDlg::~CAutoEnsembleDlg()
{
    m_pEditor->StopPlayback();
    m_profile.WriteProfileInt(autoensemble_detail::kSection, "PlayMelody", m_bPlayMelody ? 1 : 0);
    m_profile.WriteProfileInt(autoensemble_detail::kSection, "PlayPattern", m_bPlayPattern ? 1 : 0);
}

void CAutoEnsembleDlg::OnInitDialog()
{
    // The genre list doubles as the "already built" mark; a second pass would create and connect a
    // second set of controls.
    if (m_pGenres)
        return;
    // Template 500: 359 x 341 dialog units.
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 359, 341);
    setFixedSize(size());

    auto* banner = new QLabel(this);
    banner->setPixmap(BackingPicture(250));
    banner->setScaledContents(true);
    du.Place(banner, 7, 7, 345, 40);

    auto* genreGroup = new QGroupBox(QStringLiteral("1. Select Genre"), this);
    du.Place(genreGroup, 7, 52, 345, 122);
    m_pGenres = new CImageListBox(1, nullptr, this);
    m_pGenres->m_nDrawStyle = 1;
    m_pGenres->m_crBack = 0xFFFFFF;
    SetControlId(m_pGenres, IDC_GENRES);
    du.Place(m_pGenres, 14, 64, 331, 104);
    // Five columns of two rows.
    m_pGenres->SetMeasureItem([](const QSize& client) { return QSize(client.width() / 5, client.height() / 2); });

    auto* styleGroup = new QGroupBox(QStringLiteral("2. Select Style"), this);
    du.Place(styleGroup, 7, 179, 170, 132);
    m_pPatterns = new QListWidget(this);
    SetControlId(m_pPatterns, IDC_PATTERNS);
    m_pPatterns->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    du.Place(m_pPatterns, 14, 191, 156, 113);

    auto* addGroup = new QGroupBox(QStringLiteral("3. Add Backing"), this);
    du.Place(addGroup, 182, 179, 170, 132);
    auto* hint = new QLabel(QStringLiteral("Click OK to accept new setting."), this);
    du.Place(hint, 189, 192, 156, 10);
    m_pObbligato = new QCheckBox(QStringLiteral("Obbligato / Riff"), this);
    SetControlId(m_pObbligato, IDC_OBBLIGATO);
    du.Place(m_pObbligato, 189, 206, 156, 12);
    auto* advanced = new QPushButton(QStringLiteral("&Advanced Setting"), this);
    SetControlId(advanced, IDC_ADVANCED);
    du.Place(advanced, 189, 223, 156, 15);
    // Checkable buttons keep their pressed state, which OnPlayClicked and TakeValues read later.
    const auto pushLike = [&](int id, const char* text, int y) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setCheckable(true);
        SetControlId(b, id);
        du.Place(b, 189, y, 156, 18);
        return b;
    };
    m_pPlayMelody = pushLike(IDC_PLAY_MELODY, "Preview with current melody", 245);
    m_pPlayPattern = pushLike(IDC_PLAY_PATTERN, "&Play backing", 268);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 248, 320, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 302, 320, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CAutoEnsembleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAutoEnsembleDlg::reject);

    // Exchange in: the two play choices.
    m_pPlayMelody->setChecked(m_bPlayMelody);
    // setChecked does not emit clicked, so restoring a stored choice cannot start a preview by
    // itself.
    m_pPlayPattern->setChecked(m_bPlayPattern);
    m_pObbligato->setChecked(m_nObbligato != 0);

    m_pGenres->DeleteAllPictures();
    for (const CBackingGenre& g : BackingStyles())
        m_pGenres->AddPicture(BackingText(g.m_nNameId), BackingPicture(g.m_nBitmapId));
    m_pGenres->BuildItems();

    // Connected after the genres are filled, so that filling the list does not set off previews of
    // a half-built dialog.
    connect(m_pGenres, &QListWidget::currentRowChanged, this, [this] { OnGenreChanged(); });
    connect(m_pPatterns, &QListWidget::currentRowChanged, this, [this] { Preview(); });
    connect(m_pPlayMelody, &QPushButton::clicked, this, [this] { OnPlayClicked(m_pPlayMelody, m_pPlayPattern); });
    connect(m_pPlayPattern, &QPushButton::clicked, this, [this] { OnPlayClicked(m_pPlayPattern, m_pPlayMelody); });
    connect(advanced, &QPushButton::clicked, this, [this] { OnAdvancedSetting(); });

    // Has to stay last: the slot fills the style list and calls Preview, which reads the buttons
    // and the check box.
    m_pGenres->setCurrentRow(0);  // the genre-changed action follows
}

int CAutoEnsembleDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAutoEnsembleDlg::OnGenreChanged()
{
    const int genre = m_pGenres->currentRow();
    {
        // Clearing and reselecting would each emit currentRowChanged and load a pattern file. With
        // signals blocked, the single Preview after this block does the work once.
        const QSignalBlocker block(m_pPatterns);
        m_pPatterns->setUpdatesEnabled(false);
        m_pPatterns->clear();
        // The row is -1 when no genre is selected; the list then stays empty and TakeValues sets
        // m_nPattern to -1.
        if (genre >= 0 && size_t(genre) < BackingStyles().size())
            for (const CBackingPattern& p : BackingStyles()[size_t(genre)].m_patterns)
                m_pPatterns->addItem(autoensemble_detail::Ui(BackingText(p.m_nNameId)));
        m_pPatterns->setUpdatesEnabled(true);
        m_pPatterns->setCurrentRow(0);
    }
    Preview();
}

// The button has already toggled when this runs. Pressing one releases the other; releasing the
// pressed one leaves both up, and Preview then merely stops the sound.
void CAutoEnsembleDlg::OnPlayClicked(QPushButton* clicked, QPushButton* other)
{
    if (clicked->isChecked())
        other->setChecked(false);
    Preview();
}

// Turns list rows into the numbers stored in the style tables, which can differ. The third row of
// Ballade is row 2, but its m_nIndex is 4, and Ballade itself is row 3 with m_nGenre 4.
void CAutoEnsembleDlg::TakeValues()
{
    const int genre = m_pGenres->currentRow();
    const int pattern = m_pPatterns->currentRow();
    m_nGenre = -1;
    m_nPattern = -1;
    if (genre >= 0 && size_t(genre) < BackingStyles().size()) {
        const CBackingGenre& g = BackingStyles()[size_t(genre)];
        m_nGenre = g.m_nGenre;
        if (pattern >= 0 && size_t(pattern) < g.m_patterns.size())
            m_nPattern = g.m_patterns[size_t(pattern)].m_nIndex;
    }
    m_bPlayMelody = m_pPlayMelody->isChecked();
    m_bPlayPattern = m_pPlayPattern->isChecked();
    m_nObbligato = m_pObbligato->isChecked() ? 1 : 0;
}

// Searches by number, not by row. When nothing matches, as with -1, it falls back to the first
// pattern of the first genre, so callers get a valid reference in any case.
const CBackingPattern& CAutoEnsembleDlg::SelectedPattern() const
{
    for (const CBackingGenre& g : BackingStyles())
        if (g.m_nGenre == m_nGenre)
            for (const CBackingPattern& p : g.m_patterns)
                if (p.m_nIndex == m_nPattern)
                    return p;
    return BackingStyles().front().m_patterns.front();
}

bool CAutoEnsembleDlg::LoadSelectedPattern()
{
    std::string folder = vxfs::ProgramFolder();
    // Trailing slashes go so that the join below adds exactly one: "/opt/app//" becomes
    // "/opt/app". The size test keeps a lone "/" from being emptied.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string path = folder + "/Ringtone/pat/" + SelectedPattern().m_pszFile;
    if (m_pEditor->Load(path, false))
        return true;
    VxMessageBox(BackingText(kMissingFiles), MB_OK, this);
    return false;
}

// Playback stops before the editor's song is replaced. The result is false when both buttons are
// up or the pattern could not be loaded.
bool CAutoEnsembleDlg::Preview()
{
    const CWaitCursor wait;
    m_pEditor->StopPlayback();
    TakeValues();
    if (!m_bPlayMelody && !m_bPlayPattern)
        return false;
    if (!LoadSelectedPattern())
        return false;
    // Without the melody the editor still holds the bare pattern just loaded, and that is what
    // plays.
    if (m_bPlayMelody) {
        const CBackingPattern& row = SelectedPattern();
        // The editor's song is the pattern here, so it must be rendered before SetSong puts the
        // finished song in its place.
        m_pBacking->MakeBacking(m_pEditor->Song(), row.m_nAdjust, row.m_nMask, row.m_nFold, row.m_nCycle,
                                m_nObbligato != 0);
        m_pEditor->SetSong(*m_pBacking->Read(), false);
    }
    m_pEditor->Play(false);
    return true;
}

void CAutoEnsembleDlg::OnAdvancedSetting()
{
    m_pEditor->StopPlayback();
    // The editor may still hold a pattern from the last preview, so the real song goes in first;
    // the key dialog refers to it while open.
    m_pEditor->SetSong(*m_pBacking->Read(), false);
    CSetKeyDlg dlg(m_pEditor->Song(), this);
    if (dlg.DoModal() != IDOK)
        return;
    // No key selected: the song keeps its key, only the mode applies.
    const int key = dlg.m_nKey >= 0 && dlg.m_nKey <= 11 ? dlg.m_nKey : m_pEditor->Song().m_nKey;
    m_pEditor->SetKey(dlg.m_nMode, key);
    // CBackingSong works out its chords only in its constructor, so a changed key or mode needs a
    // new object.
    m_pBacking = std::make_unique<CBackingSong>(m_pEditor->Song());
}

// Any answer but OK returns to the dialog with playback stopped. The pattern is loaded again
// because the editor may hold a rendered song after a melody preview, or no pattern if both play
// buttons were up. The result stays in m_pBacking.
void CAutoEnsembleDlg::accept()
{
    m_pEditor->StopPlayback();
    if (VxMessageBox(BackingText(kCannotCancel), MB_OKCANCEL | MB_ICONINFORMATION, this) != IDOK)
        return;
    TakeValues();
    if (!LoadSelectedPattern())
        return;
    const CBackingPattern& row = SelectedPattern();
    m_pBacking->MakeBacking(m_pEditor->Song(), row.m_nAdjust, row.m_nMask, row.m_nFold, row.m_nCycle, m_nObbligato != 0);
    QDialog::accept();
}

// Takes the control values so that the destructor saves the current play choices even after
// Cancel.
void CAutoEnsembleDlg::reject()
{
    m_pEditor->StopPlayback();
    TakeValues();
    QDialog::reject();
}
