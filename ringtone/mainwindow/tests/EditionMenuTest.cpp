// Menu and toolbar per edition, withheld commands and the view-only edition's refusals.
#include "MainWindowFixture.h"

#include "inet/VxInet.h"
#include "ringtone/BitmapButtonCtrl.h"
#include "ringtone/KeyboardCtrl.h"
#include "ringtone/RingtoneMenus.h"
#include "ringtone/ScoreView.h"
#include "ringtone/TempoComboBox.h"
#include "ringtone/Track.h"
#include "ringtone/TrackListCtrl.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "vxext/PhoneBase.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <set>

using namespace mwtest;

namespace {

// The tables as the window's description gives them.
const std::set<unsigned> kWithheld = {32833, 32834, 32837, 32798, 32797, 32813, 32829, 32830, 32831,
                                      32832, 32855, 32856, 32860, 32859, 32857, 32858, 32870, 32869,
                                      32848, 32841, 32846, 32849, 32850, 32851, 32877, 32843};
// These ids are subtracted from the toolbar in each edition, while the menu keeps them unless the
// edition is view-only, where kViewOnlyMenu takes them out as well.
const std::set<unsigned> kToolbarOnly = {32801, 32828};
// Ids that leave both the menu and the toolbar in the view-only edition. Losing the menu item is
// not the same as being refused: 32771, 32772, 32803, 57634 and 57642 are listed here, yet kKeys
// expects their keys to keep working.
const std::set<unsigned> kViewOnlyMenu = {
    57600, 57601, 57603, 57604, 32835, 32836, 32842, 32852, 32853, 32854, 57643, 57644, 57635, 57634, 57637,
    32790, 57642, 32807, 32808, 32809, 32810, 32871, 32801, 32872, 32815, 32828, 32873, 32874, 32875, 32876,
    32880, 32773, 32774, 32775, 32776, 32777, 32778, 32780, 32781, 32782, 32783, 32784, 32785, 32779, 32786,
    32787, 32788, 32789, 32811, 32772, 32771, 32803, 32794, 32795, 32806, 32844, 32845, 32814, 32812, 32847,
    32816, 32823, 32824, 32822, 32821, 32825, 32826, 32827, 32817, 32819, 32820, 32868, 32867, 32804};
// The toolbar check subtracts this table together with kViewOnlyMenu. The two overlap, and 32861
// is the one id found here but not there.
const std::set<unsigned> kViewOnlyToolbarHead = {57600, 57601, 57603, 32880, 32771, 32772, 32803, 32816, 32861};
// Subtracted from the menu alone. 32848 is also in kWithheld, so it is gone before this table
// applies; the overlap is harmless because Minus ignores ids that are already absent.
const std::set<unsigned> kSupportLinks = {32796, 32879, 32848};
const std::set<unsigned> kAudioTools = {32881, 32887};

// Walks submenus recursively and records leaf items. An action that opens a submenu adds its
// children rather than an id of its own, and actions with id 0 are skipped. Because the result is
// a set, an id that appears in two menus counts once.
void CollectMenu(const QMenu* menu, std::set<unsigned>& ids)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            CollectMenu(a->menu(), ids);
        else if (GetControlId(a) != 0)
            ids.insert(unsigned(GetControlId(a)));
    }
}

std::set<unsigned> MenuIds(const QMenuBar* bar)
{
    std::set<unsigned> ids;
    for (QAction* a : bar->actions())
        if (a->menu())
            CollectMenu(a->menu(), ids);
    return ids;
}

std::set<unsigned> ToolbarIds(const QToolBar* bar)
{
    std::set<unsigned> ids;
    for (QAction* a : bar->actions())
        if (GetControlId(a) != 0)
            ids.insert(unsigned(GetControlId(a)));
    return ids;
}

// Takes the first set by value, so the caller's baseline stays intact and can be reduced
// differently for each edition. Erasing an id that isn't there does nothing, so tables may overlap
// and be subtracted in any order.
std::set<unsigned> Minus(std::set<unsigned> a, const std::set<unsigned>& b)
{
    for (unsigned id : b)
        a.erase(id);
    return a;
}

