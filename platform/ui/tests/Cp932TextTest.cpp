/*
 * Checks the two ways Unicode text becomes CP932: the strict one, which stores a text whole or
 * refuses it and names the characters at fault, and the folding one, which replaces what does not
 * fit and counts the replacements. Tables of cases pin single rules and the wording shown to the
 * user. Larger tests then run the whole code page, seeded random mixes and malformed UTF-8 through
 * both ways and compare the results with each other. Outputs start as "untouched", -1 or true, so
 * a function that fails to write its result, or writes when it must not, is noticed.
 */
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include "core/CodePage.h"

#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <vector>
#include <random>

#include <string>

namespace {

using std::string;

// Expected bytes are CP932 codes from the code table: 写 8ECA, 真 905E, が 82AA, ～ 8160,
// ― 815C, ￥ 818F, ￡ 8192, ￤ FA55, ￣ 8150, Ω 83B6, 〈 8171, Å 81F0, 凞 FB58, 蘒 FB9F,
// 豈 E6AF, halfwidth ｱ B1.
struct TypedCase {
    // Becomes the end of the test's name, so it must be unique within the table and made of
    // letters, digits or underscores, as gtest requires.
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
    // A refused text must leave the caller's string as it was; the sentinel shows a partial write
    // that an empty string would hide.
    string out = "untouched";
    EXPECT_EQ(vxtext::ToCp932Strict(text, out), c.storable);
    EXPECT_EQ(vxtext::IsStorable(text), c.storable);
    if (c.storable) {
        EXPECT_EQ(out, c.cp932);
        // An empty message is the sign that nothing in the text is refused, so it has to agree
        // with IsStorable().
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
        // Stops the test here when no box was shown, since the next lines index the first entry.
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_EQ(boxes.asked()[0].text, c.refused);
        // The message quotes characters that CP932 lacks, so it has to reach the box marked as
        // UTF-8.
        EXPECT_TRUE(boxes.asked()[0].utf8);
    }
    // Typed into an edit: a refused text is selected, for the user to type again.
    QLineEdit edit;
    edit.setText(text);
    string edited = "untouched";
    // This overload reads the text from the edit itself and, on refusal, selects it; a stored text
    // leaves the selection empty.
    EXPECT_EQ(vxtext::ToCp932OrRefuse(&edit, edited), c.storable);
    EXPECT_EQ(edited, c.storable ? c.cp932 : "untouched");
    EXPECT_EQ(edit.hasSelectedText(), !c.storable);
    // The script keeps its list over both calls: a refused text has been asked about twice by now,
    // once as a string and once from the edit, and a storable one not at all.
    EXPECT_EQ(boxes.asked().size(), c.storable ? 0u : 2u);
}

// Literals are split where a hex escape would swallow the next character: "\x81\x8F" "100" is the
// full-width yen sign followed by 100, while "\x81\x8F100" would read on into the digits. A
// refusal lists each character once, in order of first appearance: "Café Zoë €5 naïve" gives é ë €
// ï, and three en dashes or two would still give one. A single bad character refuses the whole
// text, yet only that one is named: in "Ångström" the Å has a code, so the message holds ö alone.
INSTANTIATE_TEST_SUITE_P(Rows, TypedText, ::testing::Values(
    TypedCase{"Ascii", "Meeting 10:00", true, "Meeting 10:00", ""},
    TypedCase{"Japanese", "写真", true, "\x8E\xCA\x90\x5E", ""},
    TypedCase{"DecomposedKanaComposes", "\xE3\x81\x8B\xE3\x82\x99", true, "\x82\xAA", ""},
    TypedCase{"HalfwidthKana", "ｱ", true, "\xB1", ""},
    TypedCase{"WaveDashOfTheJisMapping", "〜", true, "\x81\x60", ""},
    TypedCase{"EmDashOfTheJisMapping", "—", true, "\x81\x5C", ""},
    TypedCase{"YenSignAsItsFullWidthTwin", "¥100", true, "\x81\x8F" "100", ""},
    TypedCase{"PoundSignAsItsFullWidthTwin", "£5", true, "\x81\x92" "5", ""},
    TypedCase{"YenBeforeDigits", "¥500", true, "\x81\x8F" "500", ""},
    TypedCase{"BrokenBarAsItsTwin", "写真¦", true, "\x8E\xCA\x90\x5E\xFA\x55", ""},
    TypedCase{"MacronAsItsTwin", "¯", true, "\x81\x50", ""},
    TypedCase{"OhmSignAsOmega", "10\u2126", true, "10\x83\xB6", ""},
    TypedCase{"KelvinSignAsK", "5\u212A", true, "5K", ""},
    TypedCase{"AngleBracketsAsJapanese", "\u2329写真\u232A", true, "\x81\x71\x8E\xCA\x90\x5E\x81\x72", ""},
    TypedCase{"CompatibilityIdeographAsUnified", "\uF900", true, "\xE6\xAF", ""},
    TypedCase{"AngstromSignAsItself", "\u212B", true, "\x81\xF0", ""},
    TypedCase{"KeyboardRingAAsTheAngstromSign", "\u00C5sa", true, "\x81\xF0sa", ""},
    TypedCase{"DecomposedRingAAsTheAngstromSign", "A\u030Asa", true, "\x81\xF0sa", ""},
    TypedCase{"KeyboardRingAKeptWhereOtherLettersAreRefused", "\u00C5ngstr\u00F6m", false, "",
              "\u00F6 cannot be stored in this file."},
    TypedCase{"UnifiedIdeographAsTheCompatibilityOneHeld", "\u51DE", true, "\xFB\x58", ""},
    TypedCase{"OverlineAsFullwidthMacron", "a\u203Eb", true, "a\x81\x50" "b", ""},
    TypedCase{"CompatibilityIdeographsTheCodePageHolds", "\uFA15\uFA20", true, "\xFB\x58\xFB\x9F", ""},
    TypedCase{"CafeRefused", "Café Zoë €5 naïve", false, "", "é ë € ï cannot be stored in this file."},
    TypedCase{"UmlautRefused", "Für Elise", false, "", "ü cannot be stored in this file."},
    TypedCase{"EnDashRefusedOnce", "a – b – c", false, "", "– cannot be stored in this file."},
    TypedCase{"NoPlainForm", "写真 😀", false, "", "😀 cannot be stored in this file."},
    // What shows nothing is named by its code point, a letter with its marks as one character.
    TypedCase{"NoBreakSpaceIsNotASpace", "a\xC2\xA0" "b", false, "", "U+00A0 cannot be stored in this file."},
    TypedCase{"ZeroWidthSpaceByCodePoint", "a\u200Bb", false, "", "U+200B cannot be stored in this file."},
    TypedCase{"InvisiblesInOrderOnce", "\u200Da\u200B\u200E\u200Db", false, "",
              "U+200D U+200B U+200E cannot be stored in this file."},
    TypedCase{"DecomposedAccentAsTheLetter", "Jose\u0301", false, "", "\u00E9 cannot be stored in this file."},
    TypedCase{"MarkWithoutAComposedFormWithItsLetter", "x\u0301y", false, "", "x\u0301 cannot be stored in this file."},
    TypedCase{"JapaneseLetterWithAMark", "\u5199\u0301", false, "", "\u5199\u0301 cannot be stored in this file."},
    TypedCase{"LoneMarkByCodePoint", "\u0301x", false, "", "U+0301 cannot be stored in this file."}),
    [](const auto& info) { return string(info.param.name); });

// The changed field counts characters replaced in the input, not characters written: € becomes the
// three letters EUR and counts as one.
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
    // Starts at -1 so that a text without changes must have 0 written, not merely be left alone.
    int changed = -1;
    EXPECT_EQ(vxtext::FoldUtf8ToCp932(c.utf8, &changed), c.cp932);
    EXPECT_EQ(changed, c.changed);
}

