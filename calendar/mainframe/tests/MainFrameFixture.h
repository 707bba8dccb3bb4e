#pragma once
// A private configuration, data and program folder (with the built engines and the model
// table), a scripted message box and password dialogs, and a fixed clock.

#include "calendarmain/MainFrame.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxdll/PasswordDialogs.h"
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
#include <string>

namespace schedtest {

// True when a visible menu (or a submenu of one) under bar holds id.
inline bool MenuHolds(const QList<QAction*>& actions, unsigned id)
{
    for (QAction* a : actions) {
        if (GetControlId(a) == int(id))
            return true;
        if (a->menu() && MenuHolds(a->menu()->actions(), id))
            return true;
    }
    return false;
}

inline bool MenuHolds(const QMenuBar* bar, unsigned id) { return MenuHolds(bar->actions(), id); }

class ScheduleFolders : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vxschedmain");
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        std::filesystem::create_directories(m_root + "/run");
        m_boxes = std::make_unique<CMessageBoxScript>();
        m_passwords = std::make_unique<CPasswordDialogScript>();
    }
    void TearDown() override
    {
        m_passwords.reset();
        m_boxes.reset();
        unsetenv("VX_EDITION");
        vxtest::RemovePhoneSandbox(m_root);
    }
    static void SelectModel(int phoneId, int device = 0)
    {
        CCommSet set;
        set.SetPHONEID(phoneId);
        set.SetDeviceType(device);
        ASSERT_TRUE(set.SaveProfileSettings());
    }

    std::string m_root;
    std::unique_ptr<CMessageBoxScript> m_boxes;
    std::unique_ptr<CPasswordDialogScript> m_passwords;
};

} // namespace schedtest
