/*
 * Asks for a file to open or save and turns the answer into a path, a filter number and IDOK or
 * IDCANCEL. DoModal takes the answer from an installed script if there is one, otherwise from
 * RunQtDialog, which builds a Qt dialog out of the request. An answer for opening is kept as
 * given, while one for saving goes through ResolveSaveFileName. A refused name is dealt with by
 * accept while the Qt dialog is open, or by the loop in DoModal for a script.
 */
#include "vxext/MyFileDialog.h"

#include "ui/MessageBox.h"
#include "vxext/FileFilter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace {

// Shared by all dialogs and not owned: Install only swaps the pointer, so the script must live as
// long as it is installed.
IFileDialogScript* g_fileDialogScript = nullptr;

// A save dialog that names the file by the chosen filter, and lets its owner refuse that name,
// before Qt checks for an existing file.
class CSaveNamingDialog final : public QFileDialog {
public:
    CSaveNamingDialog(QWidget* parent, std::string filter, std::string defExt, CMyFileDialog::Refusal refuse)
        : QFileDialog(parent), m_filter(std::move(filter)), m_defExt(std::move(defExt)), m_refuse(std::move(refuse))
    {
    }

    int ChosenFilter() const { return FilterIndex(selectedNameFilter()); }

    void accept() override
    {
        const QStringList typed = selectedFiles();
        // Opening, several names or a folder go straight to Qt; accepting a folder enters it
        // rather than saving.
        if (acceptMode() == AcceptSave && typed.size() == 1 && !QFileInfo(typed.front()).isDir()) {
            const SaveFileName name = ResolveSaveFileName(m_filter, ChosenFilter(), m_defExt,
                                                          QFile::encodeName(typed.front()).toStdString());
            const QString path = QFile::decodeName(QByteArray::fromStdString(name.path));
            if (path != typed.front()) {
                // The resolved path is set after the filter, so it is what Qt sees last, and its
                // overwrite question concerns the final name.
                selectNameFilter(nameFilters().value(name.filter));
                selectFile(path);
            }
            if (const std::string refused = m_refuse ? m_refuse(name.path) : std::string(); !refused.empty()) {
                VxMessageBoxQt(QString::fromStdString(refused), MB_OK | MB_ICONEXCLAMATION, this);
                return;  // stays open for another name
            }
        }
        QFileDialog::accept();
    }

private:
    // A filter text not in the list gives -1 from indexOf and so counts as the first filter, 0.
    int FilterIndex(const QString& shown) const { return std::max(0, int(nameFilters().indexOf(shown))); }

    std::string m_filter;
    std::string m_defExt;
    CMyFileDialog::Refusal m_refuse;
};

// Qt greys out Save and Open for a name longer than the folder takes, without a word: the name
// label says why then (the file system counts UTF-8 bytes, Qt characters; either refuses).
void TellLongNames(QFileDialog& dlg)
{
    // These object names belong to Qt's own dialog, hence DontUseNativeDialog in RunQtDialog; when
    // either is absent the dialog simply works without the hint.
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* label = dlg.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    if (!edit || !label)
        return;
    const QString plain = label->text();
    // With label as context the connection ends with the label, and plain is captured by value
    // because the slot runs after this function has returned.
    QObject::connect(edit, &QLineEdit::textChanged, label, [label, plain](const QString& text) {
        const QString name = text.section(QLatin1Char('/'), -1);
        // A name of 100 kana is 100 characters but 300 bytes. Of a typed path only the part behind
        // the last slash is measured.
        const qsizetype bytes = name.toUtf8().size();
        if (name.size() > CMyFileDialog::kMaxNameBytes || bytes > CMyFileDialog::kMaxNameBytes)
            label->setText(QStringLiteral("The name is too long (%1 bytes, at most %2):")
                               .arg(bytes)
                               .arg(CMyFileDialog::kMaxNameBytes));
        else
            label->setText(plain);
    });
}

} // namespace