// Counts can be checked by hand. "Straße Ørsted Łódź" has ß, Ø, Ł, ó and ź, which makes 5,
// although ß turns into two letters. A letter and its combining accent count as one, so the
// decomposed é and the composed é in "été" make 2. The Latin signs such as £ and ¥ go to
// full-width twins and are counted, while the Japanese twins such as the wave dash are not. What
// has no plain form, and a malformed byte, becomes a question mark and counts as one.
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
    FoldCase{"InvalidUtf8", "a\xFF" "b", "a?b", 1},
    FoldCase{"LatinSignsAsTheirTwinsAreCounted", "Résumé £10 ¥500",
             "Resume \x81\x92" "10 \x81\x8F" "500", 4},
    FoldCase{"EveryLatinSignCounted", "¢¬¦¯", "\x81\x91\x81\xCA\xFA\x55\x81\x50", 4},
    FoldCase{"JapaneseTwinsAreTheSameCharacter", "〜—‖−", "\x81\x60\x81\x5C\x81\x61\x81\x7C", 0},
    FoldCase{"DecomposedKana", "写真\xE3\x81\x8B\xE3\x82\x99", "\x8E\xCA\x90\x5E\x82\xAA", 0},
    FoldCase{"CanonicalEquivalentsStore", "\u2126\u212A\u2329\uF900", "\x83\xB6K\x81\x71\xE6\xAF", 0},
    FoldCase{"HeldAsThemselves", "\u212B \uFA15\uFA20", "\x81\xF0 \xFB\x58\xFB\x9F", 0},
    FoldCase{"RingAAsTheAngstromSign", "\u00C5sa", "\x81\xF0sa", 0},
    FoldCase{"RingAInAWordWithAnAccent", "\u00C5ngstr\u00F6m", "\x81\xF0ngstrom", 1},
    FoldCase{"DecomposedRingA", "A\u030Angstr\u00F6m", "\x81\xF0ngstrom", 1},
    FoldCase{"UnifiedIdeographAsTheCompatibilityOneHeld", "\u51DE", "\xFB\x58", 0},
    FoldCase{"OverlineAsFullwidthMacronCounted", "a\u203Eb", "a\x81\x50" "b", 1}),
    [](const auto& info) { return string(info.param.name); });

