// Typed RTTTL: the dialog's prefill, its OK question, Cancel, and the song read from the text.
#include "RtttlTestSupport.h"

#include "vxtest/Screenshot.h"
#include "ringtone/Rtttl.h"
#include "ringtone/RtttlInputDlg.h"
#include "ringtone/RtttlManualInput.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <functional>

using rtttltest::NoteSpec;

namespace {

constexpr int32_t kRestPitch = CNote::kRest;
const char* const kContinueQuestion = "Unable to cancel this operation.\nWould you like to continue anyway?";

// Runs step on the RTTTL dialog once it is up.
void OnInputDialog(std::function<void(CRtttlInputDlg&)> step)
{
    // The zero timer fires only when an event loop runs, here the dialog's own modal loop inside
    // the CRtttlManualInput constructor. Call this before constructing the input. The step must
    // close the dialog, or the constructor does not return, and whatever it captures by reference
    // must still be alive then.
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* dlg = dynamic_cast<CRtttlInputDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        step(*dlg);
    });
}

QPlainTextEdit* TextEdit(CRtttlInputDlg& dlg) { return FindControl<QPlainTextEdit>(&dlg, CRtttlInputDlg::IDC_TEXT); }
// click() runs the button's handler before it returns, so a test can look at the dialog's state on
// the next line.
void Click(CRtttlInputDlg& dlg, int id) { FindControl<QPushButton>(&dlg, id)->click(); }

std::unique_ptr<CSong> TwoNoteSong()
{
    // A quarter note at pitch 60, then an eighth rest. The PrefillConfirmed case expects exactly
    // these notes and this title back.
    return rtttltest::MakeSong("Tune", 125, {{5, 60}, {7, kRestPitch}});
}

TEST(RtttlManualInput, DialogShowsTheTrackAsRtttl)
{
    const auto song = TwoNoteSong();
    std::string expected;
    // The expected text comes from the writer itself, so the test pins the prefill to the writer's
    // output and not to a fixed string.
    ASSERT_TRUE(CRtttlWriter(song.get(), 0).Build(expected));
    std::string shown;
    // Stays 0 if the step never runs, which the check after the constructor then reports.
    int noteId = 0;
    OnInputDialog([&](CRtttlInputDlg& dlg) {
        shown = TextEdit(dlg)->toPlainText().toStdString();
        noteId = GetControlId(FindControl(&dlg, CRtttlInputDlg::IDC_NOTE));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("RTTTL INPUT"));
        EXPECT_EQ(GetControlId(&dlg), 264);
        dlg.reject();
    });
    CRtttlManualInput input(song.get(), 0);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(noteId, 2409);
}

TEST(RtttlManualInput, MatchesTheReferencePicture)
{
    // Text drawn in another font would differ from the stored picture, so the test is skipped
    // without it.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    const auto song = TwoNoteSong();
    QImage shot;
    OnInputDialog([&](CRtttlInputDlg& dlg) {
        shot = dlg.grab().toImage();
        dlg.reject();
    });
    QWidget parent;
    parent.setFont(vxtest::FixedFont());
    CRtttlManualInput input(song.get(), 0, &parent);
    // The image is still null if the dialog never came up; stop here before comparing it.
    ASSERT_FALSE(shot.isNull());
    vxtest::ExpectMatchesReference(shot, "rtttlinput.png");
}

// What the user does in the dialog, and what comes of it.
struct InputCase {
    const char* name;
    std::string typed;                 // replaces the prefill; empty keeps it
    std::vector<int> answers;          // to the OK question, one per OK click
    bool cancelAtEnd;                  // the dialog's Cancel after the OK clicks
    size_t questions;                  // OK questions asked
    bool stillOpenAfterFirstOk;
    bool song;                         // Read gives a song
    std::vector<NoteSpec> notes;
    std::string title;                 // CP932
};

// Worked example: in "y:d=8,o=6,b=140:c,p" the default length 8 gives length code 7, c in octave 6
// gives pitch 72, and p gives a rest. Without o= the same c gives 60, one octave lower.
// JapaneseName is typed as UTF-8, three bytes a character, and its title comes back as CP932, two
// bytes a character. NotRtttl shows that OK does not check the syntax: the question is asked and
// the dialog closes, and only Read reports the problem, by returning null.
const InputCase kInputCases[] = {
    {"OkConfirmed", "y:d=8,o=6,b=140:c,p", {IDOK}, false, 1, false, true, {{7, 72}, {7, kRestPitch}}, "y"},
    {"PrefillConfirmed", "", {IDOK}, false, 1, false, true, {{5, 60}, {7, kRestPitch}}, "Tune"},
    {"OkDeclinedStaysOpenThenCancel", "y:d=8:c", {IDCANCEL}, true, 1, true, false, {}, ""},
    {"OkDeclinedThenConfirmed", "y:d=8:c", {IDCANCEL, IDOK}, false, 2, true, true, {{7, 60}}, "y"},
    {"CancelAsksNothing", "y:d=8:c", {}, true, 0, false, false, {}, ""},
    {"LineBreaksInTheNotes", "y:d=8:c,\nd,\r\ne", {IDOK}, false, 1, false, true, {{7, 60}, {7, 62}, {7, 64}}, "y"},
    {"JapaneseName", "\xE3\x83\xA1\xE3\x83\xAD:d=8:c", {IDOK}, false, 1, false, true, {{7, 60}},
     "\x83\x81\x83\x8D"},
    {"NotRtttl", "no colon here", {IDOK}, false, 1, false, false, {}, ""},
};

