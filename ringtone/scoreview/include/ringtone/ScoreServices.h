#pragma once
// What the score view asks of the phone and of the chord analysis.

#include "ringtone/ChordProgression.h"

class CNote;
class CScoreEditor;
class CSong;

// Judges what the selected phone can play.
class IScorePhone {
public:
    virtual ~IScorePhone() = default;
    // True when the phone cannot play the editor's current track at all.
    virtual bool IsTrackUnsupported(const CScoreEditor& editor) const = 0;
    // True when the phone cannot play this note or rest.
    virtual bool IsNoteUnsupported(const CNote& note) const = 0;
};

// Chord of every bar of a song.
class IChordAnalysis {
public:
    virtual ~IChordAnalysis() = default;
    // Replaces chords by the progression of song; an empty progression shows no names.
    virtual void ComputeChords(const CSong& song, CChordProgression& chords) const = 0;
};

// Until a phone is chosen: everything is playable.
class CAcceptAllPhone final : public IScorePhone {
public:
    bool IsTrackUnsupported(const CScoreEditor&) const override { return false; }
    bool IsNoteUnsupported(const CNote&) const override { return false; }
    static CAcceptAllPhone& Instance();
};

// Until chords are analysed: no chord at all.
class CNoChordAnalysis final : public IChordAnalysis {
public:
    void ComputeChords(const CSong&, CChordProgression& chords) const override { chords.clear(); }
    static CNoChordAnalysis& Instance();
};

// The song's chords: detected per bar, the user-set bars laid over them.
class CSongChordAnalysis final : public IChordAnalysis {
public:
    void ComputeChords(const CSong& song, CChordProgression& chords) const override
    {
        chords.BuildWithUserChords(song);
    }
    static CSongChordAnalysis& Instance();
};
