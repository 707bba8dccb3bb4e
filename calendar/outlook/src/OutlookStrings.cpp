/*
 * Holds the texts of the Outlook import and export and fills in their placeholders. OutlookString
 * looks a text up by its id; FormatOutlookString takes a copy of it, turns its number placeholders
 * for hexadecimal into text ones and hands it on with arguments that are already strings. Callers
 * therefore convert numbers first, with OutlookHex for status codes.
 */
#include "calendaroutlook/OutlookStrings.h"

#include "calendar/ScheduleText.h"

#include <cstdio>
#include <unordered_map>

// The table is built at the first call and kept, so the returned reference stays good between
// calls. An unknown id gives a reference to an empty string instead of an error.
const std::string& OutlookString(unsigned id)
{
    static const std::unordered_map<unsigned, std::string> table{
        {IDS_OL_NEW_FOLDER, "New Folder"},
        {IDS_OL_EXPORTING, "Exporting Calendar Data"},
        {IDS_OL_EXPORTING_TO, "Exporting to %s %d/%d"},
        {IDS_OL_GET_ITEMS_FAILED, "Getting the Outlook Calendar items failed"},
        {IDS_OL_EXPORT_FAILED, "Export failed or has been canceled."},
        {IDS_OL_EXPORT_CANCELLED, "Export to Outlook was cancelled after %d entries."},
        {IDS_OL_EXPORTED, "Calendar exported to Outlook successfully.\nA total of %d items were exported."},
        {IDS_OL_IMPORTING, "Importing Calendar Data"},
        {IDS_OL_IMPORTING_FOLDERS, "Importing %s folders %d/%d"},
        {IDS_OL_IMPORT_CANCELLED, "Import from Outlook was cancelled."},
        {IDS_OL_ITEM_ERROR, "There was error getting an appointment item."},
        {IDS_OL_IMPORT_OLE_ERROR, "Something is wrong with OOM!!\n<Import> OLE Execption caught: SCODE = %x %s"},
        {IDS_OL_ROOT_OLE_ERROR, "Something is wrong with OOM!!\n<OpenContactRoot> OLE Execption caught: SCODE = %x %s"},
        {IDS_OL_ROOT_UNKNOWN_ERROR, "Something is wrong with OOM!!\n<OpenContactRoot> has thrown an Unknown Exception."},
        {IDS_OL_FOLDER_NAME_ERROR, "Something is wrong with OOM!!\n<GetFolderName> has thrown an Unknown Exception."},
        {IDS_OL_FOLDERS_ERROR, "Something is wrong with OOM!!\n<GetFoldersPtr> has thrown an Unknown Exception."},
        {IDS_OL_DETERMINING, "Determining Calendar directory structure.  Please Wait..."},
        {IDS_OL_IMPORT_CAPTION, "Import from Outlook"},
        {IDS_OL_EXPORT_CAPTION, "Export to Outlook"},
        {IDS_OL_GROUP_SELECTED,
         "You have selected a group. Folders can't be added under groups.\nPlease select a folder first!"},
        {IDS_OL_NO_FOLDER_SELECTED, "You haven't selected a folder.\nPlease select the parent folder first!"},
        {IDS_OL_IMPORT_FAILED, "Import Failed or Canceled."},
        {IDS_OL_SELECT_IMPORT_TYPE, "Please select import type -- calendar or task."},
        {IDS_OL_NO_DATA_IN_RANGE, "The selected range of dates does not have any Calendar data."},
    };
    static const std::string empty;
    const auto it = table.find(id);
    return it == table.end() ? empty : it->second;
}

std::string OutlookHex(unsigned value)
{
    // Room enough: a 32-bit value has at most eight hexadecimal digits and the closing zero. The
    // result has no prefix, so 255 gives "ff".
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", value);
    return buf;
}

std::string FormatOutlookString(unsigned id, std::initializer_list<std::string> args)
{
    // A copy, because the replacement below must not change the shared table. "SCODE = %x %s"
    // becomes "SCODE = %s %s", and the arguments must come in the order of the placeholders.
    std::string format = OutlookString(id);
    // "%x" takes its argument already in hexadecimal.
    for (size_t pos = format.find("%x"); pos != std::string::npos; pos = format.find("%x", pos))
        format.replace(pos, 2, "%s");
    return FormatScheduleString(format, args);
}
