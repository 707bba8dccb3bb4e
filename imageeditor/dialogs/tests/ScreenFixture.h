/*
 * Gives each test a sandbox folder of its own, English (US) texts and a message box script that
 * records instead of asking. SetUp() builds the sandbox first, since the later paths hang from
 * m_root, and TearDown() undoes the process-wide settings before removing it. Derived fixtures
 * must call the base SetUp() before using m_root or m_boxes. The free functions collect command
 * ids from menus and toolbars into sets, so order and repeats do not matter.
 */
#pragma once
// A private configuration, data and program folder (built engines, phone list, toolbar
// strips and sample phones), a scripted message box, and helpers over menus and toolbars.

#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/UiLanguage.h"
#include "vxext/CommSet.h"
#include "vxtest/PhoneSandbox.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace screentest {

// Ids of every command item under actions (submenus included).
inline void CollectIds(const QList<QAction*>& actions, std::set<int>& ids)
{
    for (QAction* a : actions) {
        // Separators and other actions without a positive id are left out, but a submenu is still
        // searched when its own entry has no id.
        if (GetControlId(a) > 0)
            ids.insert(GetControlId(a));
        if (a->menu())
            CollectIds(a->menu()->actions(), ids);
    }
}

inline std::set<int> IdsOf(const QWidget* w)
{
    std::set<int> ids;
    // A null widget gives an empty set.
    if (w)
        CollectIds(w->actions(), ids);
    return ids;
}

class ScreenFolders : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vxscreenmain");
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        std::filesystem::create_directories(m_root + "/run");
        const std::filesystem::path data = std::filesystem::path(vxtest::DataDir()) / "../../../data";
        // Without the recursive option this copies only the files directly in Screen, not its
        // subfolders.
        std::filesystem::copy(data / "Screen", m_root + "/program/Screen");
        m_boxes = std::make_unique<CMessageBoxScript>();
        CUiLanguage::Instance().ResetForTest(CUiLanguage::EnglishUS);
    }
    void TearDown() override
    {
        m_boxes.reset();
        // Cleared even though SetUp() does not set it, so a test that does cannot affect the next.
        unsetenv("VX_EDITION");
        CUiLanguage::Instance().OverrideAustralianSpelling(std::nullopt);
        CUiLanguage::Instance().ResetForTest();
        vxtest::RemovePhoneSandbox(m_root);
    }
    static void SelectModel(int phoneId, int device = 0, int comPort = -1)
    {
        CCommSet set;
        set.SetPHONEID(phoneId);
        set.SetDeviceType(device);
        set.SetCOMPort(comPort);
        ASSERT_TRUE(set.SaveProfileSettings());
    }
    std::string ProgramFolder() const { return m_root + "/program"; }

    std::string m_root;
    std::unique_ptr<CMessageBoxScript> m_boxes;
};

} // namespace screentest
