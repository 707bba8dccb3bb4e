#pragma once
// Everything a driver of this suite calls of the kernel, the I/O manager and the USB stack.

#include "wdm/Io.h"
#include "wdm/Ke.h"
#include "wdm/Rtl.h"
#include "wdm/Types.h"
#include "wdm/Usb.h"
