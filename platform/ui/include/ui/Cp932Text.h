#pragma once
// Text crossing from Qt into the code page (CP932) the models, files and phone records hold.
// Typed text is refused when a character cannot be stored; text from outside (mail, imports,
// clipboard, drops) is folded to the nearest plain form and the change is counted, so nothing
// is altered without a word. Each call hands back the bytes it checked, so what is checked is
// what is stored. A character the code page holds is stored as itself (Å U+212B, 凞 U+FA15);
// one it holds only as a canonical twin is stored as that twin, uncounted (the Å U+00C5 a
// keyboard types as U+212B); the rest is normalised to NFC first, so decomposed kana still store.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QWidget;

namespace vxtext {

// What happens to typed text, for the refusal's wording.
enum class TextUse {
    Stored,    // "… cannot be stored in this file."
    Sent,      // "… cannot be sent." (a mail, a server)
    UsedHere,  // "… cannot be used here." (a search, a setting)
    Drawn,     // "… cannot be drawn." (text that only becomes pixels)
};

// One character as a message names it: a letter with the marks that follow it (chars, in
// order) whole, in NFC (a decomposed Å as Å); a character that shows nothing by itself (a
// zero-width, no-break or other blank, a format or control character, a lone combining mark) by
// its code point ("U+200B"), its marks left to be named on their own.
QString CharAsSeen(std::u32string_view chars);
// Whether c shows nothing by itself, so that CharAsSeen names it by its code point.
bool ShowsNothing(char32_t c);

// Each character of text that CP932 cannot hold, named by CharAsSeen, once, in order of first
// appearance.
QStringList UnstorableChars(const QString& text);
bool IsStorable(const QString& text);

// "é € cannot be stored in this file." (worded by use) for the characters of text that cannot
// be stored; empty when every character can.
QString UnstorableMessage(const QString& text, TextUse use = TextUse::Stored);

// Typed text into CP932. False, with out untouched, when a character cannot be stored.
// A Latin-1 sign is stored as its full-width twin (¥ as ￥).
[[nodiscard]] bool ToCp932Strict(const QString& text, std::string& out);
// The same where the text is typed: when a character cannot be stored, UnstorableMessage is
// shown over parent (the dialog the caller keeps open), field (when given) gets the focus and
// false is returned, out untouched.
[[nodiscard]] bool ToCp932OrRefuse(const QString& text, std::string& out, QWidget* parent,
                                   QWidget* field = nullptr, TextUse use = TextUse::Stored);
// The same at a dialog's OK for the text of field, over field's window: the CP932 form, or
// nullopt after telling the user.
std::optional<std::string> TakeTyped(const QString& text, QWidget& field, TextUse use = TextUse::Stored);
// The same for what is typed into edit, over its window; a refused edit gets the focus with its
// text selected.
[[nodiscard]] bool ToCp932OrRefuse(QLineEdit* edit, std::string& out, TextUse use = TextUse::Stored);

// What an edit shows, as the code page would store it: the typed form, with "?" for each
// character it cannot hold (for lengths and lookups; what is stored goes through the calls above).
std::string ToCp932Marked(const QString& text);

// Text from outside into CP932: a character the code page cannot hold becomes its plain form
// (the letter without its accent, an ASCII dash, quote or space for a typographic one, "EUR"
// for the euro sign), "?" where none exists. changed (optional) receives the number of
// characters replaced or dropped, a Latin-1 sign stored as its full-width twin (£ as ￡)
// included; the Japanese twins (〜 and ～, — and ―, ‖ and ∥, − and －) are the same character.
std::string FoldToCp932(const QString& text, int* changed = nullptr);
std::string FoldUtf8ToCp932(std::string_view utf8, int* changed = nullptr);

// The user's notice of what a receive or an import folded: a line per item with its count, at
// most maxItems lines, then "and N more". Empty when nothing was changed.
class FoldNotice {
public:
    explicit FoldNotice(int maxItems = 5) : m_maxItems(maxItems) {}

    // item names the mail or entry (UTF-8, as shown); nothing is kept for changed == 0.
    void Add(const QString& item, int changed);

    int Total() const { return m_total; }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    bool Empty() const { return m_total == 0; }
    // "3 characters that cannot be stored were replaced:\n<item>: 2\n<item>: 1"
    QString Text() const;

private:
    struct Item {
        QString name;
        int changed;
    };
    int m_maxItems;
    int m_total = 0;
    std::vector<Item> m_items;
};

// Tells the user, over parent, what folding changed in one item of text from outside (a paste
// or a drop); nothing when changed is 0.
void TellFolded(const QString& item, int changed, QWidget* parent);

} // namespace vxtext
