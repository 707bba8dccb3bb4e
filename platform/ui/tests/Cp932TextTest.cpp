#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include "core/CodePage.h"

#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <map>
#include <random>

#include <string>

namespace {

using std::string;

// Expected bytes are CP932 codes from the code table: 写 8ECA, 真 905E, が 82AA, ～ 8160,
// ― 815C, ￥ 818F, ￡ 8192, halfwidth ｱ B1.
struct TypedCase {
    const char* name;
    const char* utf8;
    bool storable;
    string cp932;          // when storable
    const char* refused;   // the message when not
};

class TypedText : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedText, StoresWholeOrNamesTheCharacters)
{
    const TypedCase& c = GetParam();
    const QString text = QString::fromUtf8(c.utf8);
    string out = "untouched";
    EXPECT_EQ(vxtext::ToCp932Strict(text, out), c.storable);
    EXPECT_EQ(vxtext::IsStorable(text), c.storable);
    if (c.storable) {
        EXPECT_EQ(out, c.cp932);
        EXPECT_TRUE(vxtext::UnstorableMessage(text).isEmpty());
    } else {
        EXPECT_EQ(out, "untouched");
        EXPECT_EQ(vxtext::UnstorableMessage(text).toStdString(), c.refused);
    }
    // Where it is typed: the same bytes, or the message shown and nothing stored.
    CMessageBoxScript boxes;
    string typed = "untouched";
    EXPECT_EQ(vxtext::ToCp932OrRefuse(text, typed, nullptr), c.storable);
    if (c.storable) {
        EXPECT_EQ(typed, c.cp932);
        EXPECT_TRUE(boxes.asked().empty());
    } else {
        EXPECT_EQ(typed, "untouched");
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_EQ(boxes.asked()[0].text, c.refused);
        EXPECT_TRUE(boxes.asked()[0].utf8);
    }
    // Typed into an edit: a refused text is selected, for the user to type again.
    QLineEdit edit;
    edit.setText(text);
    string edited = "untouched";
    EXPECT_EQ(vxtext::ToCp932OrRefuse(&edit, edited), c.storable);
    EXPECT_EQ(edited, c.storable ? c.cp932 : "untouched");
    EXPECT_EQ(edit.hasSelectedText(), !c.storable);
    EXPECT_EQ(boxes.asked().size(), c.storable ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Rows, TypedText, ::testing::Values(
    TypedCase{"Ascii", "Meeting 10:00", true, "Meeting 10:00", ""},
    TypedCase{"Japanese", "写真", true, "\x8E\xCA\x90\x5E", ""},
    TypedCase{"DecomposedKanaComposes", "\xE3\x81\x8B\xE3\x82\x99", true, "\x82\xAA", ""},
    TypedCase{"HalfwidthKana", "ｱ", true, "\xB1", ""},
    TypedCase{"WaveDashOfTheJisMapping", "〜", true, "\x81\x60", ""},
    TypedCase{"EmDashOfTheJisMapping", "—", true, "\x81\x5C", ""},
    TypedCase{"YenSignAsItsFullWidthTwin", "¥100", true, "\x81\x8F" "100", ""},
    TypedCase{"PoundSignAsItsFullWidthTwin", "£5", true, "\x81\x92" "5", ""},
    TypedCase{"CafeRefused", "Café Zoë €5 naïve", false, "", "é ë € ï cannot be stored in this file."},
    TypedCase{"UmlautRefused", "Für Elise", false, "", "ü cannot be stored in this file."},
    TypedCase{"EnDashRefusedOnce", "a – b – c", false, "", "– cannot be stored in this file."},
    TypedCase{"NoPlainForm", "写真 😀", false, "", "😀 cannot be stored in this file."},
    TypedCase{"NoBreakSpaceIsNotASpace", "a\xC2\xA0" "b", false, "", "\xC2\xA0 cannot be stored in this file."}),
    [](const auto& info) { return string(info.param.name); });

struct FoldCase {
    const char* name;
    const char* utf8;
    string cp932;
    int changed;
};

class FoldedText : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldedText, KeepsThePlainFormAndCountsTheChanges)
{
    const FoldCase& c = GetParam();
    int changed = -1;
    EXPECT_EQ(vxtext::FoldUtf8ToCp932(c.utf8, &changed), c.cp932);
    EXPECT_EQ(changed, c.changed);
}

INSTANTIATE_TEST_SUITE_P(Rows, FoldedText, ::testing::Values(
    FoldCase{"Unchanged", "写真 and text", "\x8E\xCA\x90\x5E and text", 0},
    FoldCase{"Accents", "Jürgen Müller", "Jurgen Muller", 2},
    FoldCase{"MailBody", "Café, naïve, Zoë – 10 € and 写真",
             "Cafe, naive, Zoe - 10 EUR and \x8E\xCA\x90\x5E", 5},
    FoldCase{"DecomposedAccent", "e\xCC\x81t\xC3\xA9", "ete", 2},
    FoldCase{"TypographicQuotesAndSpaces", "\xE2\x80\x9E" "a\xE2\x80\x9F\xC2\xA0\xC2\xAB" "b\xC2\xBB",
             "\"a\" <<b>>", 5},
    FoldCase{"LettersWithoutDecomposition", "Straße Ørsted Łódź", "Strasse Orsted Lodz", 5},
    FoldCase{"Ligature", "\xEF\xAC\x81" "le", "file", 1},
    FoldCase{"ZeroWidthDropped", "a\xE2\x80\x8B" "b", "ab", 1},
    FoldCase{"NoPlainForm", "😀 ok", "? ok", 1},
    FoldCase{"HangulHasNoPlainForm", "\xEA\xB0\x80", "?", 1},
    FoldCase{"InvalidUtf8", "a\xFF" "b", "a?b", 1}),
    [](const auto& info) { return string(info.param.name); });

