#pragma once
// Message boxes by text or string-table id, with the framework's button sets and icons.
// Tests script the answers: with a script installed no window is shown, the question is
// recorded and the next queued answer is returned (IDOK/the default button when the queue
// is empty), so no test ever blocks.

#include <deque>
#include <string>
#include <vector>

// Button sets (low nibble) and icons, same values as the framework's.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};
// Results.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class QString;
class QWidget;

// text is CP932 bytes (converted for the screen); caption empty means the application name.
int VxMessageBox(const std::string& text, unsigned type = MB_OK, QWidget* parent = nullptr,
                 const std::string& caption = {});
// The caption of boxes asked without one (CP932); until set, the application's display name.
void VxSetMessageBoxCaption(const std::string& caption);
// Text that is not CP932 (a character the code page cannot hold, named to the user); the
// script records it as UTF-8 bytes with utf8 set.
int VxMessageBoxQt(const QString& text, unsigned type = MB_OK, QWidget* parent = nullptr);
// A message that names a file: cp932Text (CP932), then path as the file system spells it and
// reason (both UTF-8), shown through VxMessageBoxQt (see vxfs::FileErrorTextUtf8).
int VxFileErrorBox(const std::string& cp932Text, const std::string& path, const std::string& reason,
                   unsigned type = MB_OK, QWidget* parent = nullptr);
// Looks the text up in the current string table.
int VxMessageBox(unsigned stringId, unsigned type = MB_OK, QWidget* parent = nullptr);

// The width a top-level window needs for its whole title (its windowTitle) to show: window
// managers draw it bold and centre it on the whole bar, between an icon on one side and up to
// three buttons on the other, so the buttons' side counts twice. Message boxes keep it;
// small dialogs use it as their minimum width.
int VxTitleMinimumWidth(const QWidget& window);

// Test hook.
class CMessageBoxScript {
public:
    struct Asked {
        std::string text;   // CP932 bytes as passed
        unsigned type;
        std::string caption;  // as shown: the default caption when none was passed
        bool utf8 = false;    // text is UTF-8 (VxMessageBoxQt)
    };

    CMessageBoxScript();   // installs itself; only one at a time
    ~CMessageBoxScript();  // uninstalls
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;

    void Queue(int answer) { m_answers.push_back(answer); }
    const std::vector<Asked>& asked() const { return m_asked; }
    // Texts asked so far, in order.
    std::vector<std::string> Texts() const;

    static CMessageBoxScript* Active();
    int Answer(const std::string& text, unsigned type, const std::string& caption, bool utf8 = false);

private:
    std::deque<int> m_answers;
    std::vector<Asked> m_asked;
};
