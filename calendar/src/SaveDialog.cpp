/*
 * Asks the user for a path to save to, starting in the document's folder, and gives nullopt when
 * the dialog ends without OK.
 */
#include "calendar/VxScheduleDoc.h"

#include "ui/MessageBox.h"
#include "vxext/MyFileDialog.h"

#include <QtWidgets/QApplication>

std::optional<std::string> CVxScheduleDoc::AskSavePath(const std::string& suggested) const
{
    CMyFileDialog dlg(false, kDefaultExt, suggested, CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_OVERWRITEPROMPT,
                      kFilter, QApplication::activeWindow());
    dlg.SetInitialFolder(GetFolder());
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return dlg.GetPathName();
}
