/*
 * Turns title bytes or a file name into code page 932 text for storage and records what was
 * guessed or replaced on the way. FileSaysUtf8 judges the whole file, and TitleFromBytes takes
 * such a verdict to settle titles that read more than one way. The optional TitleFold carries the
 * readable text and the counts to TellTitleFold, which words them for the user.
 */
#include "ringtone/TitleFromFile.h"

#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include "vxext/UnlabelledText.h"

#include <QtCore/QString>

#include <algorithm>

namespace vxread {

namespace {

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool FileSaysUtf8(std::string_view text)
{
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        return true;
    for (size_t start = 0; start < text.size();) {
        // With no line end left, end becomes the text size and the next start passes it, which
        // ends the loop.
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (vxcharset::ReadsOnlyAsUtf8(text.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? text.substr(kByteOrderMark.size()) : text;
}

std::string TitleFromBytes(std::string_view bytes, TitleFold* fold, bool fileSaysUtf8)
{
    // ASCII bytes are the same in UTF-8 and in code page 932, so nothing is converted or counted.
    if (IsAscii(bytes)) {
        if (fold)
            *fold = {std::string(bytes), 0};
        return std::string(bytes);
    }
    vxcharset::UnlabelledText text = vxcharset::ReadUnlabelledTitle(bytes, fileSaysUtf8);
    if (text.reading == vxcharset::Reading::Cp932) {  // code-page text is stored as it is
        if (fold)
            *fold = {std::move(text.utf8), text.guessed, text.guessed};
        return std::string(bytes);
    }
    // changed covers replaced and guessed characters together, with guessed also kept apart. The
    // fold must run before text.utf8 is moved into the record.
    int changed = 0;
    std::string out = vxtext::FoldUtf8ToCp932(text.utf8, &changed);
    if (fold)
        *fold = {std::move(text.utf8), changed + text.guessed, text.guessed};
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
    const QString title = QString::fromStdString(fold.read);
    if (fold.guessed <= 0) {
        vxtext::TellFolded(title, fold.changed, parent);
        return;
    }
    QString text = QStringLiteral("The file does not name the charset of its title, and the title reads as text "
                                  "more than one way. %1 read by a guess:\n%2: %3")
                       .arg(fold.guessed == 1 ? QStringLiteral("1 character was") : QStringLiteral("%1 characters were").arg(fold.guessed))
                       .arg(title)
                       .arg(fold.guessed);
    // The guesses are taken out again: changed 5 with guessed 2 reports 3 replaced characters.
    if (const int replaced = fold.changed - fold.guessed; replaced > 0)
        text += QStringLiteral("\n%1 that cannot be stored %2 replaced.")
                    .arg(replaced == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(replaced))
                    .arg(replaced == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    VxMessageBoxQt(text, MB_OK | MB_ICONINFORMATION, parent);
}

} // namespace vxread
