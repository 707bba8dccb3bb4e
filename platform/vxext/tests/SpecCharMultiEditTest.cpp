/*
 * Feeds the single-line and multi-line edits through text loading, key presses, the clipboard and
 * direct insertion, then reads the result back as CP932 bytes. Setting the whole text bypasses the
 * byte limit while the input routes are held to it, so a case can start with more than the limit
 * allows. The caret or selection and the limit are set before the input, since the expected
 * strings depend on both. The two edits differ at line ends: the multi-line one reads back CR LF,
 * the single-line one the bytes it was given.
 */
#include "vxext/SpecCharEdit.h"

#include "ui/MessageBox.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

QApplication& MultiEditApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

// Delivers the press straight to the widget and returns when it has been handled, so the edit
// needs neither focus nor a visible window. Letters arrive through the text; Enter and Backspace
// are recognised by the key code.
void TypeKey(QWidget* w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void MoveCaretToEnd(QPlainTextEdit& e)
{
    QTextCursor c = e.textCursor();
    c.movePosition(QTextCursor::End);
    // textCursor() returns a copy, so the caret of the edit moves only when the changed cursor is
    // set back.
    e.setTextCursor(c);
}

// Two bytes in CP932, so it takes two from a byte limit although the edit holds it as one
// character.
const std::string kDoCoMoSun = "\xF8\x9F";

} // namespace

TEST(SpecCharMultiEdit, LongTextLoadsAndReadsBackWhole)
{
    MultiEditApp();
    CSpecCharMultiEdit edit(CSpecChar::DoCoMo);
    edit.SetLimitText(10);
    // This body is 311 bytes: 300 letters, two line ends, one kana and one pictograph of two bytes
    // each, and "end". It loads whole despite the limit of 10.
    const std::string body = std::string(300, 'x') + "\r\n\x82\xA0" + kDoCoMoSun + "\r\nend";
    edit.SetWindowText(body);
    EXPECT_EQ(edit.GetWindowText(), body);
    EXPECT_EQ(edit.GetWindowTextLength(), static_cast<int>(body.size()));

    // A lone line feed becomes a line break in the edit, and line breaks are read back as CR LF.
    edit.SetWindowText("a\nb");
    EXPECT_EQ(edit.GetWindowText(), "a\r\nb");
    edit.SetWindowText("");
    EXPECT_EQ(edit.GetWindowTextLength(), 0);
}

// Typing, Enter, pasting and inserting a pictograph stop at the byte limit; line ends count
// two bytes.
TEST(SpecCharMultiEdit, UserInputStopsAtByteLimit)
{
    MultiEditApp();
    struct Case {
        const char* name;
        std::string start;
        std::function<void(CSpecCharMultiEdit&)> input;
        std::string expected;
    };
    // Each row runs with a limit of 4 bytes. "abc" leaves one byte: enough for a letter, too
    // little for a kana, a line end or a pictograph. Backspace still works on the 6 bytes of
    // "abcdef" because it shortens the text, although 5 bytes remain over the limit.
    const Case cases[] = {
        {"typing fits", "abc", [](CSpecCharMultiEdit& e) { TypeKey(&e, Qt::Key_D, "d"); }, "abcd"},
        {"typing refused", "abcd", [](CSpecCharMultiEdit& e) { TypeKey(&e, Qt::Key_E, "e"); }, "abcd"},
        {"kana needs two bytes", "abc", [](CSpecCharMultiEdit& e) { TypeKey(&e, 0, QString::fromUtf8("\xE3\x81\x82")); }, "abc"},
        {"enter needs two bytes", "abc", [](CSpecCharMultiEdit& e) { TypeKey(&e, Qt::Key_Return, "\r"); }, "abc"},
        {"enter fits", "ab", [](CSpecCharMultiEdit& e) { TypeKey(&e, Qt::Key_Return, "\r"); }, "ab\r\n"},
        {"backspace over the limit", "abcdef", [](CSpecCharMultiEdit& e) { TypeKey(&e, Qt::Key_Backspace, "\b"); }, "abcde"},
        {"paste refused whole", "ab", [](CSpecCharMultiEdit& e) {
             QApplication::clipboard()->setText("cde");
             e.paste();
         }, "ab"},
        {"paste fits", "ab", [](CSpecCharMultiEdit& e) {
             QApplication::clipboard()->setText("cd");
             e.paste();
         }, "abcd"},
        {"pictograph fits", "ab", [](CSpecCharMultiEdit& e) { EXPECT_TRUE(e.CmdInsertChar(0xF89F)); }, "ab" + kDoCoMoSun},
        {"pictograph refused", "abc", [](CSpecCharMultiEdit& e) { EXPECT_FALSE(e.CmdInsertChar(0xF89F)); }, "abc"},
    };
    for (const Case& c : cases) {
        CSpecCharMultiEdit edit(CSpecChar::DoCoMo);
        edit.SetWindowText(c.start);
        edit.SetLimitText(4);
        // The expected strings have the input at their end, and loading text does not leave the
        // caret there.
        MoveCaretToEnd(edit);
        c.input(edit);
        EXPECT_EQ(edit.GetWindowText(), c.expected) << c.name;
    }
}

