#pragma once
// The class library's file dialog: open or save, a filter in the "Text (*.a;*.b)|*.a;*.b||"
// form, paths as local file-name bytes. A save dialog names the file by the chosen filter
// (ResolveSaveFileName in FileFilter.h), on screen before it asks about overwriting. Tests
// install an IFileDialogScript that answers in place of the dialog.

#include <functional>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

class CMyFileDialog {
public:
    // The longest file name the folders take; a longer typed name is told in the dialog.
    static constexpr int kMaxNameBytes = 255;
    enum : unsigned {
        OFN_OVERWRITEPROMPT = 0x2,
        OFN_HIDEREADONLY = 0x4,
        OFN_PATHMUSTEXIST = 0x800,
        OFN_FILEMUSTEXIST = 0x1000,
        OFN_ENABLESIZING = 0x800000,
    };

    // What the dialog was asked, as a script sees it.
    struct Request {
        bool open = true;
        std::string title;       // UTF-8; empty for Qt's own
        std::string defExt;      // no dot; added to a name typed without extension when the
                                 // chosen filter's first pattern names none
        std::string fileName;    // initial name or path
        std::string folder;      // where a name without folder starts; empty: documents
        unsigned flags = 0;
        std::string filter;
        QWidget* parent = nullptr;
    };

    CMyFileDialog(bool bOpenFileDialog, const std::string& defExt = {}, const std::string& fileName = {},
                  unsigned flags = 0, const std::string& filter = {}, QWidget* parent = nullptr);
    virtual ~CMyFileDialog() = default;

    void SetTitle(const std::string& utf8Title) { m_request.title = utf8Title; }
    void SetInitialFolder(const std::string& folder) { m_request.folder = folder; }
    // A save dialog asks refuse about the file it is to name, before any question about an
    // existing file: a non-empty text (UTF-8, naming files as spelled) is shown and the dialog asks for another name.
    using Refusal = std::function<std::string(const std::string& path)>;
    void SetRefusal(Refusal refuse) { m_refuse = std::move(refuse); }
    const Request& GetRequest() const { return m_request; }

    // IDOK with a chosen path, IDCANCEL otherwise.
    int DoModal();

    // The chosen path; empty before an IDOK.
    std::string GetPathName() const { return m_path; }
    // Its last component, and the text after that component's last "." (empty when none).
    std::string GetFileName() const;
    std::string GetFileExt() const;
    // The 0-based filter entry of the chosen file's type (a save dialog: the entry that holds
    // its extension, else the chosen entry); 0 before an IDOK.
    int GetFilterIndex() const { return m_filterIndex; }

protected:
    // Called with the real dialog before it shows, to add controls of a derived dialog.
    virtual void CustomizeQtDialog(QFileDialog&) {}

private:
    struct Chosen {
        std::string path;
        int filter = 0;
    };
    std::optional<Chosen> RunQtDialog();

    Request m_request;
    Refusal m_refuse;
    std::string m_path;
    int m_filterIndex = 0;
};

// Answers every CMyFileDialog while installed: what the user typed and chose for OK, nullopt
// for Cancel. A save dialog then names the file as on screen.
class IFileDialogScript {
public:
    struct Choice {
        std::string typed;  // a path; its last component as typed in the name box
        int filter = 0;     // 0-based filter entry chosen
    };
    virtual ~IFileDialogScript() = default;
    // By default the path Answer gives, with the first filter.
    virtual std::optional<Choice> Choose(const CMyFileDialog::Request& request)
    {
        std::optional<std::string> path = Answer(request);
        if (!path)
            return std::nullopt;
        return Choice{*path, 0};
    }
    virtual std::optional<std::string> Answer(const CMyFileDialog::Request&) { return std::nullopt; }

    // Installs script (null: the real dialogs again); returns the previous one.
    static IFileDialogScript* Install(IFileDialogScript* script);
    static IFileDialogScript* Current();
};
