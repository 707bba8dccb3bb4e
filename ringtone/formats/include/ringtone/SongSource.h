#pragma once
// Builds a new song out of something that is not a song file: another format or typed text.

#include "ringtone/ScoreEditor.h"
#include "ringtone/Track.h"

#include <memory>
#include <string>

class CSong;

// Why a reader gave no song, in the readers' own words (UTF-8).
namespace vxread {
inline constexpr const char* kEmpty = "the file is empty";
inline constexpr const char* kEndsEarly = "the file ends early";
} // namespace vxread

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
    // Why the last Read gave nullptr (UTF-8); empty after a song.
    const std::string& GetError() const { return m_strError; }
    // What the user should know of the song the last Read gave (UTF-8), such as parts of the
    // input that were not read; empty when there is nothing to tell.
    const std::string& GetNotice() const { return m_strNotice; }

protected:
    // Drops the song, the error and the notice of an earlier read and starts a plain editor (tempo 120, no
    // track).
    CScoreEditor& NewEditor();
    // Records why the read gives no song; returns nullptr for the reader to return.
    CSong* Refuse(std::string why);

    std::unique_ptr<CScoreEditor> m_pEditor;
    std::string m_strError;
    std::string m_strNotice;
};

// Deletes every note object of notes; the array keeps its size (null entries).
void DeleteNotes(CNoteArray& notes);
