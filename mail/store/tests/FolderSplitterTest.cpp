/*
 * Checks the dockable folder pane: which slot a dragged rectangle falls to, where the mail lists
 * go for each slot, whether the slot survives in the profile, and how the pane passes on its
 * child's notifications. The geometry tests call the functions directly with fixed placeholders.
 * The others build small windows and send them events or messages, so no user input is needed.
 */
#include "mailstore/FolderSplitter.h"

#include "mailstore/FolderTree.h"
#include "mailstore/MailStoreStrings.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/Message.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The main window's placeholders in dialog units, taken as pixels.
const FolderPanePlaceholders kPlaceholders{{4, 38, 92, 248}, {96, 38, 184, 248}, {218, 38, 306, 248}};


TEST(FolderSplitter, NearestEnabledSlot)
{
    const DockSlots slots = ComputeDockSlots(kPlaceholders);
    struct Case {
        const char* name;
        VxRect rect;
        int slot;
    };
    // Slot centres: x 48 (slot 2) and 262 (slot 4); midway is 155.
    const Case cases[] = {
        {"left column", kPlaceholders.left, 2},
        {"right column", kPlaceholders.right, 4},
        {"exactly between", {111, 38, 199, 248}, 2},
        {"just right of the middle", {112, 38, 200, 248}, 4},
        {"far right", {900, 38, 988, 248}, 4},
        {"far above the left", {0, -900, 88, -700}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFolderSplitter::NearestSlot(slots, c.rect), c.slot) << c.name;

    // Slots 2 and 4 are the only enabled ones, so switching both off leaves nothing to choose and
    // the answer is -1.
    DockSlots none = slots;
    none[2].enabled = none[4].enabled = false;
    EXPECT_EQ(CFolderSplitter::NearestSlot(none, kPlaceholders.left), -1);
    // A disabled slot counts for nothing however near.
    EXPECT_EQ(CFolderSplitter::NearestSlot(slots, {0, 0, 0, 0}), 2);
    EXPECT_FALSE(slots[0].enabled || slots[1].enabled || slots[3].enabled);
}

TEST(FolderSplitter, ListAreaFollowsThePane)
{
    struct Case {
        int slot;
        VxRect area;
    };
    // Both docked areas are 210 wide. With the pane on the left, ending at 92, the lists run from
    // 96 to 306; with it on the right, starting at 218, they run from 4 to 214. The gap is 4
    // either way.
    const Case cases[] = {
        {2, {96, 38, 306, 248}},   // pane left: lists from 2047 to the right column's edge
        {4, {4, 38, 214, 248}},    // pane right: same gap on the right
        {0, {218, 38, 306, 248}},  // any other slot: the right column
        {-1, {218, 38, 306, 248}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderListArea(kPlaceholders, c.slot), c.area) << c.slot;
}

// A window with a pane and one list, laid out like the main window. The pane and the list are
// children of the window, which deletes them.
class FolderPaneWindow {
public:
    FolderPaneWindow()
    {
        // Large enough for the placeholders, whose far edges are 306 and 248.
        window.resize(320, 260);
        pane = new CFolderSplitter(&window);
        tree = new QWidget;
        pane->CreateChild(tree);
        list = new QWidget(&window);
    }
    void Layout(int slot) { LayoutFolderPane(*pane, slots, kPlaceholders, slot, {list}); }

    QWidget window;
    DockSlots slots{};
    CFolderSplitter* pane;
    QWidget* tree;
    QWidget* list;
};

void SendMouse(QWidget& w, QEvent::Type type, QPoint local)
{
    // The event carries both the local and the matching global position, since the pane may move
    // during a drag. On release no button is held any more, which is how Qt reports it.
    QMouseEvent event(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Delivered before the call returns, so its effects can be checked straight away.
    QApplication::sendEvent(&w, &event);
}

TEST(FolderSplitter, DragDocksRightAndTheSlotIsKept)
{
    const CVxTempFolder tmp;
    const auto ini = tmp.FilePath("folder_splitter_test.ini");
    CProfile profile = CProfile::AtPath(ini);
    {
        // This window is gone before the next one is made, as between two runs of the program; the
        // slot can pass between them through the ini file alone.
        FolderPaneWindow w;
        // The ini file is new and holds no slot, so this also checks the default of 2.
        w.Layout(LoadDockFolders(profile));
        EXPECT_EQ(w.pane->GetCurrentSlot(), 2);
        EXPECT_EQ(VxRect::From(w.pane->geometry()), kPlaceholders.left);
        // The pane is 88 by 210, from 4 to 92 and 38 to 248; the tree fills it below the grip.
        EXPECT_EQ(w.tree->geometry(), QRect(0, CFolderSplitter::kGripHeight, 88, 210 - CFolderSplitter::kGripHeight));

        int chosen = -1;
        // Plays the owner's part: it notes the slot and lays the window out again.
        w.pane->SetSlotHandler([&](int slot) {
            chosen = slot;
            w.Layout(slot);
        });
        // The release lies at least 200 pixels to the right of the press. That takes the pane's
        // centre from 48 well past the midway point of 155, so slot 4 is nearest.
        SendMouse(*w.pane, QEvent::MouseButtonPress, {40, 3});
        SendMouse(*w.pane, QEvent::MouseMove, {140, 3});
        SendMouse(*w.pane, QEvent::MouseButtonRelease, {240, 3});
        EXPECT_EQ(w.pane->GetCurrentSlot(), 4);
        EXPECT_EQ(VxRect::From(w.pane->geometry()), kPlaceholders.right);
        // The pane's own slot and place are checked before this, the handler's results after it,
        // so the test also holds if the handler is called from the event queue.
        QApplication::processEvents();
        EXPECT_EQ(chosen, 4);
        EXPECT_EQ(VxRect::From(w.list->geometry()), FolderListArea(kPlaceholders, 4));
        ASSERT_TRUE(SaveDockFolders(profile, w.pane->GetCurrentSlot()));
    }
    // Read through a fresh profile object, so the value must have reached the file.
    FolderPaneWindow next;
    next.Layout(LoadDockFolders(CProfile::AtPath(ini)));
    EXPECT_EQ(next.pane->GetCurrentSlot(), 4);
    EXPECT_EQ(VxRect::From(next.list->geometry()), FolderListArea(kPlaceholders, 4));
}

// In slot 0 the pane takes no area, yet the lists do not spread into the free space.
TEST(FolderSplitter, SlotZeroLeavesTheListsInTheRightColumn)
{
    FolderPaneWindow w;
    w.Layout(0);
    EXPECT_TRUE(w.pane->geometry().isEmpty());
    EXPECT_EQ(VxRect::From(w.list->geometry()), kPlaceholders.right);
}

} // namespace

namespace {

// The tree's selection change reaches the pane's parent as the pane's own notification, and
// the parent's answer reaches the child.
TEST(FolderSplitter, ChildNotificationsReachTheOwnerAsThePanes)
{
    mailstore::AddMailStoreStrings(CStringTable::Current());
    CVxTempFolder dir;
    QWidget owner;
    CCommandRouter router(&owner);
    struct Seen {
        intptr_t wParam;
        QObject* from;
        intptr_t id;
        int code;
    };
    std::vector<Seen> seen;
    // Copies the header's fields, because the header need not outlive the call. The 7 is an
    // arbitrary mark by which a later check can tell that the owner's answer came back.
    router.OnMessage(WM_NOTIFY, [&](intptr_t wParam, intptr_t lParam) -> intptr_t {
        const auto* h = reinterpret_cast<const VxNotifyHeader*>(lParam);
        seen.push_back({wParam, h->hwndFrom, h->idFrom, h->code});
        return 7;
    });
    auto* pane = new CFolderSplitter(&owner);
    SetControlId(pane, 2045);
    auto* tree = new CMailFolderTree(dir.FilePath("MailData.ini"));
    pane->CreateChild(tree);
    tree->Initialize();
    // Drops whatever was sent while the tree was being set up, so the counts below start from
    // zero.
    seen.clear();

    tree->TreeSelectItem(2);
    // Must stop the test on failure, since seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u);
    // The number is the pane's control id set above, so the owner sees the pane as the sender and
    // not the tree inside it.
    EXPECT_EQ(seen[0].wParam, 2045);
    EXPECT_EQ(seen[0].from, pane);
    EXPECT_EQ(seen[0].id, 2045);
    EXPECT_EQ(seen[0].code, CFolderTreeCtrl::kNotifySelChanged);
    tree->TreeSelectItem(2);  // no change, no notification
    EXPECT_EQ(seen.size(), 1u);

    // The owner's result goes back; the child's header is as it sent it.
    VxNotifyHeader header{tree, 0, CFolderTreeCtrl::kNotifySelChanged};
    EXPECT_EQ(VxSendMessage(pane, WM_NOTIFY, 0, reinterpret_cast<intptr_t>(&header)), 7);
    EXPECT_EQ(header.hwndFrom, tree);
    EXPECT_EQ(header.idFrom, 0);
    // Only the hosted child's notifications are passed on.
    VxNotifyHeader stranger{&owner, 5, 1};
    EXPECT_EQ(VxSendMessage(pane, WM_NOTIFY, 5, reinterpret_cast<intptr_t>(&stranger)), 0);
    // One entry from the selection and one from the header sent by hand; the stranger's added
    // none.
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace

// The stored slot indexes the five slots: a value outside them takes the default.
TEST(FolderSplitter, StoredSlotOutsideTheSlotsTakesTheDefault)
{
    const CVxTempFolder tmp;
    CProfile profile = CProfile::AtPath(tmp.FilePath("dock_range.ini"));
    // The valid range is 0 to 4. The cases take both ends, the nearest values outside them and one
    // far off, and the default is 2.
    const struct {
        int stored, loaded;
    } cases[] = {{0, 0}, {4, 4}, {2, 2}, {5, 2}, {-1, 2}, {1000000, 2}};
    for (const auto& c : cases) {
        // Adds the stored value to a failure message, so the failing case can be told from the
        // others.
        SCOPED_TRACE(c.stored);
        // Written straight to the entry that LoadDockFolders reads, so the check on loading is
        // tested apart from SaveDockFolders.
        ASSERT_TRUE(profile.WriteProfileInt("Settings", "DockFolders", c.stored));
        EXPECT_EQ(LoadDockFolders(profile), c.loaded);
    }
}
