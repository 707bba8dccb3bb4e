/*
 * Provides the panes in which a user picks an instrument, a percussion sound or a wave assignment
 * and hears it. Each pane owns a score editor holding a short preview song. A change of selection
 * first rewrites that song or its track settings and then calls SetListening with the remembered
 * state, so the sound restarts if listening is on and stays silent if not. Controls are created in
 * OnInitDialog, not in the constructors, so code that can run earlier checks m_pList for null.
 */
#include "ringtone/ListeningPanes.h"

#include "core/FileUtil.h"
#include "ringtone/ControlStrings.h"
#include "ringtone/InstrumentTables.h"
#include "ringtone/ListSelect.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/ToneNames.h"
#include "ringtone/Track.h"
#include "ringtone/WaveAssignList.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/QtText.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace listeningpane {

constexpr unsigned kToneColumn = 10057;
constexpr unsigned kPercussionColumn = 10058;
constexpr int kSixteenth = 9;
constexpr int kWhole = 1;
constexpr int kPercussionInstrument = -1;
constexpr int kAudioInstrument = -2;

QLabel* MakeStatic(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetControlId(label, id);
    return label;
}

} // namespace listeningpane

using namespace listeningpane;

// --- Listening pane base ---

CListeningPaneDlg::CListeningPaneDlg(QWidget* parent)
    : CResizeDlgBase(parent), m_pEditor(std::make_unique<CScoreEditor>())
{
    // A borderless child, not a window of its own.
    setWindowFlags(Qt::Widget);
    setSizeGripEnabled(false);
    // Gives the percussion and audio previews a track to write their notes to; the melody pane
    // loads a song file instead.
    m_pEditor->AddTrack(CScoreEditor::kDefaultInstrument, CScoreEditor::kDefaultVolume, {});
}

CListeningPaneDlg::~CListeningPaneDlg()
{
    // Playback must end while the editor and its song still exist.
    m_pEditor->StopPlayback();
}

void CListeningPaneDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();  // on to the parent dialog: its OK and Cancel, not the pane's own closing
        return;
    default:
        CResizeDlgBase::keyPressEvent(event);
    }
}

// The state is stored even when nothing changes, because the selection handlers pass m_bListening
// back in to restart playback with the new content.
void CListeningPaneDlg::SetListening(bool on)
{
    m_bListening = on;
    if (on)
        m_pEditor->Play(false);
    else
        m_pEditor->StopPlayback();
}

// Empties the tracks but keeps them, so their number stays the same. Deletion works on the current
// track and its selection, hence the order: select the track, select from its last position back
// to 0, delete. Tracks without notes are skipped.
void CListeningPaneDlg::ClearAllTracks()
{
    for (int i = 0; i < m_pEditor->Song().GetSize(); ++i) {
        CTrack* track = m_pEditor->SelectTrack(i);
        if (!track || track->GetNoteCount() == 0)
            continue;
        m_pEditor->SetSelection(track->GetNoteCount(), 0);
        m_pEditor->DeleteSelection();
    }
}

// --- Melody instruments ---

CMelodyInstrumentPane::CMelodyInstrumentPane(int instrument, int volume, QWidget* parent)
    : CListeningPaneDlg(parent), m_nInstrument(instrument < 0 ? 0 : instrument), m_nVolume(volume)
{
    SetControlId(this, IDD);
    std::string folder = vxfs::ProgramFolder();
    // Trailing slashes go because the path added below begins with one; the size test keeps a bare
    // root folder from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_pEditor->Load(folder + "/Ringtone/sounds/InstListeningStd.vxm", false);
}

void CMelodyInstrumentPane::OnInitDialog()
{
    // The list doubles as the mark that the controls exist, so a repeated call does nothing.
    if (m_pList)
        return;
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 104, 118);
    m_pList = new QListWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    du.Place(m_pList, 0, 0, 104, 118);
    AddCtrl(m_pList, kRightWhole | kBottomFollows);

    // Repainting is held back while the 128 names are added, so the list is drawn once and not
    // after each item.
    m_pList->setUpdatesEnabled(false);
    for (int program = 0; program < GetInstrumentCount(); ++program)
        m_pList->addItem(Cp932ToQString(GetInstrumentName(program)));
    m_pList->setUpdatesEnabled(true);
    // The row is set before the signal is connected, so opening the pane does not run
    // OnSelectionChanged. That is why Apply is called directly.
    m_pList->setCurrentRow(m_nInstrument);
    Apply();

    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
    // A double click chooses the instrument and closes the dialog with OK.
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] {
        // The pane is itself a dialog but only a child; window() reaches the top-level dialog
        // around it, which is the one to accept.
        if (auto* dlg = qobject_cast<QDialog*>(window()))
            dlg->accept();
    });
}

