/*
 * Turns clipboard data into a QImage, judging the size of an encoded picture from its header
 * before decoding it. Listed image/ formats are tried in the order the data give them, and the
 * already decoded picture is used only when no such format is listed. Both routes share one size
 * check, which turns the control's exception into a yes or no.
 */
#include "screendoc/ClipboardImage.h"

#include "imaging/ImagingError.h"
#include "imaging/LeadBitmap.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>

namespace {

bool WithinLimits(const QSize& size)
{
    try {
        CheckImageSize(size.width(), size.height());
        return true;
    } catch (const CImagingException&) {
        return false;
    }
}

}  // namespace

QImage ReadClipboardImage(const QMimeData* data)
{
    if (!data)
        return {};
    bool encoded = false;
    for (const QString& format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        encoded = true;
        QByteArray bytes = data->data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid())
            continue;  // not a form this reader knows; another may be
        // A refused size ends the whole search, while an unreadable header or a failed decode only
        // moves on to the next format.
        if (!WithinLimits(size))
            return {};
        const QImage image = reader.read();
        // Only the header's size was checked, so a picture decoded to another size is not
        // accepted.
        if (!image.isNull() && image.size() == size)
            return image;
    }
    if (encoded || !data->hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    return !image.isNull() && WithinLimits(image.size()) ? image : QImage();
}

bool OffersImage(const QMimeData* data)
{
    if (!data)
        return false;
    if (data->hasImage())
        return true;
    for (const QString& format : data->formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

QImage ReadClipboardImage()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? ReadClipboardImage(clipboard->mimeData()) : QImage();
}
