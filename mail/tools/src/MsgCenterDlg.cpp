/*
 * Edits a list of mail centers in a one-column tree whose rows are a working copy; the
 * CMsgCenterList given by the caller changes only in accept(). A label edited in place goes from
 * the delegate to OnEndLabelEdit, which may ask before it lets the row change. The first
 * kBuiltInCount rows can be reset but not deleted, the later ones deleted but not reset. Rows show
 * Unicode text, while the list and the checks use code-page bytes.
 */
#include "mailtools/MsgCenterDlg.h"

#include "mailtools/AddressDialogs.h"
#include "mailtools/MsgCenterList.h"
#include "mailtools/SpecCharPicker.h"

#include "core/CodePage.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/Cp932Text.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

// Takes the text between the first '(' and the next parenthesis of either kind, or the end of the
// text. "Center (0123)" and "Center (0123" both give "0123", "((1)" gives an empty result.
// Scanning single bytes works because the second byte of a code page 932 character is never below
// 0x40, so it cannot look like a parenthesis.
std::string ExtractCenterNumber(std::string_view text)
{
    const size_t open = text.find('(');
    if (open == std::string_view::npos)
        return {};
    const std::string_view rest = text.substr(open + 1);
    return std::string(rest.substr(0, rest.find_first_of("()")));
}

bool IsValidCenter(std::string_view text)
{
    const std::string number = ExtractCenterNumber(text);
    // The test for empty is needed because all_of is true for an empty range. "(12-34)" fails on
    // the hyphen.
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace mailtools {

void AddMsgCenterStrings(CStringTable& t)
{
    t.Add(CMsgCenterDlg::IDS_COLUMN, "List of Centers");
    t.Add(CMsgCenterDlg::IDS_NEW_CENTER, "New center (0000)");
    t.Add(CMsgCenterDlg::IDS_NOT_IN_PARENTHESES, "Center phone number is not in parentheses.  Register now?");
}

} // namespace mailtools

namespace {

QString CenterText(const std::string& cp932Text) { return QString::fromStdString(cp932::ToUtf8(cp932Text)); }

// Hands the edited label to the dialog instead of storing it.
class CenterLabelDelegate : public QStyledItemDelegate {
public:
    // The dialog is the parent and so deletes the delegate; setItemDelegate does not take
    // ownership.
    CenterLabelDelegate(CMsgCenterDlg* dlg) : QStyledItemDelegate(dlg), m_pDlg(dlg) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // A label the code page cannot hold is refused, naming the characters; the row keeps
        // its text.
        std::string text;
        // The base class is not called, so the model changes only if OnEndLabelEdit sets the text.
        // The tree is flat, so the index row is also the top-level item number.
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && vxtext::ToCp932OrRefuse(edit->text(), text, m_pDlg, nullptr))
            m_pDlg->OnEndLabelEdit(index.row(), text);
    }

private:
    CMsgCenterDlg* m_pDlg;
};

QPushButton* CenterButton(QWidget* parent, int id, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    // Push buttons in a dialog are auto-default otherwise, and Enter could then trigger one of
    // these instead of OK.
    b->setAutoDefault(false);
    SetControlId(b, id);
    return b;
}

} // namespace

CMsgCenterDlg::CMsgCenterDlg(CMsgCenterList& list, QWidget* parent) : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("Edit Mail Center"));
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setColumnCount(1);
    m_pList->setHeaderLabels({CenterText(LoadStringId(IDS_COLUMN))});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_pList->setItemDelegate(new CenterLabelDelegate(this));
    m_pAdd = CenterButton(this, IDC_ADD, "&Add");
    m_pEdit = CenterButton(this, IDC_EDIT, "&Edit");
    m_pDelete = CenterButton(this, IDC_DELETE, "&Delete");
    m_pReset = CenterButton(this, IDC_RESET, "&Reset");
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_pAdd, m_pEdit, m_pDelete, m_pReset})
        side->addWidget(b);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_pList, 1);
    row->addLayout(side);
    auto* top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addWidget(box);
    connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_pEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_pReset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(box, &QDialogButtonBox::accepted, this, &CMsgCenterDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (int i = 0; i < m_list.GetCenterCount(); ++i) {
        auto* item = new QTreeWidgetItem(QStringList{CenterText(m_list.GetCenter(i))});
        // Tree items are not editable by default, and without this flag editItem would not open an
        // editor.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_pList->addTopLevelItem(item);
    }
    SelectListItem(m_pList, m_list.GetSelIndex());
    m_pList->resizeColumnToContents(0);
    // Connected after the rows are filled and the first one is selected, so the button states are
    // set once by the direct call that follows.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
    resize(480, 360);
}

int CMsgCenterDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> sel = m_pList->selectedItems();
    // Without a selection the result is -1, which the callers treat as no row.
    return sel.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(sel.front());
}

std::string CMsgCenterDlg::RowText(int row) const
{
    const QTreeWidgetItem* item = m_pList->topLevelItem(row);
    return item ? cp932::FromUtf8(item->text(0).toStdString()) : std::string();
}

void CMsgCenterDlg::UpdateButtons()
{
    const int sel = SelectedRow();
    m_pAdd->setEnabled(m_pList->topLevelItemCount() < CMsgCenterList::kMaxCenters);
    m_pEdit->setEnabled(sel >= 0);
    // Compares with the number of built-in rows, so -1 for no selection disables the button too.
    m_pDelete->setEnabled(sel >= CMsgCenterList::kBuiltInCount);
    m_pReset->setEnabled(sel >= 0 && sel < CMsgCenterList::kBuiltInCount);
}

void CMsgCenterDlg::OnAdd()
{
    // The same limit that disables the Add button is checked again here, so a direct call cannot
    // exceed it either.
    if (m_pList->topLevelItemCount() >= CMsgCenterList::kMaxCenters) {
        mailtools::Beep();
        return;
    }
    auto* item = new QTreeWidgetItem(QStringList{CenterText(LoadStringId(IDS_NEW_CENTER))});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_pList->addTopLevelItem(item);
    SelectListItem(m_pList, m_pList->topLevelItemCount() - 1);
    m_pList->setFocus();
    // The editor opens only in a visible dialog; otherwise the new row simply keeps its initial
    // text.
    if (isVisible())
        m_pList->editItem(item, 0);
    UpdateButtons();
}

void CMsgCenterDlg::OnEdit()
{
    // With nothing selected the row is -1, for which topLevelItem returns null.
    if (QTreeWidgetItem* item = m_pList->topLevelItem(SelectedRow()); item && isVisible())
        m_pList->editItem(item, 0);
}

void CMsgCenterDlg::OnDelete()
{
    const int sel = SelectedRow();
    if (sel < CMsgCenterList::kBuiltInCount) {
        mailtools::Beep();
        return;
    }
    // takeTopLevelItem removes the row and passes ownership to the caller, so it has to be deleted
    // here.
    delete m_pList->takeTopLevelItem(sel);
    // Selects the row that moved up into the gap, or the new last row. Deleting row 5 of six
    // leaves five rows, and min(5, 4) selects row 4.
    SelectListItem(m_pList, std::min(sel, m_pList->topLevelItemCount() - 1));
    UpdateButtons();
}

void CMsgCenterDlg::OnReset()
{
    const int sel = SelectedRow();
    if (sel < 0 || sel >= CMsgCenterList::kBuiltInCount) {
        mailtools::Beep();
        return;
    }
    // Sets the text directly, without the delegate and its question. Like the other edits, it
    // reaches the list only through accept().
    m_pList->topLevelItem(sel)->setText(0, CenterText(CMsgCenterList::GetBuiltInCenter(sel)));
}

void CMsgCenterDlg::OnEndLabelEdit(int row, const std::string& text)
{
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (!item)
        return;
    // The question appears only when the label has no purely numeric center number. Yes stores the
    // label all the same; any other answer leaves the row's old text.
    if (IsValidCenter(text) || VxMessageBox(IDS_NOT_IN_PARENTHESES, MB_YESNO | MB_ICONQUESTION, this) == IDYES)
        item->setText(0, CenterText(text));
}

void CMsgCenterDlg::accept()
{
    const int sel = SelectedRow();
    // SetCenters needs a selected center as well as the texts, so the dialog stays open until a
    // row is selected.
    if (sel < 0) {
        mailtools::Beep();
        return;
    }
    std::vector<std::string> texts;
    // Row order becomes list order. New rows go to the end and built-in rows cannot be deleted, so
    // the built-in centers keep their positions at the front.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        texts.push_back(RowText(i));
    m_list.SetCenters(texts, sel);
    QDialog::accept();
}