// Gives every track of the loaded song the same instrument and volume, so the whole tune is heard
// in the chosen sound. It does not start or restart playback.
void CMelodyInstrumentPane::Apply()
{
    for (int i = 0; i < m_pEditor->Song().GetSize(); ++i) {
        m_pEditor->SelectTrack(i);
        m_pEditor->SetTrackProperties(m_nInstrument, m_nVolume, {});
    }
}

void CMelodyInstrumentPane::OnSelectionChanged()
{
    // With no current row the previous instrument stays in force, so m_nInstrument never becomes
    // -1.
    if (m_pList->currentRow() >= 0)
        m_nInstrument = m_pList->currentRow();
    Apply();
    SetListening(m_bListening);
}

void CMelodyInstrumentPane::SetVolume(int volume)
{
    m_nVolume = volume;
    Apply();
}

// --- Percussion ---

CPercussionPane::CPercussionPane(int volume, QWidget* parent) : CListeningPaneDlg(parent), m_nVolume(volume)
{
    SetControlId(this, IDD);
}

void CPercussionPane::OnInitDialog()
{
    if (m_pList)
        return;
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 160, 196);
    QLabel* text = MakeStatic(this, IDC_TEXT,
                              "By assigning Percussion to the track, the following percussion instruments will "
                              "sound depending on the tone.");
    du.Place(text, 0, 0, 160, 26);
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setItemsExpandable(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);  // the full row is selected
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->header()->setSectionsClickable(false);
    m_pList->setColumnCount(0);
    du.Place(m_pList, 0, 28, 160, 168);
    AddCtrl(text, kRightWhole);
    AddCtrl(m_pList, kRightWhole | kBottomFollows);
    Fill();
    // The signal also comes when the selection is cleared, for instance by refilling the list; the
    // guard then leaves preview and playback as they are.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (GetSelectedIndex(*m_pList) < 0)
            return;
        RebuildPreview();
        SetListening(m_bListening);
    });
}

void CPercussionPane::Fill()
{
    m_pList->setUpdatesEnabled(false);
    m_pList->clear();
    // clear() removes the items but keeps the header, so the labels are needed just once. Setting
    // them also creates the two columns.
    if (m_pList->columnCount() < 2)
        m_pList->setHeaderLabels(
            {Cp932ToQString(ControlText(kToneColumn)), Cp932ToQString(ControlText(kPercussionColumn))});
    // Items are added in table order and the list is not sorted, so a selected row can be used
    // directly as the index for GetPercussionKey.
    for (int row = 0; row < GetPercussionKeyCount(); ++row) {
        auto* item = new QTreeWidgetItem(m_pList);
        item->setText(0, Cp932ToQString(FormatToneName(GetPercussionKey(row))));
        item->setText(1, Cp932ToQString(GetPercussionKeyName(row)));
    }
    for (int c = 0; c < m_pList->columnCount(); ++c)
        m_pList->resizeColumnToContents(c);
    m_pList->setUpdatesEnabled(true);
}

void CPercussionPane::SetVolume(int volume)
{
    m_nVolume = volume;
    RebuildPreview();
}

// Rewrites the preview as three strokes of the selected key, each followed by a sixteenth rest.
// Row 10, for example, gives key 37, rest, three times over. Without a list or a selection the
// track stays empty but still receives instrument and volume, so SetVolume may be called before
// OnInitDialog.
void CPercussionPane::RebuildPreview()
{
    ClearAllTracks();
    // InsertNote takes no length, so the length mode has to be set before the notes go in.
    m_pEditor->SetLengthMode(kSixteenth);
    const CTrack* track = m_pEditor->GetCurTrackPtr();
    if (!track)
        return;
    m_pEditor->SetTrackProperties(kPercussionInstrument, m_nVolume, track->m_waves);
    const int row = m_pList ? GetSelectedIndex(*m_pList) : -1;
    if (row < 0)
        return;
    // Keys below the note range are refused by the editor: only the rests remain.
    const int key = GetPercussionKey(row);
    for (int i = 0; i < 3; ++i) {
        m_pEditor->InsertNote(key);
        m_pEditor->InsertRest(kSixteenth);
    }
}