// Compares the whole title, mnemonic ampersand included, so "&Language" matches and "Language"
// would not.
bool HasTopMenu(const QMenuBar* bar, const QString& text)
{
    const QList<QAction*> tops = bar->actions();
    return std::any_of(tops.begin(), tops.end(), [&](QAction* a) { return a->text() == text; });
}

// One row of expectations. The edition and langId are inputs, and the remaining flags say what
// must come out of them. The name becomes part of the test's name, so it must be unique and hold
// letters, digits and underscores.
struct EditionCase {
    const char* name;
    int edition;
    unsigned langId;
    bool hideSupport;
    bool viewOnly;
    bool audioTools;
    // Checked against the built menu bar and not against FlagsForEdition, unlike the three flags
    // above it.
    bool languageMenu;
};

// Edition 4 appears three times because the language id changes its result: with 1033 the support
// links stay, with 3081 or 1041 they are hidden.
const EditionCase kEditions[] = {
    {"plain", 0, 1033, false, false, true, true},
    {"edition4_us", 4, 1033, false, false, false, false},
    {"edition4_australia", 4, 3081, true, false, false, false},
    {"edition4_japanese", 4, 1041, true, false, false, false},
    {"edition7", 7, 1033, false, false, true, true},
    {"edition8", 8, 1033, true, false, false, false},
    {"viewonly", 10, 1033, false, true, false, false},
};

class EditionMenuTest : public MainWindowTest, public testing::WithParamInterface<EditionCase> {};