TEST(FoldNotice, ListsAFewItemsThenHowManyMore)
{
    // The 2 is how many items are listed by name. Items beyond it go into the "and 2 more" line
    // but still add to the total: 4 + 0 + 1 + 2 + 1 = 8. An item with 0 changes takes no place in
    // the list, which is why the second name shown is the third one added.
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

TEST(RefusalWording, SaysWhatHappensToTheText)
{
    const QString text = QStringLiteral("café €");
    // In "café €" the letters c, a, f and the space fit, so é and € are named. The use passed in
    // changes the end of the sentence and nothing before it; without one the text speaks of
    // storing in a file.
    EXPECT_EQ(vxtext::UnstorableMessage(text).toStdString(), "é € cannot be stored in this file.");
    EXPECT_EQ(vxtext::UnstorableMessage(text, vxtext::TextUse::Sent).toStdString(), "é € cannot be sent.");
    EXPECT_EQ(vxtext::UnstorableMessage(text, vxtext::TextUse::UsedHere).toStdString(), "é € cannot be used here.");
    EXPECT_EQ(vxtext::UnstorableMessage(text, vxtext::TextUse::Drawn).toStdString(), "é € cannot be drawn.");
    CMessageBoxScript boxes;
    QLineEdit edit(text);
    string out = "untouched";
    EXPECT_FALSE(vxtext::ToCp932OrRefuse(&edit, out, vxtext::TextUse::Sent));
    // TakeTyped() refuses by the same rule and shows its own box, so the script now holds one
    // entry per call, in call order.
    EXPECT_FALSE(vxtext::TakeTyped(text, edit, vxtext::TextUse::UsedHere));
    ASSERT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(boxes.asked()[0].text, "é € cannot be sent.");
    EXPECT_EQ(boxes.asked()[1].text, "é € cannot be used here.");
    EXPECT_EQ(out, "untouched");
}

// Every character of the code page, read from its bytes by iconv's table (ASCII without the
// controls, half-width kana, every double-byte code but the user-defined rows; a character
// with two codes counts twice): typed or from outside, it stores as itself, unchanged and
// uncounted.
struct CodePageChar {
    string bytes;
    QString text;
};

// Builds the list from the byte side: tries each possible code, decodes it with cp932::ToUtf8 and
// keeps those that give one character. The expected text therefore does not come from the encoder
// under test.
std::vector<CodePageChar> CodePageChars()
{
    std::vector<CodePageChar> chars;
    const auto add = [&chars](string bytes) {
        bool lossy = true;
        const string utf8 = cp932::ToUtf8(bytes, &lossy);
        // A code with no character assigned decodes with a loss and is dropped, so the loops below
        // can run over whole byte ranges without knowing the gaps.
        if (lossy)
            return;
        const QString text = QString::fromStdString(utf8);
        const QList<uint> ucs = text.toUcs4();
        // Drops the private use range U+E000 to U+F8FF, where the user-defined rows land. The
        // bound stops just before U+F900, because the compatibility ideographs from there on are
        // real characters of the code page.
        if (ucs.size() != 1 || (ucs[0] >= 0xE000 && ucs[0] < 0xF900))
            return;
        chars.push_back({std::move(bytes), text});
    };
    for (int b = 0x20; b < 0x7F; ++b)
        add(string(1, static_cast<char>(b)));
    for (int b = 0xA1; b <= 0xDF; ++b)
        add(string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Bytes A0 to DF never start a pair; A1 to DF are the half-width kana added above.
        if (lead >= 0xA0 && lead < 0xE0)
            continue;
        // Trail bytes run from 40 to FC without 7F, which gives 188 per lead byte.
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F)
                add(string{static_cast<char>(lead), static_cast<char>(trail)});
    }
    return chars;
}

