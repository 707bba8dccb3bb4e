#include "ringtone/BackingStrings.h"

#include "core/StringTable.h"
#include "ringtone/KeyScale.h"

namespace backingstrings_detail {

CStringTable MakeStrings()
{
    CStringTable t{
        {10076, "Automatically detect chord progression again.\nSelect OK to reset edited chord progression?"},
        {12709, "Bar Number"}, {12710, "Chord Name"}, {12711, "Key="},
    };
    for (int key = 0; key < 12; ++key)
        t.Add(CKeyScale::Of(key).m_nNameId, CKeyScale::Of(key).m_pszText);
    // Chord names by code: 0..11 in major, 12..23 in minor songs.
    static const char* const kChords[24] = {
        "  I  ", "  (IIb)  ", "  IIm  ", "  (IIIb)  ", "  IIIm  ", "  IV  ",
        "  (Vb)  ", "  V  ", "  (VIb)  ", "  VIm  ", "  (VIIb)  ", "  VIIm  ",
        "  Im  ", "  (IIb)  ", "  IIm  ", "  III  ", "  IVb  ", "  IVm  ",
        "  (Vb)  ", "  Vm  ", "  VI  ", "  (VIIb)  ", "  VII ", "  (VIIS)  ",
    };
    for (unsigned i = 0; i < 24; ++i)
        t.Add(12685 + i, kChords[i]);
    return t;
}

} // namespace backingstrings_detail

const CStringTable& RingtoneBackingStrings()
{
    static const CStringTable table = backingstrings_detail::MakeStrings();
    return table;
}

const std::string& BackingText(unsigned id)
{
    const CStringTable& program = CStringTable::Current();
    return program.Contains(id) ? program.Get(id) : RingtoneBackingStrings().Get(id);
}

std::string KeyCaption(int key)
{
    const unsigned id = key >= 0 && key <= 11 ? CKeyScale::Of(key).m_nNameId : CKeyScale::Of(0).m_nNameId;
    return BackingText(12711) + BackingText(id);
}
