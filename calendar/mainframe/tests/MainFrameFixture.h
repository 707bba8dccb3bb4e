#pragma once
// A private configuration, data and program folder (with the built engines and the model
// table), a scripted message box and password dialogs, and a fixed clock.

#include "calendarmain/MainFrame.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxdll/PasswordDialogs.h"
#include "vxext/CommSet.h"
#include "vxtest/DataDir.h"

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
        namespace fs = std::filesystem;
        char tmpl[] = "/tmp/vxschedmainXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        fs::create_directories(m_root + "/program");
        const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
        fs::create_directory_symlink(exeDir / "engines", m_root + "/program/engines");
        fs::copy_file(fs::path(vxtest::DataDir()) / "../../../data/PhoneSpecList.ini",
                      m_root + "/program/PhoneSpecList.ini");
        setenv("HOME", m_root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        fs::create_directories(m_root + "/run");
        setenv("VX_PROGRAM_DIR", (m_root + "/program").c_str(), 1);
        m_boxes = std::make_unique<CMessageBoxScript>();
        m_passwords = std::make_unique<CPasswordDialogScript>();
    }
    void TearDown() override
    {
        m_passwords.reset();
        m_boxes.reset();
        unsetenv("VX_PROGRAM_DIR");
        unsetenv("VX_EDITION");
        std::filesystem::remove_all(m_root);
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
