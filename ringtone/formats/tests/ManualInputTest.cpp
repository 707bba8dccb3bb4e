// Key-press code on screen: the two phone operations with the simulated phone, the keypad
// edit, the code view's geometry and the read-aloud.
#include "RingtoneTestSupport.h"

#include "vxtest/Screenshot.h"
#include "ringtone/KeyCodeRecord.h"
#include "ringtone/ManualInputDlgs.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ui/ControlId.h"

#include "audio/WaveSound.h"
#include "core/FileUtil.h"
#include "vxtest/DataDir.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>

#include <functional>

namespace manualinputtest {

// Runs step on the first modal dialog of type T that comes up; delete the timer to give up.
template <class T>
QTimer* WhenModal(std::function<void(T&)> step) {
    // A zero interval fires on every turn of the event loop, including the nested loop of a modal
    // dialog. So the step can work the dialog while the call under test is still blocked inside
    // it, provided the helper is set up before that call.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
        // No modal dialog, or one of another type, leaves the timer running, so several helpers
        // can wait side by side for different dialogs.
        if (!dlg)
            return;
        // Stopped first, so that an event loop run by the step cannot start it a second time. The
        // timer owns the lambda being executed, hence deleteLater and not delete.
        timer->stop();
        timer->deleteLater();
        step(*dlg);
    });
    timer->start();
    return timer;
}

void Click(QWidget& dlg, int id) { FindControl<QPushButton>(&dlg, id)->click(); }

const char* const kNotSupported = "Display for manual input code is not supported by the selected model.";

class ManualInput : public rttest::PhoneFolders {
protected:
    void Start(int model, bool canTo = true, bool canFrom = true) {
        // The model is set before the phone is created, and the conversion flags are then
        // overwritten in the phone's current record, so a test can withdraw either direction.
        // Calling Start again replaces the phone.
        SetModel(model, CE_DEVICE_MANUAL);
        m_phone = std::make_unique<CRingtonePhone>();
        m_phone->SetCurDevice(CE_DEVICE_MANUAL);
        CRingtonePhoneInfo* info = m_phone->GetCurRingtoneInfo();
        info->CanConvertTo = canTo;
        info->CanConvertFrom = canFrom;
    }
    // The song's first track: C5 quarter, C#6 eighth staccato, rest, E3 half.
    static std::unique_ptr<CSong> Song() {
        auto song = rttest::MakeSong({{65, {}}});
        CNoteArray notes;
        notes.push_back(std::make_unique<CNote>(5, 60, 0));
        notes.push_back(std::make_unique<CNote>(7, 73, CNote::attrStaccato));
        notes.push_back(std::make_unique<CNote>(5, CNote::kRest, 0));
        notes.push_back(std::make_unique<CNote>(3, 40, CNote::attrTie));
        song->GetAt(0)->InsertNotes(notes);
        return song;
    }
    // Display Manual Entry Code; the shown text, or "" when no code dialog came up.
    std::string Display(CScoreEditor& editor, bool& result, int typeChoice = -1, bool okCode = true) {
        std::string shown;
        m_typeDialogs = 0;
        // A helper that has found its dialog deletes itself, which sets the QPointer to null; one
        // that is still waiting stays reachable for the delete below.
        QPointer<QTimer> typeHelper;
        // With -1 no one answers a type dialog, so that value suits the models that do not ask for
        // a type.
        if (typeChoice >= 0)
            typeHelper = WhenModal<CManualInputTypeDlg>([&, typeChoice](CManualInputTypeDlg& dlg) {
                ++m_typeDialogs;
                FindControl<QRadioButton>(&dlg, typeChoice ? CManualInputTypeDlg::IDC_TYPE2
                                                           : CManualInputTypeDlg::IDC_TYPE1)->setChecked(true);
                dlg.reject();  // the type counts whatever the button
            });
        const QPointer<QTimer> codeHelper = WhenModal<CInputCodeDlg>([&, okCode](CInputCodeDlg& dlg) {
            shown = dlg.Text();
            Click(dlg, okCode ? IDOK : IDCANCEL);
        });
        result = m_phone->DisplayManualInputCode(editor);
        // The helpers hold references to this call's locals, so none may outlive it. Deleting a
        // null pointer does nothing.
        delete typeHelper.data();  // helpers whose dialog never came
        delete codeHelper.data();
        return shown;
    }

