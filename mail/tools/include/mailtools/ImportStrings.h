#pragma once
// Texts of the mail imports, the export file dialog and the nuisance-mail pages, and the
// folder browser the import dialogs open.

#include <functional>
#include <string>

class CStringTable;
class QWidget;

namespace mailtools {

enum ImportStringId : unsigned {
    IDS_CSV_FILE_FILTER = 10083,
    IDS_EXPORT_TITLE = 10084,          // "Export Mail Data"
    IDS_SELECT_MORVAN_FOLDER = 10126,
    IDS_CANNOT_SELECT_FOLDER = 15068,
    IDS_NO_OLD_MAIL = 57667,
};

// Adds the texts above to table.
void AddImportStrings(CStringTable& table);

// The path without trailing '/' (a lone "/" stays).
std::string RemoveTrailingSlash(const std::string& path);

// Folder browser: the chosen folder (local path bytes), empty when cancelled. title is UTF-8.
// Tests replace it; null restores the real one. Returns the previous browser.
using FolderBrowser = std::function<std::string(QWidget* parent, const std::string& title, const std::string& start)>;
FolderBrowser SetFolderBrowser(FolderBrowser browser);
std::string BrowseForFolder(QWidget* parent, const std::string& title, const std::string& start);

} // namespace mailtools
