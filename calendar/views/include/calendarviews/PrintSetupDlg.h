#pragma once
// The Print Setup dialog: printer, paper size and orientation of the printer that Print and
// Print Preview use. It works without any installed printer (printing to a PDF file then).

#include <QtWidgets/QDialog>

class QComboBox;
class QPrinter;
class QRadioButton;

class CPrintSetupDlg : public QDialog {
public:
    // Shows printer's current choices; printer is changed only by ApplyTo.
    explicit CPrintSetupDlg(const QPrinter& printer, QWidget* parent = nullptr);

    // What OK gives to the printer.
    void ApplyTo(QPrinter& printer) const;

    QComboBox* PrinterBox() const { return m_pPrinters; }
    QComboBox* PaperBox() const { return m_pPapers; }
    QRadioButton* PortraitButton() const { return m_pPortrait; }
    QRadioButton* LandscapeButton() const { return m_pLandscape; }

private:
    QComboBox* m_pPrinters;
    QComboBox* m_pPapers;
    QRadioButton* m_pPortrait;
    QRadioButton* m_pLandscape;
};
