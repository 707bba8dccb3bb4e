// The calendar frame: commands per edition and locale, the layout choice and split, the
// clock and lock panes, the idle text, dropped files and the placement.
#include "MainFrameFixture.h"

#include "calendarmain/ScheduleCommands.h"
#include "calendarviews/VxxCalendar.h"

#include "calendar/ScheduleText.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>

using namespace schedcmd;
using namespace schedtest;

namespace {

// Drives the calendar's main frame over one document and checks what its commands, panes and saved
// profile hold afterwards. MakeFrame builds a frame around the shared m_doc, and that frame takes
// its time from m_now, so a test moves the clock by assigning m_now and calling OnTimer. Tests
// about kept settings let a first frame go out of scope, then build a second one that reads the
// same profile. Message boxes and password dialogs are answered by the scripts m_boxes and
// m_passwords, whose answers must be queued before the command that asks.
class MainFrameTest : public ScheduleFolders {
protected:
    // The defaults give edition 0 in US English. InitLayout is left to the caller, so a test that
    // depends on the saved split, placement or toolbar must call it itself. The frame holds a
    // pointer to m_doc and a clock that reads this fixture, so it must not outlive the test.
    std::unique_ptr<CMainFrame> MakeFrame(int edition = 0, unsigned langId = 1033)
    {
        auto frame = std::make_unique<CMainFrame>(&m_doc, edition, langId, m_root + "/program");
        // The lambda reads m_now at each call, so a later assignment reaches the frame without
        // setting the clock again.
        frame->SetClock([this] { return m_now; });
        frame->SetDocTitle("Velantrix Calendar");
        frame->OnCreateClient();
        frame->OnCreate();
        return frame;
    }
    // Dates are plain numbers of the form YYYYMMDD and times HHMMSS, so 90000 is 09:00:00. The
    // item comes back by value; the tests copy it into a new object for the list.
    static CScheduleItem Item(int32_t date)
    {
        CScheduleItem item;
        item.m_nBeginDate = item.m_nEndDate = date;
        item.m_nBeginTime = 90000;
        item.m_nEndTime = 100000;
        item.m_strTitle = "\x89\xef\x8b\x63";  // CP932 "meeting"
        return item;
    }
    // An absent pane gives a null string, so a comparison with real text fails instead of the test
    // crashing on a null pointer.
    static QString PaneText(const CMainFrame& f, unsigned id) { return f.Pane(id) ? f.Pane(id)->text() : QString(); }

