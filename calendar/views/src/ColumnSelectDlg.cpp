/*
 * Lets the user tick which schedule columns are shown. The list is built from the column set, and
 * the set is changed only in accept, so Cancel leaves the columns alone. The phone filter is a
 * separate setting: it decides which rows FillList creates and is stored in the profile when the
 * dialog is destroyed, after Cancel too.
 */
#include "calendarviews/ColumnSelectDlg.h"

#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/ScheduleViewStrings.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/QtText.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {
// Item data role under which a row keeps its column's index in the set.
constexpr int kColumnIndexRole = Qt::UserRole + 1;
}

CColumnSelectDlg::CColumnSelectDlg(CScheduleColumnSet* set, QWidget* parent) : QDialog(parent), m_pSet(set)
{
    // The filter is on until the user has switched it off once, as a missing entry reads as 1.
    m_bPhoneDependent =
        CProfile(CScheduleColumnSet::kProfileName).GetProfileInt(kSection, "PhoneDependent", 1) != 0;
    setWindowTitle(QStringLiteral("Item Setting"));
    SetControlId(this, IDD);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select item you want to display in the list"), this));
    auto* row = new QHBoxLayout;
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_COLUMN_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    row->addWidget(m_pList, 1);
    auto* side = new QVBoxLayout;
    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    auto* unselectAll = new QPushButton(QStringLiteral("Unselect All"), this);
    SetControlId(selectAll, IDC_SELECT_ALL);
    SetControlId(unselectAll, IDC_UNSELECT_ALL);
    side->addWidget(selectAll);
    side->addWidget(unselectAll);
    side->addStretch(1);
    row->addLayout(side);
    layout->addLayout(row, 1);
    m_pPhoneDependent = new QCheckBox(QStringLiteral("Only display the mobile phone supported items."), this);
    SetControlId(m_pPhoneDependent, IDC_PHONE_DEPENDENT);
    m_pPhoneDependent->setChecked(m_bPhoneDependent);
    layout->addWidget(m_pPhoneDependent);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    connect(selectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(unselectAll, &QPushButton::clicked, this, [this] { OnUnselectAll(); });
    // clicked reports the user's action alone, so the setChecked call above does not fill the list
    // early.
    connect(m_pPhoneDependent, &QCheckBox::clicked, this, [this] { OnPhoneDependent(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CColumnSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CColumnSelectDlg::reject);
    resize(420, 360);
    FillList();
}

CColumnSelectDlg::~CColumnSelectDlg()
{
    CProfile(CScheduleColumnSet::kProfileName).WriteProfileInt(kSection, "PhoneDependent", m_bPhoneDependent ? 1 : 0);
}

// Rebuilds the rows from the set, so ticks changed since the last fill give way to the set's
// state.
void CColumnSelectDlg::FillList()
{
    m_pList->setUpdatesEnabled(false);
    m_pList->clear();
    // clear() removes the rows but keeps the header, so the labels are set on the first fill only.
    if (m_pList->columnCount() < 2 || m_pList->headerItem()->text(0).isEmpty())
        m_pList->setHeaderLabels({Cp932ToQString(ScheduleViewString(IDS_COLDLG_TITLE)),
                                  Cp932ToQString(ScheduleViewString(IDS_COLDLG_NOTE))});
    // With a null set the loop ends at once and the list stays empty.
    for (int i = 0; m_pSet && i < m_pSet->GetCount(); ++i) {
        // Columns that are always shown offer no choice and get no row.
        if (m_pSet->IsAlwaysShown(i))
            continue;
        const bool supported = m_pSet->IsSupported(i);
        if (m_bPhoneDependent && !supported)
            continue;
        auto* item = new QTreeWidgetItem(m_pList);
        item->setText(0, Cp932ToQString(m_pSet->GetTitle(i)));
        item->setText(1, supported ? QString() : Cp932ToQString(ScheduleViewString(IDS_COLDLG_NOT_SUPPORTED)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_pSet->IsVisible(i) ? Qt::Checked : Qt::Unchecked);
        // Row and column numbers drift apart once a column is skipped: if column 0 is always
        // shown, row 0 stands for column 1. accept relies on this stored index.
        item->setData(0, kColumnIndexRole, i);
    }
    m_pList->header()->resizeSections(QHeaderView::ResizeToContents);
    m_pList->setUpdatesEnabled(true);
}

void CColumnSelectDlg::OnPhoneDependent()
{
    m_bPhoneDependent = m_pPhoneDependent->isChecked();
    FillList();
}

// Changes the listed rows only; the set follows in accept.
void CColumnSelectDlg::SetAllTicks(bool on)
{
    for (int r = 0; r < m_pList->topLevelItemCount(); ++r)
        m_pList->topLevelItem(r)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Copies the ticks of the listed rows into the set. Columns without a row need the extra pass
// below.
void CColumnSelectDlg::accept()
{
    if (m_pSet) {
        for (int r = 0; r < m_pList->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = m_pList->topLevelItem(r);
            m_pSet->SetVisible(item->data(0, kColumnIndexRole).toInt(), item->checkState(0) == Qt::Checked);
        }
        // With the filter on, unsupported columns have no row whose tick could be read, so they
        // are hidden here. Otherwise one that was visible before would stay visible.
        if (m_bPhoneDependent)
            for (int i = 0; i < m_pSet->GetCount(); ++i)
                if (!m_pSet->IsAlwaysShown(i) && !m_pSet->IsSupported(i))
                    m_pSet->SetVisible(i, false);
    }
    QDialog::accept();
}