    std::unique_ptr<CRingtonePhone> m_phone;
    int m_typeDialogs = 0;
};

// A negative count takes everything up to the end of the track; otherwise the range stops at the
// count or at the track's end, whichever comes first. Triples(track, 1, 4) gives notes 1 to 4.
std::vector<std::array<int32_t, 3>> Triples(const CTrack& t, int from = 0, int count = -1) {
    std::vector<std::array<int32_t, 3>> out;
    for (int i = from; i < t.GetNoteCount() && (count < 0 || i < from + count); ++i)
        out.push_back({t.GetNote(i)->m_nPitch, t.GetNote(i)->m_nLength, t.GetNote(i)->m_nAttr});
    return out;
}

TEST_F(ManualInput, ShownCodeTypedBackInsertsTheSameNotesAsOneStep) {
    Start(kModel);
    const auto song = Song();
    CScoreEditor editor(*song);
    editor.SelectTrack(0);
    m_boxes.Queue(IDOK);  // the message before
    bool ok = false;
    const std::string code = Display(editor, ok);
    EXPECT_TRUE(ok);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(m_typeDialogs, 0);
    ASSERT_EQ(m_boxes.asked().size(), 2u);
    // The low four bits of a message box type select its buttons; the mask drops the icon and
    // other flags.
    EXPECT_EQ(m_boxes.asked()[0].type & 0xF, unsigned(MB_OKCANCEL));

    // An empty selection acts as a caret between the first and second notes. The four typed notes
    // land at 1 to 4, the old second note (73) moves to 5, and the total of 8 shows that nothing
    // was replaced.
    editor.SetSelection(1, 1);
    WhenModal<CInputTextDlg>([&](CInputTextDlg& dlg) {
        dlg.Edit()->setText(QString::fromStdString(code));
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(m_phone->InputManualCode(editor));
    const CTrack& track = *editor.Song().GetAt(0);
    ASSERT_EQ(track.GetNoteCount(), 8);
    EXPECT_EQ(Triples(track, 1, 4), Triples(*song->GetAt(0)));
    EXPECT_EQ(track.GetNote(0)->m_nPitch, 60);
    EXPECT_EQ(track.GetNote(5)->m_nPitch, 73);
    // One Undo must take back all four notes together. The comparison with song works because the
    // editor changes its own copy, not the song it was given.
    editor.Undo();
    EXPECT_EQ(Triples(*editor.Song().GetAt(0)), Triples(*song->GetAt(0)));
}

TEST_F(ManualInput, TextWithoutNotesInsertsNothing) {
    Start(kModel);
    const auto song = Song();
    CScoreEditor editor(*song);
    editor.SelectTrack(0);
    WhenModal<CInputTextDlg>([&](CInputTextDlg& dlg) {
        // Both characters belong to the keypad but make no note. The operation still counts as
        // done and returns true, yet it must leave no empty step in the undo history.
        dlg.Edit()->setText(QStringLiteral("<>"));
        Click(dlg, IDOK);
    });
    EXPECT_TRUE(m_phone->InputManualCode(editor));
    EXPECT_EQ(editor.Song().GetAt(0)->GetNoteCount(), 4);
    EXPECT_FALSE(editor.CanUndo());
}

TEST_F(ManualInput, CancelledInputAsksNoEngine) {
    Start(kModel);
    SetFailure("CE_Create", 23);  // would fail if the engine were created
    const auto song = Song();
    CScoreEditor editor(*song);
    WhenModal<CInputTextDlg>([&](CInputTextDlg& dlg) { Click(dlg, IDCANCEL); });
    EXPECT_FALSE(m_phone->InputManualCode(editor));
    EXPECT_TRUE(m_boxes.asked().empty());
}

TEST_F(ManualInput, TypeDialogOnlyForTheTypedModelAndItsTypeIsUsed) {
    const auto song = Song();
    std::string codes[2];
    for (int type = 0; type < 2; ++type) {
        // A fresh phone for each turn keeps the type chosen in the first from deciding the second.
        Start(CRingtonePhone::kMotorolaV60);
        CScoreEditor editor(*song);
        m_boxes.Queue(IDOK);
        bool ok = false;
        codes[type] = Display(editor, ok, type);
        EXPECT_TRUE(ok);
        EXPECT_EQ(m_typeDialogs, 1);
    }
    // Type 2 writes octaves as "r" and a digit.
    EXPECT_EQ(codes[0].find('r'), std::string::npos) << codes[0];
    EXPECT_NE(codes[1].find('r'), std::string::npos) << codes[1];
}

TEST_F(ManualInput, RefusedWithoutConversionOrWhenDeclined) {
    struct Case {
        const char* name;
        bool canTo, canFrom;
        const char* missing;   // entry point the engine withdraws
        int answerBefore;
        bool codeShown;
    };
    const Case cases[] = {
        {"RecordCannotConvertTo", false, true, nullptr, IDOK, false},
        {"EntryPointMissing", true, true, "CE_CmConvertToPhoneFormat", IDOK, false},
        {"MessageBeforeDeclined", true, true, nullptr, IDCANCEL, false},
        {"CodeDialogCancelled", true, true, nullptr, IDOK, true},
    };
    const auto song = Song();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, with an empty list where nothing is missing, so that one case's
        // withdrawn entry point does not carry over to the next. It comes before Start, which
        // creates the phone.
        SetMissing(c.missing ? std::vector<std::string>{c.missing} : std::vector<std::string>{});
        Start(kModel, c.canTo, c.canFrom);
        CScoreEditor editor(*song);
        // A new script per case starts with no recorded texts, so the list below holds this case's
        // messages alone.
        CMessageBoxScript boxes;
        boxes.Queue(c.answerBefore);
        // Starts as true so that the false expected below must come from the call. The code dialog
        // is cancelled in each case; codeShown tells whether the operation got that far.
        bool ok = true;
        const std::string shown = Display(editor, ok, -1, false);
        EXPECT_FALSE(ok);
        EXPECT_EQ(!shown.empty(), c.codeShown);
        if (!c.canTo) {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNotSupported});
        }
    }
}