    CVxScheduleDoc m_doc;
    // The time starts in the middle of a minute, which leaves room to move on both within 10:00
    // and past it.
    QDateTime m_now{QDate(2007, 1, 15), QTime(10, 0, 30)};
};

// One edition and language with the commands expected there. An empty list checks nothing: a row
// with {} for the toolbar makes no claim about these commands on it.
struct TrimCase {
    const char* name;
    int edition;
    unsigned langId;
    std::vector<unsigned> menuHas, menuLacks, toolbarHas, toolbarLacks;
    // Compared both ways, so false demands that the menu bar has no Language menu.
    bool languageMenu;
};

class MainFrameTrimTest : public MainFrameTest, public testing::WithParamInterface<TrimCase> {};

TEST_P(MainFrameTrimTest, MenuAndToolbarFollowEditionAndLocale)
{
    const TrimCase& c = GetParam();
    auto frame = MakeFrame(c.edition, c.langId);
    const QMenuBar* bar = frame->menuBar();
    for (unsigned id : c.menuHas)
        EXPECT_TRUE(MenuHolds(bar, id)) << id;
    for (unsigned id : c.menuLacks)
        EXPECT_FALSE(MenuHolds(bar, id)) << id;
    for (unsigned id : c.toolbarHas)
        EXPECT_TRUE(MenuHolds(frame->ToolBar()->actions(), id)) << id;
    for (unsigned id : c.toolbarLacks)
        EXPECT_FALSE(MenuHolds(frame->ToolBar()->actions(), id)) << id;
    // The memory card is withheld everywhere, the drop-down menu included.
    EXPECT_FALSE(MenuHolds(bar, ID_COMM_MEMORY_CARD));
    EXPECT_FALSE(MenuHolds(frame->ToolBar()->actions(), ID_COMM_MEMORY_CARD));
    // A command that must be found by the same toolbar search. Without it, the check for the
    // memory card would also pass if the search found nothing at all.
    EXPECT_TRUE(MenuHolds(frame->ToolBar()->actions(), ID_COMM_CABLE));
    // Stays false when the loop meets no Language menu, so one comparison after the loop serves
    // both kinds of row.
    bool language = false;
    for (QAction* a : bar->actions()) {
        if (a->text() != QStringLiteral("&Language"))
            continue;
        language = true;
        // Only the languages whose strings exist.
        QStringList offered;
        for (QAction* item : a->menu()->actions())
            offered << item->text();
        // The whole list is compared, in order, so an additional language fails as surely as one
        // left out.
        EXPECT_EQ(offered, (QStringList{QStringLiteral("English (United States)"), QStringLiteral("English (Australia)")}));
    }
    EXPECT_EQ(language, c.languageMenu);
}

// The language ids are Windows locale numbers: 1033 US English, 1041 Japanese, 3081 Australian
// English. The two rows for edition 4 differ in language alone: with 1033 the home page and
// support entries are there, with 1041 both are gone. The Australian row swaps ID_BACKGROUND_COLOR
// for ID_BACKGROUND_COLOUR, and the plain row checks the reverse. In edition 10 the commands that
// read stay while those that edit, write or delete go.
INSTANTIATE_TEST_SUITE_P(
    Editions, MainFrameTrimTest,
    testing::Values(
        TrimCase{"Plain", 0, 1033,
                 {ID_HELP_HOMEPAGE, ID_HELP_TECH_SUPPORT, ID_BACKGROUND_COLOR, ID_COMM_DELETE, ID_PASSWORD_SETTING},
                 {ID_BACKGROUND_COLOUR}, {ID_FILE_NEW, ID_EDIT_ADD_NEW, ID_EDIT_DELETE, ID_COMM_WRITE}, {}, true},
        TrimCase{"Edition4English", 4, 1033, {ID_HELP_HOMEPAGE, ID_HELP_TECH_SUPPORT}, {}, {}, {}, false},
        TrimCase{"Edition4Japanese", 4, 1041, {ID_APP_ABOUT}, {ID_HELP_HOMEPAGE, ID_HELP_TECH_SUPPORT}, {}, {}, false},
        TrimCase{"Edition8", 8, 1033, {ID_HELP_HOMEPAGE}, {ID_HELP_TECH_SUPPORT}, {}, {}, false},
        TrimCase{"ViewOnly", 10, 1033, {ID_FILE_OPEN, ID_FILE_SAVE, ID_COMM_READ, ID_COMM_SETTING},
                 {ID_FILE_NEW, ID_PASSWORD_SETTING, ID_IMPORT_OUTLOOK, ID_EXPORT_OUTLOOK, ID_EDIT_ADD_NEW, ID_EDIT_EDIT, ID_EDIT_DELETE,
                  ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL, ID_COMM_WRITE, ID_COMM_DELETE},
                 {ID_FILE_OPEN, ID_COMM_READ}, {ID_FILE_NEW, ID_EDIT_ADD_NEW, ID_EDIT_DELETE, ID_COMM_WRITE}, false},
        TrimCase{"Australian", 0, 3081, {ID_BACKGROUND_COLOUR}, {ID_BACKGROUND_COLOR}, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The first frame only saves the choice; the second one acts on it. The first frame lives in its
// own block so that it is gone before the profile is read.
TEST_F(MainFrameTest, VerticalTakesEffectAtTheNextStartSideBySideAtSeventyPercent)
{
    {
        auto frame = MakeFrame();
        EXPECT_EQ(frame->Splitter()->orientation(), Qt::Vertical);  // calendar above the list
        frame->InitLayout();
        // The command's name and Qt's term are opposites: ID_LAYOUT_VERTICAL leads to a splitter
        // with Qt::Horizontal, the panes side by side.
        ASSERT_TRUE(frame->Router()->Execute(ID_LAYOUT_VERTICAL));
        ASSERT_EQ(m_boxes->asked().size(), 1u);
        EXPECT_EQ(m_boxes->asked()[0].text, CMainFrame::kLayoutChanged);
        // The mask 0xF0 keeps the icon bits of the box type and drops the button bits, so the
        // check does not depend on which buttons are shown.
        EXPECT_EQ(m_boxes->asked()[0].type & 0xF0, unsigned(MB_ICONINFORMATION));
        EXPECT_EQ(frame->Splitter()->orientation(), Qt::Vertical);  // unchanged until the next start
        CMyCmdUI vertical(ID_LAYOUT_VERTICAL);
        ASSERT_TRUE(frame->Router()->QueryState(vertical));
        // The radio mark follows the saved choice, not the splitter, which still has the old
        // orientation at this point.
        EXPECT_EQ(vertical.radio(), std::optional<bool>(true));
    }
    // Read with -1 as the default, a stored 0 can be told from a value that was never written.
    const CProfile profile(CMainFrame::kProfileName);
    EXPECT_EQ(profile.GetProfileInt(CMainFrame::kSection, "LayoutHorizontal", -1), 0);
    // After a change of layout both split positions are stored as 0, because a height kept from
    // the old layout means nothing as a width in the new one. The next start then uses the 70
    // percent share checked below.
    EXPECT_EQ(profile.GetProfileInt(CMainFrame::kSection, "SplitPosX", -1), 0);
    EXPECT_EQ(profile.GetProfileInt(CMainFrame::kSection, "SplitPosY", -1), 0);

    auto frame = MakeFrame();
    EXPECT_EQ(frame->Splitter()->orientation(), Qt::Horizontal);  // side by side
    frame->InitLayout();
    const QList<int> sizes = frame->Splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // Dividing by the sum of both panes leaves the width of the splitter handle out of the share.
    const double share = double(sizes[0]) / (sizes[0] + sizes[1]);
    // Anything from 0.68 to 0.72 passes, which leaves room for rounding to whole pixels.
    EXPECT_NEAR(share, 0.7, 0.02);
}

TEST_F(MainFrameTest, SplitAndPlacementComeBackWhenTheLayoutIsKept)
{
    QRect placed;
    int calHeight = 0;
    {
        auto frame = MakeFrame();
        frame->InitLayout();
        frame->setGeometry(QRect(40, 50, 800, 600));
        // setSizes gives proportions when the sum differs from the space there is, so the calendar
        // pane need not end up 200 high. The height is therefore read back from the pane and not
        // assumed.
        frame->Splitter()->setSizes({200, 300});
        calHeight = frame->CalendarPane()->height();
        placed = frame->geometry();
    }
    const CProfile profile(CMainFrame::kProfileName);
    EXPECT_EQ(profile.GetProfileInt(CMainFrame::kSection, "SplitPosY", -1), calHeight);
    EXPECT_EQ(profile.GetProfileInt(CMainFrame::kSection, "Left", -1), placed.left());
    // QRect::bottom() is the last row inside the rectangle, while the profile holds the edge just
    // below it. A top of 50 with a height of 600 gives bottom() 649 and a stored value of 650.
    EXPECT_EQ(profile.GetProfileInt(CMainFrame::kSection, "Bottom", -1), placed.bottom() + 1);
    auto frame = MakeFrame();
    frame->InitLayout();
    EXPECT_EQ(frame->geometry(), placed);
    EXPECT_EQ(frame->CalendarPane()->height(), calHeight);
}

TEST_F(MainFrameTest, HiddenToolbarStaysHiddenAtTheNextStart)
{
    {
        auto frame = MakeFrame();
        frame->InitLayout();
        ASSERT_TRUE(frame->Router()->Execute(ID_VIEW_TOOLBAR));
        // isHidden tells whether the toolbar itself was hidden, whatever the state of the window
        // around it; isVisible would also be false in a frame that is not shown.
        EXPECT_TRUE(frame->ToolBar()->isHidden());
    }
    auto frame = MakeFrame();
    frame->InitLayout();
    EXPECT_TRUE(frame->ToolBar()->isHidden());
    CMyCmdUI check(ID_VIEW_TOOLBAR);
    ASSERT_TRUE(frame->Router()->QueryState(check));
    // The optional tells a tick that was cleared (0) from a handler that never set one (empty).
    EXPECT_EQ(check.check(), std::optional<int>(0));
}

TEST_F(MainFrameTest, ClockFollowsTheInjectedClockWhenTheMinuteChanges)
{
    auto frame = MakeFrame();
    frame->UpdateStatus();
    const QString ten = PaneText(*frame, ID_INDICATOR_DATETIME);
    // The time was 10:00:30, but the text is that of 10:00:00: the pane drops the seconds.
    EXPECT_EQ(ten.toStdString(), FormatScheduleDateTime(20070115, 100000));
    // Still the same minute, so the timer must leave the text as it is. OnTimer is called
    // directly, and no real time has to pass.
    m_now = QDateTime(QDate(2007, 1, 15), QTime(10, 0, 59));
    frame->OnTimer();
    EXPECT_EQ(PaneText(*frame, ID_INDICATOR_DATETIME), ten);
    m_now = QDateTime(QDate(2007, 1, 15), QTime(10, 1, 0));
    frame->OnTimer();
    EXPECT_EQ(PaneText(*frame, ID_INDICATOR_DATETIME).toStdString(), FormatScheduleDateTime(20070115, 100100));
    // Midnight changes the date as well as the time; 0 is 00:00:00 of the new day.
    m_now = QDateTime(QDate(2007, 1, 16), QTime(0, 0, 0));
    frame->OnTimer();
    EXPECT_EQ(PaneText(*frame, ID_INDICATOR_DATETIME).toStdString(), FormatScheduleDateTime(20070116, 0));
}

TEST_F(MainFrameTest, LockIconAndIdleTextFollowTheDocument)
{
    auto frame = MakeFrame();
    frame->UpdateStatus();
    // The label is fetched once and checked again later, so the icon has to appear on this same
    // label.
    QLabel* lock = frame->Pane(ID_INDICATOR_PASSWORD);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->pixmap().isNull());
    EXPECT_EQ(frame->GetMessageString(AFX_IDS_IDLEMESSAGE), "0 Lines 0 Selected");
    m_doc.GetList().Add(new CScheduleItem(Item(20070115)));
    m_doc.GetList().Add(new CScheduleItem(Item(20070116)));
    m_doc.UpdateAllViews(nullptr, hintItemsAdded);  // the list counts its rows
    // The answer must be in the queue before OnPasswordSetting, which asks for it during the call.
    m_passwords->Queue(std::string("secret"));
    m_doc.OnPasswordSetting();
    ASSERT_TRUE(m_doc.GetList().HasPassword());
    frame->UpdateStatus();
    EXPECT_FALSE(lock->pixmap().isNull());
    EXPECT_EQ(frame->GetMessageString(AFX_IDS_IDLEMESSAGE), "2 Lines 0 Selected");
    // The label is found by its object name and shows that UpdateStatus put the idle text on
    // screen, not only that GetMessageString can build it.
    EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("MessagePane"))->text(), QStringLiteral("2 Lines 0 Selected"));
    EXPECT_EQ(frame->GetMessageString(1), "");
}

TEST_F(MainFrameTest, PasswordSettingInTheFileMenuLocksTheSavedFile)
{
    auto frame = MakeFrame();
    QMenu* file = frame->menuBar()->actions().front()->menu();
    ASSERT_TRUE(file);
    QAction* entry = nullptr;
    const QList<QAction*> items = file->actions();
    // Starts at 1 because each entry is compared with the one before it. Password Setting must
    // follow Save As directly; a separator between them would leave entry null.
    for (qsizetype i = 1; i < items.size(); ++i)
        if (GetControlId(items[i]) == int(ID_PASSWORD_SETTING) && GetControlId(items[i - 1]) == int(ID_FILE_SAVE_AS))
            entry = items[i];
    ASSERT_TRUE(entry) << "Password Setting... after Save As";
    // The ampersand marks the access key in a menu text, so it is taken out before comparing.
    EXPECT_EQ(entry->text().remove(QLatin1Char('&')), QStringLiteral("Password Setting..."));
    ASSERT_TRUE(entry->isEnabled());

    m_doc.GetList().Add(new CScheduleItem(Item(20070115)));
    m_passwords->Queue(std::string("secret"));
    entry->trigger();
    ASSERT_EQ(m_passwords->asked().size(), 1u);
    EXPECT_EQ(m_passwords->asked()[0].kind, CPasswordDialogScript::Kind::lock);
    EXPECT_TRUE(m_doc.IsModified());
    ASSERT_TRUE(frame->Pane(ID_INDICATOR_PASSWORD));
    // UpdateStatus is not called here: the command itself has to bring the icon up to date.
    EXPECT_FALSE(frame->Pane(ID_INDICATOR_PASSWORD)->pixmap().isNull()) << "the lock shows at once";
    const std::string path = m_root + "/\xe4\xba\x88\xe5\xae\x9a.vxs";  // UTF-8 "schedule"
    ASSERT_TRUE(m_doc.OnSaveDocument(path));

    // Reopened, the file asks for its password: Cancel opens nothing, the password opens it.
    for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("secret")}) {
        SCOPED_TRACE(answer.value_or("(cancel)"));
        CVxScheduleDoc reopened;
        // The script keeps every question since it was made, so the count before the open is
        // needed to see that this open asked exactly once.
        const size_t asked = m_passwords->asked().size();
        m_passwords->Queue(answer);
        EXPECT_EQ(reopened.OnOpenDocument(path), answer.has_value());
        ASSERT_EQ(m_passwords->asked().size(), asked + 1);
        EXPECT_EQ(m_passwords->asked().back().kind, CPasswordDialogScript::Kind::unlock);
        EXPECT_EQ(reopened.GetList().GetCount(), answer ? 1 : 0);
    }
}

