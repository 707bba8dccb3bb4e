/*
 * Puts private byte blocks, file lists and text into a QMimeData and reads them back. A private
 * block travels under a MIME type made from its format name, so writer and reader must pass the
 * same name. Text is code page 932 on the caller's side and Unicode in the MIME data.
 */
#include "ui/DragDrop.h"

#include "ui/Clipboard.h"
#include "ui/Cp932Text.h"

#include "core/CodePage.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>

#include <algorithm>

namespace {

const QString kTextMime = QStringLiteral("text/plain");
const QString kTextUtf8Mime = QStringLiteral("text/plain;charset=utf-8");

} // namespace

void VxSetPrivateBlock(QMimeData& mime, const std::string& formatName, const std::vector<uint8_t>& block)
{
    mime.setData(VxClipboardMimeType(formatName),
                 QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
}

bool VxHasPrivateBlock(const QMimeData& mime, const std::string& formatName)
{
    return mime.hasFormat(VxClipboardMimeType(formatName));
}

std::optional<std::vector<uint8_t>> VxGetPrivateBlock(const QMimeData& mime, const std::string& formatName)
{
    const QString type = VxClipboardMimeType(formatName);
    if (!mime.hasFormat(type))
        return std::nullopt;
    // A format that is present but holds no data gives an empty vector; nullopt means the format
    // is absent.
    const QByteArray bytes = mime.data(type);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void VxSetDropFiles(QMimeData& mime, const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    urls.reserve(qsizetype(paths.size()));
    // Paths are in the file system's byte encoding, not code page 932: decodeName here and
    // encodeName in VxGetDropFiles must stay a pair.
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
    mime.setUrls(urls);
}

std::vector<std::string> VxGetDropFiles(const QMimeData& mime)
{
    std::vector<std::string> paths;
    for (const QUrl& url : mime.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString local = url.toLocalFile();
        if (!local.isEmpty())
            paths.push_back(QFile::encodeName(local).toStdString());
    }
    return paths;
}

void VxSetDropText(QMimeData& mime, const std::string& cp932Text)
{
    // Text ends at the first NUL. Without one, find returns npos, the largest size_t, and min
    // picks the full size.
    const size_t end = std::min(cp932Text.find('\0'), cp932Text.size());
    mime.setText(QString::fromStdString(cp932::ToUtf8(std::string_view(cp932Text).substr(0, end))));
}

std::optional<std::string> VxGetDropText(const QMimeData& mime, int* changed)
{
    // Cleared first, so the caller has a defined count on the nullopt return too.
    if (changed)
        *changed = 0;
    // hasText() would also take a URI list as text.
    if (!mime.hasFormat(kTextMime) && !mime.hasFormat(kTextUtf8Mime))
        return std::nullopt;
    QString text = mime.text();
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return vxtext::FoldToCp932(text, changed);
}
