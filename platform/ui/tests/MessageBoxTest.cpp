#include "ui/MessageBox.h"

#include "core/CodePage.h"
#include "core/StringTable.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A caller that decides by the answer, as the programs do.
std::string AskToSave(const std::string& name)
{
    const int answer = VxMessageBox("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONQUESTION);
    switch (answer) {
    case IDYES: return "saved";
    case IDNO: return "discarded";
    case IDCANCEL: return "kept open";
    default: return "?";
    }
}

TEST(MessageBoxScript, QueuedAnswersReachTheCallerInOrderAndQuestionsAreRecorded)
{
    CMessageBoxScript script;
    script.Queue(IDNO);
    script.Queue(IDCANCEL);

    EXPECT_EQ(AskToSave("a.vrt"), "discarded");
    EXPECT_EQ(AskToSave("b.vrt"), "kept open");

    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Save changes to a.vrt?", "Save changes to b.vrt?"}));
    EXPECT_EQ(script.asked()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
}

TEST(MessageBoxScript, TextByIdComesFromTheStringTableAndKeepsItsBytes)
{
    CStringTable saved = CStringTable::Current();
    // "Shift-JIS" text: the recorded question is the CP932 bytes, unconverted.
    const std::string sjis = "\x83\x65\x83\x58\x83\x67";
    CStringTable::Current().Add(57672, sjis);
    {
        CMessageBoxScript script;
        script.Queue(IDOK);
        EXPECT_EQ(VxMessageBox(57672, MB_OK | MB_ICONSTOP), IDOK);
        ASSERT_EQ(script.Texts().size(), 1u);
        EXPECT_EQ(script.Texts()[0], sjis);
    }
    CStringTable::Current() = saved;
}

struct DefaultCase {
    unsigned type;
    int expected;
    friend void PrintTo(const DefaultCase& c, std::ostream* os) { *os << "type 0x" << std::hex << c.type; }
};

class MessageBoxDefault : public testing::TestWithParam<DefaultCase> {};

// With nothing queued the box answers with its default button, so an unexpected question
// in a test takes the path a user pressing Enter would take.
TEST_P(MessageBoxDefault, EmptyQueueGivesTheDefaultButton)
{
    CMessageBoxScript script;
    EXPECT_EQ(VxMessageBox("?", GetParam().type), GetParam().expected);
    EXPECT_EQ(script.asked().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sets, MessageBoxDefault,
                         testing::Values(DefaultCase{MB_OK, IDOK}, DefaultCase{MB_OKCANCEL, IDOK},
                                         DefaultCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                         DefaultCase{MB_YESNO | MB_ICONQUESTION, IDYES},
                                         DefaultCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                                         DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                                         DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                                         DefaultCase{MB_RETRYCANCEL, IDRETRY},
                                         // A third default on a two-button set falls back to the first.
                                         DefaultCase{MB_YESNO | MB_DEFBUTTON3, IDYES}));

TEST(MessageBoxScript, UninstallsWhenItEnds)
{
    {
        CMessageBoxScript script;
        EXPECT_EQ(CMessageBoxScript::Active(), &script);
    }
    EXPECT_EQ(CMessageBoxScript::Active(), nullptr);
}

// A file's message shows the path as the file system spells it, after the CP932 text and before
// the reason; a text that already names the file does not name it twice.
TEST(FileErrorBox, PathIsShownAsSpelled)
{
    struct Row {
        const char* name;
        std::string text;  // CP932
        std::string path;
        std::string shown;
    };
    const std::string japanese = "/tmp/\xe5\xae\x9a\xe8\xa1\xa8.vxs";  // 定表.vxs
    const std::string accented = "/tmp/Caf\xc3\xa9.vxs";
    const Row rows[] = {
        {"Japanese", "Failed to open file.", japanese, "Failed to open file.\n\n" + japanese + ": Is a directory"},
        {"accented", "Failed to open file.", accented, "Failed to open file.\n\n" + accented + ": Is a directory"},
        // 開けません (CP932) before the name the text already holds.
        {"Japanese text naming the file", "\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1 " + cp932::FromUtf8(japanese),
         japanese, "\xe9\x96\x8b\xe3\x81\x91\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93 " + japanese + "\n\nIs a directory"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CMessageBoxScript script;
        EXPECT_EQ(VxFileErrorBox(r.text, r.path, "Is a directory", MB_OK | MB_ICONEXCLAMATION), IDOK);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, r.shown);
        EXPECT_TRUE(script.asked()[0].utf8);
        EXPECT_EQ(script.asked()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    }
}


// Without a script the real box is shown; a zero timer presses a button in it.
struct ShownCase {
    unsigned type;
    QMessageBox::Icon icon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton press;
    int expected;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << "type 0x" << std::hex << c.type; }
};

class MessageBoxShown : public testing::TestWithParam<ShownCase> {};

TEST_P(MessageBoxShown, ShowsTheSetAndIconAndReturnsThePressedButton)
{
    const ShownCase& c = GetParam();
    const std::string text = "\x83\x65\x83\x58\x83\x67 ok?";  // CP932 bytes
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    std::vector<QMessageBox::StandardButton> shownButtons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownIcon = box->icon();
        for (QAbstractButton* b : box->buttons())
            shownButtons.push_back(box->standardButton(b));
        box->button(c.press)->click();
    });
    EXPECT_EQ(VxMessageBox(text, c.type, nullptr, "Title"), c.expected);
    EXPECT_EQ(shownText.toStdString(), cp932::ToUtf8(text));
    EXPECT_EQ(shownIcon, c.icon);
    std::sort(shownButtons.begin(), shownButtons.end());
    std::vector<QMessageBox::StandardButton> want = c.buttons;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shownButtons, want);
}

