/*
 * Reads dialog texts from comma-separated lines and lays them over the built-in English ones. A
 * line reader takes its bytes from an open file or from memory and cuts them into numbered lines
 * and quoted fields. The parser runs two such readers over the same input, one to count and one to
 * build the entries, and turns each name into an id through a fixed list. The finished table
 * changes nothing until it is applied to a set of texts, and there it can only replace a text that
 * is not empty.
 */
#include "imageeditor/DialogStrings.h"

#include <cstring>

// Returns 0, or -1 when the file cannot be opened, with the reader then left closed. In memory
// mode the bytes before the first 0xFF are loaded and the file is closed at once; otherwise it
// stays open until Close.
int CTextFileReader::Open(const std::string& path)
{
    Close();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    if (m_bMemory) {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != 0xFF)
            m_text.push_back(char(c));
        std::fclose(f);
    } else {
        m_pFile = f;
    }
    m_bOpen = true;
    m_line.assign(kLineBufferSize, '\0');
    // Needed for a reader that is used again: Close leaves the position and the end mark as they
    // were.
    Rewind();
    return 0;
}

int CTextFileReader::OpenBytes(std::string_view bytes)
{
    Close();
    m_bMemory = true;
    // Without a 0xFF byte find returns npos, and substr then takes the whole input.
    m_text.assign(bytes.substr(0, bytes.find('\xFF')));
    m_bOpen = true;
    m_line.assign(kLineBufferSize, '\0');
    Rewind();
    return 0;
}

void CTextFileReader::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bOpen = false;
    m_text.clear();
    m_line.clear();
    m_nLineLength = 0;
    m_nLineNumber = 0;
}

void CTextFileReader::Rewind()
{
    if (m_pFile)
        std::rewind(m_pFile);
    m_nPos = 0;
    m_bEnded = false;
    m_nLineNumber = 0;
    m_nLineLength = 0;
}

// Returns 0 to 255, or -1 at the end. A 0xFF byte counts as the end too, and the end mark keeps
// the answer at -1 until Rewind.
int CTextFileReader::NextByte()
{
    if (m_bEnded)
        return -1;
    int c = -1;
    if (m_pFile) {
        c = std::fgetc(m_pFile);
        if (c == EOF)
            c = -1;
    } else if (m_nPos < m_text.size()) {
        c = static_cast<unsigned char>(m_text[m_nPos++]);
    }
    if (c == -1 || c == 0xFF) {
        m_bEnded = true;
        return -1;
    }
    return c;
}

bool CTextFileReader::ReadNextLine()
{
    int c = NextByte();
    while (c == '\r' || c == '\n')
        c = NextByte();
    if (c == -1)
        return false;
    m_nLineLength = 0;
    while (true) {
        m_line[m_nLineLength++] = char(c);
        // A full buffer ends the line; the rest continues as the next line.
        if (m_nLineLength == kLineBufferSize - 1)
            break;
        c = NextByte();
        if (c == -1 || c == '\r' || c == '\n')
            break;
    }
    m_line[m_nLineLength] = '\0';
    ++m_nLineNumber;
    return true;
}

