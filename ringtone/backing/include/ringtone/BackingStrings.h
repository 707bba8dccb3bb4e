#pragma once
// Texts of the key, chord and backing dialogs by string id.

#include <string>

class CStringTable;

// The module's entries, for the program to merge into its string table.
const CStringTable& RingtoneBackingStrings();

// Text of id: the program's string table when it holds the id, else the module's own.
const std::string& BackingText(unsigned id);

// "Key=" and the key's display text; a key outside 0..11 shows that of C.
std::string KeyCaption(int key);
