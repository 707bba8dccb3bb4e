/*
 * Supplies the texts of the backing dialogs by number. BackingText asks the program's current
 * table first and falls back to the built-in one, which is built on first use and then kept.
 * KeyCaption composes its text through BackingText, so both parts can come from either table.
 */
#include "ringtone/BackingStrings.h"

#include "core/StringTable.h"
#include "ringtone/KeyScale.h"

namespace backingstrings_detail {

CStringTable MakeStrings()
{
    CStringTable t{
        {10076, "Automatically detect chord progression again.\nSelect OK to reset edited chord progression?"},
        {10077, "Velantrix Ringtone editor has detected that you are missing some key files.\nPlease reinstall the "
                 "product and try running this again."},
        {10078, "Unable to cancel this operation.\nWould you like to continue anyway?"},
        {12709, "Bar Number"}, {12710, "Chord Name"}, {12711, "Key="},
        // Genres and patterns of the backing styles.
        {12594, "Funk Fusion"}, {12595, "POP"}, {12596, "Latin, Ethnic"}, {12597, "3 Beat/Others"},
        {12598, "Heavy Rock"}, {12599, "Soft Rock"}, {12600, "Jazz, Blues"}, {12601, "Ballade"},
        {12602, "Dance"}, {12603, "R&B, Soul"},
        {12604, "Heavy Rock"}, {12605, "Heavy Rock 2"}, {12608, "Basic 8 Beat"}, {12609, "70's"},
        {12610, "Glam Rock"}, {12612, "Modern Jazz"}, {12613, "4 Beat"}, {12614, "Shuffle"},
        {12615, "Blues"}, {12617, "New Age"}, {12618, "Arpeggio"}, {12619, "Ballade"},
        {12620, "House"}, {12621, "Trance"}, {12622, "Dance 16 Beat"}, {12623, "Disco"},
        {12626, "Motown"}, {12628, "Soul"}, {12629, "Jazz Fusion"}, {12630, "Jazz Fusion 2"},
        {12631, "Funky 16 Beat"}, {12632, "Funk"}, {12633, "POP"}, {12634, "POP 2"},
        {12635, "Euro POP"}, {12636, "POP 3"}, {12637, "Latin"}, {12638, "Salsa"},
        {12639, "Latin 2"}, {12640, "Reggae"}, {12641, "3 Beat"}, {12642, "2 Beat"},
    };
    // Key names come from CKeyScale with their numbers, so the table cannot disagree with the key
    // list.
    for (int key = 0; key < 12; ++key)
        t.Add(CKeyScale::Of(key).m_nNameId, CKeyScale::Of(key).m_pszText);
    // Chord names by code: 0..11 in major, 12..23 in minor songs.
    static const char* const kChords[24] = {
        "  I  ", "  (IIb)  ", "  IIm  ", "  (IIIb)  ", "  IIIm  ", "  IV  ",
        "  (Vb)  ", "  V  ", "  (VIb)  ", "  VIm  ", "  (VIIb)  ", "  VIIm  ",
        "  Im  ", "  (IIb)  ", "  IIm  ", "  III  ", "  IVb  ", "  IVm  ",
        "  (Vb)  ", "  Vm  ", "  VI  ", "  (VIIb)  ", "  VII ", "  (VIIS)  ",
    };
    // Fills 12685 to 12708, right up to "Bar Number" at 12709, so the range cannot grow.
    // MakeChordNameTable uses the same base. Names must differ within each half, because the chord
    // dialog finds a code again by its text.
    for (unsigned i = 0; i < 24; ++i)
        t.Add(12685 + i, kChords[i]);
    return t;
}

} // namespace backingstrings_detail

const CStringTable& RingtoneBackingStrings()
{
    // A function-local static is initialised once, even with several threads, and lasts until
    // program exit.
    static const CStringTable table = backingstrings_detail::MakeStrings();
    return table;
}

const std::string& BackingText(unsigned id)
{
    const CStringTable& program = CStringTable::Current();
    return program.Contains(id) ? program.Get(id) : RingtoneBackingStrings().Get(id);
}

// A key outside 0..11, such as -1 for none, is shown as key 0.
std::string KeyCaption(int key)
{
    const unsigned id = key >= 0 && key <= 11 ? CKeyScale::Of(key).m_nNameId : CKeyScale::Of(0).m_nNameId;
    return BackingText(12711) + BackingText(id);
}
