/*
 * Shows the song's chords bar by bar and lets the user replace them. Row i of the list stands for
 * entry i of m_chords, and a name table for the song's mode translates between codes and texts.
 * EditSelectedRows passes that table to CEditCodesDlg, reads the chosen code back and updates both
 * m_chords and the rows; OnAutoDetect recomputes them all. The edits stay in m_chords, and the
 * song itself is not changed here.
 */
#include "ringtone/ChordProgressionDlg.h"

#include "core/CodePage.h"
#include "ringtone/BackingStrings.h"
#include "ringtone/Song.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace chorddlg_detail {

// EditSelectedRows converts cell texts back to CP932 to find their code, so a name has to survive
// the trip both ways.
QString Ui(const std::string& cp932Text)
{
    return QString::fromStdString(cp932::ToUtf8(cp932Text));
}

// x is the left edge of OK; Cancel follows 54 units on, its own width of 50 plus a gap of 4. The
// slots are virtual, so a dialog's own accept override is called.
void AddOkCancel(QDialog* dlg, const CDialogUnits& du, int x, int y)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, x, y, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, x + 54, y, 50, 14);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}

} // namespace chorddlg_detail

// Mode 0 takes codes 0 to 11, any other mode 12 to 23. The text number follows from the code: 12
// gives 12697.
CChordNameTable MakeChordNameTable(int32_t mode)
{
    const int32_t first = mode == 0 ? 0 : 12;
    CChordNameTable table;
    for (int32_t code = first; code < first + 12; ++code)
        table.push_back({code, BackingText(12685 + unsigned(code))});
    return table;
}

// m_nCode is both input and result; only accept changes it, so after Cancel it still has the value
// passed in.
CEditCodesDlg::CEditCodesDlg(const CChordNameTable& table, int32_t code, QWidget* parent)
    : QDialog(parent), m_nCode(code), m_table(table)
{
    setWindowTitle(QStringLiteral("Edit Codes"));
    SetControlId(this, IDD);
}

void CEditCodesDlg::OnInitDialog()
{
    if (m_pCombo)
        return;
    // Template 508: 187 x 45 dialog units.
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 187, 45);
    setFixedSize(size());
    m_pCombo = new QComboBox(this);
    SetControlId(m_pCombo, IDC_CODES);
    du.Place(m_pCombo, 7, 7, 173, 13);
    for (const CChordName& n : m_table)
        m_pCombo->addItem(chorddlg_detail::Ui(n.m_strText));
    const auto it = std::find_if(m_table.begin(), m_table.end(), [&](const CChordName& n) { return n.m_nCode == m_nCode; });
    // An unknown code selects the first name; an empty table selects nothing.
    m_pCombo->setCurrentIndex(m_table.empty() ? -1 : it == m_table.end() ? 0 : int(it - m_table.begin()));
    chorddlg_detail::AddOkCancel(this, du, 76, 25);
}

int CEditCodesDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CEditCodesDlg::accept()
{
    // Items were added in table order, so the combo index is also the table index. With -1 the old
    // code stays.
    const int index = m_pCombo->currentIndex();
    if (index >= 0 && index < int(m_table.size()))
        m_nCode = m_table[size_t(index)].m_nCode;
    QDialog::accept();
}

CChordProgressionDlg::CChordProgressionDlg(const CSong& song, QWidget* parent)
    : QDialog(parent), m_song(song), m_chords(song), m_names(MakeChordNameTable(song.m_nMode))
{
    setWindowTitle(QStringLiteral("Set Chord Progression"));
    SetControlId(this, IDD);
}

void CChordProgressionDlg::OnInitDialog()
{
    if (m_pList)
        return;
    // Template 507: 199 x 199 dialog units.
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 199, 199);
    setFixedSize(size());

    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    du.Place(m_pList, 7, 7, 185, 146);
    m_pList->setRootIsDecorated(false);
    // Several bars can be selected and given the same chord in one go.
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({chorddlg_detail::Ui(BackingText(12709)), chorddlg_detail::Ui(BackingText(12710))});
    m_pList->header()->setStretchLastSection(false);
    m_pList->setColumnWidth(0, 80);
    m_pList->setColumnWidth(1, 60);
    // Sorting is left off, so row numbers keep matching positions in m_chords, which the edit and
    // detect steps depend on.
    for (size_t i = 0; i < m_chords.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_pList);
        item->setText(0, QString::number(i + 1));
        item->setText(1, chorddlg_detail::Ui(NameOf(m_chords[i].m_nCode)));
    }
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelectedRows(); });

    m_pKey = new QLabel(chorddlg_detail::Ui(KeyCaption(m_song.m_nKey)), this);
    SetControlId(m_pKey, IDC_KEY);
    m_pKey->setFrameShape(QFrame::Panel);
    m_pKey->setFrameShadow(QFrame::Sunken);
    du.Place(m_pKey, 7, 159, 86, 13);

    auto* edit = new QPushButton(QStringLiteral("Edit Chord"), this);
    SetControlId(edit, IDC_EDIT_CHORD);
    du.Place(edit, 98, 158, 45, 14);
    connect(edit, &QPushButton::clicked, this, [this] { EditSelectedRows(); });
    auto* detect = new QPushButton(QStringLiteral("Auto Detect"), this);
    SetControlId(detect, IDC_AUTO_DETECT);
    du.Place(detect, 147, 158, 45, 14);
    connect(detect, &QPushButton::clicked, this, [this] { OnAutoDetect(); });
    chorddlg_detail::AddOkCancel(this, du, 88, 178);
}

int CChordProgressionDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// An unknown code gives an empty text, which leaves the cell blank.
std::string CChordProgressionDlg::NameOf(int32_t code) const
{
    for (const CChordName& n : m_names)
        if (n.m_nCode == code)
            return n.m_strText;
    return {};
}

void CChordProgressionDlg::EditSelectedRows()
{
    // Rows in list order; the first one gives the current code.
    std::vector<int> rows;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->isSelected())
            rows.push_back(i);
    if (rows.empty())
        return;
    // The current code is recovered from the cell text. A blank cell matches no name and leaves 0,
    // for which the chooser starts at its first entry in either mode.
    const std::string shown = cp932::FromUtf8(m_pList->topLevelItem(rows.front())->text(1).toStdString());
    int32_t current = 0;
    for (const CChordName& n : m_names)
        if (n.m_strText == shown) {
            current = n.m_nCode;
            break;
        }
    CEditCodesDlg dlg(m_names, current, this);
    if (dlg.DoModal() != IDOK)
        return;
    const std::string text = NameOf(dlg.m_nCode);
    // Guards against a code the table does not know, which would blank the selected cells.
    if (std::none_of(m_names.begin(), m_names.end(), [&](const CChordName& n) { return n.m_nCode == dlg.m_nCode; }))
        return;
    for (int row : rows) {
        if (size_t(row) >= m_chords.size())
            continue;
        m_chords[size_t(row)] = {1, dlg.m_nCode};
        m_pList->topLevelItem(row)->setText(1, chorddlg_detail::Ui(text));
    }
}

// Asks first, because detection overwrites all chords edited by hand; any answer but Yes keeps
// them.
void CChordProgressionDlg::OnAutoDetect()
{
    if (VxMessageBox(BackingText(10076), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    m_chords.Detect(m_song);
    // Rows are neither added nor removed here, so the loop stops at the shorter of list and
    // progression.
    for (int i = 0; i < m_pList->topLevelItemCount() && size_t(i) < m_chords.size(); ++i)
        m_pList->topLevelItem(i)->setText(1, chorddlg_detail::Ui(NameOf(m_chords[size_t(i)].m_nCode)));
}
