#include "ringtone/TitleFromFile.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include <QtCore/QString>
#include <QtCore/QStringDecoder>

#include <algorithm>

namespace vxread {

namespace {

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of bytes when they are well-formed UTF-8.
bool DecodeUtf8(std::string_view bytes, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

} // namespace

std::string TitleFromBytes(std::string_view bytes, TitleFold* fold)
{
    if (IsAscii(bytes)) {
        if (fold)
            *fold = {std::string(bytes), 0};
        return std::string(bytes);
    }
    QString text;
    if (!DecodeUtf8(bytes, text)) {
        bool lossy = false;
        std::string utf8 = cp932::ToUtf8(bytes, &lossy);
        if (!lossy) {
            if (fold)
                *fold = {std::move(utf8), 0};
            return std::string(bytes);
        }
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    int changed = 0;
    std::string out = vxtext::FoldToCp932(text, &changed);
    if (fold)
        *fold = {text.toStdString(), changed};
    return out;
}

std::string TitleFromFileName(std::string_view utf8, TitleFold* fold)
{
    int changed = 0;
    std::string out = vxtext::FoldUtf8ToCp932(utf8, &changed);
    if (fold)
        *fold = {std::string(utf8), changed};
    return out;
}

void TellTitleFold(const TitleFold& fold, QWidget* parent)
{
    vxtext::TellFolded(QString::fromStdString(fold.read), fold.changed, parent);
}

} // namespace vxread
