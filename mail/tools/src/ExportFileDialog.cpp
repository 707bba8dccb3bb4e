/*
 * Adds two pairs of radio buttons to a file save dialog and remembers the choices between runs.
 * The constructor loads both from the profile, CustomizeQtDialog binds them to the radio buttons,
 * and DoModal writes them back after OK. A null profile is allowed: the choices then are neither
 * loaded nor stored.
 */
#include "mailtools/ExportFileDialog.h"

#include "mailtools/ImportStrings.h"

#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr const char* kExportSection = "Export";

// Writes clicks straight into value through the captured reference, so value must outlive the box.
// The stored number is the button's position, not its control id: clicking the second button
// stores 1. A value other than 0 or 1 leaves both buttons unchecked.
QGroupBox* MakeExportChoice(QWidget* parent, const char* title, int id0, const char* text0, int id1,
                            const char* text1, int& value)
{
    auto* box = new QGroupBox(QString::fromLatin1(title), parent);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    const int ids[2] = {id0, id1};
    const char* texts[2] = {text0, text1};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(texts[i]), box);
        SetControlId(radio, ids[i]);
        radio->setChecked(value == i);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    QObject::connect(group, &QButtonGroup::idClicked, box, [&value](int v) { value = v; });
    return box;
}

} // namespace

CExportFileDialog::CExportFileDialog(bool bOpenFileDialog, const std::string& defExt, const std::string& fileName,
                                     unsigned flags, const std::string& filter, QWidget* parent, CProfile* profile)
    : CMyFileDialog(bOpenFileDialog, defExt, fileName, flags, filter, parent), m_pProfile(profile)
{
    SetTitle(LoadStringId(mailtools::IDS_EXPORT_TITLE));
    if (m_pProfile) {
        m_nStyle = m_pProfile->GetProfileInt(kExportSection, "Style", 0);
        m_nTarget = m_pProfile->GetProfileInt(kExportSection, "TargetBox", 0);
    }
}

void CExportFileDialog::CustomizeQtDialog(QFileDialog& dlg)
{
    auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
    // Without a grid layout the choices are not shown, and both members keep their loaded values.
    if (!grid)
        return;
    auto* extra = new QWidget(&dlg);
    auto* row = new QHBoxLayout(extra);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(MakeExportChoice(extra, "Format to Save", IDC_COMMA, "Comma - separated", IDC_TAB,
                                    "Tab - separated", m_nStyle));
    row->addWidget(MakeExportChoice(extra, "Subject to Save", IDC_SELECTED_FOLDER, "Selected folder", IDC_ALL_FOLDERS,
                                    "All Folders", m_nTarget));
    // rowCount() is the first free row: with rows 0 to 3 in use it gives 4. The widget spans the
    // full width.
    grid->addWidget(extra, grid->rowCount(), 0, 1, grid->columnCount());
}

// Clicks change the members at once, but a cancelled run leaves the profile as it was.
int CExportFileDialog::DoModal()
{
    const int result = CMyFileDialog::DoModal();
    if (result == IDOK && m_pProfile) {
        m_pProfile->WriteProfileInt(kExportSection, "Style", m_nStyle);
        m_pProfile->WriteProfileInt(kExportSection, "TargetBox", m_nTarget);
    }
    return result;
}

namespace mailtools {

CExportFileDialog MakeCsvExportDialog(QWidget* parent, CProfile* profile)
{
    return CExportFileDialog(false, "csv", {},
                             CMyFileDialog::OFN_OVERWRITEPROMPT | CMyFileDialog::OFN_HIDEREADONLY |
                                 CMyFileDialog::OFN_ENABLESIZING,
                             LoadStringId(IDS_CSV_FILE_FILTER), parent, profile);
}

} // namespace mailtools