// Password Setting through the real dialog: a new password is typed twice and OK stays disabled
// until both fields match; two different entries never change the password the file is saved
// with. Emptying the first field removes the password.
TEST_F(MainFrameTest, PasswordSettingAsksTwiceAndTwoDifferentEntriesChangeNothing)
{
    // Null and the empty string differ here. Null leaves a field as the dialog shows it, while ""
    // deletes its content and types nothing.
    struct Case {
        const char* name;
        const char* current;
        const char* first;    // typed into the password field; null: left as shown
        const char* confirm;  // typed into the second field; null: left as shown
        bool okEnabled;
        const char* saved;    // the password the saved file opens with (UTF-8)
    };
    const char* const yotei = "\xe4\xba\x88\xe5\xae\x9a";  // 予定
    const Case cases[] = {
        {"DifferentEntries", "", "abc", "abd", false, ""},
        {"SameEntries", "", "abc", "abc", true, "abc"},
        {"SecondLeftEmpty", "", "abc", nullptr, false, ""},
        {"DifferentEntriesOverAnOldPassword", "old", "new1", "new2", false, "old"},
        {"NewTypedOnceOverAnOldPassword", "old", "new", nullptr, false, "old"},
        {"OldKept", "old", nullptr, nullptr, true, "old"},
        {"EmptiedRemovesIt", "old", "", nullptr, true, ""},
        {"JapaneseTwice", "", yotei, yotei, true, yotei},
        {"JapaneseDiffering", "", yotei, "\xe4\xba\x88", false, ""},
    };
    auto frame = MakeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from a new document, so that a password set by the row before is not
        // carried over.
        m_doc.OnNewDocument();
        m_doc.GetList().Add(new CScheduleItem(Item(20070115)));
        if (*c.current) {
            m_passwords->Queue(cp932::FromUtf8(c.current));
            m_doc.OnPasswordSetting();
        }
        // Cleared after the setup, so that IsModified below tells only what the dialog did.
        m_doc.SetModifiedFlag(false);
        m_passwords.reset();  // the real dialog

        bool shown = false, confirmMasked = false, okEnabled = false;
        // OnPasswordSetting does not return while the dialog is open, so the typing is queued
        // beforehand and runs in the dialog's own event loop. The lambda fills the three flags
        // above by reference.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            shown = true;
            auto* password = dlg->findChild<QLineEdit*>(QStringLiteral("password"));
            auto* confirm = dlg->findChild<QLineEdit*>(QStringLiteral("confirm"));
            auto* buttons = dlg->findChild<QDialogButtonBox*>();
            if (!password || !confirm || !buttons) {
                // Every way out of the lambda has to close the dialog, or its loop would wait for
                // ever.
                dlg->reject();
                return;
            }
            confirmMasked = confirm->echoMode() == QLineEdit::Password;
            for (auto [edit, text] : {std::pair{password, c.first}, std::pair{confirm, c.confirm}}) {
                if (!text)
                    continue;
                // Selecting all and pressing Delete removes what the dialog filled in, so an old
                // password does not mix with the typed text.
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                for (const QChar ch : QString::fromUtf8(text))  // as typed, Japanese included
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            }
            okEnabled = buttons->button(QDialogButtonBox::Ok)->isEnabled();
            // Return and then a click on OK are both tried. With OK disabled neither may accept
            // the entries, and the reject after them ends the dialog.
            QTest::keyClick(password, Qt::Key_Return);
            if (dlg->isVisible())
                buttons->button(QDialogButtonBox::Ok)->click();
            if (dlg->isVisible())
                dlg->reject();
        });
        m_doc.OnPasswordSetting();
        // Puts the script back before the file is reopened. It is a new one, so the number of
        // questions counted below starts at zero.
        m_passwords = std::make_unique<CPasswordDialogScript>();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(confirmMasked);
        EXPECT_EQ(okEnabled, c.okEnabled);
        // Only a different password counts as a change: keeping "old" leaves the document
        // unmodified, and emptying the field over "old" modifies it.
        EXPECT_EQ(m_doc.IsModified(), std::string(c.saved) != c.current);

        // The saved file opens with the expected password and no other typed one.
        const std::string path = m_root + "/" + c.name + ".vxs";
        ASSERT_TRUE(m_doc.OnSaveDocument(path));
        CVxScheduleDoc reopened;
        if (*c.saved)
            m_passwords->Queue(cp932::FromUtf8(c.saved));
        EXPECT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_EQ(m_passwords->asked().size(), *c.saved ? 1u : 0u);
        EXPECT_EQ(reopened.GetList().GetCount(), 1);
    }
}

