/*
 * Strips CR and LF from text, cuts CP932 text to a byte limit and builds file names, where the cut
 * comes first and only an empty text yields the default.
 */
#include "vxext/VxStrUtil.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"

#include <algorithm>

std::string CVxStrUtil::EliminateReturnCode(const std::string& text)
{
    std::string out = text;
    out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }), out.end());
    return out;
}

std::string CVxStrUtil::StrCpyMax(const std::string& text, size_t maxBytes)
{
    return cp932::CutBytes(text, maxBytes);
}

std::string CVxPathUtil::GetValidFileName(const std::string& text, const std::string& def)
{
    if (text.empty())
        return def;
    return vxfs::MakeSafeFileName(cp932::CutBytes(text, kMaxNameBytes));
}
