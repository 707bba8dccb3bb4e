#pragma once
// File-dialog filters in the "Text (*.a;*.b)|*.a;*.b||" form, turned into Qt's form, and the
// name a save dialog gives for a typed name and a chosen filter.

#include <string>
#include <vector>

// "A (*.a;*.b)|*.a;*.b||" -> "A (*.a *.b)" entries joined by ";;"; a name that already ends
// with its patterns in parentheses (with or without a space before them) keeps its text, a name
// without them gets them added.
std::string ToQtFileFilter(const std::string& filter);

// One entry of a filter: the shown text and its patterns ("*.bmp", "*.*").
struct FileFilterEntry {
    std::string text;
    std::vector<std::string> patterns;
};
std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter);

// What a save dialog writes for a typed name (a path; its last component is the name).
//   typed name has an extension of some filter -> kept; that filter (the chosen one when it
//                                                 holds the extension too) is the type
//   typed name has another extension            -> kept; the chosen filter is the type
//   typed name has no extension                 -> the chosen filter's first pattern's
//                                                 extension is added, or defExt when that
//                                                 pattern names none ("*.*"); a trailing "."
//                                                 counts as no extension and goes
// Extensions compare without case. chosen is 0-based; out of range means the first filter.
struct SaveFileName {
    std::string path;
    int filter = 0;  // 0-based index of the type; 0 when the filter has no entries
};
SaveFileName ResolveSaveFileName(const std::string& filter, int chosen, const std::string& defExt,
                                 const std::string& typed);