TEST_F(MainFrameTest, DroppedPicturesOnTheCalendarPaneGoToItOtherFilesOpen)
{
    auto frame = MakeFrame();
    frame->InitLayout();
    std::vector<std::string> opened;
    // The handler only notes the path, so the dropped names need not exist on disk.
    frame->SetOpenFileHandler([&](const std::string& p) { opened.push_back(p); });
    // OnDropFiles takes a point in the frame's coordinates, so a spot just inside each pane is
    // mapped to the frame first.
    const QPoint onCalendar = frame->CalendarPane()->mapTo(frame.get(), QPoint(5, 5));
    const QPoint onList = frame->ListPane()->mapTo(frame.get(), QPoint(5, 5));
    const CWallpaperSet& set = frame->CalendarPane()->Wallpapers();
    const auto wallpapers = [&] {
        std::vector<std::string> files;
        for (int i = 0; i < 12; ++i)
            files.push_back(set.GetFile(i));
        return files;
    };
    // Wallpapers are numbered 0 to 11 while QDate counts months from 1, so January is 0.
    const int month = frame->CalendarPane()->Control()->GetDate().date().month() - 1;

    // The text file is passed over without using up a month: the first picture goes to the month
    // shown and the second to the next one. The upper-case extension counts as a picture too.
    EXPECT_TRUE(frame->OnDropFiles(onCalendar, {"/p/a.JPG", "/p/notes.txt", "/p/\xe5\x86\x99\xe7\x9c\x9f.png"}));
    EXPECT_EQ(set.GetFile(month), "/p/a.JPG");
    // The remainder wraps the year: after December, number 11, comes January, number 0.
    EXPECT_EQ(set.GetFile((month + 1) % 12), "/p/\xe5\x86\x99\xe7\x9c\x9f.png");
    EXPECT_TRUE(opened.empty());

    const std::vector<std::string> before = wallpapers();
    EXPECT_TRUE(frame->OnDropFiles(onCalendar, {"/p/plan.vxs"}));
    // A picture is opened like other files when it lands on the list; only the calendar pane takes
    // it as a wallpaper.
    EXPECT_TRUE(frame->OnDropFiles(onList, {"/p/b.gif"}));
    EXPECT_EQ(wallpapers(), before);
    EXPECT_EQ(opened, (std::vector<std::string>{"/p/plan.vxs", "/p/b.gif"}));
}

