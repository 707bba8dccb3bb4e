#pragma once
// The file dialog of the mail export: a save dialog with two extra choices, the separator
// ("Format to Save") and the folders ("Subject to Save"), kept in the profile section
// "Export" as "Style" and "TargetBox".

#include "vxext/MyFileDialog.h"

class CProfile;

class CExportFileDialog : public CMyFileDialog {
public:
    static constexpr int IDC_COMMA = 2073;
    static constexpr int IDC_TAB = 2075;
    static constexpr int IDC_SELECTED_FOLDER = 2074;
    static constexpr int IDC_ALL_FOLDERS = 2072;

    // Title "Export Mail Data"; style and target start from the profile (0 each when none).
    CExportFileDialog(bool bOpenFileDialog, const std::string& defExt, const std::string& fileName, unsigned flags,
                      const std::string& filter, QWidget* parent, CProfile* profile);

    // On IDOK the choices are written back to the profile.
    int DoModal();

    int m_nStyle = 0;   // 0 comma-separated, 1 tab-separated
    int m_nTarget = 0;  // 0 the selected folder, 1 all folders

protected:
    void CustomizeQtDialog(QFileDialog& dlg) override;

private:
    CProfile* m_pProfile;
};

namespace mailtools {
// The CSV export's file dialog as the main window builds it: default extension "csv",
// overwrite prompt, hidden read-only box, sizable, the CSV filter.
CExportFileDialog MakeCsvExportDialog(QWidget* parent, CProfile* profile);
} // namespace mailtools