TEST_P(EditionMenuTest, MenuAndToolbarHoldWhatTheEditionOffers)
{
    const EditionCase& c = GetParam();
    const auto flags = CRingtoneComposerApp::FlagsForEdition(c.edition, c.langId);
    EXPECT_EQ(flags.hideSupportLinks, c.hideSupport);
    EXPECT_EQ(flags.viewOnly, c.viewOnly);
    EXPECT_EQ(flags.audioTools, c.audioTools);

    auto dlg = MakeWindow(c.edition, {}, c.langId);
    QMenuBar fullMenu;
    rtmenu::BuildMainMenu(&fullMenu);
    const std::set<unsigned> allMenu = MenuIds(&fullMenu);
    // Must be read before OnInitDialog. Taken afterwards, the baseline would be the very toolbar
    // under test, and an item missing from it would be missing from the expectation too.
    const std::set<unsigned> allToolbar = ToolbarIds(dlg->ToolBar());
    dlg->OnInitDialog();

    // The expected sets are built by subtraction from the full ones. For edition4_australia the
    // menu loses kWithheld, then kSupportLinks, then kAudioTools; the toolbar loses kWithheld,
    // kToolbarOnly and kAudioTools.
    std::set<unsigned> menu = Minus(allMenu, kWithheld);
    std::set<unsigned> toolbar = Minus(Minus(allToolbar, kWithheld), kToolbarOnly);
    if (c.hideSupport)
        menu = Minus(menu, kSupportLinks);
    if (c.viewOnly) {
        menu = Minus(menu, kViewOnlyMenu);
        toolbar = Minus(Minus(toolbar, kViewOnlyToolbarHead), kViewOnlyMenu);
    }
    if (!c.audioTools) {
        menu = Minus(menu, kAudioTools);
        toolbar = Minus(toolbar, kAudioTools);
    }
    // Set equality works both ways: an item that should have gone fails the test just as one that
    // was wrongly removed does.
    EXPECT_EQ(MenuIds(dlg->MenuBar()), menu);
    EXPECT_EQ(ToolbarIds(dlg->ToolBar()), toolbar);
    EXPECT_EQ(HasTopMenu(dlg->MenuBar(), QStringLiteral("&Language")), c.languageMenu);
    // Submenus left without items are gone: Import in every edition.
    std::set<QString> names;
    // The id comparison can't notice an emptied submenu, since CollectMenu records leaf items.
    // Submenu titles are therefore gathered separately, one level below the menu bar.
    for (QAction* a : dlg->MenuBar()->actions())
        if (a->menu())
            for (QAction* sub : a->menu()->actions())
                if (sub->menu())
                    names.insert(sub->text());
    EXPECT_EQ(names.count(QStringLiteral("Import")), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionMenuTest, testing::ValuesIn(kEditions),
                         [](const testing::TestParamInfo<EditionCase>& info) { return std::string(info.param.name); });

class WithheldTest : public MainWindowTest {};

TEST_F(WithheldTest, WithheldCommandsStillReachTheirHandlers)
{
    auto dlg = MakeWindow(0);
    dlg->OnInitDialog();
    ProcessEvents();  // commands posted at start run now, not inside a handler's dialog
    std::vector<unsigned> ran;
    dlg->SetCommandTrace([&](unsigned id) { ran.push_back(id); });
    // 32869 and 32870 are ids that no handler and no menu item carry.
    const std::set<unsigned> handled = Minus(kWithheld, {32869, 32870});
    // Dialogs the handlers open (Set SMAF, the internet settings) are cancelled.
    VxiSetSettingsDialog([](VxiServerKind, VxiServerSettings&, QWidget*) { return false; });
    // A handler that opens a modal dialog doesn't return until it closes, so the loop below would
    // hang. The timer keeps firing inside the dialog's own event loop and rejects it there. It
    // repeats because more than one handler may open a dialog.
    QTimer cancelDialogs;
    QObject::connect(&cancelDialogs, &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    });
    cancelDialogs.start(20);
    // A std::set iterates in ascending order, so commands run by rising id. The order of the
    // message box texts expected below depends on this.
    for (unsigned id : handled) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(dlg->Router()->HasCommand(id));
        EXPECT_TRUE(dlg->ExecuteCommand(id));
    }
    cancelDialogs.stop();
    VxiSetSettingsDialog(nullptr);
    // The application's three handlers are not the window's; the rest ran in the window.
    EXPECT_EQ(ran.size(), handled.size() - 3) << testing::PrintToString(ran);
    // The imports have no file chosen by Open and read nothing; the MFi and SMAF exports find
    // no note in the empty song. Display Manual Entry Code
    // speaks, since the test's phone model has no key-press code, and so do the sending
    // commands, since its cable record sends no melodies.
    EXPECT_EQ(m_boxes.Texts(),
              (std::vector<std::string>{"Display for manual input code is not supported by the selected model.",
                                        "Melody cannot be sent via Internet by the selected model.\nCheck Model Setting",
                                        "The selected phone model does not support ringtone transfer.",
                                        "The selected phone model does not support ringtone transfer.",
                                        "There are no melody notes to export.",
                                        "There are no melody notes to export.",
                                        "There are no melody notes to export."}));
}

TEST_F(WithheldTest, AudioGuidanceToggleRunsThroughTheApplication)
{
    auto dlg = MakeWindow(0);
    dlg->OnInitDialog();
    // The sound setting is static and not tied to this window, so the test sets a known starting
    // value instead of relying on what ran earlier.
    CPhoneBase::EnableSound(true);
    EXPECT_TRUE(dlg->ExecuteCommand(32798));
    EXPECT_FALSE(CPhoneBase::IsSoundEnabled());
    CMyCmdUI ui(32798);
    // Asserted because the check mark read next means nothing unless a handler has filled in the
    // state.
    ASSERT_TRUE(dlg->Router()->QueryState(ui));
    EXPECT_EQ(ui.check(), 0);
    // The second run proves that the command toggles and doesn't just switch off. It also leaves
    // the sound on, as it was set above.
    EXPECT_TRUE(dlg->ExecuteCommand(32798));
    EXPECT_TRUE(CPhoneBase::IsSoundEnabled());
}

// --- The view-only edition ---

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    unsigned command;
    bool runsInViewOnly;
};