TEST_F(ManualInput, RefusedWithoutAModelOrWhenTheRecordCannotConvertFrom) {
    const auto song = Song();
    // Two separate reasons for the same message: a known model whose record cannot convert from
    // text, and model 0. No dialog helper is set up, because the refusal must come before any
    // dialog opens.
    for (const auto& [model, canFrom] : {std::pair{kModel, false}, std::pair{0, true}}) {
        Start(model, true, canFrom);
        CScoreEditor editor(*song);
        CMessageBoxScript boxes;
        EXPECT_FALSE(m_phone->InputManualCode(editor));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kNotSupported});
        if (model == 0) {
            EXPECT_FALSE(m_phone->DisplayManualInputCode(editor));
            // The script adds up its texts, so the second refusal appears after the first.
            EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kNotSupported, kNotSupported}));
        }
    }
}

// --- the keypad edit ---

struct KeypadCase {
    const char* name;
    QString before;
    int caret;
    QString pasted;
    QString after;
    int caretAfter;
    int beeps;
};

// The caret moves back by the number of characters removed: pasting "3a4" after "12" gives "123a4"
// with the caret at 5, then "1234" with the caret at 4. Capitals are removed, not turned into
// their lower-case keys, and one paste beeps at most once.
const KeypadCase kKeypadCases[] = {
    {"KeysKept", "12", 2, "*#><\\/mrx", "12*#><\\/mrx", 11, 0},
    {"LettersRemoved", "12", 2, "3a4", "1234", 4, 1},
    {"SeveralLettersOneBeep", "12", 2, "abcz", "12", 2, 1},
    {"CaretInTheMiddle", "1234", 1, "Mzz", "1234", 1, 1},
    {"UpperCaseKeysRemoved", "", 0, "MRX9", "9", 1, 1},
    {"FullWidthDigitRemoved", "", 0, QString::fromUtf8("1\xEF\xBC\x92" "3"), "13", 2, 1},
    {"JapaneseRemoved", "5", 1, QString::fromUtf8("\xE3\x83\xA1\xE3\x83\xAD" "6"), "56", 2, 1},
    {"BlanksRemoved", "", 0, " 1 ", "1", 1, 1},
};