TEST(Cp932TextCodePage, EveryCharacterStoresAsItself)
{
    const std::vector<CodePageChar> chars = CodePageChars();
    // Without a fixed size, a decoder that began to report losses would shrink the list and the
    // loop would still pass. The number is 95 ASCII characters, 63 half-width kana and 7724
    // double-byte codes.
    ASSERT_EQ(chars.size(), 7882u);
    std::vector<string> missed;
    for (const CodePageChar& c : chars) {
        string typed;
        int changed = -1;
        const string folded = vxtext::FoldToCp932(c.text, &changed);
        // Compares the text read back, not the bytes: a character with two codes is in the list
        // twice but is stored under one of them, so its bytes may differ from those it was read
        // from.
        const bool ok = vxtext::ToCp932Strict(c.text, typed) && cp932::ToUtf8(typed) == c.text.toStdString()
            && folded == typed && changed == 0;
        if (!ok)
            missed.push_back(c.text.toStdString());
    }
    string shown;
    // Names at most 20 characters in one failure, where a broken table could otherwise report
    // thousands.
    for (size_t i = 0; i < missed.size() && i < 20; ++i)
        shown += missed[i] + " ";
    EXPECT_TRUE(missed.empty()) << missed.size() << " do not store as themselves: " << shown;
}

// Seeded random texts of pieces whose fate is known from the tables, not from the rule: every
// code-page character (itself), the Japanese twins (read back as the twin, uncounted), the
// Latin-1 signs (their full-width twins, counted), canonical equivalents the code page holds
// in NFC (Ω U+2126, K U+212A, 〈 U+2329, compatibility ideographs, decomposed kana: read back
// in NFC, uncounted) or only as a twin NFC maps to them (Å U+00C5 as U+212B, 凞 U+51DE as U+FA15) and characters it cannot hold (refused when typed, one change each from
// outside). Typed text stores whole or is refused for exactly the last kind; what it stores
// reads back as the pieces' known forms; folded text counts every change and stores again.
struct Piece {
    QString text;
    QString back;    // how it reads back; empty when the code page cannot hold it
    // Applies to folding alone. A piece can have a form to read back and still count 1: a typed £
    // is stored without complaint, while folding £ reports one change.
    int counted;
};

