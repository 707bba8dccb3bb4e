// Contact card reader: any bytes parse without a crash; a card read writes and reads back
// to the same fields.
#include "vxext/ContactCards.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto card = vxcards::ParseContactCard(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!card)
        return 0;
    vxcards::ContactCard clean = *card;
    // CR is dropped by the writer; the rest must come back.
    for (std::string* s : {&clean.fullName, &clean.email, &clean.primaryTel, &clean.businessTel,
                           &clean.business2Tel, &clean.mobileTel, &clean.homeTel, &clean.home2Tel})
        std::erase(*s, '\r');
    const auto again = vxcards::ParseContactCard(vxcards::FormatContactCard(clean, "u"));
    if (!again || !(*again == clean))
        std::abort();
    return 0;
}