TEST_F(MainFrameTest, KeysWithoutMenuEntriesReachTheirCommands)
{
    auto frame = MakeFrame();
    const struct {
        unsigned id;
        const char* keys;
    } keys[] = {{ID_PHONE_CALENDAR_INFO, "Ctrl+Shift+F8"}, {ID_SWITCH_PANE, "Tab"}, {ID_EDIT_UNDO, "Ctrl+Z"},
                {ID_COMM_SETTING, "F5"}, {ID_GOTO_NEXT_YEAR, "Ctrl+PgDown"}};
    for (const auto& k : keys) {
        bool found = false;
        // A command may have several actions, for instance in a menu and on the toolbar, so one
        // with the right shortcut is enough.
        for (QAction* a : FindActions(frame.get(), k.id))
            found = found || a->shortcut() == QKeySequence(QString::fromLatin1(k.keys));
        EXPECT_TRUE(found) << k.keys;
    }
    // Tab switches the active pane and back.
    ASSERT_TRUE(frame->Router()->Execute(ID_SWITCH_PANE));
    EXPECT_EQ(frame->ActivePane(), frame->ListPane());
    ASSERT_TRUE(frame->Router()->Execute(ID_SWITCH_PANE));
    EXPECT_EQ(frame->ActivePane(), frame->CalendarPane());
    // No key closes the window: Escape is not bound.
    for (QAction* a : frame->findChildren<QAction*>())
        EXPECT_NE(a->shortcut(), QKeySequence(Qt::Key_Escape));
}

