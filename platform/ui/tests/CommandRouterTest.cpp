/*
 * Checks that handlers registered by id on a router serve menu items, toolbar buttons, push
 * buttons and posted commands alike. A shared fixture builds a window whose actions and controls
 * carry ids. Each test registers lambdas on the router, calls Connect() where real user events
 * have to reach them, then acts on the controls and reads back what changed. Update handlers run
 * when a menu shows, at idle or by a direct call; command handlers run at once unless the command
 * is posted, in which case it waits for the event loop.
 */
#include "ui/CommandRouter.h"

#include "ui/ControlId.h"
#include "ui/Message.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace {

// Lets the event loop run until it is about to wait (the idle point) and a little beyond.
void RunUntilIdle()
{
    QEventLoop loop;
    // The zero timer fires once the events already waiting have been handled, so the loop ends by
    // itself without a fixed delay.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

enum : unsigned { ID_NEW = 57600, ID_PLAY = 32790, ID_REPEAT = 32791, ID_DOTTED = 32779, ID_WRITE = 32861 };

// A window with a menu, a toolbar sharing the menu's actions, and a push button.
class RouterWindow : public testing::Test {
protected:
    RouterWindow()
    {
        window.resize(300, 200);
        QMenu* file = window.menuBar()->addMenu("File");
        newAction = AddAction(file, "New", ID_NEW);
        QMenu* play = window.menuBar()->addMenu("Play");
        playAction = AddAction(play, "Play", ID_PLAY);
        repeatAction = AddAction(play, "Repeat", ID_REPEAT);
        playMenu = play;
        toolbar = window.addToolBar("Tools");
        // The toolbar gets the menus' own QAction objects, so enabling or disabling an action also
        // changes its button. repeatAction is left out and has no button.
        toolbar->addAction(newAction);
        toolbar->addAction(playAction);
        writeButton = new QPushButton("Write", &window);
        SetControlId(writeButton, ID_WRITE);
        router = new CCommandRouter(&window);
    }

    static QAction* AddAction(QMenu* menu, const char* text, unsigned id)
    {
        QAction* a = menu->addAction(text);
        SetControlId(a, static_cast<int>(id));
        return a;
    }

    QMainWindow window;
    QAction* newAction = nullptr;
    QAction* playAction = nullptr;
    QAction* repeatAction = nullptr;
    QMenu* playMenu = nullptr;
    QToolBar* toolbar = nullptr;
    QPushButton* writeButton = nullptr;
    CCommandRouter* router = nullptr;
};

TEST_F(RouterWindow, MenuItemsTakeTheirStateWhenTheMenuShows)
{
    bool playing = true;
    bool repeat = true;
    // The lambdas hold references to the flags, so flipping a flag between two popups is enough to
    // change what the next update sets.
    router->OnUpdate(ID_PLAY, [&](CMyCmdUI& ui) { ui.Enable(!playing); });
    router->OnUpdate(ID_REPEAT, [&](CMyCmdUI& ui) { ui.SetCheck(repeat); });
    router->Connect();

    // popup() emits aboutToShow before it returns, so the states can be read without running an
    // event loop. The hide() further down lets the second popup() show the menu, and emit, again.
    playMenu->popup(QPoint(0, 0));
    EXPECT_FALSE(playAction->isEnabled());
    EXPECT_TRUE(repeatAction->isChecked());
    playMenu->hide();

    playing = false;
    repeat = false;
    playMenu->popup(QPoint(0, 0));
    EXPECT_TRUE(playAction->isEnabled());
    EXPECT_FALSE(repeatAction->isChecked());
    playMenu->hide();
}

TEST_F(RouterWindow, IdleUpdatesToolbarButtonsAndControlsOfAVisibleWindow)
{
    bool canWrite = false;
    router->OnUpdate(ID_PLAY, [&](CMyCmdUI& ui) { ui.Enable(canWrite); });
    router->OnUpdate(ID_WRITE, [&](CMyCmdUI& ui) { ui.Enable(canWrite); });
    router->Connect();
    window.show();
    RunUntilIdle();

    // widgetForAction() gives the button the toolbar made for the action, or null when the action
    // is not in the toolbar, hence the ASSERT before it is used.
    QWidget* playButton = toolbar->widgetForAction(playAction);
    ASSERT_NE(playButton, nullptr);
    EXPECT_FALSE(playButton->isEnabled());
    EXPECT_FALSE(writeButton->isEnabled());
    EXPECT_TRUE(newAction->isEnabled()) << "no update handler: left as it is";

    // Nothing tells the router of this change; the next idle pass has to ask the handlers again.
    canWrite = true;
    RunUntilIdle();
    EXPECT_TRUE(playButton->isEnabled());
    EXPECT_TRUE(writeButton->isEnabled());
}

TEST_F(RouterWindow, HiddenWindowIsNotUpdatedAtIdle)
{
    int calls = 0;
    router->OnUpdate(ID_PLAY, [&](CMyCmdUI& ui) { ++calls; ui.Enable(false); });
    RunUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(playAction->isEnabled());
}

TEST_F(RouterWindow, MenuToolbarButtonAndPostedCommandRunTheHandlerOnce)
{
    // Keeps the order as well as the number of runs: a doubled call would show as an extra entry.
    std::vector<unsigned> ran;
    router->OnCommand(ID_NEW, [&] { ran.push_back(ID_NEW); });
    router->OnCommand(ID_WRITE, [&] { ran.push_back(ID_WRITE); });
    router->Connect();
    router->Connect();  // hooking twice must not run handlers twice

    newAction->trigger();
    qobject_cast<QToolButton*>(toolbar->widgetForAction(newAction))->click();
    writeButton->click();
    // Posting queues the command, so the list still has three entries right after it and gains the
    // fourth once the event loop runs. The trigger and the two clicks above run their handler
    // before they return.
    ASSERT_TRUE(VxPostCommand(&window, ID_NEW));
    EXPECT_EQ(ran, (std::vector<unsigned>{ID_NEW, ID_NEW, ID_WRITE}));
    RunUntilIdle();
    EXPECT_EQ(ran, (std::vector<unsigned>{ID_NEW, ID_NEW, ID_WRITE, ID_NEW}));
}

TEST_F(RouterWindow, UnhandledIdsGoToTheNextRouter)
{
    QObject app;
    auto* appRouter = new CCommandRouter(&app);
    int about = 0;
    bool guidance = true;
    appRouter->OnCommand(ID_REPEAT, [&] { ++about; });
    appRouter->OnUpdate(ID_REPEAT, [&](CMyCmdUI& ui) { ui.SetCheck(guidance); });
    router->SetNext(appRouter);
    router->Connect();

    // The window's router has no handler of its own for ID_REPEAT, so true comes from the chain.
    // 12345 is known to neither router, which makes Execute() and HasCommand() false below.
    EXPECT_TRUE(router->HasCommand(ID_REPEAT));
    repeatAction->trigger();
    EXPECT_EQ(about, 1);
    // The handler sits in appRouter, but the state must land on the window's action.
    router->Update(ID_REPEAT);
    EXPECT_TRUE(repeatAction->isChecked());
    EXPECT_FALSE(router->Execute(12345));
    EXPECT_FALSE(router->HasCommand(12345));
}

TEST_F(RouterWindow, WindowHandlerComesBeforeTheNextRouter)
{
    QObject app;
    auto* appRouter = new CCommandRouter(&app);
    // Both handlers append, so if both ran the text would hold both words.
    std::string who;
    appRouter->OnCommand(ID_NEW, [&] { who += "app"; });
    router->OnCommand(ID_NEW, [&] { who += "window"; });
    router->SetNext(appRouter);
    EXPECT_TRUE(router->Execute(ID_NEW));
    EXPECT_EQ(who, "window");
}

TEST_F(RouterWindow, DoUpdateExSetsTextRadioAndCheckOnControls)
{
    auto* dotted = new QCheckBox("Dotted", &window);
    SetControlId(dotted, ID_DOTTED);
    router->OnUpdate(ID_DOTTED, [](CMyCmdUI& ui) { ui.SetCheck(2); });
    router->OnUpdate(ID_WRITE, [](CMyCmdUI& ui) {
        ui.SetRadio(true);
        ui.SetText("\x8f\x91\x82\xab");  // CP932 for the word "write"
    });
    // The router is not passed in: the update finds it through the window, and works without
    // Connect() or a shown window.
    CMyCmdUI::DoUpdateEx(&window, {ID_DOTTED, ID_WRITE});
    EXPECT_EQ(dotted->checkState(), Qt::PartiallyChecked);
    // The button was made as a plain push button, and Qt ignores setChecked() on a button that is
    // not checkable, so SetRadio() has to make it checkable too.
    EXPECT_TRUE(writeButton->isChecked());
    EXPECT_EQ(writeButton->text(), QString::fromUtf8("\xe6\x9b\xb8\xe3\x81\x8d"));
}

TEST_F(RouterWindow, MessagesReachTheirHandlerWithParametersAndResult)
{
    const unsigned dropMsg = VxRegisterMessage("VxMailDropMailDataMsg");
    intptr_t gotW = 0, gotL = 0;
    router->OnMessage(dropMsg, [&](intptr_t w, intptr_t l) {
        gotW = w;
        gotL = l;
        return intptr_t{42};
    });
    // Sending runs the handler inside the call, so the result and both parameters can be checked
    // at once. The -3 shows that the second parameter keeps its sign.
    EXPECT_EQ(VxSendMessage(&window, dropMsg, 7, -3), 42);
    EXPECT_EQ(gotW, 7);
    EXPECT_EQ(gotL, -3);
    EXPECT_EQ(VxSendMessage(&window, WM_USER + 99, 1, 2), 0) << "no handler: result 0";
}

} // namespace