// A long title over a short text is shown whole under a window manager: it draws the title
// bold and centres it on the whole bar, with an icon on one side and three buttons (each about
// as wide as the bar is high) on the other, so the box must be as wide as the bold title plus
// the buttons on both sides (Qt alone allows the plain face and 50 pixels).
TEST(MessageBoxShownWidth, BoxIsAtLeastAsWideAsItsTitle)
{
    struct Case {
        const char* title;  // CP932
        const char* text;
        unsigned type;
    };
    const Case cases[] = {
        {"Velantrix Image Editor", "OK", MB_OK},
        {"Velantrix Schedule", "\x83\x65", MB_OK},
        {"\x89\xe6\x91\x9c\x95\xd2\x8f\x57\x83\x5c\x83\x74\x83\x67", "x", MB_OK},  // Japanese
        {"Velantrix DIV Izivede", "Export successful.", MB_OK | MB_ICONINFORMATION},
        {"Velantrix Calendar", "Incorrect Password.", MB_OK | MB_ICONEXCLAMATION},
        {"Velantrix Calendar", "?", MB_YESNOCANCEL | MB_ICONQUESTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        int shownWidth = 0;
        int needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownWidth = box->width();
            QFont bold = box->font();
            bold.setBold(true);
            const int buttons = 3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            needed = QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 2 * buttons;
            box->reject();
        });
        VxMessageBox(c.text, c.type, nullptr, c.title);
        EXPECT_GT(needed, 0);
        EXPECT_GE(shownWidth, needed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, MessageBoxShown,
    testing::Values(
        ShownCase{MB_OK | MB_ICONSTOP, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok, IDOK},
        ShownCase{MB_OKCANCEL | MB_ICONQUESTION, QMessageBox::Question, {QMessageBox::Ok, QMessageBox::Cancel},
                  QMessageBox::Cancel, IDCANCEL},
        ShownCase{MB_YESNO | MB_ICONEXCLAMATION, QMessageBox::Warning, {QMessageBox::Yes, QMessageBox::No},
                  QMessageBox::No, IDNO},
        ShownCase{MB_YESNOCANCEL | MB_ICONINFORMATION, QMessageBox::Information,
                  {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Yes, IDYES},
        ShownCase{MB_ABORTRETRYIGNORE, QMessageBox::NoIcon,
                  {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Ignore, IDIGNORE},
        ShownCase{MB_RETRYCANCEL | MB_ICONSTOP, QMessageBox::Critical, {QMessageBox::Retry, QMessageBox::Cancel},
                  QMessageBox::Retry, IDRETRY}));

} // namespace
