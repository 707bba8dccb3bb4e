/*
 * Runs the title and artist dialog modally and checks which texts reach its two string members.
 * The members are set before DoModal, shown in the fields, and written back only when OK accepts
 * them. Each test changes the fields from a callback inside the modal loop, clicks a button and
 * then compares the members. Two reasons for refusing OK are covered: a text that is too long and
 * characters that the song's code page lacks.
 */
#include "ringtone/TitleArtistDlg.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Both strings are two bytes long and in the song's own encoding, not UTF-8.
const std::string kPictograph = "\xF8\x9F";
const std::string kKana = "\x82\xA0";

// Runs the dialog, letting act change it once it is up; returns DoModal's result.
int RunDialog(CTitleArtistDlg& dlg, const std::function<void(CTitleArtistDlg&)>& act)
{
    // Queued before DoModal because that call blocks; the timer fires once its event loop runs.
    // act has to close the dialog, or DoModal does not return.
    QTimer::singleShot(0, [&] { act(dlg); });
    return dlg.DoModal();
}

void Click(CTitleArtistDlg& dlg, int id)
{
    QTest::mouseClick(FindControl<QPushButton>(&dlg, id), Qt::LeftButton);
}

} // namespace

TEST(TitleArtistDlg, OkTakesBothTextsCancelKeepsThem)
{
    struct Case {
        const char* what;
        int button;
        int result;
        std::string title;
        std::string artist;
    };
    const std::string newTitle = "New " + kPictograph + kKana;
    // Both rows make the same edits and differ only in the button, so the Cancel row shows that
    // edited texts are dropped.
    const Case cases[] = {
        {"OK", IDOK, IDOK, newTitle, "Band"},
        {"Cancel", IDCANCEL, IDCANCEL, "Old " + kPictograph, "Old artist"},
    };
    for (const Case& c : cases) {
        CTitleArtistDlg dlg(1);
        dlg.m_strTitle = "Old " + kPictograph;
        dlg.m_strArtist = "Old artist";
        std::string shownTitle;
        const int result = RunDialog(dlg, [&](CTitleArtistDlg& d) {
            auto* title = dynamic_cast<CSpecCharEdit*>(FindControl(&d, CTitleArtistDlg::IDC_TITLE));
            auto* artist = FindControl<QLineEdit>(&d, CTitleArtistDlg::IDC_ARTIST);
            // Read before the edit, to show that the members were copied into the fields on
            // opening.
            shownTitle = title->GetWindowText();
            EXPECT_EQ(title->GetSpecCharType(), 1);
            EXPECT_EQ(title->GetLimitText(), 300);
            title->SetWindowText(newTitle);
            artist->setText("Band");
            Click(d, c.button);
        });
        EXPECT_EQ(shownTitle, "Old " + kPictograph) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(dlg.m_strTitle, c.title) << c.what;
        EXPECT_EQ(dlg.m_strArtist, c.artist) << c.what;
    }
}

