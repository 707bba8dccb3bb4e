#pragma once
// A simulated USB bus device (the physical device object under the driver) with byte-exact
// descriptor sets, fault injection (stall, failure, truncation, no answer, unplug), control
// request responders, bulk and interrupt data, and a transfer log.

#include "wdm/Sim.h"
#include "wdm/Usb.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wdm {

// Builds a configuration descriptor set; bNumEndpoints, wTotalLength and bNumInterfaces are
// computed unless given.
class ConfigBuilder {
public:
    ConfigBuilder& Interface(UCHAR number, UCHAR alternate, UCHAR cls, UCHAR subClass, UCHAR protocol,
                             int numEndpoints = -1);
    ConfigBuilder& Endpoint(UCHAR address, UCHAR type, USHORT maxPacket, UCHAR interval = 0);
    // Class-specific interface descriptor (type 0x24) with this subtype and the bytes after it.
    ConfigBuilder& Functional(UCHAR subtype, std::vector<UCHAR> body);
    // Any descriptor, bytes exactly as given.
    ConfigBuilder& Raw(std::vector<UCHAR> bytes);
    ConfigBuilder& NumInterfaces(UCHAR count);
    std::vector<UCHAR> Build() const;

private:
    struct Item {
        std::vector<UCHAR> bytes;
        bool isInterface = false;
        bool autoEndpoints = false;
        bool isEndpoint = false;
    };
    std::vector<Item> m_items;
    int m_numInterfaces = -1;
};

std::vector<UCHAR> MakeDeviceDescriptor(UCHAR deviceClass, USHORT vendorId, USHORT productId,
                                        UCHAR numConfigurations = 1);

class SimUsbDevice {
public:
    enum class FaultKind {
        Stall,     // the device stalls: STATUS_UNSUCCESSFUL with a stall in the request block
        Fail,      // the request fails with the given status
        Truncate,  // a descriptor read returns at most the given bytes
        NoAnswer,  // the request stays pending until cancelled
    };
    struct Fault {
        USHORT function = 0;
        int descriptorType = -1;  // for descriptor reads; -1 any
        FaultKind kind = FaultKind::Fail;
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        ULONG bytes = 0;  // Truncate: at most this much; Fail on an IN transfer: the bytes it still carries
        int times = 1;    // -1: every time
        UCHAR endpoint = 0;  // transfers: only those on this endpoint address; 0 any
    };
    struct ControlRequest {
        USHORT function;  // URB_FUNCTION_CLASS_INTERFACE or URB_FUNCTION_VENDOR_INTERFACE
        UCHAR request;
        USHORT value;
        USHORT index;
        bool in;
    };
    // Answers a class or vendor request; data holds what the host sent, or receives what the
    // device returns (at most the requested length is copied back).
    using ControlResponder = std::function<NTSTATUS(const ControlRequest&, std::vector<UCHAR>& data)>;
    // Sees each write to an OUT pipe as it arrives.
    using OutHandler = std::function<void(UCHAR endpointAddress, const std::vector<UCHAR>& data)>;
    // Whether the device takes a write of this many bytes now. While it does not, the transfer
    // stays pending, as with a device that answers NAK; it is offered again in order whenever an
    // IN transfer takes data, and an abort or an unplug ends it.
    using OutReady = std::function<bool(UCHAR endpointAddress, size_t bytes)>;
    // A class or vendor request as it went over the wire, with the bytes the host sent.
    struct SetupPacket {
        UCHAR requestType;  // bmRequestType: direction 0x80, class 0x20 or vendor 0x40, interface 0x01
        UCHAR request;
        USHORT value;
        USHORT index;
        USHORT length;
        std::vector<UCHAR> data;  // OUT requests only
        bool operator==(const SetupPacket&) const = default;
    };

    SimUsbDevice(std::vector<UCHAR> deviceDescriptor, std::vector<std::vector<UCHAR>> configurations);
    SimUsbDevice(const SimUsbDevice&) = delete;
    SimUsbDevice& operator=(const SimUsbDevice&) = delete;
    ~SimUsbDevice();

    PDEVICE_OBJECT Pdo() const;
    // The answer to a capabilities query.
    DEVICE_CAPABILITIES& Capabilities();
    // Deferred: every request returns pending and completes later in a completion context.
    void SetDeferredCompletion(bool deferred);
    void InjectFault(const Fault& fault);
    // The next Plug and Play request with this minor function fails with status.
    void FailPnp(UCHAR minor, NTSTATUS status);
    // The next power request fails with status.
    void FailPower(NTSTATUS status);
    void SetControlResponder(ControlResponder responder);
    void SetOutHandler(OutHandler handler);
    void SetOutReady(OutReady ready);
    // Every class and vendor request, in order.
    const std::vector<SetupPacket>& ControlLog() const;
    void ClearControlLog();
    // Most OUT transfers the device held at one time (taken, not yet completed).
    size_t MaxOutInFlight() const;
    // Data the device sends on an IN pipe (bulk or interrupt), by endpoint address.
    void QueueInData(UCHAR endpointAddress, std::vector<UCHAR> data);
    // Bytes queued on an IN pipe that no transfer has taken yet.
    size_t QueuedInBytes(UCHAR endpointAddress) const;
    // Most bytes ever queued on an IN pipe at one time.
    size_t MaxQueuedInBytes(UCHAR endpointAddress) const;
    // Everything written to OUT pipes, in order (while the kernel keeps histories).
    const std::vector<UCHAR>& OutData() const;
    // Fails every later request and completes the pending ones with STATUS_DEVICE_NOT_CONNECTED.
    void Unplug();
    bool Configured() const;
    size_t PendingRequests() const;
    // One line per request: what was asked and the status it got (while the kernel keeps histories).
    const std::vector<std::string>& Log() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace wdm
