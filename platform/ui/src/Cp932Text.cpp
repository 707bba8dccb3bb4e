#include "ui/Cp932Text.h"

#include "ui/MessageBox.h"

#include "core/CodePage.h"

#include <QtCore/QList>
#include <QtWidgets/QLineEdit>

#include <map>
#include <optional>

namespace vxtext {
namespace {

QString CharText(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// How the code page holds one character: its bytes, and whether they read back as another
// character the user would see as a change.
struct Held {
    std::string bytes;
    bool counted = false;
};

// Characters the code page holds only through a canonical twin: the NFC form of each code-page
// character that is not itself (Å U+00C5 for U+212B at 81F0, 凞 U+51DE for U+FA15 at FB58).
const std::map<char32_t, std::string>& HeldByTwin()
{
    static const std::map<char32_t, std::string> twins = [] {
        std::map<char32_t, std::string> out;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead > 0x9F && lead < 0xE0)
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
                bool lossy = false;
                const std::string utf8 = cp932::ToUtf8(bytes, &lossy);
                if (lossy)
                    continue;
                const QString text = QString::fromStdString(utf8);
                const QList<uint> nfc = text.normalized(QString::NormalizationForm_C).toUcs4();
                if (nfc.size() == 1 && nfc[0] != text.toUcs4().value(0))
                    out.emplace(nfc[0], cp932::FromUtf8(utf8));  // the form the twin itself stores as
            }
        }
        return out;
    }();
    return twins;
}

