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
    // Only values without leading blanks and NUL survive a line-based round trip unchanged, and
    // only well-formed CP932: a lead byte without its second byte would pair with an escape.
    auto malformed = [](const std::string& s) {
        for (size_t i = 0; i < s.size(); ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
                const auto t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
                if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)))
                    return true;
                ++i;
            }
        }
        return false;
    };
    for (auto& c : out)
        for (std::string* s : {&c.name, &c.email, &c.tel, &c.memo})
            if (!s->empty() && (s->find('\0') != std::string::npos || s->front() == ' ' || s->front() == '\t' ||
                                malformed(*s)))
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