// Pasted text comes in as the code page holds it and a message says how many characters were
// replaced; Japanese and pictographs come in as they are, without a message.
TEST(SpecCharMultiEdit, PastedTextIsFoldedAndTheUserIsTold)
{
    MultiEditApp();
    // The count is of replaced characters, not of what they turn into: é, ï, ë, the dash and the
    // euro sign make 5, though the euro sign becomes three letters. In the last row ü, ß and the
    // emoji make 3; the emoji is two UTF-16 units in a QString but counts once and leaves one
    // question mark. The line feed is not counted.
    const struct {
        const char* pasted;  // UTF-8
        std::string stored;  // CP932
        const char* message;  // null: none
    } cases[] = {
        {"写真です", "\x8E\xCA\x90\x5E\x82\xC5\x82\xB7", nullptr},
        {"\xEE\x98\xBE", kDoCoMoSun, nullptr},  // the sun pictograph's private-use character
        {"Café, naïve, Zoë – 10 € and 写真", "Cafe, naive, Zoe - 10 EUR and \x8E\xCA\x90\x5E",
         "5 characters that cannot be stored were replaced:\nInserted text: 5"},
        {"Grüße\n😀", "Grusse\r\n?", "3 characters that cannot be stored were replaced:\nInserted text: 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        // Created anew for each case and before the paste, so the boxes counted below belong to
        // this paste alone.
        CMessageBoxScript boxes;
        CSpecCharMultiEdit edit(CSpecChar::DoCoMo);
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        edit.paste();
        EXPECT_EQ(edit.GetWindowText(), c.stored);
        // Must be an ASSERT: the next check reads the first box, which would be out of range if
        // none had been asked.
        ASSERT_EQ(boxes.asked().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.asked()[0].text, c.message);
        }
    }
}

TEST(SpecCharMultiEdit, InsertCharReplacesSelection)
{
    MultiEditApp();
    CSpecCharMultiEdit edit(CSpecChar::DoCoMo);
    edit.SetWindowText("abcd");
    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    // KeepAnchor leaves the anchor at 1 while the caret goes to 3, which selects "bc".
    c.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    EXPECT_TRUE(edit.CmdInsertChar(0xF89F));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "d");
    // Code 0 is no character: the call fails and leaves the text as it was.
    EXPECT_FALSE(edit.CmdInsertChar(0));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "d");
}

