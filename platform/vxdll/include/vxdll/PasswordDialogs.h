#pragma once
// The document password dialogs: masked entry of at most 199 bytes (CP932); a new password is
// typed twice.
// The program uses the Qt dialogs; a test installs CPasswordDialogScript, which answers
// from a queue and records what was asked, so no test ever blocks.

#include <deque>
#include <optional>
#include <string>
#include <vector>

class CPasswordDialogs {
public:
    static constexpr size_t kMaxLength = 199;

    virtual ~CPasswordDialogs() = default;
    // Asks for the password of a protected document; nullopt when cancelled.
    virtual std::optional<std::string> GetPasswordToUnlock() = 0;
    // Asks for a new password, showing current; nullopt when cancelled. Empty removes it; any
    // other entry is confirmed by a second field (OK stays disabled until both match).
    virtual std::optional<std::string> GetPasswordToLock(const std::string& current) = 0;

    // The dialogs in use: the installed script, else the Qt dialogs over the active window
    // (which cancel when no application object exists).
    static CPasswordDialogs& Current();
};

// The function library's entry points over CPasswordDialogs::Current().
std::optional<std::string> VxuGetPasswordToUnlock();
std::optional<std::string> VxuGetPasswordToLock(const std::string& current);

class CPasswordDialogScript : public CPasswordDialogs {
public:
    enum class Kind { unlock, lock };
    struct Asked {
        Kind kind;
        std::string current;  // for lock
    };

    CPasswordDialogScript();   // installs itself; one at a time
    ~CPasswordDialogScript() override;
    CPasswordDialogScript(const CPasswordDialogScript&) = delete;
    CPasswordDialogScript& operator=(const CPasswordDialogScript&) = delete;

    // Next answer; nullopt is Cancel. An empty queue cancels.
    void Queue(std::optional<std::string> answer) { m_answers.push_back(std::move(answer)); }
    const std::vector<Asked>& asked() const { return m_asked; }

    std::optional<std::string> GetPasswordToUnlock() override;
    std::optional<std::string> GetPasswordToLock(const std::string& current) override;

    static CPasswordDialogScript* Active();

private:
    std::optional<std::string> Next();
    std::deque<std::optional<std::string>> m_answers;
    std::vector<Asked> m_asked;
};
