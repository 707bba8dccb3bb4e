#pragma once
// Descriptor sets of the cables and phones the driver serves, one per interface layout.

#include "wdm/SimBus.h"

#include <vector>

namespace wdm::cables {

constexpr USHORT kVendorId = 0x1234;
constexpr USHORT kProductId = 0x5678;

struct Cable {
    std::vector<UCHAR> device;
    std::vector<UCHAR> config;
};

// Communications-class device: ACM interface 0 (interrupt IN 0x81) and data interface 1 (bulk
// OUT 0x02, bulk IN 0x83); ACM capabilities 0x02.
Cable CdcAcm(USHORT bulkInPacket = 64, UCHAR dataEndpoints = 2);
// Vendor interface (class 0xFF) with bulk OUT 0x01, bulk IN 0x82 and interrupt IN 0x83.
Cable VendorThreeEndpoints();
// Vendor interface with bulk OUT 0x01 and bulk IN 0x82 only.
Cable VendorTwoEndpoints();
// Interface of class 2, subclass 0x0A with bulk OUT 0x01 and bulk IN 0x82.
Cable MobileDirectLine();
// Communications interface of this subclass (0x0B, 0xFE) with a union to data interface 1,
// whose alternate setting 0 has no endpoints and alternate setting 1 has bulk OUT 0x02, IN 0x81.
Cable WithDataAlternate(UCHAR subClass);
// Device management interface (class 2, subclass 9) with an interrupt IN pipe; dmLength 0 leaves
// the device management descriptor out.
Cable DeviceManagement(USHORT maxCommand, UCHAR dmLength = 7);
// Device management interface with two device management descriptors, of these command sizes.
Cable DeviceManagementTwice(USHORT firstMaxCommand, USHORT secondMaxCommand);
// Communications-class device whose pipes come twice: interrupt IN 0x81 and 0x84 on the ACM
// interface, bulk OUT 0x02 and 0x05 and bulk IN 0x83 and 0x86 on the data interface.
Cable CdcAcmTwoOfEachPipe();
// Vendor-mode cable: interface 0 of class 2, subclass 0x88, protocol 1 with call management,
// optional ACM (capabilities 0x06), union and vendor descriptor listing modes, and interrupt IN
// 0x81 (else bulk IN 0x81); data interface 1.
Cable VendorMode(const std::vector<UCHAR>& modes, bool withAcm = true, bool withInterrupt = true);
// Command-channel cable: interface 0 of class 2, subclass 0x88, protocol 1 with the vendor
// descriptor listing modes and an interrupt IN pipe; no data interface.
Cable CommandChannel(const std::vector<UCHAR>& modes);
// Vendor interface 0xFF/0xFF/4 with bulk OUT 0x01, bulk IN 0x82 and interrupt IN 0x83.
Cable VendorProtocol4();

}  // namespace wdm::cables
