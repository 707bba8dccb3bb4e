#include "ui/SingleInstance.h"

#include "core/FileUtil.h"

#include <QtCore/QLockFile>

CSingleInstance::CSingleInstance(const std::string& mutexName, const std::string& folder)
{
    const std::string dir = folder.empty() ? vxfs::RuntimeFolder() : folder;
    m_path = dir + "/" + vxfs::MakeSafeFileName(mutexName) + ".lock";
}

CSingleInstance::~CSingleInstance() = default;

bool CSingleInstance::Acquire()
{
    if (m_held)
        return true;
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(m_path));
    // Never stale by age: the first instance may run for days. A lock whose process is
    // gone is still taken over.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(0);
    if (!m_held)
        m_lock.reset();
    return m_held;
}
