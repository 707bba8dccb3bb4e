/*
 * Lets the user pick a start date and a span and turns them into a first and a last date, both
 * held as YYYYMMDD numbers. The base class owns the dialog with its picker and span list, and a
 * derived class places the two controls in its layout. DoModal fills the controls, OK goes through
 * SaveValues, and the dialog closes only when a valid range came out of it. The chosen span is
 * loaded from the profile in the constructor and written back in the destructor.
 */
#include "calendarphone/DateRangeDlg.h"

#include "core/Profile.h"
#include "ui/ControlId.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

// In each row of the table either months or days is zero. A row's index is also its combo box
// index and the number stored in the profile, so reordering rows changes what a stored choice
// means.
struct DateSpanRow {
    const char* text;
    int months;
    int days;
};

// In the order of the list.
const DateSpanRow kDateSpans[CDlgOutlookImpExpBase::kSpanCount] = {
    {"1 Day", 0, 1},     {"2 Days", 0, 2},    {"3 Days", 0, 3},    {"4 Days", 0, 4},
    {"5 Days", 0, 5},    {"6 Days", 0, 6},    {"1 Week", 0, 7},    {"2 Weeks", 0, 14},
    {"3 Weeks", 0, 21},  {"4 Weeks", 0, 28},  {"1 Month", 1, 0},   {"2 Months", 2, 0},
    {"3 Months", 3, 0},  {"4 Months", 4, 0},  {"5 Months", 5, 0},  {"6 Months", 6, 0},
};

// 20240229 splits into 2024, 2 and 29. Numbers that are no calendar date, such as 0 or 20240230,
// give an invalid QDate, which ComputeRangeEnd tests for.
QDate DateOfRangeValue(int32_t value) { return QDate(value / 10000, value / 100 % 100, value % 100); }
int32_t RangeValueOfDate(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

} // namespace

std::string CDlgOutlookImpExpBase::SpanText(int index)
{
    return index >= 0 && index < kSpanCount ? kDateSpans[index].text : "";
}

// Gives no value for an invalid start date or an index outside the table. Day spans are added
// directly: 20240115 with "1 Week" gives 20240122.
std::optional<int32_t> CDlgOutlookImpExpBase::ComputeRangeEnd(int32_t start, int spanIndex)
{
    const QDate first = DateOfRangeValue(start);
    if (!first.isValid() || spanIndex < 0 || spanIndex >= kSpanCount)
        return std::nullopt;
    const DateSpanRow& span = kDateSpans[spanIndex];
    QDate end = first.addDays(span.days);
    // Each step adds the length of the month that end is in at that moment. From 20240115, "2
    // Months" adds 31 days to reach February 15, then 29 to reach March 15, and the day added
    // below makes it 20240316.
    for (int m = 0; m < span.months; ++m)
        end = end.addDays(end.daysInMonth());
    if (span.months > 0)
        end = end.addDays(1);
    return RangeValueOfDate(end);
}

CDlgOutlookImpExpBase::CDlgOutlookImpExpBase(int idd, const char* caption, std::string section, int pickerId,
                                             int spanId, const CScheduleCapability* pCapability, QWidget* parent)
    : m_pDialog(std::make_unique<QDialog>(parent)), m_strSection(std::move(section)), m_pCapability(pCapability)
{
    SetControlId(m_pDialog.get(), idd);
    m_pDialog->setWindowTitle(QString::fromUtf8(caption));
    // The picker and the span list are children of the dialog, so Qt deletes them with it and the
    // plain pointers need no cleanup.
    m_pPicker = new QDateEdit(m_pDialog.get());
    m_pPicker->setCalendarPopup(true);
    m_pPicker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    SetControlId(m_pPicker, pickerId);
    m_pSpanBox = new QComboBox(m_pDialog.get());
    SetControlId(m_pSpanBox, spanId);
    const CProfile profile(kProfileName);
    // The section parameter was moved from above, so only m_strSection may be used here. A stored
    // index outside the table falls back to the first row.
    const int stored = profile.GetProfileInt(m_strSection, "DateSpan", 0);
    m_nSpanIndex = stored >= 0 && stored < kSpanCount ? stored : 0;
}

CDlgOutlookImpExpBase::~CDlgOutlookImpExpBase()
{
    // Runs after a cancel too. The index changes in SaveValues, so a dialog left without OK writes
    // back the value it started with.
    CProfile profile(kProfileName);
    profile.WriteProfileInt(m_strSection, "DateSpan", m_nSpanIndex);
}

void CDlgOutlookImpExpBase::OnInitDialog()
{
    // The limits go in before the date, so that the preset is held to them.
    m_pPicker->setDateTimeRange(QDateTime(QDate(1900, 1, 1), QTime(0, 0)),
                                QDateTime(QDate(2999, 12, 31), QTime(23, 59, 59)));
    m_pPicker->setDate(m_presetStart.isValid() ? m_presetStart : QDate::currentDate());
    // Emptied first, because a second DoModal would otherwise append the spans again.
    m_pSpanBox->clear();
    for (int i = 0; i < kSpanCount; ++i)
        m_pSpanBox->addItem(QString::fromUtf8(kDateSpans[i].text));
    m_pSpanBox->setCurrentIndex(m_nSpanIndex);
}

bool CDlgOutlookImpExpBase::SaveValues()
{
    const int selected = m_pSpanBox->currentIndex();
    // currentIndex is -1 when nothing is selected, and that counts as the first row.
    m_nSpanIndex = selected >= 0 && selected < kSpanCount ? selected : 0;
    const int32_t start = RangeValueOfDate(m_pPicker->date());
    const auto end = ComputeRangeEnd(start, m_nSpanIndex);
    if (!end)
        return false;
    // The range members are set only once the end is known, so after a failure they keep their
    // former values.
    m_nRangeStart = start;
    m_nRangeEnd = *end;
    return true;
}

void CDlgOutlookImpExpBase::OnOK()
{
    if (SaveValues())
        m_pDialog->accept();
}

int CDlgOutlookImpExpBase::DoModal()
{
    OnInitDialog();
    // Callers get 1 for OK and 2 for anything else, not QDialog's own codes, where a rejected
    // dialog is 0.
    return m_pDialog->exec() == QDialog::Accepted ? 1 : 2;
}

CConfirmCommPutDlg::CConfirmCommPutDlg(const CScheduleCapability* pCapability, QWidget* parent)
    : CDlgOutlookImpExpBase(IDD, "Write Schedule Data to Mobile Phone", kSection, IDC_PICKER, IDC_SPAN,
                            pCapability, parent)
{
    QDialog* dlg = GetDialog();
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(new QLabel(QStringLiteral("Please set the schedule period to write"), dlg));
    auto* group = new QGroupBox(QStringLiteral("Period"), dlg);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("From:"), group), 0, 0);
    grid->addWidget(Picker(), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("To:"), group), 1, 0);
    grid->addWidget(SpanBox(), 1, 1);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    // OK goes through OnOK rather than straight to accept, which keeps the dialog open when no
    // range can be computed. Cancel rejects directly and leaves the range members alone.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    layout->addWidget(buttons);
}
