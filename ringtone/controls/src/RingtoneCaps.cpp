/*
 * Looks up tempos by index; a bad index gives the default tempo, which is 120 if IxDefTempo is
 * itself out of range.
 */
#include "ringtone/RingtoneCaps.h"

#include <cstddef>

int CRingtoneCapsValues::GetDefaultTempo() const
{
    if (IxDefTempo >= 0 && size_t(IxDefTempo) < TempoList.size())
        return TempoList[size_t(IxDefTempo)];
    return 120;
}

int CRingtoneCapsValues::GetTempo(int i) const
{
    return i >= 0 && size_t(i) < TempoList.size() ? TempoList[size_t(i)] : GetDefaultTempo();
}
