#pragma once
// Terminal settings as the cable's line coding: what a serial port driver sends when a program
// changes the speed, character size, parity or stop bits of its terminal.

#include "usbcable/UsbCable.h"

#include <termios.h>

namespace cableport {

// The line coding for these settings: the input speed when set, else the output speed; CSIZE
// gives 5 to 8 data bits; PARENB with PARODD and CMSPAR gives none, odd, even, mark or space;
// CSTOPB gives two stop bits. A speed of B0 (hang up) gives rate 0.
CDC_LINE_CODING LineCodingOf(const termios& settings);

// Whether two line codings are the same byte for byte.
bool SameLineCoding(const CDC_LINE_CODING& a, const CDC_LINE_CODING& b);

}  // namespace cableport
