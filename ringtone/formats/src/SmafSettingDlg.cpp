/*
 * Two modal dialogs edit the SMAF export settings: one picks the copy status, and its "Other
 * Settings" button opens the other, which marks the tracks that get four operators. Callers put
 * the current values into the members, call DoModal and read the members back after IDOK. Each
 * DoModal loads the controls from the members before showing, and accept copies the controls back.
 * The widgets are created on the first run and reused afterwards.
 */
#include "ringtone/SmafSettingDlg.h"

#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <iterator>

namespace smafdlg {

// Combo entries in order, with the copy status each one stands for.
struct CopyStatusEntry {
    unsigned stringId;
    const char* text;
    std::uint32_t status;
};
// An entry's position here is also its combo index, so reordering the rows changes both lookups
// together.
constexpr CopyStatusEntry kCopyStatusEntries[] = {
    {IDS_SMAF_NO_SAVE_NO_TRANSFER, "Unable to save, Unable to transfer", 3},
    {IDS_SMAF_SAVE_NO_TRANSFER, "Able to save, Unable to transfer", 1},
    {IDS_SMAF_SAVE_TRANSFER, "Able to save, Able to transfer", 0},
};
constexpr int kCopyStatusEntryCount = int(std::size(kCopyStatusEntries));

constexpr const char* kOperatorHelp =
    "Specify [Number of Operators] to assign to each FM synthesized instrument.\n"
    "Check box for the track to assign operator to.";
constexpr const char* kOperatorNoteTotal =
    "Note: There are 32 operators in all. Every track uses 2; a track with 4 operators uses 2 more.";
constexpr const char* kOperatorNoteExcess =
    "Note: Checked tracks get 4 operators from Track 1 on; once all 32 are in use, the rest keep 2.";

// The dialog becomes the button's parent and so owns it. Position and width are in dialog units,
// with a fixed height of 14.
QPushButton* AddButton(QDialog* dlg, const CDialogUnits& du, const char* text, int id, int x, int y, int cx)
{
    auto* button = new QPushButton(QString::fromLatin1(text), dlg);
    SetControlId(button, id);
    du.Place(button, x, y, cx, 14);
    return button;
}

} // namespace smafdlg

// --- 509 -------------------------------------------------------------------------------

CSmafOperatorDlg::CSmafOperatorDlg(const std::uint8_t* pFlags, QWidget* parent) : QDialog(parent)
{
    SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("Set SMAF Operator"));
    // Null leaves the flags at their initial values; otherwise kTracks bytes are read, and any
    // nonzero one is stored as 1.
    if (pFlags)
        for (int i = 0; i < kTracks; ++i)
            m_bFourOp[size_t(i)] = pFlags[i] ? 1 : 0;
}

void CSmafOperatorDlg::OnInitDialog()
{
    // A first box means the widgets exist already, so only the ticks are brought back in line with
    // the flags. Building again would lay a second set over the first.
    if (m_pBoxes[0]) {
        for (int i = 0; i < kTracks; ++i)
            m_pBoxes[size_t(i)]->setChecked(m_bFourOp[size_t(i)] != 0);
        return;
    }
    // 228 x 160 dialog units: the help text, four rows of four boxes, the two notes, buttons.
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 228, 160);
    setFixedSize(size());

    auto* help = new QLabel(QString::fromLatin1(smafdlg::kOperatorHelp), this);
    help->setWordWrap(true);
    du.Place(help, 7, 7, 214, 28);

    for (int i = 0; i < kTracks; ++i) {
        auto* box = new QCheckBox(QStringLiteral("Track %1").arg(i + 1), this);
        // Ids run on from IDC_TRACK1, so kTracks consecutive values must stay reserved for the
        // boxes.
        SetControlId(box, IDC_TRACK1 + i);
        // Four boxes to a row: for i = 6, "Track 7", column 2 and row 1 give x = 14 + 104 = 118
        // and y = 40 + 13 = 53.
        du.Place(box, 14 + (i % 4) * 52, 40 + (i / 4) * 13, 48, 10);
        box->setChecked(m_bFourOp[size_t(i)] != 0);
        m_pBoxes[size_t(i)] = box;
    }

    auto* noteTotal = new QLabel(QString::fromLatin1(smafdlg::kOperatorNoteTotal), this);
    noteTotal->setWordWrap(true);
    du.Place(noteTotal, 7, 97, 214, 18);
    auto* noteExcess = new QLabel(QString::fromLatin1(smafdlg::kOperatorNoteExcess), this);
    noteExcess->setWordWrap(true);
    du.Place(noteExcess, 7, 117, 214, 18);

    QPushButton* ok = smafdlg::AddButton(this, du, "OK", IDOK, 117, 140, 50);
    ok->setDefault(true);
    QPushButton* cancel = smafdlg::AddButton(this, du, "Cancel", IDCANCEL, 171, 140, 50);
    connect(ok, &QPushButton::clicked, this, &CSmafOperatorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSmafOperatorDlg::reject);
}

