// vCard 2.1 reader: any bytes are read without a crash; what is written reads back to cards
// with the same values.
#include "mailtools/AddressExchange.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<mailtools::VCardOut> out;
    mailtools::ReadVCard21(std::string_view(reinterpret_cast<const char*>(data), size),
                           [&](const mailtools::VCardValues& v) {
                               out.push_back({v.fn, v.email, v.tel, v.memo});
                           });
    // Only values without leading blanks and NUL survive a line-based round trip unchanged.
    for (auto& c : out)
        for (std::string* s : {&c.name, &c.email, &c.tel, &c.memo})
            if (!s->empty() && (s->find('\0') != std::string::npos || s->front() == ' ' || s->front() == '\t'))
                s->clear();
    size_t i = 0;
    mailtools::ReadVCard21(mailtools::WriteVCard21(out), [&](const mailtools::VCardValues& v) {
        if (i >= out.size() || v.fn != out[i].name || v.email != out[i].email || v.tel != out[i].tel ||
            v.memo != out[i].memo)
            std::abort();
        ++i;
    });
    if (i != out.size())
        std::abort();
    return 0;
}