IFileDialogScript* IFileDialogScript::Install(IFileDialogScript* script)
{
    IFileDialogScript* old = g_fileDialogScript;
    g_fileDialogScript = script;
    return old;
}

IFileDialogScript* IFileDialogScript::Current() { return g_fileDialogScript; }

CMyFileDialog::CMyFileDialog(bool bOpenFileDialog, const std::string& defExt, const std::string& fileName,
                             unsigned flags, const std::string& filter, QWidget* parent)
{
    m_request.open = bOpenFileDialog;
    m_request.defExt = defExt;
    m_request.fileName = fileName;
    m_request.flags = flags;
    m_request.filter = filter;
    m_request.parent = parent;
}

int CMyFileDialog::DoModal()
{
    // Cleared first, so a cancelled second run does not keep the result of an earlier one.
    m_path.clear();
    m_filterIndex = 0;
    // Only a refused script answer leads to another round; an answer from Qt leaves on the first.
    for (;;) {
        std::optional<Chosen> chosen;
        if (g_fileDialogScript) {
            if (std::optional<IFileDialogScript::Choice> c = g_fileDialogScript->Choose(m_request))
                chosen = Chosen{c->typed, c->filter};
        } else {
            chosen = RunQtDialog();
        }
        if (!chosen || chosen->path.empty())
            return IDCANCEL;
        if (m_request.open) {
            m_path = chosen->path;
            m_filterIndex = chosen->filter;
            return IDOK;
        }
        // After the Qt dialog this resolves a name that accept has already resolved; a script's
        // name is resolved here for the first time.
        const SaveFileName name = ResolveSaveFileName(m_request.filter, chosen->filter, m_request.defExt, chosen->path);
        // The screen's dialog refused the name itself; a script's answer is refused here and
        // the script asked again, as the dialog would stay open.
        if (const std::string refused = m_refuse && g_fileDialogScript ? m_refuse(name.path) : std::string();
            !refused.empty()) {
            VxMessageBoxQt(QString::fromStdString(refused), MB_OK | MB_ICONEXCLAMATION, m_request.parent);
            continue;
        }
        m_path = name.path;
        m_filterIndex = name.filter;
        return IDOK;
    }
}

std::string CMyFileDialog::GetFileName() const
{
    const size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

std::string CMyFileDialog::GetFileExt() const
{
    const std::string name = GetFileName();
    // The dot is sought in the name alone, so one in a folder does not count: "/a.b/c" has no
    // extension, "/a/b.tar.gz" gives "gz".
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<CMyFileDialog::Chosen> CMyFileDialog::RunQtDialog()
{
    const Request& r = m_request;
    CSaveNamingDialog dlg(r.parent, r.filter, r.defExt, r.open ? CMyFileDialog::Refusal() : m_refuse);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!r.title.empty())
        dlg.setWindowTitle(QString::fromStdString(r.title));
    dlg.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Without OFN_FILEMUSTEXIST, opening also takes a name that does not exist.
    dlg.setFileMode(r.open && (r.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the question is switched off unless a save
    // requests it by flag.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, r.open || !(r.flags & OFN_OVERWRITEPROMPT));
    if (!r.filter.empty())
        dlg.setNameFilter(QString::fromStdString(ToQtFileFilter(r.filter)));
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QFile::decodeName(QByteArray::fromStdString(r.folder));
    // An empty or missing folder falls back to the documents folder, then to the home directory.
    dlg.setDirectory(!folder.isEmpty() && QDir(folder).exists() ? folder
                     : QDir(docs).exists()                      ? docs
                                                                : QDir::homePath());
    if (!r.fileName.empty())
        dlg.selectFile(QFile::decodeName(QByteArray::fromStdString(r.fileName)));  // a path opens its folder
    TellLongNames(dlg);
    CustomizeQtDialog(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return Chosen{QFile::encodeName(dlg.selectedFiles().front()).toStdString(), dlg.ChosenFilter()};
}
