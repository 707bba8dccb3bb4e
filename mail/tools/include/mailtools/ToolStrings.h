#pragma once
// Texts of the pictograph pickers, user standard formats, character map and face marks.

class CStringTable;

namespace mailtools {

enum ToolStringId : unsigned {
    IDS_CHARMAP_FACE = 10077,        // "MS Gothic", the map's font face
    IDS_CARRIER_AU = 10119,
    IDS_CARRIER_DOCOMO = 10120,
    IDS_CARRIER_JPHONE = 10121,
    IDS_CARRIER_DDIPOCKET = 10123,
    IDS_FORMAT_COLUMN = 10132,       // "Standard Format"
    IDS_TEXT_FILE_FILTER = 10087,
    IDS_ASK_DELETE_FACEMARK = 15010,
    IDS_ASK_DELETE_GENRE = 15011,
    IDS_ASK_DELETE_FORMAT = 15014,
    IDS_FORMAT_SAME_NUMBER = 15035,
    IDS_FILE_TOO_BIG = 15040,
    IDS_SUBJECT_BREAK = 15041,
    IDS_ADD_GENRE_FIRST = 15042,
    IDS_NO_FACEMARK = 15043,
    IDS_SELECT_FACEMARK = 15044,
    IDS_CANNOT_CREATE_GENRE = 15045,
    IDS_CANNOT_DELETE_GENRE = 15047,
    IDS_CANNOT_RENAME_GENRE = 15048,
    IDS_BAD_GENRE_NAME = 15065,
    IDS_BAD_FACEMARK_NAME = 15066,
    IDS_SELECT_PICTOGRAPH_TYPE = 15076,
    IDS_CANNOT_OPEN_FILE = 15078,
};

// Adds the texts above to table.
void AddToolStrings(CStringTable& table);

} // namespace mailtools
