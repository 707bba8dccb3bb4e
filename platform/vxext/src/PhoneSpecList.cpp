/*
 * Loads phone capabilities from an INI file with one section per phone model and answers lookups
 * by numeric phone id. The constructor does the parsing and fills m_specs, turning each section
 * name into an id through the model table. The lookups return pointers into that vector, so they
 * hold only while it is left unchanged.
 */
#include "vxext/PhoneSpecList.h"

#include "common/PhoneTables.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"

#include <algorithm>

namespace {

// Items without a digit are dropped, so "3,,7" gives two numbers and an empty text gives none.
std::vector<int> ParseIntList(const std::string& text) {
    std::vector<int> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string item = text.substr(start, comma - start);
        if (item.find_first_of("0123456789") != std::string::npos)
            out.push_back(ParseProfileInt(item));
        start = comma + 1;
    }
    return out;
}

} // namespace

bool CPhoneSpec::SupportsTool(int toolId) const {
    return allTools || std::find(tools.begin(), tools.end(), toolId) != tools.end();
}

std::string CPhoneSpecList::ListPath() {
    return vxfs::ProgramFolder() + "/PhoneSpecList.ini";
}

CPhoneSpecList::CPhoneSpecList(const CMyLocale* /*locale*/, int /*flags*/) {
    CIniFile ini(ListPath());
    for (const std::string& key : ini.Sections()) {
        CPhoneSpec spec;
        spec.modelKey = key;
        spec.phoneId = GetPhoneModelIdByKey(key.c_str());
        // Id 0 stands for an unknown model, which is also why FindPhoneSpec refuses to search for
        // it.
        if (!spec.phoneId)
            continue;  // not a model of this table
        // Without a Tools entry the phone supports any tool; an entry that holds no number leaves
        // it with none.
        spec.allTools = !ini.HasValue(key, "Tools");
        if (!spec.allTools)
            spec.tools = ParseIntList(ini.GetString(key, "Tools"));
        spec.carrier = ini.GetString(key, "Carrier");
        spec.carrierMail = ini.GetInt(key, "CarrierMail", 0);
        spec.imageFormats = ini.GetInt(key, "ImageFormats", 0);
        spec.screenDepth = ini.GetInt(key, "ScreenDepth", 0);
        spec.imageDepth = ini.GetInt(key, "ImageDepth", 0);
        spec.width = ini.GetInt(key, "Width", 0);
        spec.height = ini.GetInt(key, "Height", 0);
        m_specs.push_back(std::move(spec));
    }
}

const CPhoneSpec* CPhoneSpecList::FindPhoneSpec(int phoneId) const {
    if (phoneId == 0)
        return nullptr;
    // If two sections lead to the same id, the one listed first wins.
    for (const auto& spec : m_specs)
        if (spec.phoneId == phoneId)
            return &spec;
    return nullptr;
}

const CPhoneSpec* CPhoneSpecList::FindPhoneSpecEx(int phoneId, int /*flags*/) const {
    return FindPhoneSpec(phoneId);
}
