/*
 * Exactly one branch supplies the device name prefix and port kind; with neither macro the build
 * stops, and with both the first branch wins.
 */
#pragma once
// What differs between the two builds of the driver.

#include "wdm/Types.h"

#if defined(USBCABLE_VARIANT_BRNWUCAP)
inline constexpr const WCHAR* CABLE_DEVICE_NAME_PREFIX = u"\\Device\\brnwucap";
inline constexpr UCHAR CABLE_PORT_KIND = 0x12;
#elif defined(USBCABLE_VARIANT_BRNWUCAM)
inline constexpr const WCHAR* CABLE_DEVICE_NAME_PREFIX = u"\\Device\\brnwucam";
inline constexpr UCHAR CABLE_PORT_KIND = 0x02;
#else
#error "build the driver with USBCABLE_VARIANT_BRNWUCAM or USBCABLE_VARIANT_BRNWUCAP"
#endif
