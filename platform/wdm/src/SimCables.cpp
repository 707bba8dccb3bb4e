#include "wdm/SimCables.h"

namespace wdm::cables {

namespace {
constexpr UCHAR kBulk = USB_ENDPOINT_TYPE_BULK;
constexpr UCHAR kInt = USB_ENDPOINT_TYPE_INTERRUPT;

Cable Make(UCHAR deviceClass, const ConfigBuilder& b) { return {MakeDeviceDescriptor(deviceClass, kVendorId, kProductId), b.Build()}; }

std::vector<UCHAR> VendorDescriptor(const std::vector<UCHAR>& modes)
{
    std::vector<UCHAR> d{static_cast<UCHAR>(4 + modes.size()), 0x44, 0x11, 0x01};
    for (UCHAR m : modes)
        d.push_back(m);
    return d;
}
// The communication-class control interface with its header, call, line and union descriptors.
ConfigBuilder& CdcControlInterface(ConfigBuilder& b)
{
    return b.Interface(0, 0, 2, 2, 1)
        .Functional(0x00, {0x10, 0x01})
        .Functional(0x01, {0x03, 0x01})
        .Functional(0x02, {0x02})
        .Functional(0x06, {0x00, 0x01});
}
}  // namespace

Cable CdcAcm(USHORT bulkInPacket, UCHAR dataEndpoints)
{
    ConfigBuilder b;
    CdcControlInterface(b)
        .Endpoint(0x81, kInt, 16, 10)
        .Interface(1, 0, 0x0A, 0, 0)
        .Endpoint(0x02, kBulk, 64);
    if (dataEndpoints >= 2)
        b.Endpoint(0x83, kBulk, bulkInPacket);
    return Make(2, b);
}

Cable VendorThreeEndpoints()
{
    ConfigBuilder b;
    b.Interface(0, 0, 0xFF, 0, 0).Endpoint(0x01, kBulk, 64).Endpoint(0x82, kBulk, 64).Endpoint(0x83, kInt, 8, 5);
    return Make(0, b);
}

Cable VendorTwoEndpoints()
{
    ConfigBuilder b;
    b.Interface(0, 0, 0xFF, 0, 0).Endpoint(0x01, kBulk, 64).Endpoint(0x82, kBulk, 64);
    return Make(0, b);
}

Cable MobileDirectLine()
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 0x0A, 0).Endpoint(0x01, kBulk, 64).Endpoint(0x82, kBulk, 64);
    return Make(0, b);
}

Cable WithDataAlternate(UCHAR subClass)
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, subClass, 0)
        .Functional(0x00, {0x10, 0x01})
        .Functional(0x06, {0x00, 0x01})
        .Interface(1, 0, 0x0A, 0, 0)
        .Interface(1, 1, 0x0A, 0, 0)
        .Endpoint(0x02, kBulk, 64)
        .Endpoint(0x81, kBulk, 64);
    return Make(2, b);
}

Cable DeviceManagement(USHORT maxCommand, UCHAR dmLength)
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 9, 0).Functional(0x00, {0x10, 0x01});
    if (dmLength >= 3) {
        std::vector<UCHAR> dm{static_cast<UCHAR>(dmLength), 0x24, 0x14, 0x00, 0x01, static_cast<UCHAR>(maxCommand & 0xFF),
                              static_cast<UCHAR>(maxCommand >> 8)};
        dm.resize(dmLength, 0);
        b.Raw(dm);
    }
    b.Endpoint(0x81, kInt, 8, 10);
    return Make(2, b);
}

Cable DeviceManagementTwice(USHORT firstMaxCommand, USHORT secondMaxCommand)
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 9, 0).Functional(0x00, {0x10, 0x01});
    for (USHORT size : {firstMaxCommand, secondMaxCommand})
        b.Functional(0x14, {0x00, 0x01, static_cast<UCHAR>(size & 0xFF), static_cast<UCHAR>(size >> 8)});
    b.Endpoint(0x81, kInt, 8, 10);
    return Make(2, b);
}

Cable CdcAcmTwoOfEachPipe()
{
    ConfigBuilder b;
    CdcControlInterface(b)
        .Endpoint(0x81, kInt, 16, 10)
        .Endpoint(0x84, kInt, 8, 10)
        .Interface(1, 0, 0x0A, 0, 0)
        .Endpoint(0x02, kBulk, 64)
        .Endpoint(0x83, kBulk, 64)
        .Endpoint(0x05, kBulk, 32)
        .Endpoint(0x86, kBulk, 32);
    return Make(2, b);
}

Cable VendorMode(const std::vector<UCHAR>& modes, bool withAcm, bool withInterrupt)
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 0x88, 1).Functional(0x01, {0x03, 0x01});
    if (withAcm)
        b.Functional(0x02, {0x06});
    b.Functional(0x06, {0x00, 0x01})
        .Raw(VendorDescriptor(modes))
        .Endpoint(0x81, withInterrupt ? kInt : kBulk, 16, withInterrupt ? 10 : 0)
        .Interface(1, 0, 0x0A, 0, 0)
        .Endpoint(0x02, kBulk, 64)
        .Endpoint(0x83, kBulk, 64);
    return Make(0, b);
}

Cable CommandChannel(const std::vector<UCHAR>& modes)
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 0x88, 1).Raw(VendorDescriptor(modes)).Endpoint(0x81, kInt, 16, 10);
    return Make(0, b);
}

Cable VendorProtocol4()
{
    ConfigBuilder b;
    b.Interface(0, 0, 0xFF, 0xFF, 4).Endpoint(0x01, kBulk, 64).Endpoint(0x82, kBulk, 64).Endpoint(0x83, kInt, 8, 5);
    return Make(0, b);
}

}  // namespace wdm::cables
