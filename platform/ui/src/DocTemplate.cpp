/*
 * Splits a newline-separated string into fields once, at construction, and hands them out by
 * index, with an empty string for an index past the end.
 */
#include "ui/DocTemplate.h"

CSingleDocTemplate::CSingleDocTemplate(unsigned resourceId, const std::string& docStrings)
    : m_nIDResource(resourceId)
{
    std::string::size_type start = 0;
    for (;;) {
        const auto nl = docStrings.find('\n', start);
        // Empty fields are kept so that later ones hold their index: "a\n\nb" gives "a", "", "b".
        m_strings.push_back(docStrings.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
}

std::string CSingleDocTemplate::GetDocString(DocStringIndex index) const
{
    const auto i = static_cast<std::size_t>(index);
    return i < m_strings.size() ? m_strings[i] : std::string();
}
