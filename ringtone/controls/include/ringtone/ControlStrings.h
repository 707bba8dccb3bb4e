#pragma once
// Texts of the main window's controls by string id (note letters, instrument and
// percussion names, column titles, tone name formats).

class CStringTable;
#include <string>

// The controls' entries, for the program to merge into its string table.
const CStringTable& RingtoneControlStrings();

// Text of id: the program's string table when it holds the id, else the controls' own.
const std::string& ControlText(unsigned id);
