#pragma once
// Texts of the imaging dialogs and the file that replaces them ("ScreenString.dat"): a reader of
// comma-separated lines, the table the file is parsed into, the name table that maps symbolic
// names to string ids, and the store of the dialogs' current texts.
//
// File: lines end at CR or LF, empty lines do not count, a line holds at most 4095 characters
// (a longer one continues as the next line), a byte 0xFF ends the text. A line starting with
// "//" is a comment. Fields are separated by commas; a double quote switches quoting on and off
// and is dropped; a field keeps at most 2047 characters (the rest is skipped). Field 1 is the
// symbolic name, field 2 unused, field 3 the text with every backslash-n turned into CR.
// Text is CP932 bytes, as the dialogs' texts are.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CTextFileReader {
public:
    static constexpr size_t kLineBufferSize = 4096;   // a line keeps kLineBufferSize - 1 bytes
    static constexpr size_t kFieldBufferSize = 2048;  // a field keeps kFieldBufferSize - 1 bytes

    // memory true reads the whole file at Open and works from memory.
    explicit CTextFileReader(bool memory = false) : m_bMemory(memory) {}
    ~CTextFileReader() { Close(); }
    CTextFileReader(const CTextFileReader&) = delete;
    CTextFileReader& operator=(const CTextFileReader&) = delete;

    // 0, or -1 when the file cannot be opened.
    int Open(const std::string& path);
    // Reads from bytes held by the caller (memory mode); 0.
    int OpenBytes(std::string_view bytes);
    void Close();

    // Field `field` (from 1) of line `line` (from 1) into out without quotes; 0, or -1 for a
    // number below 1, no open input, a line past the end or a line with fewer fields (out
    // empty).
    int ReadField(int field, int line, std::string* out);
    // The buffered line (empty when none).
    std::string_view CurrentLine() const { return {m_line.data(), m_nLineLength}; }

private:
    int NextByte();  // -1 at the end of the text
    void Rewind();
    bool ReadNextLine();

    bool m_bMemory;
    std::FILE* m_pFile = nullptr;
    bool m_bOpen = false;
    std::string m_text;  // memory mode
    size_t m_nPos = 0;
    bool m_bEnded = false;
    std::vector<char> m_line;
    size_t m_nLineLength = 0;
    int m_nLineNumber = 0;  // 0: no line buffered
};

struct CDialogStringEntry {
    int32_t id = -1;                  // -1: the name table does not know the name
    std::string name;
    std::optional<std::string> text;  // none: the line has no field 3
};

class CDialogStringTable {
public:
    const std::string& FileName() const { return m_fileName; }
    int Count() const { return int(m_entries.size()); }
    const std::vector<CDialogStringEntry>& Entries() const { return m_entries; }

private:
    friend void ParseDialogStrings(CDialogStringTable& table, const std::string& path);
    friend void ParseDialogStringBytes(CDialogStringTable& table, std::string_view bytes);
    std::string m_fileName;
    std::vector<CDialogStringEntry> m_entries;
};

// Named ids of the dialog texts.
enum DialogStringId : int32_t {
    DLG_STRING_OKSTR = 0,
    DLG_STRING_CANCELSTR = 1,
    DLG_STRING_HELPSTR = 2,
    DLG_STRINGS1_MAX = 183,
    DLG_STRINGS2_MAX = 644,
    DLG_STRINGS3_MAX = 824,
    DLG_STRINGS4_MAX = 1442,
    DLG_STRINGS5_MAX = 2232,
    DLG_STRINGS6_MAX = 2756,
    DLG_STRING7_MAX = 3061,
    // The project's own dialogs take ids from the block 3417 to 3518 that the published list
    // leaves free.
    DLG_VX_GRADIENT_CAPTION = 3417,
    DLG_VX_GRADIENT_START,
    DLG_VX_GRADIENT_END,
    DLG_VX_GRADIENT_STYLE,
    DLG_VX_CHANGE_BRIGHTNESS,
    DLG_VX_CHANGE_CONTRAST,
    DLG_VX_CHANGE_HUE,
    DLG_VX_CHANGE_SATURATION,
    DLG_VX_CHANGE_MOSAIC,
    DLG_VX_CHANGE_VALUE,
    DLG_VX_ANGLE_ROTATE,
    DLG_VX_ANGLE_SHEAR,
    DLG_VX_ANGLE_VALUE,
    DLG_VX_ANGLE_RESIZE,
    DLG_VX_ANGLE_HORIZONTAL,
    DLG_STRING_MAX = 3525,
};

struct DialogStringName {
    const char* name;
    int32_t id;
};
// The name table, in ascending id order.
const std::vector<DialogStringName>& DialogStringNames();

// Reads the file into the table (old entries go first; a file that cannot be read leaves it
// empty).
void ParseDialogStrings(CDialogStringTable& table, const std::string& path);
// The same from bytes in memory.
void ParseDialogStringBytes(CDialogStringTable& table, std::string_view bytes);
// Id of an exact (case-sensitive) name; -1 when the table has none.
int32_t FindDialogStringId(std::string_view name);
// false for an index outside the entries; else gives the id and text (empty when none) and
// says whether the id is 0 or more.
bool GetDialogString(const CDialogStringTable& table, int index, int32_t* id, std::string* text);
// Replaces every old in the NUL-terminated text of `capacity` bytes by repl, left to right,
// without overlap. When the result and its terminator would not fit, nothing changes and the
// size needed is returned; otherwise 0. An empty old changes nothing.
size_t ReplaceAll(char* text, size_t capacity, const char* old, const char* repl);

// The texts the dialogs show, by id: English defaults for the ids they use.
class CDialogTexts {
public:
    CDialogTexts();
    // Empty for an id without text.
    std::string GetDlgString(int32_t id) const;
    void SetDlgString(int32_t id, std::string text) { m_texts[id] = std::move(text); }

private:
    std::map<int32_t, std::string> m_texts;
};

// Applies the table: each entry with an id of 0 or more whose id has a text replaces it (with
// an empty text when the entry has none). Returns the number of texts replaced.
int ApplyDialogStrings(const CDialogStringTable& table, CDialogTexts& texts);
