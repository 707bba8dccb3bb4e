/*
 * Puts named byte blocks on the system clipboard and reads them back, each under a MIME type of
 * its own. All access goes through SystemClipboard; without a GUI application the setters and the
 * availability test return false and the getter returns nullopt.
 */
#include "ui/Clipboard.h"

#include "ui/DragDrop.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

QClipboard* SystemClipboard()
{
    // QGuiApplication::clipboard needs a GUI application; the cast gives null for a plain
    // QCoreApplication and for no application at all.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

QString VxClipboardMimeType(const std::string& formatName)
{
    return QStringLiteral("application/x-") + QString::fromStdString(formatName);
}

bool VxSetClipboardBlock(const std::string& formatName, const std::vector<uint8_t>& block)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    auto* mime = new QMimeData;
    VxSetPrivateBlock(*mime, formatName, block);
    clipboard->setMimeData(mime);  // the clipboard owns it and drops what it held
    return true;
}

bool VxAddClipboardBlock(const std::string& formatName, const std::vector<uint8_t>& block)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    // setMimeData replaces the whole content, and the clipboard owns the old object, so its
    // formats are copied into a new one before the block is added.
    auto* mime = new QMimeData;
    if (const QMimeData* old = clipboard->mimeData())
        for (const QString& format : old->formats())
            mime->setData(format, old->data(format));
    VxSetPrivateBlock(*mime, formatName, block);
    clipboard->setMimeData(mime);
    return true;
}

bool VxIsClipboardFormatAvailable(const std::string& formatName)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    return mime && VxHasPrivateBlock(*mime, formatName);
}

std::optional<std::vector<uint8_t>> VxGetClipboardBlock(const std::string& formatName)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime)
        return std::nullopt;
    return VxGetPrivateBlock(*mime, formatName);
}