// Two keys may share a command, such as Ctrl+Up and Ctrl+R for 32807, and each gets its own row.
// The same key with another modifier can mean something else: Ctrl+Up runs 32807, Alt+Up runs
// 32844.
const KeyCase kKeys[] = {
    {"Delete", Qt::Key_Delete, Qt::NoModifier, 32790, false},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, 32805, false},
    {"Undo", Qt::Key_Z, Qt::ControlModifier, 57643, false},
    {"Redo", Qt::Key_Y, Qt::ControlModifier, 57644, false},
    {"Cut", Qt::Key_X, Qt::ControlModifier, 57635, false},
    {"Paste", Qt::Key_V, Qt::ControlModifier, 57637, false},
    {"RaiseUp", Qt::Key_Up, Qt::ControlModifier, 32807, false},
    {"RaiseR", Qt::Key_R, Qt::ControlModifier, 32807, false},
    {"LowerDown", Qt::Key_Down, Qt::ControlModifier, 32808, false},
    {"LowerL", Qt::Key_L, Qt::ControlModifier, 32808, false},
    {"ExtendRight", Qt::Key_Right, Qt::ControlModifier, 32809, false},
    {"ExtendE", Qt::Key_E, Qt::ControlModifier, 32809, false},
    {"ShortenLeft", Qt::Key_Left, Qt::ControlModifier, 32810, false},
    {"ShortenS", Qt::Key_S, Qt::ControlModifier, 32810, false},
    {"TrackUp", Qt::Key_Up, Qt::AltModifier, 32844, false},
    {"TrackDown", Qt::Key_Down, Qt::AltModifier, 32845, false},
    {"Play", Qt::Key_Return, Qt::NoModifier, 32772, true},
    {"PlaySolo", Qt::Key_Return, Qt::ControlModifier, 32771, true},
    {"Stop", Qt::Key_Space, Qt::NoModifier, 32803, true},
    {"Left", Qt::Key_Left, Qt::NoModifier, 32792, true},
    {"ShiftRight", Qt::Key_Right, Qt::ShiftModifier, 32791, true},
    {"Home", Qt::Key_Home, Qt::NoModifier, 32838, true},
    {"End", Qt::Key_End, Qt::NoModifier, 32839, true},
    {"Copy", Qt::Key_C, Qt::ControlModifier, 57634, true},
    {"SelectAll", Qt::Key_A, Qt::ControlModifier, 57642, true},
    {"OffscreenPaint", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 32793, true},
};

