#pragma once
// The single-document template: the resource id shared by the frame's menu, toolbar and
// keys, and the document strings in the framework's order, separated by "\n".

#include <string>
#include <vector>

class CSingleDocTemplate {
public:
    enum DocStringIndex {
        windowTitle = 0,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    CSingleDocTemplate(unsigned resourceId, const std::string& docStrings);

    unsigned ResourceId() const { return m_nIDResource; }
    // Empty for a missing part.
    std::string GetDocString(DocStringIndex index) const;

    // Shell open: files of the filter's extension open in this program.
    void EnableShellOpen() { m_bShellOpen = true; }
    bool IsShellOpenEnabled() const { return m_bShellOpen; }

private:
    unsigned m_nIDResource;
    std::vector<std::string> m_strings;
    bool m_bShellOpen = false;
};
