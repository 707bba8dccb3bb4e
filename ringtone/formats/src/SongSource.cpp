#include "ringtone/SongSource.h"

CSongSource::~CSongSource() = default;

CScoreEditor& CSongSource::NewEditor()
{
    m_pEditor.reset();
    m_pEditor = std::make_unique<CScoreEditor>();
    return *m_pEditor;
}

void DeleteNotes(CNoteArray& notes)
{
    for (auto& note : notes)
        note.reset();
}