// Field and line count from 1. Returns 0 when the field exists, even if empty, and -1 otherwise.
// Reading forward goes on from the current line; only an earlier line starts again from the top.
// Quotes are dropped and protect commas: field 3 of A,1,"Yes, go" is Yes, go. Characters beyond
// kFieldBufferSize - 1 are dropped.
int CTextFileReader::ReadField(int field, int line, std::string* out)
{
    out->clear();
    if (field < 1 || line < 1 || !m_bOpen || m_line.empty())
        return -1;
    if (m_nLineNumber != line) {
        if (m_nLineNumber == 0 || line < m_nLineNumber)
            Rewind();
        while (m_nLineNumber < line) {
            if (!ReadNextLine()) {
                // Number 0 means that no line is held, so the next call starts from the top.
                m_nLineNumber = 0;
                m_nLineLength = 0;
                return -1;
            }
        }
    }
    int current = 1;
    bool quoted = false;
    for (size_t i = 0; i < m_nLineLength; ++i) {
        const char c = m_line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            if (current == field)
                return 0;
            ++current;
        } else if (current == field && out->size() < kFieldBufferSize - 1) {
            out->push_back(c);
        }
    }
    // The last field has no comma after it, so the end of the line closes it; a smaller count
    // means the field is missing.
    return current == field ? 0 : -1;
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. A name added here can be read from a file, but its text is applied only if the id also has
// a built-in one.
const std::vector<DialogStringName>& DialogStringNames()
{
    static const std::vector<DialogStringName> names = {
        {"DLG_STRING_OKSTR", DLG_STRING_OKSTR},
        {"DLG_STRING_CANCELSTR", DLG_STRING_CANCELSTR},
        {"DLG_STRING_HELPSTR", DLG_STRING_HELPSTR},
        {"DLG_STRINGS1_MAX", DLG_STRINGS1_MAX},
        {"DLG_STRINGS2_MAX", DLG_STRINGS2_MAX},
        {"DLG_STRINGS3_MAX", DLG_STRINGS3_MAX},
        {"DLG_STRINGS4_MAX", DLG_STRINGS4_MAX},
        {"DLG_STRINGS5_MAX", DLG_STRINGS5_MAX},
        {"DLG_STRINGS6_MAX", DLG_STRINGS6_MAX},
        {"DLG_STRING7_MAX", DLG_STRING7_MAX},
        {"DLG_VX_GRADIENT_CAPTION", DLG_VX_GRADIENT_CAPTION},
        {"DLG_VX_GRADIENT_START", DLG_VX_GRADIENT_START},
        {"DLG_VX_GRADIENT_END", DLG_VX_GRADIENT_END},
        {"DLG_VX_GRADIENT_STYLE", DLG_VX_GRADIENT_STYLE},
        {"DLG_VX_CHANGE_BRIGHTNESS", DLG_VX_CHANGE_BRIGHTNESS},
        {"DLG_VX_CHANGE_CONTRAST", DLG_VX_CHANGE_CONTRAST},
        {"DLG_VX_CHANGE_HUE", DLG_VX_CHANGE_HUE},
        {"DLG_VX_CHANGE_SATURATION", DLG_VX_CHANGE_SATURATION},
        {"DLG_VX_CHANGE_MOSAIC", DLG_VX_CHANGE_MOSAIC},
        {"DLG_VX_CHANGE_VALUE", DLG_VX_CHANGE_VALUE},
        {"DLG_VX_ANGLE_ROTATE", DLG_VX_ANGLE_ROTATE},
        {"DLG_VX_ANGLE_SHEAR", DLG_VX_ANGLE_SHEAR},
        {"DLG_VX_ANGLE_VALUE", DLG_VX_ANGLE_VALUE},
        {"DLG_VX_ANGLE_RESIZE", DLG_VX_ANGLE_RESIZE},
        {"DLG_VX_ANGLE_HORIZONTAL", DLG_VX_ANGLE_HORIZONTAL},
        {"DLG_STRING_MAX", DLG_STRING_MAX},
    };
    return names;
}

// The match is exact, case included. An unknown name gives -1, which GetDialogString later reports
// as unusable.
int32_t FindDialogStringId(std::string_view name)
{
    for (const DialogStringName& row : DialogStringNames())
        if (name == row.name)
            return row.id;
    return -1;
}

namespace {

bool IsDialogStringComment(std::string_view line)
{
    return line.size() >= 2 && line[0] == '/' && line[1] == '/';
}

// Both readers must stand on the same input. Each one only moves forward, so neither has to rewind
// for every line. The first pass counts comment lines in lines but not in entries; field 1 exists
// on each line, so it stops only at the end of the input.
void ParseDialogStringReader(CTextFileReader& first, CTextFileReader& second, std::vector<CDialogStringEntry>& out)
{
    std::string field;
    int lines = 0, entries = 0;
    while (first.ReadField(1, lines + 1, &field) == 0) {
        ++lines;
        if (!IsDialogStringComment(first.CurrentLine()))
            ++entries;
    }
    if (entries == 0)
        return;
    out.reserve(size_t(entries));
    for (int line = 1; line <= lines && int(out.size()) < entries; ++line) {
        if (second.ReadField(1, line, &field) != 0)
            break;
        if (IsDialogStringComment(second.CurrentLine()))
            continue;
        CDialogStringEntry entry;
        entry.name = field;
        entry.id = FindDialogStringId(field);
        // Without a third field the entry keeps no text at all, and GetDialogString hands out an
        // empty string for it.
        if (second.ReadField(3, line, &field) == 0) {
            std::vector<char> buf(CTextFileReader::kFieldBufferSize, '\0');
            std::memcpy(buf.data(), field.data(), field.size());
            // Backslash-n becomes CR: the text only shrinks, so it always fits.
            ReplaceAll(buf.data(), buf.size(), "\\n", "\r");
            entry.text = std::string(buf.data());
        }
        out.push_back(std::move(entry));
    }
}

}  // namespace

