#pragma once
// The base initialisation every program runs first: keeps it to one instance under its
// mutex name and reads the edition. The administrator check (VxUtil.h), the command line
// (CmdLineInfo.h) and the language (UiLanguage.h) are asked by the program afterwards.

#include "ui/SingleInstance.h"

#include <memory>
#include <string>

class CAppStartup {
public:
    // lockFolder empty means the runtime folder; programFolder empty the program folder.
    explicit CAppStartup(std::string mutexName, std::string lockFolder = {},
                         std::string programFolder = {});

    // False when another instance runs (the program must end without a window).
    [[nodiscard]] bool InitInstance();

    int GetAppType() const { return m_nAppType; }
    const std::string& MutexName() const { return m_strMutexName; }

private:
    std::string m_strMutexName;
    std::string m_lockFolder;
    std::string m_programFolder;
    std::unique_ptr<CSingleInstance> m_instance;
    int m_nAppType = 0;
};