class AcceleratorTest : public MainWindowTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(AcceleratorTest, KeyRunsItsCommandUnlessTheEditionIsViewOnly)
{
    const KeyCase& c = GetParam();
    // Edition 0 acts as the control. It proves that the key is bound, so an empty trace in edition
    // 10 means a refusal and not a missing shortcut.
    for (int edition : {0, 10}) {
        SCOPED_TRACE(edition);
        auto dlg = MakeWindow(edition);
        dlg->show();
        // Drains what showing the window has queued before the trace is set, so that ran holds
        // nothing but the key's own command.
        ProcessEvents();
        std::vector<unsigned> ran;
        dlg->SetCommandTrace([&](unsigned id) { ran.push_back(id); });
        // Pressed over the score view, as the user types while composing.
        QTest::keyClick(dlg->ScoreView(), c.key, c.modifiers);
        // For Delete this gives {32790} in edition 0 and an empty list in edition 10; for Return
        // it gives {32772} in both.
        const bool expectRun = edition == 0 || c.runsInViewOnly;
        EXPECT_EQ(ran, expectRun ? std::vector<unsigned>{c.command} : std::vector<unsigned>{});
        EXPECT_TRUE(dlg->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, AcceleratorTest, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

class ViewOnlyTest : public MainWindowTest {};

TEST_F(ViewOnlyTest, EveryEditingRouteIsRefused)
{
    const std::string song = WriteSong("shown.vxm", "Shown", 4);
    auto dlg = MakeWindow(10, song);
    dlg->show();
    ProcessEvents();
    // An assertion, because the note count checked at the end would prove nothing about this song
    // if it had not loaded.
    ASSERT_EQ(dlg->Editor().Song().m_strTitle, "Shown");  // files still open and show

    for (QAbstractButton* b : dlg->NoteButtons())
        EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
    EXPECT_FALSE(dlg->TempoBox()->isEnabled());
    EXPECT_FALSE(dlg->VolumeSlider()->isEnabled());
    // The tempo box and the track list still show the song.
    EXPECT_EQ(dlg->TempoBox()->currentText(), QStringLiteral("120"));
    EXPECT_EQ(dlg->TrackList()->GetItemCount(), 1);

    std::vector<unsigned> ran;
    dlg->SetCommandTrace([&](unsigned id) { ran.push_back(id); });
    // These ids are all in kViewOnlyMenu. Running them directly shows that the refusal doesn't
    // depend on the menu item being gone or the button being disabled.
    for (unsigned id : {32790u, 57643u, 32775u, 32782u, 32794u, 32795u, 32812u, 32816u, 32821u})
        dlg->ExecuteCommand(id);
    dlg->OnTrackListDoubleClick();
    dlg->OnKeyboardKey(64);
    EXPECT_TRUE(ran.empty());
    // The trace covers commands; the note count and the modified flag also cover the keyboard key,
    // which would add a note in an editing edition. The 4 matches the count given to WriteSong.
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 4);
    EXPECT_FALSE(dlg->Editor().IsModified());
}

TEST_F(ViewOnlyTest, OtherEditionsTakeTheSameRoutes)
{
    auto dlg = MakeWindow(0);
    dlg->OnInitDialog();
    ProcessEvents();  // the start-up check, before Edit Track's dialog runs an event loop
    std::vector<unsigned> ran;
    dlg->SetCommandTrace([&](unsigned id) { ran.push_back(id); });
    // Edit Track opens its dialog: leave it.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Doesn't return until the dialog has closed, which is why the closing timer has to be queued
    // first.
    dlg->OnTrackListDoubleClick();
    EXPECT_EQ(ran, std::vector<unsigned>{32795});
    dlg->OnKeyboardKey(64);
    // The new song's first track starts empty, so one key press gives exactly one note. The
    // view-only test above makes the same call and expects no change.
    EXPECT_EQ(dlg->Editor().Song().GetAt(0)->GetNoteCount(), 1);
    // The rests, note lengths and Dotted; the others follow the selection.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_TRUE(dlg->NoteButtons()[i]->isEnabled()) << dlg->NoteButtons()[i]->toolTip().toStdString();
}

// Mouse clicks on the note buttons and the on-screen keyboard, in both kinds of edition.
TEST_F(ViewOnlyTest, ClicksOnButtonsAndKeysReachTheEditorOnlyWhenEditing)
{
    for (int edition : {0, 10}) {
        SCOPED_TRACE(edition);
        auto dlg = MakeWindow(edition);
        dlg->resize(760, 560);
        dlg->show();
        ProcessEvents();
        std::vector<unsigned> ran;
        dlg->SetCommandTrace([&](unsigned id) { ran.push_back(id); });
        const bool editing = edition != 10;

        CBitmapButtonCtrl* quarter = dlg->NoteButtons()[8];  // "4 Note"
        // The button is picked by position, so its id is confirmed first; a reordered list stops
        // the test here instead of clicking the wrong button.
        ASSERT_EQ(GetControlId(quarter), 32775);
        QTest::mouseClick(quarter, Qt::LeftButton, {}, quarter->rect().center());
        ProcessEvents();
        EXPECT_EQ(ran, editing ? std::vector<unsigned>{32775} : std::vector<unsigned>{});

        const QRect key = dlg->Keyboard()->GetKeyRect(62);
        ASSERT_FALSE(key.isEmpty());
        // On a piano keyboard the black keys cover the upper part of their white neighbours, so a
        // point close to the bottom edge belongs to a single white key.
        QTest::mouseClick(dlg->Keyboard(), Qt::LeftButton, {}, QPoint(key.center().x(), key.bottom() - 3));
        ProcessEvents();
        const CTrack* track = dlg->Editor().Song().GetAt(0);
        // Two clicks but one note expected: the note comes from the keyboard, not from the quarter
        // button. Asserted because GetNote(0) below needs a note to exist.
        ASSERT_EQ(track->GetNoteCount(), editing ? 1 : 0);
        if (editing) {
            EXPECT_EQ(track->GetNote(0)->m_nPitch, 62);
        }
    }
}

} // namespace