// --- Audio track ---

CAudioTrackPane::CAudioTrackPane(const CWaveEntryArray& waves, QWidget* parent)
    : CListeningPaneDlg(parent), m_waves(waves)
{
    SetControlId(this, IDD);
}

void CAudioTrackPane::OnInitDialog()
{
    if (m_pList)
        return;
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 176, 204);
    QLabel* text = MakeStatic(this, IDC_TEXT,
                              "By assigning track Audio Track to the track, the specified WAVE file data will sound "
                              "depending on the tone.\nYou can only assign Audio Track to one track.\nAll other "
                              "settings of Audio Track will be canceled.");
    du.Place(text, 0, 0, 176, 42);
    m_pList = new CWaveAssignList(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->header()->setSectionsClickable(false);
    du.Place(m_pList, 0, 44, 176, 84);
    QLabel* note = MakeStatic(this, IDC_NOTE,
                              "To specify WAVE data, press [Change Assignment] button and select WAVE file.\nYou can "
                              "only assign the file with 8kHz or 4kHz sampling rate in 16 bits monaural format.\nYou "
                              "cannot mix the file with 8kHz sampling rate and the one with 4kHz sampling rate.");
    du.Place(note, 0, 130, 176, 52);
    auto* change = new QPushButton(QStringLiteral("Change Assignment"), this);
    SetControlId(change, IDC_CHANGE);
    du.Place(change, 0, 188, 84, 14);
    // Push buttons in a dialog are auto-default in Qt, so Enter could trigger this one in place of
    // the dialog's OK.
    change->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel Assignment"), this);
    cancel->setAutoDefault(false);
    SetControlId(cancel, IDC_CANCEL_ASSIGN);
    du.Place(cancel, 90, 188, 84, 14);
    AddCtrl(text, kRightWhole);
    AddCtrl(note, kTopFollows | kBottomFollows | kRightWhole);
    AddCtrl(m_pList, kRightWhole | kBottomFollows);
    AddCtrl(change, kTopFollows | kBottomFollows);
    AddCtrl(cancel, kTopFollows | kBottomFollows);
    m_pList->Fill(m_waves);

    // "Change Assignment" and a double click in the list have no action.
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancelAssignment(); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_pList->GetSelectedIndex() < 0)
            return;
        RebuildPreview();
        SetListening(m_bListening);
    });
}

// Removes the wave of the selected row, then refills the list and rebuilds the preview so that
// both match m_waves. Without a selection it only beeps.
void CAudioTrackPane::OnCancelAssignment()
{
    const int row = m_pList ? m_pList->GetSelectedIndex() : -1;
    if (row < 0) {
        QApplication::beep();
        return;
    }
    // Entries are found by tone, not by row, because the list also has rows without an entry; for
    // those the search gives a negative index and nothing is erased.
    const int entry = m_waves.FindTone(uint32_t(GetAudioTone(row)));
    if (entry >= 0)
        m_waves.erase(m_waves.begin() + entry);
    m_pList->Fill(m_waves);
    RebuildPreview();
    SetListening(m_bListening);
}

// Writes one whole note at the tone of the selected row, after handing the current waves to the
// track. The track keeps its own volume, since this pane has no volume setting.
void CAudioTrackPane::RebuildPreview()
{
    ClearAllTracks();
    m_pEditor->SetLengthMode(kWhole);
    const CTrack* track = m_pEditor->GetCurTrackPtr();
    if (!track)
        return;
    m_pEditor->SetTrackProperties(kAudioInstrument, track->m_nVolume, m_waves);
    const int row = m_pList ? m_pList->GetSelectedIndex() : -1;
    if (row >= 0)
        m_pEditor->InsertNote(GetAudioTone(row));
}
