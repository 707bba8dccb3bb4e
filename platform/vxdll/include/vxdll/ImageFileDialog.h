#pragma once
// The function library's image file dialog: an open dialog over the image formats the
// imaging control reads (tests answer it through IFileDialogScript).
//
// The chosen path (local file-name bytes) goes into pszPath, terminated; 1 on OK, 0 on Cancel
// or when the path with its terminator does not fit nPathSize (nothing is cut).

class QWidget;

int VxuGetImageFileName(int nToolId, QWidget* pParent, char* pszPath, int nPathSize);

// The filter the dialog offers.
inline constexpr const char* kVxuImageFileFilter =
    "Image Files (*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.pcx)|*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.pcx|"
    "Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|"
    "PCX (*.pcx)|*.pcx|All Files (*.*)|*.*||";
