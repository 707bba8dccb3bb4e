// vCard reader: any bytes are read without a crash, in one piece and in two pieces alike; what
// is written reads back to cards with the same values.
#include "mailtools/AddressExchange.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<mailtools::VCardOut> out;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    mailtools::ReadVCard21(bytes, [&](const mailtools::VCardValues& v) {
        if (!v.cut)
            out.push_back({v.fn, v.email, v.tel, v.memo});
    });
    size_t whole = 0;
    mailtools::CVCardReader split([&](const mailtools::VCardValues& v) {
        if (!v.cut && (whole >= out.size() || v.fn != out[whole].name || v.email != out[whole].email ||
                       v.tel != out[whole].tel || v.memo != out[whole].memo))
            std::abort();
        whole += v.cut ? 0 : 1;
    });
    split.Feed(bytes.substr(0, size / 2));
    split.Feed(bytes.substr(size / 2));
    split.Finish();
    if (whole != out.size())
        std::abort();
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
    const auto ascii = [](const std::string& s) {
        for (const char c : s)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    };
    for (auto& c : out) {
        // Numbers and addresses are written without a charset, and "tel:" is read as a scheme.
        if (!ascii(c.email))
            c.email.clear();
        if (!ascii(c.tel) || (c.tel.size() >= 4 && (c.tel[0] | 0x20) == 't' && (c.tel[1] | 0x20) == 'e' &&
                              (c.tel[2] | 0x20) == 'l' && c.tel[3] == ':'))
            c.tel.clear();
        for (std::string* s : {&c.name, &c.email, &c.tel, &c.memo})
            if (!s->empty() && (s->find('\0') != std::string::npos || s->front() == ' ' || s->front() == '\t' ||
                                malformed(*s)))
                s->clear();
    }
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
