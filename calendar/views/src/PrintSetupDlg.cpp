/*
 * Lets the user pick a printer, paper size and orientation, starting from the state of a given
 * QPrinter. The constructor only reads that printer; nothing is written until the caller passes a
 * printer to ApplyTo, which it should do after the dialog is accepted. Each combo box entry
 * carries its real value as item data, so ApplyTo works from printer names and page size ids and
 * not from the texts shown.
 */
#include "calendarviews/PrintSetupDlg.h"

#include <QtGui/QPageSize>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The paper sizes offered when the printer names none.
constexpr QPageSize::PageSizeId kCommonPapers[] = {QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
                                                   QPageSize::A3, QPageSize::A5,     QPageSize::B5,
                                                   QPageSize::JisB5};

} // namespace

CPrintSetupDlg::CPrintSetupDlg(const QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_pPrinters(new QComboBox(this)), m_pPapers(new QComboBox(this)),
      m_pPortrait(new QRadioButton(QStringLiteral("P&ortrait"), this)),
      m_pLandscape(new QRadioButton(QStringLiteral("L&andscape"), this))
{
    setWindowTitle(QStringLiteral("Print Setup"));
    // Item data: the printer name; empty for a PDF file.
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        m_pPrinters->addItem(name, name);
    m_pPrinters->addItem(QStringLiteral("Print to File (PDF)"), QString());
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const int current = m_pPrinters->findData(toFile ? QString() : printer.printerName());
    // A printer that is no longer installed is not found, and the choice falls back to the last
    // entry, the PDF one. With two printers the count is 3, so index 2 is selected.
    m_pPrinters->setCurrentIndex(current >= 0 ? current : m_pPrinters->count() - 1);

    const QPageSize chosen = printer.pageLayout().pageSize();
    for (QPageSize::PageSizeId id : kCommonPapers)
        m_pPapers->addItem(QPageSize::name(id), int(id));
    int paper = m_pPapers->findData(int(chosen.id()));
    // A size outside the common table is added at the end, so the printer's current paper can
    // still be shown as selected.
    if (paper < 0) {
        m_pPapers->addItem(chosen.name(), int(chosen.id()));
        paper = m_pPapers->count() - 1;
    }
    m_pPapers->setCurrentIndex(paper);

    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    m_pLandscape->setChecked(landscape);
    m_pPortrait->setChecked(!landscape);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_pPrinters);
    form->addRow(QStringLiteral("Si&ze:"), m_pPapers);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* radios = new QHBoxLayout(orientation);
    radios->addWidget(m_pPortrait);
    radios->addWidget(m_pLandscape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(orientation);
    layout->addWidget(buttons);
}

void CPrintSetupDlg::ApplyTo(QPrinter& printer) const
{
    const QString name = m_pPrinters->currentData().toString();
    if (name.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        // The format must be set before the name: when QPrinter leaves PDF output for the native
        // format it takes the default printer, which would replace a name set earlier.
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
    }
    // Paper and orientation go last, so they apply to the output chosen above.
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(m_pPapers->currentData().toInt())));
    printer.setPageOrientation(m_pLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
}
