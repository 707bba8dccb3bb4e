#pragma once
// The Outlook exchange's message texts.

#include <string>

enum : unsigned {
    IDS_OL_NEW_FOLDER = 10107,
    IDS_OL_EXPORTING = 10154,
    IDS_OL_EXPORTING_TO = 10155,
    IDS_OL_GET_ITEMS_FAILED = 10156,
    IDS_OL_EXPORT_CANCELLED = 10157,
    IDS_OL_EXPORTED = 10158,
    IDS_OL_IMPORTING = 10159,
    IDS_OL_IMPORTING_FOLDERS = 10160,
    IDS_OL_IMPORT_CANCELLED = 10161,
    IDS_OL_ITEM_ERROR = 10162,
    IDS_OL_IMPORT_OLE_ERROR = 10163,
    IDS_OL_ROOT_OLE_ERROR = 10166,
    IDS_OL_ROOT_UNKNOWN_ERROR = 10167,
    IDS_OL_FOLDER_NAME_ERROR = 10168,
    IDS_OL_FOLDERS_ERROR = 10169,
    IDS_OL_DETERMINING = 10170,
    IDS_OL_IMPORT_CAPTION = 10171,
    IDS_OL_EXPORT_CAPTION = 10172,
    IDS_OL_GROUP_SELECTED = 10173,
    IDS_OL_NO_FOLDER_SELECTED = 10175,
    IDS_OL_EXPORT_FAILED = 15001,
    IDS_OL_IMPORT_FAILED = 15002,
    IDS_OL_SELECT_IMPORT_TYPE = 15003,
    IDS_OL_NO_DATA_IN_RANGE = 15017,
};

// The text of id; empty when unknown.
const std::string& OutlookString(unsigned id);
// "%d" and "%s" filled in order, "%x" with the lower-case hexadecimal of an unsigned value.
std::string FormatOutlookString(unsigned id, std::initializer_list<std::string> args);
std::string OutlookHex(unsigned value);
