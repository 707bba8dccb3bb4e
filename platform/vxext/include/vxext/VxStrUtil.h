#pragma once
// String and path helpers of the class library. Texts are CP932.

#include <string>

class CVxStrUtil {
public:
    // The text without any CR or LF.
    static std::string EliminateReturnCode(const std::string& text);
    // At most maxBytes bytes of text, never half a double-byte character.
    static std::string StrCpyMax(const std::string& text, size_t maxBytes);
};

class CVxPathUtil {
public:
    static constexpr size_t kMaxNameBytes = 160;  // leaves room for a suffix and extension
    // A file name made of text: characters a name may not hold become '_', cut to
    // kMaxNameBytes whole characters; def when text is empty. CP932 in and out.
    static std::string GetValidFileName(const std::string& text, const std::string& def);
};
