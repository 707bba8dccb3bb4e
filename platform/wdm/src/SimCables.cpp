/*
 * Builds the descriptor sets of simulated USB cables and plays the device side of their control
 * requests. The cable functions chain interfaces, functional descriptors and endpoints on a
 * ConfigBuilder, in the order they will stand in the configuration, and Make pairs the result with
 * a device descriptor. CableBehaviour registers itself with a SimUsbDevice, so control requests
 * reach Answer, which updates its line state or queues replies. Notifications go out through the
 * interrupt endpoint given at construction, while LoopBack separately ties OUT data to an IN
 * endpoint.
 */
#include "wdm/SimCables.h"

#include <algorithm>

namespace wdm::cables {

namespace {
constexpr UCHAR kBulk = USB_ENDPOINT_TYPE_BULK;
constexpr UCHAR kInt = USB_ENDPOINT_TYPE_INTERRUPT;

Cable Make(UCHAR deviceClass, const ConfigBuilder& b) { return {MakeDeviceDescriptor(deviceClass, kVendorId, kProductId), b.Build()}; }

// The first byte is the descriptor's own length, four fixed bytes plus the modes: two modes give
// 6, 0x44, 0x11, 0x01 and then the modes. The length is one byte, so at most 251 modes fit.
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
    // Endpoints belong to the interface descriptor before them, so a caller must add the interrupt
    // endpoint to the returned builder before opening interface 1. The union descriptor names
    // interface 0 as control and 1 as data.
    return b.Interface(0, 0, 2, 2, 1)
        .Functional(0x00, {0x10, 0x01})
        .Functional(0x01, {0x03, 0x01})
        .Functional(0x02, {0x02})
        .Functional(0x06, {0x00, 0x01});
}
}  // namespace

// The OUT endpoint is present whatever dataEndpoints says. The IN endpoint comes only from 2
// upward, so 1 gives a cable that can be written but has no bulk pipe to read.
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

// Both bulk endpoints sit on the communication-class interface itself; there is no data interface
// and no union descriptor to lead to one.
Cable MobileDirectLine()
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 0x0A, 0).Endpoint(0x01, kBulk, 64).Endpoint(0x82, kBulk, 64);
    return Make(0, b);
}

// Alternate 0 of the data interface has no endpoints. The bulk pair exists only in alternate 1, so
// a driver has to select that setting before it can move data.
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

// dmLength is the size of the device management descriptor, whose full form has seven bytes. Below
// 3 there is no room for length, type and subtype, so it is left out.
Cable DeviceManagement(USHORT maxCommand, UCHAR dmLength)
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 9, 0).Functional(0x00, {0x10, 0x01});
    if (dmLength >= 3) {
        std::vector<UCHAR> dm{static_cast<UCHAR>(dmLength), 0x24, 0x14, 0x00, 0x01, static_cast<UCHAR>(maxCommand & 0xFF),
                              static_cast<UCHAR>(maxCommand >> 8)};
        // Cuts or zero-pads the bytes to match the length byte, so a parser still lands on the
        // endpoint that follows. With dmLength 5 the two bytes of maxCommand are cut off; with 9
        // two zeros follow them.
        dm.resize(dmLength, 0);
        b.Raw(dm);
    }
    b.Endpoint(0x81, kInt, 8, 10);
    return Make(2, b);
}

// Carries two device management descriptors in argument order, each with its size low byte first:
// 0x0200 is stored as 0x00, 0x02.
Cable DeviceManagementTwice(USHORT firstMaxCommand, USHORT secondMaxCommand)
{
    ConfigBuilder b;
    b.Interface(0, 0, 2, 9, 0).Functional(0x00, {0x10, 0x01});
    for (USHORT size : {firstMaxCommand, secondMaxCommand})
        b.Functional(0x14, {0x00, 0x01, static_cast<UCHAR>(size & 0xFF), static_cast<UCHAR>(size >> 8)});
    b.Endpoint(0x81, kInt, 8, 10);
    return Make(2, b);
}

// The second pipe of each kind has a smaller packet size and another address than the first, so a
// caller can tell which one a driver picked.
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

// Without withInterrupt, endpoint 0x81 stays in place but turns into a bulk endpoint with interval
// 0, leaving the cable no interrupt pipe.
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

// Has the same pipes as VendorThreeEndpoints; only the interface's subclass and protocol differ.
Cable VendorProtocol4()
{
    ConfigBuilder b;
    b.Interface(0, 0, 0xFF, 0xFF, 4).Endpoint(0x01, kBulk, 64).Endpoint(0x82, kBulk, 64).Endpoint(0x83, kInt, 8, 5);
    return Make(0, b);
}

// An eight-byte header, with the interface number low byte first and a data length of 2, then the
// state and a zero high byte.
std::vector<UCHAR> SerialStateNotification(USHORT interfaceNumber, UCHAR state)
{
    return {0xA1, 0x20, 0x00, 0x00, static_cast<UCHAR>(interfaceNumber & 0xFF), static_cast<UCHAR>(interfaceNumber >> 8),
            0x02, 0x00, state, 0x00};
}

std::vector<UCHAR> ResponseAvailableNotification(USHORT interfaceNumber)
{
    return {0xA1, 0x01, 0x00, 0x00, static_cast<UCHAR>(interfaceNumber & 0xFF), static_cast<UCHAR>(interfaceNumber >> 8),
            0x00, 0x00};
}

