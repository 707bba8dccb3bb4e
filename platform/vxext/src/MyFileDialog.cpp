#include "vxext/MyFileDialog.h"

#include "ui/MessageBox.h"
#include "vxext/FileFilter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QFileDialog>

namespace {

IFileDialogScript* g_fileDialogScript = nullptr;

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
    m_path.clear();
    std::optional<std::string> chosen =
        g_fileDialogScript ? g_fileDialogScript->Answer(m_request) : RunQtDialog();
    if (!chosen || chosen->empty())
        return IDCANCEL;
    m_path = *chosen;
    return IDOK;
}

std::string CMyFileDialog::GetFileName() const
{
    const size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

std::string CMyFileDialog::GetFileExt() const
{
    const std::string name = GetFileName();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<std::string> CMyFileDialog::RunQtDialog()
{
    const Request& r = m_request;
    QFileDialog dlg(r.parent);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!r.title.empty())
        dlg.setWindowTitle(QString::fromStdString(r.title));
    dlg.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(r.open && (r.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, r.open || !(r.flags & OFN_OVERWRITEPROMPT));
    if (!r.filter.empty())
        dlg.setNameFilter(QString::fromStdString(ToQtFileFilter(r.filter)));
    dlg.setDefaultSuffix(QString::fromStdString(r.defExt));
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dlg.setDirectory(QDir(docs).exists() ? docs : QDir::homePath());
    if (!r.fileName.empty())
        dlg.selectFile(QFile::decodeName(QByteArray::fromStdString(r.fileName)));  // a path opens its folder
    CustomizeQtDialog(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dlg.selectedFiles().front()).toStdString();
}