// The bytes that hold c, when the code page holds it. A character counts as held when it comes
// back unchanged, or as its twin under the other Japanese mapping (U+301C and U+FF5E, U+2014
// and U+2015, ...), or as a canonical twin (Å U+00C5 as U+212B): never when iconv's one-way
// form is plain ASCII (U+00A5 to "\"). The Latin-1 signs and the overline are held as their
// full-width twins, which read back as another character.
std::optional<Held> StoreForm(char32_t c)
{
    char32_t twin = 0;
    switch (c) {
    case U'\u203E': twin = U'\uFFE3'; break;
    case U'\u00A2': twin = U'\uFFE0'; break;
    case U'\u00A3': twin = U'\uFFE1'; break;
    case U'\u00AC': twin = U'\uFFE2'; break;
    case U'\u00AF': twin = U'\uFFE3'; break;
    case U'\u00A6': twin = U'\uFFE4'; break;
    case U'\u00A5': twin = U'\uFFE5'; break;
    default: break;
    }
    bool lossy = false;
    if (twin) {
        std::string bytes = cp932::FromUtf8(CharText(twin).toStdString(), &lossy);
        if (lossy || bytes.empty())
            return std::nullopt;
        return Held{std::move(bytes), true};
    }
    const std::string utf8 = CharText(c).toStdString();
    std::string bytes = cp932::FromUtf8(utf8, &lossy);
    if (!lossy && !bytes.empty() &&
        (cp932::ToUtf8(bytes) == utf8 || static_cast<unsigned char>(bytes[0]) >= 0x80))
        return Held{std::move(bytes), false};
    if (c < 0x80)
        return std::nullopt;
    const auto& twins = HeldByTwin();
    if (auto it = twins.find(c); it != twins.end())
        return Held{it->second, false};
    return std::nullopt;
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
        if (auto form = StoreForm(piece))
            out += form->bytes;
        else if (const char* plain = PlainForm(piece))
            out += plain;
        else
            return std::nullopt;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Fast path: the whole text (UTF-8) round-trips unchanged.
std::optional<std::string> WholeRoundTrip(std::string_view utf8)
{
    std::string bytes;
    if (!cp932::RoundTripFromUtf8(utf8, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> WholeRoundTrip(const QString& text)
{
    return WholeRoundTrip(text.toStdString());
}

// What the code page makes of a text: the bytes stored (a character it cannot hold folded),
// the characters it cannot hold and the number of characters changed.
struct Conversion {
    std::string bytes;
    QStringList unstorable;
    int changed = 0;
};

// A character with the marks that follow it, taken as it is when the code page holds every
// piece (Å U+212B, 凞 U+FA15 stay themselves), else in NFC (a decomposed kana composes;
// Ω U+2126 becomes the Greek letter the code page holds).
Conversion Convert(const QString& text, bool fold = true)
{
    Conversion result;
    if (auto whole = WholeRoundTrip(text)) {
        result.bytes = std::move(*whole);
        return result;
    }
    const QList<uint> chars = text.toUcs4();
    for (qsizetype start = 0; start < chars.size();) {
        qsizetype end = start + 1;
        while (end < chars.size() && IsMark(chars[end]))
            ++end;
        std::string asIs;
        int counted = 0;
        bool held = true;
        for (qsizetype i = start; i < end && held; ++i) {
            if (auto form = StoreForm(chars[i])) {
                asIs += form->bytes;
                counted += form->counted;
            } else {
                held = false;
            }
        }
        if (held) {
            result.bytes += asIs;
            result.changed += counted;
            start = end;
            continue;
        }
        const std::u32string piece(chars.begin() + start, chars.begin() + end);
        const QList<uint> nfcChars = QString::fromUcs4(piece.data(), static_cast<qsizetype>(piece.size()))
                                         .normalized(QString::NormalizationForm_C)
                                         .toUcs4();
        const std::u32string nfc(nfcChars.begin(), nfcChars.end());
        for (const char32_t c : nfc) {
            if (auto form = StoreForm(c)) {
                result.bytes += form->bytes;
                result.changed += form->counted;
                continue;
            }
            ++result.changed;
            // A mark the code page cannot hold is named with the letter it sits on.
            const QString one = IsMark(c) && !IsMark(nfc.front()) ? CharAsSeen(nfc) : CharAsSeen({&c, 1});
            if (!result.unstorable.contains(one))
                result.unstorable.append(one);
            if (auto plain = fold ? Fold(c) : std::nullopt)
                result.bytes += *plain;
            else
                result.bytes += '?';
        }
        start = end;
    }
    return result;
}

QString Refusal(const QStringList& chars, TextUse use)
{
    if (chars.isEmpty())
        return {};
    const QString list = chars.join(QLatin1Char(' '));
    switch (use) {
    case TextUse::Sent: return QStringLiteral("%1 cannot be sent.").arg(list);
    case TextUse::UsedHere: return QStringLiteral("%1 cannot be used here.").arg(list);
    case TextUse::Drawn: return QStringLiteral("%1 cannot be drawn.").arg(list);
    case TextUse::Stored: break;
    }
    return QStringLiteral("%1 cannot be stored in this file.").arg(list);
}

} // namespace

bool ShowsNothing(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return IsMark(c);
    }
}

QString CharAsSeen(std::u32string_view chars)
{
    if (chars.empty())
        return {};
    if (ShowsNothing(chars.front()))
        return QStringLiteral("U+%1").arg(uint(chars.front()), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size())).normalized(QString::NormalizationForm_C);
}

QStringList UnstorableChars(const QString& text)
{
    return Convert(text).unstorable;
}

bool IsStorable(const QString& text)
{
    return UnstorableChars(text).isEmpty();
}

QString UnstorableMessage(const QString& text, TextUse use)
{
    return Refusal(UnstorableChars(text), use);
}

bool ToCp932Strict(const QString& text, std::string& out)
{
    Conversion c = Convert(text);
    if (!c.unstorable.isEmpty())
        return false;
    out = std::move(c.bytes);
    return true;
}

bool ToCp932OrRefuse(const QString& text, std::string& out, QWidget* parent, QWidget* field, TextUse use)
{
    Conversion c = Convert(text);
    if (c.unstorable.isEmpty()) {
        out = std::move(c.bytes);
        return true;
    }
    VxMessageBoxQt(Refusal(c.unstorable, use), MB_OK | MB_ICONEXCLAMATION, parent);
    if (field)
        field->setFocus();
    return false;
}

bool ToCp932OrRefuse(QLineEdit* edit, std::string& out, TextUse use)
{
    if (ToCp932OrRefuse(edit->text(), out, edit->window(), nullptr, use))
        return true;
    edit->setFocus();
    edit->selectAll();
    return false;
}

std::optional<std::string> TakeTyped(const QString& text, QWidget& field, TextUse use)
{
    std::string bytes;
    if (!ToCp932OrRefuse(text, bytes, field.window(), &field, use))
        return std::nullopt;
    return bytes;
}

std::string ToCp932Marked(const QString& text)
{
    return Convert(text, false).bytes;
}

std::string FoldToCp932(const QString& text, int* changed)
{
    Conversion c = Convert(text);
    if (changed)
        *changed = c.changed;
    return std::move(c.bytes);
}

std::string FoldUtf8ToCp932(std::string_view utf8, int* changed)
{
    // Well-formed UTF-8 comes back from QString as it went in, so a text that round-trips
    // needs no QString at all; anything else takes the same way as before.
    if (auto whole = WholeRoundTrip(utf8)) {
        if (changed)
            *changed = 0;
        return std::move(*whole);
    }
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

void TellFolded(const QString& item, int changed, QWidget* parent)
{
    FoldNotice notice;
    notice.Add(item, changed);
    if (!notice.Empty())
        VxMessageBoxQt(notice.Text(), MB_OK | MB_ICONINFORMATION, parent);
}

} // namespace vxtext