std::vector<UCHAR> VendorAnswerNotification(USHORT value)
{
    return {0xC1, 0x31, static_cast<UCHAR>(value & 0xFF), static_cast<UCHAR>(value >> 8), 0x00, 0x00, 0x00, 0x00};
}

// The callback holds this, so the object must stay at its address for as long as the bus can
// deliver control requests.
CableBehaviour::CableBehaviour(SimUsbDevice& bus, UCHAR interruptEndpoint) : m_bus(bus), m_interrupt(interruptEndpoint)
{
    bus.SetControlResponder(
        [this](const SimUsbDevice::ControlRequest& request, std::vector<UCHAR>& data) { return Answer(request, data); });
}

void CableBehaviour::Notify(std::vector<UCHAR> bytes) { m_bus.QueueInData(m_interrupt, std::move(bytes)); }

// Returns written bytes on inEndpoint in pieces of at most packetSize, which must be above zero or
// the loop would not advance. 150 bytes at 64 come back as 64, 64 and 22.
void CableBehaviour::LoopBack(UCHAR inEndpoint, size_t packetSize, size_t capacity)
{
    m_bus.SetOutReady([this, inEndpoint, capacity](UCHAR, size_t bytes) {
        size_t queued = m_bus.QueuedInBytes(inEndpoint);
        // An empty queue takes a write of any size; otherwise one larger than capacity could never
        // go out. With capacity 100 and 60 bytes queued, 40 more fit and 41 do not.
        return queued == 0 || queued + bytes <= capacity;
    });
    m_bus.SetOutHandler([this, inEndpoint, packetSize](UCHAR, const std::vector<UCHAR>& data) {
        for (size_t at = 0; at < data.size(); at += packetSize) {
            size_t n = std::min(packetSize, data.size() - at);
            m_bus.QueueInData(inEndpoint, std::vector<UCHAR>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                             data.begin() + static_cast<std::ptrdiff_t>(at + n)));
        }
    });
}

// data holds the host's bytes for a request that sends, and is replaced for one that reads. Any
// function other than the class interface one is handled as a vendor request.
NTSTATUS CableBehaviour::Answer(const SimUsbDevice::ControlRequest& request, std::vector<UCHAR>& data)
{
    if (request.function == URB_FUNCTION_CLASS_INTERFACE) {
        switch (request.request) {
        case 0x00:  // send encapsulated command
            if (!commandAnswer)
                return STATUS_UNSUCCESSFUL;
            commands.push_back(data);
            // The reply is stored before the notification is queued, so a host that reacts to the
            // notification finds it. Replies are fetched in the order of their commands.
            m_responses.push_back(commandAnswer(data));
            Notify(ResponseAvailableNotification(request.index));
            return STATUS_SUCCESS;
        case 0x01:  // get encapsulated response
            if (!commandAnswer)
                return STATUS_UNSUCCESSFUL;
            // With no reply waiting the request still succeeds, with zero bytes.
            data.clear();
            if (!m_responses.empty()) {
                data = std::move(m_responses.front());
                m_responses.pop_front();
            }
            return STATUS_SUCCESS;
        case 0x20:  // set line coding
            // A short block is refused and leaves the stored coding unchanged; bytes beyond its
            // size are ignored.
            if (data.size() < lineCoding.size())
                return STATUS_UNSUCCESSFUL;
            std::copy_n(data.begin(), lineCoding.size(), lineCoding.begin());
            return STATUS_SUCCESS;
        case 0x21:  // get line coding
            data.assign(lineCoding.begin(), lineCoding.end());
            return STATUS_SUCCESS;
        case 0x22:  // set control line state
            controlLines = request.value;
            return STATUS_SUCCESS;
        case 0x23:  // send break
            // A nonzero value turns the break on, and it stays on until a request with value 0; no
            // duration is timed here.
            breakOn = request.value != 0;
            return STATUS_SUCCESS;
        default:
            return STATUS_UNSUCCESSFUL;
        }
    }
    switch (request.request) {
    case 0x02:  // control lines, vendor form: bit 1 DTR, bit 0 RTS
        // Swaps the two bits into the order of the class request, so controlLines reads the same
        // for both: 2 (DTR) becomes 1, and 1 (RTS) becomes 2.
        controlLines = static_cast<USHORT>(((request.value >> 1) & 1) | ((request.value & 1) << 1));
        return STATUS_SUCCESS;
    case 0x60:
    case 0x62:
    case 0x63: {
        auto special = vendorAnswerFor.find(request.request);
        // An entry for this request code overrides the general vendorAnswer. The control transfer
        // succeeds in every case, so the host learns the outcome only from the notification, which
        // may be cut short or absent.
        switch (special != vendorAnswerFor.end() ? special->second : vendorAnswer) {
        case VendorAnswer::Accept: Notify(VendorAnswerNotification(0x0001)); break;
        case VendorAnswer::HighBits: Notify(VendorAnswerNotification(0x0101)); break;
        case VendorAnswer::Zero: Notify(VendorAnswerNotification(0x0000)); break;
        case VendorAnswer::Short: Notify({0xC1, 0x31, 0x01}); break;
        case VendorAnswer::None: break;
        }
        return STATUS_SUCCESS;
    }
    default:
        return STATUS_UNSUCCESSFUL;
    }
}

}  // namespace wdm::cables