class RtttlManualInputCases : public ::testing::TestWithParam<InputCase> {};

TEST_P(RtttlManualInputCases, ReadsWhatWasConfirmed)
{
    const InputCase& c = GetParam();
    const auto song = TwoNoteSong();
    CMessageBoxScript boxes;
    // Queued before the dialog opens and used in order, one answer for each OK click made below.
    for (int a : c.answers)
        boxes.Queue(a);
    bool openAfterFirstOk = false;
    OnInputDialog([&](CRtttlInputDlg& dlg) {
        if (!c.typed.empty())
            TextEdit(dlg)->setPlainText(QString::fromStdString(c.typed));
        // The number of answers doubles as the number of clicks. With {IDCANCEL, IDOK} the first
        // click is declined and leaves the dialog open, so the second reaches the same dialog and
        // closes it. With no answers, OK is not clicked at all.
        for (size_t i = 0; i < c.answers.size(); ++i) {
            Click(dlg, IDOK);
            if (i == 0)
                openAfterFirstOk = dlg.isVisible();
        }
        if (c.cancelAtEnd)
            Click(dlg, IDCANCEL);
    });
    CRtttlManualInput input(song.get(), 0);
    // The dialog has closed by the time the constructor returns, so the list of questions is final
    // here.
    ASSERT_EQ(boxes.asked().size(), c.questions);
    for (const auto& q : boxes.asked()) {
        EXPECT_EQ(q.text, kContinueQuestion);
        EXPECT_EQ(q.type, unsigned(MB_OKCANCEL | MB_ICONINFORMATION));
    }
    EXPECT_EQ(openAfterFirstOk, c.stillOpenAfterFirstOk);
    CSong* read = input.Read();
    ASSERT_EQ(read != nullptr, c.song);
    if (read) {
        // The first song is checked in full before Read is called again.
        EXPECT_EQ(rtttltest::NotesOf(*read), c.notes);
        EXPECT_EQ(read->m_strTitle, c.title);
    }
    // A second read builds the same song again.
    CSong* again = input.Read();
    EXPECT_EQ(again != nullptr, c.song);
}

// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, RtttlManualInputCases, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtttlManualInput, TrackThatCannotBeWrittenShowsNoDialog)
{
    const auto song = TwoNoteSong();
    CMessageBoxScript boxes;
    bool dialogShown = false;
    // OnInputDialog would not do here, since it fails when no dialog is up. If one does appear, it
    // is closed so that the test fails instead of hanging.
    QTimer::singleShot(0, [&] {
        if (auto* dlg = dynamic_cast<CRtttlInputDlg*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dlg->reject();
        }
    });
    // Track index 3 makes writing the track fail, which ends in a single message box and a null
    // Read.
    CRtttlManualInput input(song.get(), 3);
    // With no modal loop to fire it, the timer is still pending. Running it now keeps it from
    // firing later, when the locals it refers to are gone.
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to open file."});
    EXPECT_EQ(input.Read(), nullptr);
}

// Typed text the file cannot hold is refused at OK, naming the characters, before the
// question: the dialog stays open and nothing is read.
struct RefusedCase {
    const char* name;
    const char* typed;  // UTF-8
    const char* refusal;
};

// GoogleTest finds this by argument lookup, so it has to sit in the same namespace as RefusedCase.
// Failures then print the case name.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RtttlManualInputRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RtttlManualInputRefused, NamesTheCharactersAndKeepsTheDialog)
{
    const RefusedCase& c = GetParam();
    const auto song = TwoNoteSong();
    CMessageBoxScript boxes;
    bool open = false;
    OnInputDialog([&](CRtttlInputDlg& dlg) {
        TextEdit(dlg)->setPlainText(QString::fromUtf8(c.typed));
        Click(dlg, IDOK);
        // Sampled between OK and Cancel, because the Cancel click that ends the modal loop also
        // hides the dialog.
        open = dlg.isVisible();
        Click(dlg, IDCANCEL);
    });
    CRtttlManualInput input(song.get(), 0);
    EXPECT_TRUE(open);
    // Exactly one box means that the refusal was shown and the OK question did not follow it.
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_TRUE(boxes.asked()[0].utf8);
    EXPECT_EQ(boxes.asked()[0].text, c.refusal);
    EXPECT_EQ(input.Read(), nullptr);
}

// A refusal lists just the characters that do not fit, separated by spaces: AccentAndEuro names
// two and leaves out the plain letters around them. The EnDash literal is split because a hex
// escape would otherwise take in the b that follows.
INSTANTIATE_TEST_SUITE_P(Cases, RtttlManualInputRefused, ::testing::Values(
    RefusedCase{"Umlaut", "F\xC3\xBCr Elise:d=8:c", "\xC3\xBC cannot be stored in this file."},
    RefusedCase{"AccentAndEuro", "Caf\xC3\xA9 \xE2\x82\xAC:d=8:c", "\xC3\xA9 \xE2\x82\xAC cannot be stored in this file."},
    RefusedCase{"EnDash", "a\xE2\x80\x93" "b:d=8:c", "\xE2\x80\x93 cannot be stored in this file."},
    RefusedCase{"Emoji", "\xF0\x9F\x98\x80:d=8:c", "\xF0\x9F\x98\x80 cannot be stored in this file."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