// Expected results are put together from the pieces: the forms read back are joined, the counts
// added, and one piece that cannot be held refuses the whole text. This works because no piece
// begins with a combining mark. One that did could merge with the end of the piece before it, and
// the joined forms would no longer be right.
TEST(Cp932TextProperty, WhatStoresStoresAsItselfAndWhatChangesIsCounted)
{
    std::vector<Piece> pieces;
    // These go in first; the choice of pieces further down relies on the hand-written ones being
    // at the end of the list.
    for (const CodePageChar& c : CodePageChars())
        pieces.push_back({c.text, c.text, 0});
    const auto add = [&pieces](const char* text, const char* back, int counted) {
        pieces.push_back({QString::fromUtf8(text), QString::fromUtf8(back), counted});
    };
    add("\u301C", "\uFF5E", 0);
    add("\u2014", "\u2015", 0);
    add("\u2016", "\u2225", 0);
    add("\u2212", "\uFF0D", 0);
    add("\u00A2", "\uFFE0", 1);
    add("\u00A3", "\uFFE1", 1);
    add("\u00AC", "\uFFE2", 1);
    add("\u00AF", "\uFFE3", 1);
    add("\u00A6", "\uFFE4", 1);
    add("\u00A5", "\uFFE5", 1);
    add("\u203E", "\uFFE3", 1);
    add("\u00C5", "\u212B", 0);
    add("\u51DE", "\uFA15", 0);
    add("\u2126", "\u03A9", 0);
    add("\u212A", "K", 0);
    add("\u2329", "\u3008", 0);
    add("\u232A", "\u3009", 0);
    add("\uF900", "\u8C48", 0);
    add("\uF902", "\u8ECA", 0);
    add("\u304B\u3099", "\u304C", 0);
    add("\u30CF\u309A", "\u30D1", 0);
    add("\u30A6\u3099", "\u30F4", 0);
    for (const char* unstorable : {"\u00E9", "e\u0301", "\u00FC", "\u00DF", "\u20AC", "\u2013", "\u00A0",
                                   "\U0001F600", "\uAC00", "\u3046\u3099", "\u200B"})
        add(unstorable, "", 1);

    // The fixed seed makes each run draw the same texts with a given standard library, so a
    // failure can be repeated.
    std::mt19937 random(5489);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1), length(1, 12);
    std::uniform_int_distribution<int> kind(0, 9);
    // The 33 is the number of hand-written pieces: 22 added one by one and 11 from the loop over
    // the unstorable ones. It has to change with them, or pickOther draws from the wrong part of
    // the list.
    const size_t firstOther = pieces.size() - 33;
    std::uniform_int_distribution<size_t> pickOther(firstOther, pieces.size() - 1);
    int stored = 0, refused = 0, folded = 0;
    for (int i = 0; i < 20000; ++i) {
        QString text, back;
        bool storable = true;
        int counted = 0;
        for (size_t n = length(random); n > 0; --n) {
            // Four draws in ten come from the hand-written pieces. Drawn evenly, those 33 among
            // 7915 would turn up about once in 240 picks, and few texts would be refused or
            // changed.
            const Piece& p = pieces[kind(random) < 4 ? pickOther(random) : pick(random)];
            text += p.text;
            back += p.back;
            storable = storable && !p.back.isEmpty();
            counted += p.counted;
        }
        SCOPED_TRACE(text.toStdString());
        string typed = "untouched";
        ASSERT_EQ(vxtext::ToCp932Strict(text, typed), storable);
        EXPECT_EQ(vxtext::IsStorable(text), storable);
        int changed = -1;
        const string plain = vxtext::FoldToCp932(text, &changed);
        EXPECT_EQ(changed, counted);
        // Folded text has to be valid CP932 that decodes without loss and passes the strict way
        // with the same bytes, so text folded once is not altered when it is stored again.
        bool lossy = true;
        const string plainBack = cp932::ToUtf8(plain, &lossy);
        ASSERT_FALSE(lossy);
        string again;
        ASSERT_TRUE(vxtext::ToCp932Strict(QString::fromStdString(plainBack), again));
        EXPECT_EQ(again, plain);
        if (storable) {
            ++stored;
            EXPECT_EQ(cp932::ToUtf8(typed), back.toStdString());
            // For storable text both ways must give the same bytes, even when folding counted a
            // change, as it does for £.
            EXPECT_EQ(plain, typed);
        } else {
            ++refused;
            EXPECT_EQ(typed, "untouched");
        }
        // Overlaps with the other two counters: a text with £ is both stored and folded. Stored
        // and refused alone add up to 20000.
        folded += changed > 0;
    }
    std::cout << "stored " << stored << " as their pieces' forms, refused " << refused << ", folded " << folded
              << " of 20000\n";
    // Guards the test itself: if the draws became lopsided, one of the two branches would hardly
    // be tried.
    EXPECT_GT(stored, 1000);
    EXPECT_GT(refused, 1000);
}

} // namespace