int CSmafOperatorDlg::DoModal()
{
    // Runs before each exec, so ticks left over from a cancelled run are replaced by the stored
    // flags.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// The only place where ticks reach m_bFourOp, so Cancel leaves the flags alone. The boxes must
// exist, which DoModal sees to.
void CSmafOperatorDlg::accept()
{
    for (int i = 0; i < kTracks; ++i)
        m_bFourOp[size_t(i)] = m_pBoxes[size_t(i)]->isChecked() ? 1 : 0;
    QDialog::accept();
}

// --- 514 -------------------------------------------------------------------------------

CSmafSettingDlg::CSmafSettingDlg(QWidget* parent) : QDialog(parent)
{
    SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("Set SMAF"));
}

// Gives the combo index for a status: 3 is entry 0, 1 is entry 1 and 0 is entry 2. Any other
// status, such as 2, gives -1.
int CSmafSettingDlg::EntryOfCopyStatus(std::uint32_t status)
{
    for (int i = 0; i < smafdlg::kCopyStatusEntryCount; ++i)
        if (smafdlg::kCopyStatusEntries[i].status == status)
            return i;
    return -1;
}

// The reverse lookup. For an index outside the table, including the combo's -1, it leaves status
// untouched, and accept depends on that.
bool CSmafSettingDlg::CopyStatusOfEntry(int entry, std::uint32_t& status)
{
    if (entry < 0 || entry >= smafdlg::kCopyStatusEntryCount)
        return false;
    status = smafdlg::kCopyStatusEntries[entry].status;
    return true;
}

void CSmafSettingDlg::OnInitDialog()
{
    // A null combo marks the first run; later runs skip the layout and only refill the list.
    if (!m_pCombo) {
        // 200 x 49 dialog units: the combo above "Other Settings", OK and Cancel.
        const CDialogUnits du = CDialogUnits::For(this);
        du.Resize(this, 200, 49);
        setFixedSize(size());

        m_pCombo = new QComboBox(this);
        SetControlId(m_pCombo, IDC_COPY_STATUS);
        du.Place(m_pCombo, 7, 7, 186, 14);

        QPushButton* other = smafdlg::AddButton(this, du, "Other Settings", IDC_OTHER_SETTINGS, 7, 28, 64);
        QPushButton* ok = smafdlg::AddButton(this, du, "OK", IDOK, 89, 28, 50);
        ok->setDefault(true);
        QPushButton* cancel = smafdlg::AddButton(this, du, "Cancel", IDCANCEL, 143, 28, 50);
        connect(other, &QPushButton::clicked, this, &CSmafSettingDlg::OnOtherSettings);
        connect(ok, &QPushButton::clicked, this, &CSmafSettingDlg::accept);
        connect(cancel, &QPushButton::clicked, this, &CSmafSettingDlg::reject);
    }
    // Clearing first keeps a second run from listing the entries twice.
    m_pCombo->clear();
    for (const smafdlg::CopyStatusEntry& entry : smafdlg::kCopyStatusEntries)
        m_pCombo->addItem(QString::fromLatin1(entry.text));
    // Set after filling, because a combo selects its first item by itself when one is added to an
    // empty list. An index of -1 removes that selection, so an unknown status shows no entry.
    m_pCombo->setCurrentIndex(EntryOfCopyStatus(m_dwCopyStatus));
    m_pCombo->setFocus();
}

int CSmafSettingDlg::DoModal()
{
    OnInitDialog();
    // Anything but acceptance, including closing the window, counts as IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSmafSettingDlg::OnOtherSettings()
{
    // The inner dialog works on its own copy of the flags, and the loop below copies them back
    // only after its OK.
    CSmafOperatorDlg dlg(m_abFourOp.data(), this);
    if (dlg.DoModal() != IDOK)
        return;
    for (int i = 0; i < kTracks; ++i)
        m_abFourOp[size_t(i)] = dlg.m_bFourOp[size_t(i)] ? 1 : 0;
}

void CSmafSettingDlg::accept()
{
    // No entry selected (the caller's status was none of 0, 1, 3): the status stays.
    CopyStatusOfEntry(m_pCombo->currentIndex(), m_dwCopyStatus);
    QDialog::accept();
}
