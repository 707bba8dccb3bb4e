// Parses arbitrary bytes as an INI file; what it writes must parse back to the same text,
// and every value must survive being written and read again.
#include "core/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIniFile ini;
    ini.LoadFromString(std::string(reinterpret_cast<const char*>(data), size));
    const std::string text = ini.ToString();

    CIniFile again;
    again.LoadFromString(text);
    if (again.ToString() != text)
        std::abort();

    for (const auto& section : ini.Sections()) {
        for (const auto& key : ini.Keys(section)) {
            const std::string value = ini.GetString(section, key);
            ini.GetInt(section, key, 0);
            CIniFile copy;
            copy.SetString(section, key, value);
            CIniFile reread;
            reread.LoadFromString(copy.ToString());
            if (reread.GetString(section, key, "\x01missing") != value)
                std::abort();
        }
    }
    return 0;
}