// Folding UTF-8 straight gives what folding it through QString gives: every code point of the
// basic plane and a sample of the others, alone and between ASCII and kanji, malformed bytes,
// and seeded mixes of them.
TEST(Cp932TextProperty, FoldingUtf8GivesWhatFoldingItsQStringGives)
{
    // Results must agree in bytes and in count; equal bytes with a different count would give the
    // user a wrong notice.
    const auto same = [](const std::string& utf8) {
        int direct = -1, viaQt = -1;
        const std::string a = vxtext::FoldUtf8ToCp932(utf8, &direct);
        // The size is passed because the texts can contain a zero byte, at which a plain C string
        // would end.
        const std::string b = vxtext::FoldToCp932(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), &viaQt);
        return a == b && direct == viaQt;
    };
    int differing = 0;
    std::vector<std::string> pieces;
    // Steps by 1 up to U+FFFF and by 97 beyond it, up to U+2FFFF.
    for (char32_t c = 0; c < 0x30000; c += c < 0x10000 ? 1 : 97) {
        // Surrogates are not characters and have no UTF-8 form of their own; their raw bytes come
        // in with the malformed pieces.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string one = QString::fromUcs4(&c, 1).toStdString();
        // The second text puts the character after a letter, so that a combining mark has
        // something to join, and before a kanji and a line end.
        if (!same(one) || !same("a" + one + "\xE6\xBC\xA2\r\n")) {
            // Reports the first five by code point but counts them all, and the check at the end
            // fails on the count.
            if (++differing <= 5)
                ADD_FAILURE() << "U+" << std::hex << unsigned(c);
        }
        // Keeps a thin sample for the random mixes. U+0000 is in it, so zero bytes turn up in the
        // middle of texts.
        if (c % 61 == 0)
            pieces.push_back(one);
    }
    for (const std::string bad : {"\x80", "\xC0\xAF", "\xE6\xBC", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "\xFF",
                                  "\xEF\xBB\xBF", "\xEF\xBF\xBF"})
        pieces.push_back(bad);
    std::mt19937 rng(99);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // Takes 0 to 11 pieces, so the empty text is tried too. The x added to about a third of
        // them varies what follows a cut-off sequence: an ASCII letter, or the first byte of the
        // next piece.
        for (int n = int(rng() % 12); n > 0; --n)
            text += pieces[rng() % pieces.size()] + (rng() % 3 == 0 ? "x" : "");
        // The counter carries on from the loop above, so the limit of ten covers both loops
        // together.
        if (!same(text) && ++differing <= 10)
            ADD_FAILURE() << testing::PrintToString(text);
    }
    EXPECT_EQ(differing, 0);
}
