#pragma once
// Carrier pictographs of phone text.

#include <string>

class CSpecChar {
public:
    // Converts the pictographs of an old J-PHONE text into the current codes.
    // Until the pictograph set exists the text comes back unchanged.
    static std::string TransJPhoneChar(const std::string& text);
};
