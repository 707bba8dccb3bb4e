/*
 * Takes the single-instance lock before reading the edition, so a second start returns false with
 * m_nAppType untouched; m_instance is kept to go on holding the lock.
 */
#include "ui/AppStartup.h"

#include "ui/Edition.h"

CAppStartup::CAppStartup(std::string mutexName, std::string lockFolder, std::string programFolder)
    : m_strMutexName(std::move(mutexName)), m_lockFolder(std::move(lockFolder)),
      m_programFolder(std::move(programFolder))
{
}

bool CAppStartup::InitInstance()
{
    m_instance = std::make_unique<CSingleInstance>(m_strMutexName, m_lockFolder);
    if (!m_instance->Acquire()) {
        m_instance.reset();
        return false;
    }
    m_nAppType = ReadEdition(m_programFolder);
    return true;
}
