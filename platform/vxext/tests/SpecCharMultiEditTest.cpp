#include "vxext/SpecCharEdit.h"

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

void TypeKey(QWidget* w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void MoveCaretToEnd(QPlainTextEdit& e)
{
    QTextCursor c = e.textCursor();
    c.movePosition(QTextCursor::End);
    e.setTextCursor(c);
}

const std::string kDoCoMoSun = "\xF8\x9F";

} // namespace

TEST(SpecCharMultiEdit, LongTextLoadsAndReadsBackWhole)
{
    MultiEditApp();
    CSpecCharMultiEdit edit(CSpecChar::DoCoMo);
    edit.SetLimitText(10);
    const std::string body = std::string(300, 'x') + "\r\n\x82\xA0" + kDoCoMoSun + "\r\nend";
    edit.SetWindowText(body);
    EXPECT_EQ(edit.GetWindowText(), body);
    EXPECT_EQ(edit.GetWindowTextLength(), static_cast<int>(body.size()));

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
        MoveCaretToEnd(edit);
        c.input(edit);
        EXPECT_EQ(edit.GetWindowText(), c.expected) << c.name;
    }
}

TEST(SpecCharMultiEdit, InsertCharReplacesSelection)
{
    MultiEditApp();
    CSpecCharMultiEdit edit(CSpecChar::DoCoMo);
    edit.SetWindowText("abcd");
    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    EXPECT_TRUE(edit.CmdInsertChar(0xF89F));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "d");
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
    EXPECT_TRUE(edit.CmdInsertChar('x'));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "xb");

    edit.SetLimitText(6);
    EXPECT_FALSE(edit.CmdInsertChar(0xF89F));
    EXPECT_EQ(edit.GetWindowText(), "a" + kDoCoMoSun + "xb");
}