class KeypadEditCases : public ::testing::TestWithParam<KeypadCase> {};

TEST_P(KeypadEditCases, ForeignCharactersGoWithOneBeep) {
    const KeypadCase& c = GetParam();
    int beeps = 0;
    CKeypadEdit::SetBeepHook([&] { ++beeps; });
    CInputTextDlg dlg;
    CKeypadEdit* edit = dlg.Edit();
    edit->setText(c.before);
    edit->setCursorPosition(c.caret);
    edit->insert(c.pasted);
    // The hook is static and refers to the local counter, so it must be cleared before the test
    // returns.
    CKeypadEdit::SetBeepHook(nullptr);
    EXPECT_EQ(edit->text(), c.after);
    EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
    EXPECT_EQ(beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeypadEditCases, ::testing::ValuesIn(kKeypadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeypadEdit, InputMethodOffWhenFocused) {
    CInputTextDlg dlg;
    // Switched on first, so that the focus event has something to switch off. Sending the event
    // directly avoids depending on the window really getting the focus.
    dlg.Edit()->setAttribute(Qt::WA_InputMethodEnabled, true);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(dlg.Edit(), &focusIn);
    EXPECT_FALSE(dlg.Edit()->testAttribute(Qt::WA_InputMethodEnabled));
}

// --- the code view and the read-aloud ---

// Sizes the view so that its client area is w x h.
void SetClientSize(CInputCodeView& view, int w, int h) {
    view.window()->show();
    view.resize(w, h);
    // resize() sets the outer size, while the geometry follows the viewport. The first resize
    // measures what the frame and scroll bar take, and the second adds it back.
    const QSize extra = view.size() - view.viewport()->size();
    view.resize(w + extra.width(), h + extra.height());
}

struct GeometryCase {
    int width, height, length;
    int columns, visibleRows, rows, maxScroll;
};

TEST(InputCodeView, GeometryFollowsTheClientArea) {
    // Cells are 35 pixels square and only whole ones count, so one pixel less turns 10 x 2 into 9
    // x 1. Rows are rounded up, and the scroll maximum is rows less visible rows, not below 0: 30
    // keys in 9 columns need 4 rows, and with 1 visible the maximum is 3.
    const GeometryCase cases[] = {
        {350, 70, 30, 10, 2, 3, 1},
        {349, 69, 30, 9, 1, 4, 3},
        {350, 70, 20, 10, 2, 2, 0},
        {350, 70, 21, 10, 2, 3, 1},
        {35, 140, 3, 1, 4, 3, 0},
    };
    for (const GeometryCase& c : cases) {
        CInputCodeView view;
        SetClientSize(view, c.width, c.height);
        view.SetText(std::string(size_t(c.length), '1'));
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(view.Columns(), c.columns);
        EXPECT_EQ(view.VisibleRows(), c.visibleRows);
        EXPECT_EQ(view.Rows(), c.rows);
        EXPECT_EQ(view.verticalScrollBar()->maximum(), c.maxScroll);
        EXPECT_EQ(view.verticalScrollBar()->pageStep(), c.visibleRows);
    }
}

TEST(InputCodeView, PictureOfEachKey) {
    // The pictures follow the keypad's order and not the character codes: '0' comes after '9'. The
    // key 'x' gives 0, as '1' does.
    const std::pair<char, int> keys[] = {{'1', 0}, {'9', 8}, {'0', 9}, {'*', 10}, {'#', 11}, {'\\', 12},
                                         {'/', 13}, {'>', 14}, {'<', 15}, {'r', 16}, {'m', 17}, {'x', 0}};
    for (const auto& [key, picture] : keys)
        EXPECT_EQ(CInputCodeView::PictureOf(key), picture) << key;
}

// Stands in for the real timer so that a test sets the pace itself. It records the interval of
// each Start, and Tick does nothing once stopped, so a late tick cannot reach the dialog.
class CFakeTimer : public IReadAloudTimer {
public:
    void Start(int ms, std::function<void()> tick) override {
        intervals.push_back(ms);
        m_tick = std::move(tick);
        running = true;
    }
    void Stop() override { running = false; }
    void Tick() {
        if (running)
            m_tick();
    }
    std::vector<int> intervals;
    bool running = false;

private:
    std::function<void()> m_tick;
};

struct ReadAloud : ::testing::Test {
    void SetUp() override {
        CInputCodeDlg::SetKeySoundPlayer([this](const std::string& path) { played.push_back(path); });
    }
    // The player is static and its lambda holds this fixture, so it is taken away before the
    // fixture goes.
    void TearDown() override { CInputCodeDlg::SetKeySoundPlayer(nullptr); }
    static std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
    std::vector<std::string> played;
};

TEST_F(ReadAloud, SpeedGivesTheIntervalAndEachKeyItsFile) {
    for (int speed : {1, 2}) {
        played.clear();
        CInputCodeDlg dlg("0123456789*#m");
        auto timer = std::make_unique<CFakeTimer>();
        // The dialog takes ownership of the timer; the raw pointer stays usable for as long as the
        // dialog lives.
        CFakeTimer* t = timer.get();
        dlg.SetTimer(std::move(timer));
        // Set before the click, because the interval is handed over when reading starts. The
        // single recorded interval shows that one Start serves the whole text.
        FindControl<QSlider>(&dlg, CInputCodeDlg::IDC_SPEED)->setValue(speed);
        auto* read = FindControl<QPushButton>(&dlg, CInputCodeDlg::IDC_READ);
        read->click();
        EXPECT_EQ(t->intervals, std::vector<int>{speed == 1 ? 750 : 1000});
        EXPECT_EQ(read->text(), QStringLiteral("Stop"));
        for (int i = 0; i < 13; ++i)
            t->Tick();
        std::vector<std::string> names;
        for (const std::string& p : played)
            names.push_back(NameOf(p));
        // One sound per tick, in text order. The last key, 'm', has no sound name, so its path
        // ends in a bare ".wav".
        EXPECT_EQ(names, (std::vector<std::string>{"00.wav", "01.wav", "02.wav", "03.wav", "04.wav", "05.wav",
                                                   "06.wav", "07.wav", "08.wav", "09.wav", "AST.wav", "SHA.wav",
                                                   ".wav"}));
        EXPECT_EQ(played[0], vxfs::ProgramFolder() + "/Ringtone/sounds/00.wav");
        EXPECT_TRUE(dlg.IsReading());
        // The thirteenth tick plays the last key and leaves reading on; it takes a fourteenth to
        // end it, so the last key stays highlighted for a full interval.
        t->Tick();  // past the end
        EXPECT_FALSE(dlg.IsReading());
        EXPECT_FALSE(t->running);
        EXPECT_EQ(read->text(), QStringLiteral("Read"));
        EXPECT_EQ(dlg.View()->Highlight(), -1);
    }
}

TEST_F(ReadAloud, ThirtyKeysScrollAtTheTwentyFirst) {
    CInputCodeDlg dlg(std::string(30, '5'));
    // Sized before reading starts, to give 10 columns and 2 visible rows. Key 21 has index 20 and
    // so lies in row 20 / 10 = 2, the first one out of sight, and the view must scroll down by one
    // row.
    SetClientSize(*dlg.View(), 10 * CInputCodeView::kCell, 2 * CInputCodeView::kCell);
    ASSERT_EQ(dlg.View()->Columns(), 10);
    ASSERT_EQ(dlg.View()->VisibleRows(), 2);
    auto timer = std::make_unique<CFakeTimer>();
    CFakeTimer* t = timer.get();
    dlg.SetTimer(std::move(timer));
    FindControl<QPushButton>(&dlg, CInputCodeDlg::IDC_READ)->click();
    for (int key = 1; key <= 30; ++key) {
        t->Tick();
        EXPECT_EQ(dlg.View()->Highlight(), key - 1);
        EXPECT_EQ(dlg.View()->FirstRow(), key >= 21 ? 1 : 0) << "key " << key;
    }
}

TEST_F(ReadAloud, ReadAgainStopsAndClosingKillsTheTimer) {
    CInputCodeDlg dlg("123");
    auto timer = std::make_unique<CFakeTimer>();
    CFakeTimer* t = timer.get();
    dlg.SetTimer(std::move(timer));
    auto* read = FindControl<QPushButton>(&dlg, CInputCodeDlg::IDC_READ);
    read->click();
    t->Tick();
    read->click();
    EXPECT_FALSE(t->running);
    EXPECT_EQ(read->text(), QStringLiteral("Read"));
    EXPECT_EQ(dlg.View()->Highlight(), -1);
    // Reading must be able to start again after a stop, and it is left running here so that
    // closing the dialog has a timer to stop.
    read->click();
    EXPECT_TRUE(t->running);
    dlg.reject();
    EXPECT_FALSE(t->running);
}

// --- pictures ---

TEST(ManualInputPictures, MatchTheReferences) {
    // The pictures contain text, so they can match only where the same font is installed.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    QWidget parent;
    // The dialogs take the fixed font from this parent.
    parent.setFont(vxtest::FixedFont());
    {
        CManualInputTypeDlg dlg(&parent);
        FindControl<QRadioButton>(&dlg, CManualInputTypeDlg::IDC_TYPE1)->setChecked(true);
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "manualinputtype.png");
    }
    {
        CInputTextDlg dlg(&parent);
        dlg.Edit()->setText(QStringLiteral("*5\\1#x/3mr0<>"));
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "inputtext.png");
    }
    {
        CInputCodeDlg dlg("*5\\1#2/3m0r9<>4567", &parent);
        // Index 4 is the '#', counting from 0; the doubled backslash in the literal is a single
        // key.
        dlg.View()->SetHighlight(4);
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "inputcode.png");
    }
}

} // namespace manualinputtest

