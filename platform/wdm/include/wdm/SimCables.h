#pragma once
// Descriptor sets of the cables and phones the driver serves, one per interface layout.

#include "wdm/SimBus.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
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

// Notifications on a communication interface's interrupt pipe, byte for byte.
// Serial state: request type 0xA1, notification 0x20, wIndex interface, wLength 2, then the state.
std::vector<UCHAR> SerialStateNotification(USHORT interfaceNumber, UCHAR state);
// Response available: request type 0xA1, notification 0x01, wIndex interface, wLength 0.
std::vector<UCHAR> ResponseAvailableNotification(USHORT interfaceNumber);
// Vendor answer: request type 0xC1, notification 0x31, wValue the answer.
std::vector<UCHAR> VendorAnswerNotification(USHORT value);

// What a cable does behind its control pipe and IN pipes: installed on the bus with
// SetControlResponder, SetOutHandler and QueueInData. Tests read back what the host set.
class CableBehaviour {
public:
    // How a vendor-mode cable answers set vendor mode (0x60), send mode list (0x62) and vendor
    // mode off (0x63) on its interrupt pipe.
    enum class VendorAnswer {
        Accept,    // wValue 0x0001
        HighBits,  // wValue 0x0101: bits above the low byte
        Zero,      // wValue 0x0000
        Short,     // a 3-byte notification that stops before the high byte of wValue
        None,      // no notification at all
    };

    CableBehaviour(SimUsbDevice& bus, UCHAR interruptEndpoint);
    CableBehaviour(const CableBehaviour&) = delete;
    CableBehaviour& operator=(const CableBehaviour&) = delete;

    // Communications-class line state as the host last set it.
    std::array<UCHAR, 7> lineCoding{0x00, 0x96, 0x00, 0x00, 0, 0, 8};  // 38400 8N1 until set
    USHORT controlLines = 0;
    bool breakOn = false;

    VendorAnswer vendorAnswer = VendorAnswer::Accept;

    // Command channel (layouts with encapsulated commands): each command gets the answer this
    // returns; the answer is announced on the interrupt pipe and fetched with get encapsulated
    // response. Null: the cable has no command channel.
    std::function<std::vector<UCHAR>(const std::vector<UCHAR>& command)> commandAnswer;
    std::vector<std::vector<UCHAR>> commands;
    // Vendor requests (by bRequest) answered otherwise than vendorAnswer says.
    std::map<UCHAR, VendorAnswer> vendorAnswerFor;

    // Sends these bytes on the interrupt pipe (a notification of any length).
    void Notify(std::vector<UCHAR> bytes);
    // Every write to an OUT pipe comes back on this IN pipe, in packets of at most packetSize
    // bytes (a read takes one packet). The phone holds at most capacity bytes that the host has
    // not read back; a write that does not fit waits (NAK) until reads make room.
    static constexpr size_t kLoopBackCapacity = 64 * 1024;
    void LoopBack(UCHAR inEndpoint, size_t packetSize = 64, size_t capacity = kLoopBackCapacity);

private:
    NTSTATUS Answer(const SimUsbDevice::ControlRequest& request, std::vector<UCHAR>& data);

    SimUsbDevice& m_bus;
    UCHAR m_interrupt;
    std::deque<std::vector<UCHAR>> m_responses;
};

}  // namespace wdm::cables
