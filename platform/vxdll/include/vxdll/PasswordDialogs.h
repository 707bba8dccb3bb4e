#pragma once
// The document password dialogs: masked entry of at most 199 bytes (CP932); a new password is
// typed twice. A typed character the code page cannot hold is never turned into another: a new
// password holding one is refused (OK stays disabled, a line names the character), and an
// entry to unlock holding one matches no password.
// The program uses the Qt dialogs; a test installs CPasswordDialogScript, which answers
// from a queue and records what was asked, so no test ever blocks.

#include <deque>
#include <optional>
#include <string>
#include <vector>

// What the unlock prompt was given. matchable is false when the typed text holds a character
// the code page cannot hold: no password is such text, so the entry opens nothing.
struct CPasswordEntry {
    std::string password;  // CP932
    bool matchable = true;
};

class CPasswordDialogs {
public:
    static constexpr size_t kMaxLength = 199;

    virtual ~CPasswordDialogs() = default;
    // Asks for the password of a protected document; nullopt when cancelled.
    virtual std::optional<CPasswordEntry> GetPasswordToUnlock() = 0;
    // Asks for a new password, showing current; nullopt when cancelled. Empty removes it; any
    // other entry is confirmed by a second field (OK stays disabled until both match and both
    // hold only characters the code page holds).
    virtual std::optional<std::string> GetPasswordToLock(const std::string& current) = 0;

    // The dialogs in use: the installed script, else the Qt dialogs over the active window
    // (which cancel when no application object exists).
    static CPasswordDialogs& Current();
};

// The function library's entry points over CPasswordDialogs::Current().
std::optional<CPasswordEntry> VxuGetPasswordToUnlock();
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
    void Queue(std::optional<std::string> answer)
    {
        m_answers.push_back(answer ? std::optional<CPasswordEntry>(CPasswordEntry{std::move(*answer)}) : std::nullopt);
    }
    // An entry as the unlock prompt gives it (a lock takes its password).
    void Queue(CPasswordEntry entry) { m_answers.push_back(std::move(entry)); }
    const std::vector<Asked>& asked() const { return m_asked; }

    std::optional<CPasswordEntry> GetPasswordToUnlock() override;
    std::optional<std::string> GetPasswordToLock(const std::string& current) override;

    static CPasswordDialogScript* Active();

private:
    std::optional<CPasswordEntry> Next();
    std::deque<std::optional<CPasswordEntry>> m_answers;
    std::vector<Asked> m_asked;
};
