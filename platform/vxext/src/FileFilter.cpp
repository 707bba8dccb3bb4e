/*
 * Handles file dialog filters written as text and pattern pairs separated by bars. ParseFileFilter
 * splits such a string into entries, and the other two functions build on it. ResolveSaveFileName
 * settles the final name and the matching filter for a typed path, and ToQtFileFilter rewrites the
 * entries in the form Qt dialogs expect.
 */
#include "vxext/FileFilter.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <cctype>

namespace {

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is defined only for unsigned char values and EOF, so a negative char from
               // a UTF-8 name has to be cast first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "*.png" -> "png"; a pattern with wildcards after its dot, or none, names no extension.
std::string PatternExtension(const std::string& pattern)
{
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
        return {};
    const std::string ext = pattern.substr(2);
    return ext.find_first_of("*?[") == std::string::npos ? ext : std::string();
}

// Expects a non-empty ext. A wildcard pattern such as "*.*" yields an empty extension, so it does
// not match here.
bool FilterHolds(const FileFilterEntry& entry, const std::string& ext)
{
    return std::any_of(entry.patterns.begin(), entry.patterns.end(),
                       [&](const std::string& p) { return SameNoCase(PatternExtension(p), ext); });
}

} // namespace

std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter)
{
    std::vector<FileFilterEntry> out;
    size_t pos = 0;
    while (pos < filter.size()) {
        const size_t bar = filter.find('|', pos);
        // An empty text or a missing bar ends the list, which also covers strings that close with
        // two bars. "PNG|*.png|All|*.*" gives two entries.
        if (bar == std::string::npos || bar == pos)
            break;
        // The last pattern list may end with the string instead of a bar.
        const size_t end = std::min(filter.find('|', bar + 1), filter.size());
        FileFilterEntry entry{filter.substr(pos, bar - pos), {}};
        const std::string patterns = filter.substr(bar + 1, end - bar - 1);
        for (size_t p = 0; p <= patterns.size();) {
            const size_t semi = std::min(patterns.find(';', p), patterns.size());
            if (semi > p)
                entry.patterns.push_back(patterns.substr(p, semi - p));
            p = semi + 1;
        }
        out.push_back(std::move(entry));
        pos = end + 1;
    }
    return out;
}

SaveFileName ResolveSaveFileName(const std::string& filter, int chosen, const std::string& defExt,
                                 const std::string& typed)
{
    const std::vector<FileFilterEntry> entries = ParseFileFilter(filter);
    SaveFileName out{typed, 0};
    // A choice outside the list leaves filter 0 selected.
    if (chosen >= 0 && size_t(chosen) < entries.size())
        out.filter = chosen;
    const size_t slash = typed.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (nameStart >= typed.size())
        return out;  // a folder, not a name
    // Trailing dots are removed, but the first character of the name stays: "a.." becomes "a".
    while (out.path.size() > nameStart + 1 && out.path.back() == '.')
        out.path.pop_back();
    const size_t dot = out.path.find_last_of('.');
    // A dot at the start of the name does not begin an extension, so ".profile" is treated as
    // having none.
    if (dot != std::string::npos && dot > nameStart) {
        const std::string ext = out.path.substr(dot + 1);
        // The chosen filter is tried first, so it stays selected even when an earlier entry holds
        // the same extension.
        if (!entries.empty() && FilterHolds(entries[size_t(out.filter)], ext))
            return out;
        // Otherwise the first entry with this extension is selected. If there is none, the choice
        // stands, and in both cases the typed extension is kept.
        for (size_t i = 0; i < entries.size(); ++i)
            if (FilterHolds(entries[i], ext)) {
                out.filter = int(i);
                break;
            }
        return out;
    }
    // The first pattern of the filter supplies the extension: "photo" with "*.png" becomes
    // "photo.png". With "*.*" there is none, and defExt is used.
    std::string ext = entries.empty() || entries[size_t(out.filter)].patterns.empty()
                          ? std::string()
                          : PatternExtension(entries[size_t(out.filter)].patterns.front());
    if (ext.empty())
        ext = defExt;
    if (!ext.empty())
        out.path += "." + ext;
    return out;
}

std::string ToQtFileFilter(const std::string& filter)
{
    QStringList out;
    for (const FileFilterEntry& entry : ParseFileFilter(filter)) {
        // Qt reads the patterns from the parentheses at the end, separated by spaces.
        QStringList patterns;
        for (const std::string& p : entry.patterns)
            patterns << QString::fromStdString(p);
        QString name = QString::fromStdString(entry.text);
        QString raw;
        for (const std::string& p : entry.patterns)
            raw += (raw.isEmpty() ? QString() : QStringLiteral(";")) + QString::fromStdString(p);
        const QString shown = QLatin1Char('(') + raw + QLatin1Char(')');
        // A text that already shows its patterns must not show them twice. "Images (*.png;*.jpg)"
        // loses its ending, keeps the blank before it, and becomes "Images (*.png *.jpg)".
        if (name.endsWith(shown))
            name.chop(shown.size());
        else
            name += QLatin1Char(' ');
        out << name + QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;")).toStdString();
}