TEST(TitleArtistDlg, TextsStopAt300Bytes)
{
    CTitleArtistDlg dlg(0);
    // One byte short of the limit, so of the typed "bc" only the "b" goes in.
    dlg.m_strArtist = std::string(299, 'a');
    CMessageBoxScript boxes;
    const int result = RunDialog(dlg, [&](CTitleArtistDlg& d) {
        auto* title = dynamic_cast<CSpecCharEdit*>(FindControl(&d, CTitleArtistDlg::IDC_TITLE));
        auto* artist = FindControl<QLineEdit>(&d, CTitleArtistDlg::IDC_ARTIST);
        // Typing stops at the limit: the artist takes one more byte, then nothing.
        artist->setFocus();
        // Moves the cursor to the end without selecting, so that typing appends and does not
        // replace text.
        artist->end(false);
        QTest::keyClicks(artist, "bc");
        EXPECT_EQ(artist->text().size(), 300);
        title->setText(QString(300, 'x'));
        title->end(false);
        QTest::keyClicks(title, "y");
        EXPECT_EQ(title->text().size(), 300);
        // A kana needs two bytes: it does not fit after 299.
        title->setText(QString(299, 'x'));
        title->end(false);
        // The limit counts bytes in the song's encoding: 299 plus 2 would make 301, so the whole
        // character is rejected although only one is added.
        title->insert(QString::fromUtf8("\xE3\x81\x82"));  // validated like typing
        EXPECT_EQ(title->text().size(), 299);

        // A longer artist put in from outside is refused on OK with a message.
        artist->setText(QString(301, 'z'));
        // The refusal must leave the dialog open, since the second click below needs it. Just one
        // message is expected, so that second OK has to pass silently.
        Click(d, IDOK);
        EXPECT_TRUE(d.isVisible());
        artist->setText("fits");
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "Please enter no more than 300 characters.");
    EXPECT_EQ(dlg.m_strArtist, "fits");
    EXPECT_EQ(dlg.m_strTitle, std::string(299, 'x'));
}

namespace {

// Typed text the song file cannot hold is refused at OK, naming the characters: the dialog
// stays open and the song keeps its title and artist. Text the code page holds goes in.
struct TypedCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    const char* title;    // UTF-8 typed
    const char* artist;   // UTF-8 typed
    const char* refusal;  // the message; empty when taken
    const char* storedTitle;   // CP932, when taken
    const char* storedArtist;  // CP932, when taken
};

// GoogleTest finds this by the argument's type and prints the case name in place of the struct's
// raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TitleArtistTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TitleArtistTyped, RefusedNamingTheCharacters)
{
    const TypedCase& c = GetParam();
    // An empty message marks a case that is accepted; all later branches hang on this flag.
    const bool refused = *c.refusal != 0;
    CTitleArtistDlg dlg(0);
    dlg.m_strTitle = "Old";
    dlg.m_strArtist = "Old artist";
    CMessageBoxScript boxes;
    bool stayed = false;
    const int result = RunDialog(dlg, [&](CTitleArtistDlg& d) {
        FindControl<QLineEdit>(&d, CTitleArtistDlg::IDC_TITLE)->setText(QString::fromUtf8(c.title));
        FindControl<QLineEdit>(&d, CTitleArtistDlg::IDC_ARTIST)->setText(QString::fromUtf8(c.artist));
        Click(d, IDOK);
        // Has to be read before the Cancel click, which closes the dialog in any case. When OK was
        // accepted the dialog is already gone and must not be clicked again.
        stayed = d.isVisible();
        if (stayed)
            Click(d, IDCANCEL);
    });
    EXPECT_EQ(stayed, refused);
    if (refused) {
        // This result comes from the test's own Cancel click; the refused OK by itself does not
        // end DoModal.
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(boxes.asked().size(), 1u);
        // The message names characters that the code page cannot hold, so its text has to be
        // marked as UTF-8.
        EXPECT_TRUE(boxes.asked()[0].utf8);
        EXPECT_EQ(boxes.asked()[0].text, c.refusal);
        EXPECT_EQ(dlg.m_strTitle, "Old");
        EXPECT_EQ(dlg.m_strArtist, "Old artist");
    } else {
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.asked().empty());
        EXPECT_EQ(dlg.m_strTitle, c.storedTitle);
        EXPECT_EQ(dlg.m_strArtist, c.storedArtist);
    }
}

// A refusal lists just the offending characters, in order and separated by blanks: the second case
// names the accented letter and the euro sign but not the plain letters. Literals such as "\xAC"
// "5" are split because a hex escape would otherwise swallow the digit after it. In the Japanese
// case each character shrinks from three UTF-8 bytes to two, so the title goes from 12 bytes to 8.
INSTANTIATE_TEST_SUITE_P(Cases, TitleArtistTyped, ::testing::Values(
    TypedCase{"TitleUmlaut", "F\xC3\xBCr Elise", "Beethoven", "\xC3\xBC cannot be stored in this file.", "", ""},
    TypedCase{"TitleAccentAndEuro", "Caf\xC3\xA9 \xE2\x82\xAC" "5", "", "\xC3\xA9 \xE2\x82\xAC cannot be stored in this file.",
              "", ""},
    TypedCase{"TitleEnDash", "Part 1\xE2\x80\x93" "2", "", "\xE2\x80\x93 cannot be stored in this file.", "", ""},
    TypedCase{"TitleEmoji", "Smile \xF0\x9F\x98\x80", "", "\xF0\x9F\x98\x80 cannot be stored in this file.", "", ""},
    TypedCase{"ArtistAccents", "Elise", "Zo\xC3\xAB na\xC3\xAFve", "\xC3\xAB \xC3\xAF cannot be stored in this file.", "",
              ""},
    TypedCase{"Japanese", "\xE3\x82\xA8\xE3\x83\xAA\xE3\x83\xBC\xE3\x82\xBC", "\xE6\x97\xA5\xE6\x9C\xAC", "",
              "\x83\x47\x83\x8A\x81\x5B\x83\x5B", "\x93\xFA\x96\x7B"},
    TypedCase{"Plain", "Fur Elise", "Beethoven", "", "Fur Elise", "Beethoven"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
