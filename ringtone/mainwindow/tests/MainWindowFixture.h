#pragma once
// A temporary configuration folder, scripted message boxes and file dialogs, and helpers to
// make the main window and song files.

#include "ringtone/RingtoneComposerApp.h"
#include "ringtone/RingtoneComposerDlg.h"
#include "ui/MessageBox.h"
#include "ui/VxUtil.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mwtest {

// The model the shared settings hold when a test starts (on a cable without a port).
inline constexpr const char* kDefaultModelKey = "Nokia_6230";

// The question asked before a command that would drop unsaved changes.
inline constexpr const char* kSaveQuestion = "Save changes to current file?";

class ScriptedFileDialogs final : public IRingtoneFileDialogs {
public:
    std::optional<std::string> GetOpenFileName(QWidget*, const std::string& filter) override;
    std::optional<std::string> GetSaveFileName(QWidget*, const std::string& filter, const std::string& defaultExt,
                                               const std::string& initialName, const Refusal& = {}) override;

    // Answers in order; an empty queue cancels.
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<std::string> openFilters;
    struct SaveAsked {
        std::string filter, defaultExt, initialName;
    };
    std::vector<SaveAsked> saveAsked;
};

class ScriptedSendDialog final : public ISendRingtoneFileDialog {
public:
    std::optional<Choice> Run(const Request& request) override;

    // Answers in order; an empty queue leaves the dialog without sending.
    std::deque<std::optional<Choice>> answers;
    std::vector<Request> requests;
};

// The phone settings dialog: each answer writes the shared settings as OK does.
class ScriptedPhoneSettings {
public:
    struct Answer {
        int phoneId;
        int device;
    };
    int Run(int toolId, int* device);
    // Answers in order; an empty queue cancels.
    std::deque<Answer> answers;
    std::vector<int> toolIds;  // one per run
};

class CountingUrlOpener final : public IUrlOpener {
public:
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window as the application makes it for edition; not shown.
    std::unique_ptr<CRingtoneComposerDlg> MakeWindow(int edition = 0, const std::string& file = {},
                                                     unsigned langId = 1033);
    // Writes a song file with one track holding notes and the given title.
    std::string WriteSong(const std::string& name, const std::string& title, int notes = 3);
    std::string Path(const std::string& name) const;
    static void ProcessEvents();
    // Sets the shared communication settings (before the window is made).
    void SetPhone(int phoneId, int device, int comPort);

    QTemporaryDir m_tmp;
    CMessageBoxScript m_boxes;
    ScriptedFileDialogs m_dialogs;
    ScriptedSendDialog m_send;
    ScriptedPhoneSettings m_settings;
    CountingUrlOpener m_urls;
    std::unique_ptr<CRingtoneComposerApp> m_app;
};

} // namespace mwtest
