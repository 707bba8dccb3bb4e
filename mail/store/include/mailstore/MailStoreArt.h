#pragma once
// The pictures of the folder tree and the mail lists: the folder images (bitmap 210: user
// folder, Inbox, Outbox, Trash, Search Results) and the row icons (bitmap 224, by mail kind:
// made here, from the phone, short message, internet mail). Each is a strip of 16 x 16 cells
// on the mask colour, drawn here; tools/MakeMailImages.cpp writes them into data/Mail/, and
// the program reads them from its folder, drawing them itself when a file is missing.

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <string>
#include <vector>

namespace mailart {

constexpr int kCellSize = 16;
constexpr int kFolderImageCount = 5;
constexpr int kRowIconCount = 4;
constexpr QRgb kMaskColour = 0xFFFF00FF;  // magenta
inline const char* const kFolderImagesFile = "MailFolders.bmp";
inline const char* const kRowIconsFile = "MailRowIcons.bmp";

QImage DrawFolderImages();
QImage DrawRowIcons();

// The images of a strip file in folder (the program folder's "Mail" when folder is empty),
// or the drawn strip when the file cannot be read or is too small.
std::vector<QIcon> LoadFolderImages(const std::string& folder = {});
std::vector<QIcon> LoadRowIcons(const std::string& folder = {});

} // namespace mailart
