#pragma once
// Texts of the ringtone phone by string id.

class CStringTable;
#include <string>

enum : unsigned {
    IDS_FAILED_TO_OPEN_FILE = 10010,
    IDS_NO_NOTES_TO_SEND = 10072,
    IDS_READ = 10074,
    IDS_STOP = 10075,
    IDS_UNABLE_TO_CANCEL = 10078,
    IDS_NO_MANUAL_CODE_DISPLAY = 10079,
    IDS_NO_MANUAL_CODE_INPUT = 10085,
    IDS_NO_VALID_WAVE = 10099,
    IDS_TOO_MANY_TRACKS = 10100,
    IDS_SMAF_TOO_MANY_TRACKS = 10101,
    IDS_SMAF_TOO_MANY_DRUMS = 10102,
    IDS_SMAF_KEY_OUT_OF_RANGE = 10131,
    IDS_NO_RINGTONE_FILES = 57687,
    IDS_RINGTONES_OVERWRITE = 57688,
    IDS_NO_ITEM_IS_SELECTED = 57689,
    IDS_UNTITLED = 57698,
    IDS_RINGTONE_FILE_NAME = 57703,
    IDS_RINGTONE_SIZE = 57704,
    IDS_SELECT_RINGTONE_PATH = 57706,
    IDS_FILE_NAME = 57707,
    IDS_FILE_SIZE = 57708,
    IDS_FILES_OVERWRITE = 57709,
    IDS_SELECT_FILES_PATH = 57710,
};

// The phone's entries, for the program to merge into its string table.
const CStringTable& RingtonePhoneStrings();

// Text of id: the program's string table when it holds the id, else the phone's own.
const std::string& RingtonePhoneText(unsigned id);
