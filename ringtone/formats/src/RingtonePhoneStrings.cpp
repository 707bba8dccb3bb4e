/*
 * Supplies the texts of the ringtone phone by numeric id. A built-in English table holds the
 * fallbacks, and each lookup first asks the program's current string table, so a text there
 * replaces the built-in one. Callers go through RingtonePhoneText to get that order; reading
 * RingtonePhoneStrings directly skips the program's table.
 */
#include "ringtone/RingtonePhoneStrings.h"

#include "core/StringTable.h"

const CStringTable& RingtonePhoneStrings() {
    // A function-local static is built once, on the first call, and lives until the program ends.
    // It therefore also works for a caller that runs during static initialisation, and references
    // into it stay usable.
    static const CStringTable table{
        {IDS_FAILED_TO_OPEN_FILE, "Failed to open file."},
        {IDS_NO_NOTES_TO_SEND, "There are no notes in the Vereruvi Rozuveve to send to the phone."},
        {IDS_NO_VALID_WAVE, "Valid WAVE file is not registered in audio track.\nCheck settings of the track."},
        {IDS_SMAF_TOO_MANY_TRACKS, "There are too many tracks.\nFirst 16 tracks\n"
                                   "All the tracks after first 16 tracks will be removed.\n\nContinue?"},
        // One literal backslash after "used.".
        {IDS_SMAF_TOO_MANY_DRUMS, "Too many percussions are used.\\Subtract the number of melody tracks from 16.  "
                                  "That makes the number of percussions available.\nExcess percussions will be "
                                  "eliminated.\n(In order to use more percussions, delete unnecessary melody "
                                  "tracks.)\n\nContinue? "},
        {IDS_SMAF_KEY_OUT_OF_RANGE, "- There is either a note that exceeds the limit of sound or a percussion track "
                                    "that is not available.\nThose notes will be conveted to no sound. Continue "
                                    "anyways?"},
        {IDS_READ, "Read"},
        {IDS_STOP, "Stop"},
        {IDS_NO_MANUAL_CODE_DISPLAY, "Display for manual input code is not supported by the selected model."},
        {IDS_NO_MANUAL_CODE_INPUT, "Display for manual input code is not supported by the selected model."},
        {IDS_TOO_MANY_TRACKS, "There are too many tracks.\nOnly the first15 tracks (except percussions) are valid.\n"
                              "Excess tracks will be removed.\n\nContinue? "},
        {IDS_UNABLE_TO_CANCEL, "Unable to cancel this operation.\nWould you like to continue anyway?"},
        {IDS_UNTITLED, "Untitled"},
        {IDS_NO_RINGTONE_FILES, "There are no ringtone files on your phone!"},
        {IDS_RINGTONES_OVERWRITE, "The selected ringtones will overwrite any file with the same name\nin the selected "
                                  "folder.  Click OK to start the file transfer."},
        {IDS_NO_ITEM_IS_SELECTED, "No item is selected!"},
        {IDS_RINGTONE_FILE_NAME, "File Name"},
        {IDS_RINGTONE_SIZE, "Size"},
        {IDS_SELECT_RINGTONE_PATH, "Select Path to Save Ringtone files"},
        {IDS_FILE_NAME, "File Name"},
        {IDS_FILE_SIZE, "Size"},
        {IDS_FILES_OVERWRITE, "The selected files will overwrite any file with the same name\nin the selected "
                              "folder.  Click OK to start the file transfer."},
        {IDS_SELECT_FILES_PATH, "Select Path to Save files"},
    };
    return table;
}

const std::string& RingtonePhoneText(unsigned id) {
    // The current table is asked for on each call and not kept, so a later change of the program's
    // table takes effect at the next lookup.
    const CStringTable& program = CStringTable::Current();
    // The choice is made per id, not per table: a program table that holds only some of the ids
    // replaces just those, and the others still come from the built-in texts. A new id therefore
    // needs an entry in the built-in table too, for programs that do not define it.
    return program.Contains(id) ? program.Get(id) : RingtonePhoneStrings().Get(id);
}