TEST(FoldNotice, ListsAFewItemsThenHowManyMore)
{
    vxtext::FoldNotice notice(2);
    EXPECT_TRUE(notice.Text().isEmpty());
    notice.Add(QStringLiteral("Jürgen Müller: Café"), 4);
    notice.Add(QStringLiteral("unchanged"), 0);
    notice.Add(QStringLiteral("写真"), 1);
    notice.Add(QStringLiteral("third"), 2);
    notice.Add(QStringLiteral("fourth"), 1);
    EXPECT_EQ(notice.Total(), 8);
    EXPECT_EQ(notice.Text().toStdString(),
              "8 characters that cannot be stored were replaced:\n"
              "Jürgen Müller: Café: 4\n写真: 1\nand 2 more");
}

// Seeded random texts from characters of every kind (ASCII, kana, kanji, half-width kana, the
// Japanese mapping's twins, pictographs, accents, signs, emoji, Hangul, a combining accent):
// typed text stored is the same text when read back (a twin reads back as the character the
// file holds); text from outside always folds to bytes that read back and store again, with
// every character the code page cannot hold counted.
TEST(Cp932TextProperty, StoredTextReadsBackAndFoldedTextStores)
{
    const char32_t pool[] = {U'a', U'Z', U'7', U' ', U'-', U'\\', U'~', U'\u3042', U'\u30AB', U'\u5199', U'\u771F',
                             U'\uFF71', U'\u301C', U'\u2014', U'\u00A5', U'\u00A3', U'\uE63E', U'\u00E9',
                             U'\u00FC', U'\u00DF', U'\u20AC', U'\u2013', U'\u00A0', U'\U0001F600', U'\uAC00',
                             U'\u0301', U'\u201C', U'\u2460'};
    std::mt19937 random(5489);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1), length(1, 10);
    int stored = 0, exact = 0, folded = 0;
    std::map<std::string, int> twins;  // "typed>read back" for texts that read back otherwise
    for (int i = 0; i < 3000; ++i) {
        std::u32string chars(length(random), U' ');
        for (char32_t& c : chars)
            c = pool[pick(random)];
        const QString text = QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
        const QString nfc = text.normalized(QString::NormalizationForm_C);
        SCOPED_TRACE(nfc.toStdString());
        string bytes;
        const bool ok = vxtext::ToCp932Strict(text, bytes);
        ASSERT_EQ(ok, vxtext::UnstorableChars(text).isEmpty());
        int unstorable = 0;
        for (uint c : nfc.toUcs4()) {
            const char32_t one = c;
            unstorable += !vxtext::IsStorable(QString::fromUcs4(&one, 1));
        }
        if (ok) {
            ++stored;
            bool lossy = true;
            const QString back = QString::fromStdString(cp932::ToUtf8(bytes, &lossy));
            ASSERT_FALSE(lossy);
            string again;
            ASSERT_TRUE(vxtext::ToCp932Strict(back, again));
            EXPECT_EQ(again, bytes);  // the same text in the file
            if (back == nfc) {
                ++exact;
            } else {
                const QList<uint> a = nfc.toUcs4(), b = back.toUcs4();
                ASSERT_EQ(a.size(), b.size());
                for (qsizetype k = 0; k < a.size(); ++k)
                    if (a[k] != b[k]) {
                        const char32_t pair[] = {a[k], U'>', b[k]};
                        ++twins[QString::fromUcs4(pair, 3).toStdString()];
                    }
            }
        }
        int changed = -1;
        const string plain = vxtext::FoldToCp932(text, &changed);
        EXPECT_EQ(changed, unstorable);
        folded += changed > 0;
        bool lossy = true;
        const QString back = QString::fromStdString(cp932::ToUtf8(plain, &lossy));
        ASSERT_FALSE(lossy);
        string again;
        ASSERT_TRUE(vxtext::ToCp932Strict(back, again));
        EXPECT_EQ(again, plain);
        if (ok) {
            EXPECT_EQ(plain, bytes);
        }
    }
    std::string classes;
    for (const auto& [pair, count] : twins)
        classes += " " + pair + " " + std::to_string(count);
    std::cout << "stored " << stored << " of 3000 (" << exact << " read back exactly; twins:" << classes << "), folded "
              << folded << "\n";
    EXPECT_GT(stored, 100);
    EXPECT_GT(folded, 100);
}

} // namespace
