/*
 * Translates terminal settings into the USB line coding that the port host hands to the driver,
 * and compares two codings so that the host sends only a changed one. Neither function keeps
 * state; the host remembers the last coding.
 */
#include "cableport/TermiosCoding.h"

#include <cstring>

namespace cableport {

CDC_LINE_CODING LineCodingOf(const termios& settings)
{
    // Starts zeroed: a speed missing from the table leaves rate 0, which the host treats like B0
    // and does not send, and without PARENB the parity stays 0.
    CDC_LINE_CODING coding{};
    // In termios an input speed of B0 means "same as the output speed".
    speed_t speed = cfgetispeed(&settings);
    if (speed == B0)
        speed = cfgetospeed(&settings);
    // glibc's speed_t values are the Bxxx codes; the table maps them to bits per second.
    static constexpr struct {
        speed_t code;
        ULONG rate;
    } kRates[] = {
        {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},         {B150, 150},
        {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},       {B1800, 1800},
        {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},     {B38400, 38400},
        {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},   {B500000, 500000},
        {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
        {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
    };
    for (const auto& r : kRates) {
        if (r.code == speed)
            coding.DteRate = r.rate;
    }
    switch (settings.c_cflag & CSIZE) {
    case CS5: coding.DataBits = 5; break;
    case CS6: coding.DataBits = 6; break;
    case CS7: coding.DataBits = 7; break;
    default: coding.DataBits = 8; break;
    }
    // Parity codes of the communications class: 0 none, 1 odd, 2 even, 3 mark, 4 space.
    if (settings.c_cflag & PARENB) {
        const bool odd = settings.c_cflag & PARODD;
        // CMSPAR makes the parity bit constant, and PARODD then picks its value: set gives mark
        // (3), clear gives space (4).
        if (settings.c_cflag & CMSPAR)
            coding.ParityType = odd ? 3 : 4;
        else
            coding.ParityType = odd ? 1 : 2;
    }
    // Code 1 would mean one and a half stop bits, which termios cannot express.
    coding.CharFormat = (settings.c_cflag & CSTOPB) ? 2 : 0;
    return coding;
}

bool SameLineCoding(const CDC_LINE_CODING& a, const CDC_LINE_CODING& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace cableport
