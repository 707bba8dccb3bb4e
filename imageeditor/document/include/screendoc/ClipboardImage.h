#pragma once
// The image on the clipboard, sized before it is decoded.

#include <QtGui/QImage>

class QMimeData;

// An encoded image another program offers ("image/png", "image/bmp" ...) is read through
// QImageReader: its size comes from the header and one beyond the control's limits is
// refused before any pixel is decoded. An image this process put there is already decoded;
// its size is checked alike. Null when there is no image or it is refused.
QImage ReadClipboardImage(const QMimeData* data);

// Whether the data offer an image, decoded or encoded; nothing is decoded.
bool OffersImage(const QMimeData* data);

// ReadClipboardImage of the application's clipboard.
QImage ReadClipboardImage();