namespace keysoundstest {

// The shipped key sounds: one per key the read-aloud names, 8 kHz 16-bit mono PCM.
TEST(KeySounds, EveryNamedKeyHasItsWave) {
    for (const char key : std::string("0123456789*#")) {
        const std::string path = CInputCodeDlg::KeySoundPath(key);
        // The file name comes from the dialog's own path function and the folder from the source
        // data, so a name that the dialog would ask for but that is not shipped fails here.
        const std::string shipped = std::string(vxtest::DataDir()) + "/../../../data/Ringtone/sounds/" +
                                    path.substr(path.rfind('/') + 1);
        std::ifstream in(shipped, std::ios::binary);
        ASSERT_TRUE(in) << shipped;
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GE(bytes.size(), 44u);
        // Wave files store numbers with the low byte first. The fixed offsets below hold because
        // the format chunk directly follows the WAVE mark, which the next check confirms.
        auto u16 = [&](size_t at) { return unsigned(bytes[at] | bytes[at + 1] << 8); };
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ") << shipped;
        EXPECT_EQ(u16(20), 1u) << shipped;      // PCM
        EXPECT_EQ(u16(22), 1u) << shipped;      // mono
        EXPECT_EQ(u16(24), 8000u) << shipped;   // rate (low half)
        EXPECT_EQ(u16(34), 16u) << shipped;     // bits
        const WaveSound sound = DecodeWave(bytes);
        // The header alone could be right over empty data, so the sound is decoded too: more than
        // 0.2 s means over 1600 samples at 8 kHz.
        EXPECT_GT(sound.DurationSeconds(), 0.2) << shipped;
    }
}

} // namespace keysoundstest
