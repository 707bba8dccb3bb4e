/*
 * Supplies texts for the mail import dialogs and a folder picker that can be replaced at run time.
 * BrowseForFolder first tries the browser installed through SetFolderBrowser and falls back to a
 * Qt dialog. Paths are strings in file-name encoding and become QString only around the Qt call.
 */
#include "mailtools/ImportStrings.h"

#include "core/StringTable.h"

#include <QtCore/QFile>
#include <QtWidgets/QFileDialog>

namespace mailtools {

void AddImportStrings(CStringTable& t)
{
    t.Add(IDS_CSV_FILE_FILTER, "CSV file (*.csv)|*.csv| text file (*.txt)|*.txt||");
    t.Add(IDS_EXPORT_TITLE, "Export Mail Data");
    t.Add(IDS_SELECT_MORVAN_FOLDER, "Select folder where Morvan Vevor mail data is located.");
    t.Add(IDS_CANNOT_SELECT_FOLDER, "Unable to select this folder.");
    t.Add(IDS_NO_OLD_MAIL, "No Velantrix mail data was found in the selected folder!");
}

std::string RemoveTrailingSlash(const std::string& path)
{
    std::string p = path;
    // The size test keeps the root: "/" stays "/", while "/a//" becomes "/a".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

namespace {

FolderBrowser& ImportFolderBrowser()
{
    static FolderBrowser browser;
    return browser;
}

} // namespace

FolderBrowser SetFolderBrowser(FolderBrowser browser)
{
    // The previous browser goes back to the caller, who can reinstall it later; installing an
    // empty one brings back the Qt dialog.
    FolderBrowser old = std::move(ImportFolderBrowser());
    ImportFolderBrowser() = std::move(browser);
    return old;
}

std::string BrowseForFolder(QWidget* parent, const std::string& title, const std::string& start)
{
    if (ImportFolderBrowser())
        return ImportFolderBrowser()(parent, title, start);
    const QString dir = QFileDialog::getExistingDirectory(parent, QString::fromStdString(title),
                                                          QFile::decodeName(QByteArray::fromStdString(start)),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // A cancelled dialog yields an empty string, which stays empty here and tells the caller that
    // nothing was chosen.
    return RemoveTrailingSlash(QFile::encodeName(dir).toStdString());
}

} // namespace mailtools