TEST_F(MainFrameTest, ViewCommandsReachTheActivePaneThenTheOther)
{
    auto frame = MakeFrame();
    m_doc.GetList().Add(new CScheduleItem(Item(20070115)));
    m_doc.UpdateAllViews(nullptr, hintItemsAdded);
    CVxScheduleListView* list = frame->ListPane();
    ASSERT_EQ(list->GetItemCount(), 1);
    ASSERT_TRUE(list->IsDisplayAll());
    // The calendar pane is active: a command it lacks goes on to the list.
    CMyCmdUI state(ID_LIST_SELECTED_DAY);
    ASSERT_TRUE(frame->Router()->QueryState(state));
    // An answer of false, not an empty optional, shows that the list handled the question: it
    // shows all dates now, so the selected day is not the marked choice.
    EXPECT_EQ(state.radio(), std::optional<bool>(false));
    CMyCmdUI next(ID_GOTO_NEXT_YEAR);
    ASSERT_TRUE(frame->Router()->QueryState(next));
    EXPECT_EQ(next.enabled(), std::optional<bool>(true));

    frame->Router()->Execute(ID_SWITCH_PANE);
    ASSERT_EQ(frame->ActivePane(), list);
    CMyCmdUI radio(ID_LIST_ALL_DATE);
    ASSERT_TRUE(frame->Router()->QueryState(radio));
    EXPECT_EQ(radio.radio(), std::optional<bool>(true));
    frame->Router()->Execute(ID_LIST_SELECTED_DAY);
    EXPECT_FALSE(list->IsDisplayAll());
    EXPECT_EQ(list->GetItemCount(), 0);  // the item is not on today's date
    frame->Router()->Execute(ID_EDIT_SELECT_ALL);
    frame->Router()->Execute(ID_LIST_ALL_DATE);
    // The first Select All met an empty list. It is repeated once all dates are back, so that the
    // one row is really selected and counted.
    frame->Router()->Execute(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(frame->GetMessageString(AFX_IDS_IDLEMESSAGE), "1 Lines 1 Selected");
}

} // namespace
