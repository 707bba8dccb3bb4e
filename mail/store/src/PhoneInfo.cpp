/*
 * Builds a table of phone models, one list per carrier, from a comma-separated file and answers
 * lookups by carrier and index. Loading runs from path to text to rows, and success or failure
 * alike ends in Finish, which sorts the lists, appends a catch-all entry to each and works out the
 * extremes of the two font counts. A failed load therefore still leaves one usable entry per
 * carrier. A single pointer shared by the whole program names the current table.
 */
#include "mailstore/PhoneInfo.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"

#include <algorithm>
#include <array>

namespace {

// Borrowed, not owned: nothing here deletes the table, so it must outlive its time as the current
// one or be replaced with null first.
const CPhoneInfo* g_current = nullptr;

// In the order of kCarriers, because Finish reads both arrays with the same index.
constexpr int kCatchAllMaxMail[4] = {500, 384, 384, 2000};
constexpr const char* kCatchAllName = "Unknown machine name";
// 16 << 20 is 16,777,216 bytes; a longer file is refused before any buffer is sized for it.
constexpr size_t kMaxFileBytes = 16 << 20;

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    // A non-blank was found above, so the second search cannot fail. For " ab " b is 1 and the
    // last non-blank is 2, which gives a length of 2.
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// One line split at commas; a cell in double quotes may hold commas and "" for a quote.
std::vector<std::string> SplitCsv(const std::string& line)
{
    // The line a,"b,""c""" gives the cells a and b,"c". Quotes are dropped before trimming, so
    // blanks at the ends of a quoted cell are lost too.
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(Trim(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no comma after it. An empty line thus gives one empty cell, and "a," gives
    // two cells.
    cells.push_back(Trim(cell));
    return cells;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // Blank lines in the middle are kept, as the loader finds the header by its index. A newline
    // at the very end adds no extra line.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

const CPhoneInfo* CPhoneInfo::Current()
{
    return g_current;
}

void CPhoneInfo::SetCurrent(const CPhoneInfo* table)
{
    g_current = table;
}

void CPhoneInfo::Clear()
{
    for (auto& list : m_lists)
        list.clear();
    // Starting points for the search in Finish, which can only raise the maxima and lower the
    // minima.
    m_nMaxX = 1;
    m_nMaxY = 1;
    m_nMinX = 100;
    m_nMinY = 100;
}

std::vector<CMailInfoItem>* CPhoneInfo::ListOf(const std::string& carrier)
{
    for (int i = 0; i < 4; ++i)
        if (carrier == kCarriers[i])
            return &m_lists[i];
    // The match is exact, case included; callers must handle null for an unknown carrier.
    return nullptr;
}

const std::vector<CMailInfoItem>* CPhoneInfo::ListOf(const std::string& carrier) const
{
    return const_cast<CPhoneInfo*>(this)->ListOf(carrier);
}

int CPhoneInfo::GetModelCount(const std::string& carrier) const
{
    const auto* list = ListOf(carrier);
    return list ? int(list->size()) : 0;
}

const CMailInfoItem* CPhoneInfo::GetModel(const std::string& carrier, int index) const
{
    const auto* list = ListOf(carrier);
    if (!list || index < 0 || size_t(index) >= list->size())
        return nullptr;
    return &(*list)[size_t(index)];
}

bool CPhoneInfo::Load()
{
    return LoadFromPath(vxfs::ProgramFolder() + "/Mail/MailInfo.dat");
}

bool CPhoneInfo::LoadFromPath(const std::string& path)
{
    std::string text;
    try {
        CDiskFile f(path, CFile::modeRead);
        // The throw lands in the handler below, so an oversized file ends like an unreadable one.
        if (f.GetLength() > kMaxFileBytes)
            throw CFileException(CFileException::genericException, 0, path);
        text.resize(size_t(f.GetLength()));
        // Cuts the buffer to what was really read, which may be less than the length asked for.
        text.resize(f.Read(text.data(), text.size()));
    } catch (const CFileException&) {
        // Clear has to come first: Finish appends, so on a filled table it would add a second
        // catch-all to each list.
        Clear();
        Finish();
        return false;
    }
    return LoadFromText(text);
}

bool CPhoneInfo::LoadFromText(const std::string& text)
{
    Clear();
    const std::vector<std::string> lines = SplitLines(text);
    // The first line is skipped unread and the second holds the column names. Without it the table
    // has just the catch-all entries.
    if (lines.size() < 2 || Trim(lines[1]).empty()) {
        Finish();
        return false;
    }
    // Column of each name: Ignore, PhoneName, CarrierName, FontCountX, FontCountY, MaxMail, MaxSubject.
    static const char* const names[7] = {"Ignore", "PhoneName", "CarrierName", "FontCountX",
                                         "FontCountY", "MaxMail", "MaxSubject"};
    std::array<int, 7> column;
    column.fill(-1);
    const std::vector<std::string> header = SplitCsv(lines[1]);
    // Names match in any letter case and the first of two equal columns wins. A name that is not
    // found stays at -1.
    for (size_t c = 0; c < header.size(); ++c)
        for (int n = 0; n < 7; ++n)
            if (column[size_t(n)] < 0 && vxfs::EqualsNoCase(header[c], names[n]))
                column[size_t(n)] = int(c);

    for (size_t l = 2; l < lines.size(); ++l) {
        const std::vector<std::string> cells = SplitCsv(lines[l]);
        std::array<std::string, 7> v;
        for (int n = 0; n < 7; ++n)
            if (column[size_t(n)] >= 0 && size_t(column[size_t(n)]) < cells.size())
                v[size_t(n)] = cells[size_t(column[size_t(n)])];
        // Anything in the Ignore cell drops the row, even a 0, and so does a gap in one of the
        // other six. A header without an Ignore column ignores no row, but one lacking any other
        // column lets no row through.
        if (!v[0].empty() || std::any_of(v.begin() + 1, v.end(), [](const std::string& s) { return s.empty(); }))
            continue;
        auto* list = ListOf(v[2]);
        if (!list)
            continue;
        CMailInfoItem item;
        item.m_strPhoneName = v[1];
        item.m_strCarrierName = v[2];
        item.m_nFontCountX = ParseProfileInt(v[3]);
        item.m_nFontCountY = ParseProfileInt(v[4]);
        item.m_nMaxMail = ParseProfileInt(v[5]);
        item.m_nMaxSubject = ParseProfileInt(v[6]);
        list->push_back(std::move(item));
    }
    Finish();
    // Means that a header line was present; it is true even if every row was dropped.
    return true;
}

void CPhoneInfo::Finish()
{
    for (int i = 0; i < 4; ++i) {
        auto& list = m_lists[i];
        // Byte-wise ascending (std::string compares as unsigned bytes).
        std::stable_sort(list.begin(), list.end(), [](const CMailInfoItem& a, const CMailInfoItem& b) {
            return a.m_strPhoneName < b.m_strPhoneName;
        });
        // Appended after the sort so that it stays the last entry whatever the model names are.
        CMailInfoItem catchAll;
        catchAll.m_strPhoneName = kCatchAllName;
        catchAll.m_strCarrierName = kCarriers[i];
        catchAll.m_nFontCountX = 16;
        catchAll.m_nFontCountY = 8;
        catchAll.m_nMaxMail = kCatchAllMaxMail[i];
        catchAll.m_nMaxSubject = -1;
        list.push_back(std::move(catchAll));
    }
    // The catch-alls take part, so X always includes 16 and Y always includes 8. Rows with X of 20
    // and 12 give a range of 12 to 20; with no rows both ends are 16.
    for (const auto& list : m_lists)
        for (const auto& item : list) {
            m_nMaxX = std::max(m_nMaxX, item.m_nFontCountX);
            m_nMaxY = std::max(m_nMaxY, item.m_nFontCountY);
            m_nMinX = std::min(m_nMinX, item.m_nFontCountX);
            m_nMinY = std::min(m_nMinY, item.m_nFontCountY);
        }
    if (m_nMaxX < m_nMinX)
        m_nMinX = m_nMaxX;
    if (m_nMaxY < m_nMinY)
        m_nMinY = m_nMaxY;
}
