/*
 * Registers the English texts and the MS Gothic face name of the mail tools in a string table
 * under their ids, so that the pickers and dialogs can look them up by id once this has run.
 */
#include "mailtools/ToolStrings.h"

#include "core/StringTable.h"

namespace mailtools {

void AddToolStrings(CStringTable& t)
{
    // Shared tail of the two bad-name messages; the leading line breaks put the list of characters
    // after an empty line.
    const std::string badNameChars = "\n\n\\ / : , ; * ? \" < > |";
    t.Add(IDS_CHARMAP_FACE, "MS Gothic");
    t.Add(IDS_CARRIER_AU, "au");
    t.Add(IDS_CARRIER_DOCOMO, "DoCoMo");
    t.Add(IDS_CARRIER_JPHONE, "J-PHONE");
    t.Add(IDS_CARRIER_DDIPOCKET, "DDI POCKET");
    t.Add(IDS_FORMAT_COLUMN, "Standard Format");
    // Description and pattern alternate, split by a bar, and a double bar ends the list.
    t.Add(IDS_TEXT_FILE_FILTER, "text file (*.txt)|*.txt| all file (*.*)|*.*||");
    t.Add(IDS_ASK_DELETE_FACEMARK, "Delete selected item (cannot undo).\nIs this OK?");
    t.Add(IDS_ASK_DELETE_GENRE, "Delete selected genre and all items in it (cannot undo).  Is this OK?");
    t.Add(IDS_ASK_DELETE_FORMAT, "Delete selected standard format.\nIs it OK?");
    t.Add(IDS_FORMAT_SAME_NUMBER, "Unable to register due to standard format which has same name.");
    // The %d is left for the caller to fill with the byte limit.
    t.Add(IDS_FILE_TOO_BIG, "File is too big.\n(Cannot open file that exceeds %d bytes.)");
    t.Add(IDS_SUBJECT_BREAK, "Unable to input this data as subject due to break in it.");
    t.Add(IDS_ADD_GENRE_FIRST, "Add genre, then add face mark.");
    t.Add(IDS_NO_FACEMARK, "Face mark is not selected.");
    t.Add(IDS_SELECT_FACEMARK, "Select face mark data.");
    t.Add(IDS_CANNOT_CREATE_GENRE, "Cannot create genre.\nThe same name might be used.");
    t.Add(IDS_CANNOT_DELETE_GENRE, "Unable to delete genre.");
    t.Add(IDS_CANNOT_RENAME_GENRE, "Unable to create genre.\nSame name might be used.");
    t.Add(IDS_BAD_GENRE_NAME, "Unable to use following letters as genre name." + badNameChars);
    t.Add(IDS_BAD_FACEMARK_NAME, "Unable to use following letters as name." + badNameChars);
    t.Add(IDS_SELECT_PICTOGRAPH_TYPE, "Select type of pictograph.");
    t.Add(IDS_CANNOT_OPEN_FILE, "Unable to open file.");
}

} // namespace mailtools
