/*
 * Keeps the score editor of a song being read, together with the error text a refused read leaves
 * behind.
 */
#include "ringtone/SongSource.h"

CSongSource::~CSongSource() = default;

CScoreEditor& CSongSource::NewEditor()
{
    // The old editor is destroyed here, so references from an earlier call dangle.
    m_pEditor.reset();
    m_strError.clear();
    m_strNotice.clear();
    m_pEditor = std::make_unique<CScoreEditor>();
    return *m_pEditor;
}

CSong* CSongSource::Refuse(std::string why)
{
    m_strError = std::move(why);
    return nullptr;
}

// Empties each slot; the array keeps its length.
void DeleteNotes(CNoteArray& notes)
{
    for (auto& note : notes)
        note.reset();
}
