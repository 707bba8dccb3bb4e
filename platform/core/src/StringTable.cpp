/*
 * Maps numeric ids to texts and serves LoadStringId from one table shared by the whole process,
 * which starts empty and is filled through Current().
 */
#include "core/StringTable.h"

CStringTable::CStringTable(std::initializer_list<std::pair<const unsigned, std::string>> entries)
    : m_texts(entries)
{
}

void CStringTable::Add(unsigned id, std::string text)
{
    m_texts.insert_or_assign(id, std::move(text));
}

void CStringTable::Merge(const CStringTable& other)
{
    for (const auto& [id, text] : other.m_texts)
        m_texts.insert_or_assign(id, text);
}

bool CStringTable::Contains(unsigned id) const
{
    return m_texts.contains(id);
}

const std::string& CStringTable::Get(unsigned id) const
{
    // Get returns a reference, so an unknown id needs a string that outlives the call.
    static const std::string empty;
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? empty : it->second;
}

CStringTable& CStringTable::Current()
{
    static CStringTable table;
    return table;
}

const std::string& LoadStringId(unsigned id)
{
    return CStringTable::Current().Get(id);
}
