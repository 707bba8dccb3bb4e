#pragma once
// The class library's file dialog: open or save, a filter in the "Text (*.a;*.b)|*.a;*.b||"
// form, paths as local file-name bytes. Tests install an IFileDialogScript that answers in
// place of the dialog.

#include <optional>
#include <string>

class QFileDialog;
class QWidget;

class CMyFileDialog {
public:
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
        std::string defExt;      // no dot; added to a name typed without extension
        std::string fileName;    // initial name or path
        unsigned flags = 0;
        std::string filter;
        QWidget* parent = nullptr;
    };

    CMyFileDialog(bool bOpenFileDialog, const std::string& defExt = {}, const std::string& fileName = {},
                  unsigned flags = 0, const std::string& filter = {}, QWidget* parent = nullptr);
    virtual ~CMyFileDialog() = default;

    void SetTitle(const std::string& utf8Title) { m_request.title = utf8Title; }
    const Request& GetRequest() const { return m_request; }

    // IDOK with a chosen path, IDCANCEL otherwise.
    int DoModal();

    // The chosen path; empty before an IDOK.
    std::string GetPathName() const { return m_path; }
    // Its last component, and the text after that component's last "." (empty when none).
    std::string GetFileName() const;
    std::string GetFileExt() const;

protected:
    // Called with the real dialog before it shows, to add controls of a derived dialog.
    virtual void CustomizeQtDialog(QFileDialog&) {}

private:
    std::optional<std::string> RunQtDialog();

    Request m_request;
    std::string m_path;
};

// Answers every CMyFileDialog while installed: a path for OK, nullopt for Cancel.
class IFileDialogScript {
public:
    virtual ~IFileDialogScript() = default;
    virtual std::optional<std::string> Answer(const CMyFileDialog::Request& request) = 0;

    // Installs script (null: the real dialogs again); returns the previous one.
    static IFileDialogScript* Install(IFileDialogScript* script);
    static IFileDialogScript* Current();
};
