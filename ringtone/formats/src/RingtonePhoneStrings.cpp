#include "ringtone/RingtonePhoneStrings.h"

#include "core/StringTable.h"

const CStringTable& RingtonePhoneStrings() {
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
        {IDS_TOO_MANY_TRACKS, "There are too many tracks.\nOnly the first15 tracks (except percussions) are valid.\n"
                              "Excess tracks will be removed.\n\nContinue? "},
        {IDS_UNABLE_TO_CANCEL, "Unable to cancel this operation.\nWould you like to continue anyway?"},
        {IDS_UNTITLED, "Untitled"},
    };
    return table;
}

const std::string& RingtonePhoneText(unsigned id) {
    const CStringTable& program = CStringTable::Current();
    return program.Contains(id) ? program.Get(id) : RingtonePhoneStrings().Get(id);
}
