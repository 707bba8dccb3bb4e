#include "ui/Cp932Text.h"

#include "ui/MessageBox.h"

#include "core/CodePage.h"

#include <QtCore/QList>
#include <QtWidgets/QLineEdit>

#include <optional>

namespace vxtext {
namespace {

QString CharText(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The bytes that hold c, when the code page holds it. A character counts as held when it comes
// back unchanged, or as its twin under the other Japanese mapping (U+301C and U+FF5E, U+2014
// and U+2015, ...): never when iconv's one-way form is plain ASCII (U+00A5 to "\").
// The Latin-1 signs of the full-width block are held as their full-width twins.
std::optional<std::string> StoreForm(char32_t c)
{
    const std::string utf8 = CharText(c).toStdString();
    bool lossy = false;
    std::string bytes = cp932::FromUtf8(utf8, &lossy);
    if (!lossy && !bytes.empty()) {
        if (cp932::ToUtf8(bytes) == utf8 || static_cast<unsigned char>(bytes[0]) >= 0x80)
            return bytes;
    }
    char32_t twin = 0;
    switch (c) {
    case U'\u00A2': twin = U'\uFFE0'; break;
    case U'\u00A3': twin = U'\uFFE1'; break;
    case U'\u00AC': twin = U'\uFFE2'; break;
    case U'\u00AF': twin = U'\uFFE3'; break;
    case U'\u00A6': twin = U'\uFFE4'; break;
    case U'\u00A5': twin = U'\uFFE5'; break;
    default: return std::nullopt;
    }
    bytes = cp932::FromUtf8(CharText(twin).toStdString(), &lossy);
    if (lossy || bytes.empty())
        return std::nullopt;
    return bytes;
}

// Plain forms that no decomposition gives.
const char* PlainForm(char32_t c)
{
    switch (c) {
    case U'\u20AC': return "EUR";
    case U'\u00A0': case U'\u2000': case U'\u2001': case U'\u2002': case U'\u2003':
    case U'\u2004': case U'\u2005': case U'\u2006': case U'\u2007': case U'\u2008':
    case U'\u2009': case U'\u200A': case U'\u202F': case U'\u205F': return " ";
    case U'\u00AD': case U'\u200B': case U'\u200C': case U'\u200D': case U'\u2060':
    case U'\uFEFF': return "";
    case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2E3A':
    case U'\u2E3B': return "-";
    case U'\u201A': case U'\u201B': case U'\u2032': return "'";
    case U'\u201E': case U'\u201F': case U'\u2033': return "\"";
    case U'\u2039': return "<";
    case U'\u203A': return ">";
    case U'\u00AB': return "<<";
    case U'\u00BB': return ">>";
    case U'\u2022': return "*";
    case U'\u2044': return "/";
    case U'\u00DF': return "ss";
    case U'\u00E6': return "ae";
    case U'\u00C6': return "AE";
    case U'\u0153': return "oe";
    case U'\u0152': return "OE";
    case U'\u00F8': return "o";
    case U'\u00D8': return "O";
    case U'\u0142': return "l";
    case U'\u0141': return "L";
    case U'\u0111': case U'\u00F0': return "d";
    case U'\u0110': case U'\u00D0': return "D";
    case U'\u00FE': return "th";
    case U'\u00DE': return "Th";
    case U'\u0131': return "i";
    case U'\u0127': return "h";
    case U'\u0126': return "H";
    default: return nullptr;
    }
}

bool IsMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The plain form of a character the code page cannot hold: its table entry, else its
// compatibility decomposition without accents when every piece of that can be held.
std::optional<std::string> Fold(char32_t c)
{
    if (const char* plain = PlainForm(c))
        return std::string(plain);
    if (IsMark(c))
        return std::string();
    const QList<uint> pieces = CharText(c).normalized(QString::NormalizationForm_KD).toUcs4();
    if (pieces.size() == 1 && pieces[0] == c)
        return std::nullopt;
    std::string out;
    for (uint piece : pieces) {
        if (IsMark(piece))
            continue;
        if (auto bytes = StoreForm(piece))
            out += *bytes;
        else if (const char* plain = PlainForm(piece))
            out += plain;
        else
            return std::nullopt;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Fast path: the whole text round-trips unchanged.
std::optional<std::string> WholeRoundTrip(const QString& nfc)
{
    const std::string utf8 = nfc.toStdString();
    bool lossy = false;
    std::string bytes = cp932::FromUtf8(utf8, &lossy);
    if (lossy || cp932::ToUtf8(bytes) != utf8)
        return std::nullopt;
    return bytes;
}

} // namespace

QStringList UnstorableChars(const QString& text)
{
    QStringList chars;
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    if (WholeRoundTrip(nfc))
        return chars;
    for (uint c : nfc.toUcs4()) {
        if (StoreForm(c))
            continue;
        const QString one = CharText(c);
        if (!chars.contains(one))
            chars.append(one);
    }
    return chars;
}

bool IsStorable(const QString& text)
{
    return UnstorableChars(text).isEmpty();
}

QString UnstorableMessage(const QString& text)
{
    const QStringList chars = UnstorableChars(text);
    if (chars.isEmpty())
        return {};
    return QStringLiteral("%1 cannot be stored in this file.").arg(chars.join(QLatin1Char(' ')));
}

bool ToCp932Strict(const QString& text, std::string& out)
{
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    if (auto whole = WholeRoundTrip(nfc)) {
        out = std::move(*whole);
        return true;
    }
    std::string bytes;
    for (uint c : nfc.toUcs4()) {
        auto form = StoreForm(c);
        if (!form)
            return false;
        bytes += *form;
    }
    out = std::move(bytes);
    return true;
}

bool CheckStorable(const QString& text, QWidget* field, QWidget* parent)
{
    const QString message = UnstorableMessage(text);
    if (message.isEmpty())
        return true;
    VxMessageBoxQt(message, MB_OK | MB_ICONEXCLAMATION, parent);
    if (field)
        field->setFocus();
    return false;
}

bool ToCp932OrRefuse(const QString& text, std::string& out, QWidget* parent, QWidget* field)
{
    return CheckStorable(text, field, parent) && ToCp932Strict(text, out);
}

bool ToCp932OrRefuse(QLineEdit* edit, std::string& out)
{
    if (ToCp932OrRefuse(edit->text(), out, edit->window()))
        return true;
    edit->setFocus();
    edit->selectAll();
    return false;
}

std::optional<std::string> TakeTyped(const QString& text, QWidget& field)
{
    std::string bytes;
    if (!ToCp932OrRefuse(text, bytes, field.window(), &field))
        return std::nullopt;
    return bytes;
}

std::string FoldToCp932(const QString& text, int* changed)
{
    int count = 0;
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    std::string out;
    if (auto whole = WholeRoundTrip(nfc)) {
        out = std::move(*whole);
    } else {
        for (uint c : nfc.toUcs4()) {
            if (auto form = StoreForm(c)) {
                out += *form;
                continue;
            }
            ++count;
            if (auto plain = Fold(c))
                out += *plain;
            else
                out += '?';
        }
    }
    if (changed)
        *changed = count;
    return out;
}

std::string FoldUtf8ToCp932(std::string_view utf8, int* changed)
{
    return FoldToCp932(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), changed);
}

void FoldNotice::Add(const QString& item, int changed)
{
    if (changed <= 0)
        return;
    m_total += changed;
    m_items.push_back({item, changed});
}

QString FoldNotice::Text() const
{
    if (m_total == 0)
        return {};
    QString text = m_total == 1
        ? QStringLiteral("1 character that cannot be stored was replaced:")
        : QStringLiteral("%1 characters that cannot be stored were replaced:").arg(m_total);
    const int shown = std::min(m_maxItems, ItemCount());
    for (int i = 0; i < shown; ++i)
        text += QStringLiteral("\n%1: %2").arg(m_items[static_cast<size_t>(i)].name).arg(m_items[static_cast<size_t>(i)].changed);
    if (ItemCount() > shown)
        text += QStringLiteral("\nand %1 more").arg(ItemCount() - shown);
    return text;
}

} // namespace vxtext
