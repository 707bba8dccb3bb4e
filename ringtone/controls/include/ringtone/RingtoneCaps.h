#pragma once
// What the track list and the tempo box read of the ringtone capability record of the
// current connection device. The record class implements this; CRingtoneCapsValues holds
// the same values plainly (field names as in the record).

#include <vector>

class IRingtoneCaps {
public:
    virtual ~IRingtoneCaps() = default;
    // The record holds settings of a phone.
    virtual bool IsValid() const = 0;
    virtual int GetCanSet() const = 0;         // the phone accepts melodies
    virtual int GetCanConvertTo() const = 0;   // the engine makes manual key-press codes
    virtual int GetNumSubTracks() const = 0;   // tracks beyond the first the phone plays
    virtual int GetNumTempos() const = 0;
    // Tempo i of the list; the default tempo for i outside 0..NumTempos-1.
    virtual int GetTempo(int i) const = 0;
};

class CRingtoneCapsValues : public IRingtoneCaps {
public:
    bool IsValid() const override { return m_bValid; }
    int GetCanSet() const override { return CanSet; }
    int GetCanConvertTo() const override { return CanConvertTo; }
    int GetNumSubTracks() const override { return NumSubTracks; }
    int GetNumTempos() const override { return static_cast<int>(TempoList.size()); }
    // TempoList[IxDefTempo], or 120 when the list is empty or the index outside it.
    int GetDefaultTempo() const;
    int GetTempo(int i) const override;

    bool m_bValid = false;
    int CanSet = 0;
    int CanConvertTo = 0;
    int NumSubTracks = 0;
    int IxDefTempo = 0;
    std::vector<int> TempoList;
};
