/*
 * Finds the row for a given key in a comma-separated text table and returns its mail and upload
 * type numbers. Find loads the file whole, within a size limit, and FindInText does the search.
 * The first line is skipped and the second names the columns, so their order in the file is free.
 * Lines and fields are views into the loaded text, which has to stay alive and unchanged during
 * the search; the returned row holds parsed values.
 */
#include "ringtone/RingtoneInfoFile.h"

#include "core/FileUtil.h"
#include "core/IniFile.h"

#include <fstream>
#include <vector>

namespace {

// Blanks go first, then one pair of quotes, so blanks inside the quotes survive. Counting the
// carriage return as blank lets files with Windows line ends work.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// Every comma separates, even between quotes. An empty line gives one empty field, not an empty
// list.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        fields.push_back(Trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                 : comma - start)));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// Cuts the next line off text (without its end of line).
bool NextLine(std::string_view& text, std::string_view& line) {
    // A newline at the very end starts no further line: "a\n" yields "a" and then false.
    if (text.empty())
        return false;
    const size_t nl = text.find('\n');
    line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    return true;
}

int ColumnOf(const std::vector<std::string_view>& header, const char* name) {
    for (size_t i = 0; i < header.size(); ++i)
        if (vxfs::EqualsNoCase(std::string(header[i]), name))
            return static_cast<int>(i);
    return -1;
}

// An unknown column (-1) or a row that is too short reads as empty, so a table without an Ignore
// column excludes no row.
std::string_view FieldAt(const std::vector<std::string_view>& fields, int column) {
    return column >= 0 && static_cast<size_t>(column) < fields.size() ? fields[size_t(column)] : std::string_view();
}

} // namespace

std::string CRingtoneInfoFile::DefaultPath() {
    return vxfs::ProgramFolder() + "/Ringtone/RingtoneInfo.dat";
}

std::optional<RingtoneInfoRow> CRingtoneInfoFile::Find(const std::string& path, const std::string& key) {
    if (key.empty())
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which has to be caught before the cast to unsigned.
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxFileSize)
        return std::nullopt;
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), size))
        return std::nullopt;
    return FindInText(text, key);
}

std::optional<RingtoneInfoRow> CRingtoneInfoFile::FindInText(std::string_view text, const std::string& key) {
    if (key.empty())
        return std::nullopt;
    std::string_view line;
    if (!NextLine(text, line) || !NextLine(text, line))
        return std::nullopt;  // fewer than two lines
    const std::vector<std::string_view> header = SplitFields(line);
    const int id = ColumnOf(header, "ID");
    const int ignore = ColumnOf(header, "Ignore");
    const int mailType = ColumnOf(header, "MailType");
    const int uploadType = ColumnOf(header, "UploadType");
    if (id < 0)
        return std::nullopt;
    while (NextLine(text, line)) {
        const std::vector<std::string_view> fields = SplitFields(line);
        // Any text in the Ignore column rules the row out, even "0". The first remaining row with
        // exactly this ID wins.
        if (!FieldAt(fields, ignore).empty() || FieldAt(fields, id) != key)
            continue;
        RingtoneInfoRow row;
        row.mailType = ParseProfileInt(std::string(FieldAt(fields, mailType)));
        row.uploadType = ParseProfileInt(std::string(FieldAt(fields, uploadType)));
        return row;
    }
    return std::nullopt;
}
