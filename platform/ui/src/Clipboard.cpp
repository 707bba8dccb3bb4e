#include "ui/Clipboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

QClipboard* SystemClipboard()
{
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
    mime->setData(VxClipboardMimeType(formatName),
                  QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    clipboard->setMimeData(mime);  // the clipboard owns it and drops what it held
    return true;
}

bool VxIsClipboardFormatAvailable(const std::string& formatName)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    return mime && mime->hasFormat(VxClipboardMimeType(formatName));
}

std::optional<std::vector<uint8_t>> VxGetClipboardBlock(const std::string& formatName)
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    const QString type = VxClipboardMimeType(formatName);
    if (!mime || !mime->hasFormat(type))
        return std::nullopt;
    const QByteArray bytes = mime->data(type);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
