#include "ringtone/RingtonePhoneStrings.h"

#include "core/StringTable.h"

const CStringTable& RingtonePhoneStrings() {
    static const CStringTable table{
        {IDS_NO_NOTES_TO_SEND, "There are no notes in the Vereruvi Rozuveve to send to the phone."},
        {IDS_TOO_MANY_TRACKS, "There are too many tracks.\nOnly the first15 tracks (except percussions) are valid.\n"
                              "Excess tracks will be removed.\n\nContinue? "},
        {IDS_UNTITLED, "Untitled"},
    };
    return table;
}

const std::string& RingtonePhoneText(unsigned id) {
    const CStringTable& program = CStringTable::Current();
    return program.Contains(id) ? program.Get(id) : RingtonePhoneStrings().Get(id);
}
