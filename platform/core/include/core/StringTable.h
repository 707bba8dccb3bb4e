#pragma once
// Each program's id -> text table of its own messages and labels.

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

class CStringTable {
public:
    CStringTable() = default;
    CStringTable(std::initializer_list<std::pair<const unsigned, std::string>> entries);

    void Add(unsigned id, std::string text);
    // Adds every entry of other (replacing same ids).
    void Merge(const CStringTable& other);
    bool Contains(unsigned id) const;
    // Text of id; empty when the id is unknown.
    const std::string& Get(unsigned id) const;

    // The table of the running program (set once at start; tests may set their own).
    static CStringTable& Current();

private:
    std::unordered_map<unsigned, std::string> m_texts;
};

// Shorthand for CStringTable::Current().Get(id).
const std::string& LoadStringId(unsigned id);
