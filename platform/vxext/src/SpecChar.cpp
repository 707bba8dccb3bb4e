#include "vxext/SpecChar.h"

std::string CSpecChar::TransJPhoneChar(const std::string& text)
{
    return text;
}
