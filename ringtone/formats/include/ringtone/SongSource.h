#pragma once
// Builds a new song out of something that is not a song file: another format or typed text.

#include "ringtone/ScoreEditor.h"
#include "ringtone/Track.h"

#include <memory>

class CSong;

// The song that Read returns belongs to the source: it lives until the next Read or the source's
// end. Copy it (CScoreEditor::SetSong) before destroying the source.
class CSongSource {
public:
    CSongSource() = default;
    CSongSource(const CSongSource&) = delete;
    CSongSource& operator=(const CSongSource&) = delete;
    virtual ~CSongSource();

    // The built song, or nullptr when the input cannot be read.
    virtual CSong* Read() = 0;

protected:
    // Drops the song of an earlier read and starts a plain editor (tempo 120, no track).
    CScoreEditor& NewEditor();

    std::unique_ptr<CScoreEditor> m_pEditor;
};

// Deletes every note object of notes; the array keeps its size (null entries).
void DeleteNotes(CNoteArray& notes);
