/*
 * Runs an open dialog for an existing image file and copies the chosen path out; pszPath is
 * written only on success.
 */
#include "vxdll/ImageFileDialog.h"

#include "vxext/MyFileDialog.h"

#include <cstring>

int VxuGetImageFileName(int, QWidget* pParent, char* pszPath, int nPathSize)
{
    if (!pszPath || nPathSize <= 0)
        return 0;
    CMyFileDialog dlg(true, {}, {}, CMyFileDialog::OFN_FILEMUSTEXIST | CMyFileDialog::OFN_HIDEREADONLY,
                      kVxuImageFileFilter, pParent);
    if (dlg.DoModal() != 1)
        return 0;
    const std::string path = dlg.GetPathName();
    // The terminator counts: a path of 259 bytes needs nPathSize 260.
    if (path.empty() || path.size() + 1 > size_t(nPathSize))
        return 0;
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return 1;
}