TEST(SpecCharEdit, InsertCharAtCaretWithinLimit)
{
    MultiEditApp();
    CSpecCharEdit edit(CSpecChar::DoCoMo);
    edit.SetWindowText("ab");
    edit.setCursorPosition(1);
    EXPECT_TRUE(edit.CmdInsertChar(0xF89F));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "b");
    // Single-byte codes are accepted too. The x lands behind the pictograph, which shows that the
    // first insertion moved the caret past it.
    EXPECT_TRUE(edit.CmdInsertChar('x'));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "xb");

    // The text is now 5 bytes (1 + 2 + 1 + 1), so a limit of 6 leaves one byte and the two-byte
    // code is refused.
    edit.SetLimitText(6);
    EXPECT_FALSE(edit.CmdInsertChar(0xF89F));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "xb");
}

// Text a tool inserts: whole characters from its start while the CP932 byte count stays
// within the limit; the selection is replaced.
TEST(SpecCharEdits, InsertTextTakesWholeCharactersThatFit)
{
    MultiEditApp();
    const std::string kana = "\x82\xA0";  // U+3042, two bytes
    struct Case {
        const char* name;
        std::string start;
        int caret, anchor;  // selection in characters of the shown text
        int limit;
        std::string inserted;
        bool whole;
        std::string line;   // CSpecCharEdit after the insertion
        std::string multi;  // CSpecCharMultiEdit after the insertion
    };
    // A limit of 0 means none. With limit 5, "ab" plus a kana makes 4 bytes and the pictograph
    // would need 6, so it is left out entire. Replacing "bc" in "abcd" first frees two bytes, so
    // "xyz" fits exactly in 5.
    const Case cases[] = {
        {"no limit", "ab", 1, 1, 0, kana + kDoCoMoSun, true, "a" + kana + kDoCoMoSun + "b", "a" + kana + kDoCoMoSun + "b"},
        {"exactly fits", "ab", 2, 2, 6, kana + kDoCoMoSun, true, "ab" + kana + kDoCoMoSun, "ab" + kana + kDoCoMoSun},
        {"double-byte not split", "ab", 2, 2, 5, kana + kDoCoMoSun, false, "ab" + kana, "ab" + kana},
        {"japanese cut", "abc", 3, 3, 6, kana + kana, false, "abc" + kana, "abc" + kana},
        {"nothing fits", "abc", 3, 3, 4, kana, false, "abc", "abc"},
        {"selection frees room", "abcd", 1, 3, 5, "xyz", true, "axyzd", "axyzd"},
        {"single bytes cut", "ab", 0, 0, 4, "xyz", false, "xyab", "xyab"},
        // A line end is two bytes in the body (the line edit keeps the bytes as given).
        {"line end counted whole", "", 0, 0, 2, "a\r\nb", false, "a\r", "a"},
        {"lone line feed", "", 0, 0, 4, "a\nb", true, "a\nb", "a\r\nb"},
        {"empty", "ab", 1, 1, 2, "", true, "ab", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpecCharEdit line(CSpecChar::DoCoMo);
        line.SetWindowText(c.start);
        line.SetLimitText(c.limit);
        line.setCursorPosition(c.caret);
        // A negative length selects leftwards: caret 1 and anchor 3 give setSelection(3, -2),
        // which covers "bc" with the caret in front of it.
        if (c.anchor != c.caret)
            line.setSelection(c.anchor, c.caret - c.anchor);
        // The result is true only if everything went in; false can still mean that a first part
        // was inserted.
        EXPECT_EQ(line.InsertText(c.inserted), c.whole);
        EXPECT_EQ(line.GetWindowText(), c.line);

        CSpecCharMultiEdit multi(CSpecChar::DoCoMo);
        multi.SetWindowText(c.start);
        multi.SetLimitText(c.limit);
        QTextCursor cursor = multi.textCursor();
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.caret, QTextCursor::KeepAnchor);
        multi.setTextCursor(cursor);
        EXPECT_EQ(multi.InsertText(c.inserted), c.whole);
        EXPECT_EQ(multi.GetWindowText(), c.multi);
    }
}
