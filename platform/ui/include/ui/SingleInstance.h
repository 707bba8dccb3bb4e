#pragma once
// One running instance per program: a lock file named after the program's mutex name in
// the runtime folder. The lock is held by this object; it goes when the object ends or the
// process dies (a lock left by a dead process is taken over).

#include <memory>
#include <string>

class QLockFile;

class CSingleInstance {
public:
    // folder empty means vxfs::RuntimeFolder().
    explicit CSingleInstance(const std::string& mutexName, const std::string& folder = {});
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this is the only instance (the lock is now held); false when another
    // instance holds it or the lock file cannot be made.
    [[nodiscard]] bool Acquire();
    bool IsHeld() const { return m_held; }
    const std::string& LockPath() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};