// The table is emptied before the file is opened, so a failed open leaves no entries but does
// leave the file name.
void ParseDialogStrings(CDialogStringTable& table, const std::string& path)
{
    table.m_entries.clear();
    table.m_fileName = path;
    CTextFileReader first, second;
    if (first.Open(path) != 0 || second.Open(path) != 0)
        return;
    ParseDialogStringReader(first, second, table.m_entries);
}

void ParseDialogStringBytes(CDialogStringTable& table, std::string_view bytes)
{
    table.m_entries.clear();
    table.m_fileName.clear();
    CTextFileReader first(true), second(true);
    first.OpenBytes(bytes);
    second.OpenBytes(bytes);
    ParseDialogStringReader(first, second, table.m_entries);
}

// An index out of range leaves both outputs untouched. An entry with an unknown name fills them
// and still returns false, so callers must check the result before using the id.
bool GetDialogString(const CDialogStringTable& table, int index, int32_t* id, std::string* text)
{
    if (index < 0 || index >= table.Count())
        return false;
    const CDialogStringEntry& e = table.Entries()[size_t(index)];
    *id = e.id;
    *text = e.text.value_or(std::string());
    return e.id >= 0;
}

// Returns 0 when done or when there is nothing to search for. If the result does not fit, the text
// stays unchanged and the needed size comes back, ending zero included: "abab" with "a" replaced
// by "xyz" needs 9. Inserted text is not searched again.
size_t ReplaceAll(char* text, size_t capacity, const char* old, const char* repl)
{
    const size_t oldLen = std::strlen(old);
    if (oldLen == 0 || capacity == 0)
        return 0;
    const size_t textLen = strnlen(text, capacity);
    const std::string_view src(text, textLen);
    std::string result;
    size_t pos = 0;
    for (size_t hit; (hit = src.find(old, pos, oldLen)) != std::string_view::npos; pos = hit + oldLen) {
        result.append(src.substr(pos, hit - pos));
        result.append(repl);
    }
    result.append(src.substr(pos));
    if (result.size() + 1 > capacity)
        return result.size() + 1;
    std::memcpy(text, result.c_str(), result.size() + 1);
    return 0;
}

CDialogTexts::CDialogTexts()
{
    m_texts = {
        {DLG_STRING_OKSTR, "OK"},
        {DLG_STRING_CANCELSTR, "Cancel"},
        {DLG_STRING_HELPSTR, "Help"},
        {DLG_VX_GRADIENT_CAPTION, "Gradient"},
        {DLG_VX_GRADIENT_START, "Start colour"},
        {DLG_VX_GRADIENT_END, "End colour"},
        {DLG_VX_GRADIENT_STYLE, "Style"},
        {DLG_VX_CHANGE_BRIGHTNESS, "Brightness"},
        {DLG_VX_CHANGE_CONTRAST, "Contrast"},
        {DLG_VX_CHANGE_HUE, "Hue"},
        {DLG_VX_CHANGE_SATURATION, "Saturation"},
        {DLG_VX_CHANGE_MOSAIC, "Mosaic"},
        {DLG_VX_CHANGE_VALUE, "Value"},
        {DLG_VX_ANGLE_ROTATE, "Rotate"},
        {DLG_VX_ANGLE_SHEAR, "Shear"},
        {DLG_VX_ANGLE_VALUE, "Angle"},
        {DLG_VX_ANGLE_RESIZE, "Resize"},
        {DLG_VX_ANGLE_HORIZONTAL, "Horizontal"},
    };
}

std::string CDialogTexts::GetDlgString(int32_t id) const
{
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

// Returns the number of rows applied, so an id that occurs twice can count twice, and the later
// text wins. The test for a present text keeps out names that have an id but no built-in text,
// such as DLG_STRING_MAX.
int ApplyDialogStrings(const CDialogStringTable& table, CDialogTexts& texts)
{
    int replaced = 0;
    for (int i = 0; i < table.Count(); ++i) {
        int32_t id = -1;
        std::string text;
        if (GetDialogString(table, i, &id, &text) && !texts.GetDlgString(id).empty()) {
            texts.SetDlgString(id, std::move(text));
            ++replaced;
        }
    }
    return replaced;
}
