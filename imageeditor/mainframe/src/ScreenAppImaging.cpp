// The application's services around the imaging dialogs: their texts at start-up, preparing the
// dialog control and reporting its error codes.
#include "screenmain/VxScreenApp.h"

#include "screenmain/MainFrame.h"
#include "screenview/VxScreenView.h"
#include "ui/MessageBox.h"

#include <cstdio>

namespace screenimaging {
// Takes exactly one int, which ReportImagingError supplies; a change to the placeholder must be
// matched in its snprintf call.
inline constexpr const char* kUnknownError = "Unknown error occurred\nCODE = %d";  // 10039
}

bool CVxScreenApp::LoadDialogStrings(const std::string& programFolder)
{
    CDialogStringTable table;
    ParseDialogStrings(table, programFolder + "/Screen/ScreenString.dat");
    ApplyDialogStrings(table, m_dialogTexts);
    // The host receives a pointer to m_leadDlg and two callbacks that capture this, so this object
    // has to outlive every use of them.
    CVxScreenView::SetImagingHost({&m_leadDlg, [this] { PrepareImagingDialog(); },
                                   [this](int code) { return ReportImagingError(code); }});
    return true;
}

void CVxScreenApp::PrepareImagingDialog()
{
    m_leadDlg.SetBackColor(RGB(255, 255, 255));
    m_leadDlg.SetEnableMethodErrors(false);
}

bool CVxScreenApp::ReportImagingError(int code)
{
    // False means that no box was shown: 0 and these two codes pass silently. Any other code is
    // displayed before true is returned.
    if (code == 0 || code == 20150 || code == 20162)
        return false;
    char text[96];
    std::snprintf(text, sizeof text, screenimaging::kUnknownError, code);
    VxMessageBox(text, MB_OK, m_pFrame.get());
    return true;
}
