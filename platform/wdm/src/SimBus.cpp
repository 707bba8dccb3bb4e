// The simulated USB device below the driver.

#include "wdm/SimBus.h"

#include "KernelImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace wdm {

// --- descriptor builder -------------------------------------------------------------------------

ConfigBuilder& ConfigBuilder::Interface(UCHAR number, UCHAR alternate, UCHAR cls, UCHAR subClass, UCHAR protocol,
                                        int numEndpoints)
{
    // A negative endpoint count asks for automatic counting. The count byte then holds 0 for the
    // moment, and Build writes the real number once the later items are known.
    Item it;
    it.bytes = {9, USB_INTERFACE_DESCRIPTOR_TYPE, number, alternate, static_cast<UCHAR>(std::max(numEndpoints, 0)),
                cls, subClass, protocol, 0};
    it.isInterface = true;
    it.autoEndpoints = numEndpoints < 0;
    m_items.push_back(std::move(it));
    return *this;
}

ConfigBuilder& ConfigBuilder::Endpoint(UCHAR address, UCHAR type, USHORT maxPacket, UCHAR interval)
{
    Item it;
    // The packet size goes in low byte first, as USB descriptors require: 512 (0x0200) is stored
    // as 0x00, 0x02.
    it.bytes = {7, USB_ENDPOINT_DESCRIPTOR_TYPE, address, type, static_cast<UCHAR>(maxPacket & 0xFF),
                static_cast<UCHAR>(maxPacket >> 8), interval};
    // Build counts by this flag and does not look at the descriptor type in the bytes.
    it.isEndpoint = true;
    m_items.push_back(std::move(it));
    return *this;
}

ConfigBuilder& ConfigBuilder::Functional(UCHAR subtype, std::vector<UCHAR> body)
{
    // The length byte covers the three header bytes as well as the body, so a body of 2 bytes
    // gives a length of 5.
    std::vector<UCHAR> bytes{static_cast<UCHAR>(body.size() + 3), 0x24, subtype};
    for (UCHAR b : body)
        bytes.push_back(b);
    return Raw(std::move(bytes));
}

ConfigBuilder& ConfigBuilder::Raw(std::vector<UCHAR> bytes)
{
    // Neither flag is set here, so Build copies these bytes without reading them. An interface or
    // endpoint descriptor passed in raw form is left out of both the interface count and the
    // automatic endpoint counts.
    Item it;
    it.bytes = std::move(bytes);
    m_items.push_back(std::move(it));
    return *this;
}

ConfigBuilder& ConfigBuilder::NumInterfaces(UCHAR count)
{
    // Replaces the count that Build would work out, which lets a configuration declare a number
    // that differs from the interfaces it holds.
    m_numInterfaces = count;
    return *this;
}

std::vector<UCHAR> ConfigBuilder::Build() const
{
    // Works on a copy, so the endpoint counts filled in below do not alter the builder and Build
    // can be called again after more items are added.
    std::vector<Item> items = m_items;
    std::vector<UCHAR> numbers;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].isInterface)
            continue;
        // Alternate settings repeat the interface number and must count once: interface 0, then
        // interface 1 with alternates 0 and 1, gives two interfaces.
        UCHAR n = items[i].bytes[2];
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end())
            numbers.push_back(n);
        if (!items[i].autoEndpoints)
            continue;
        // The endpoints of an interface are the flagged items up to the next interface item.
        // Functional and raw items in between are passed over without ending the count.
        UCHAR count = 0;
        for (size_t j = i + 1; j < items.size() && !items[j].isInterface; ++j)
            count += items[j].isEndpoint ? 1 : 0;
        items[i].bytes[4] = count;
    }
    // The two zeros after the type are the total length, which can't be known until the items have
    // been appended. The configuration value, the byte after the interface count, is fixed at 1.
    std::vector<UCHAR> out{9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0,
                           static_cast<UCHAR>(m_numInterfaces >= 0 ? m_numInterfaces : numbers.size()), 1, 0, 0x80,
                           50};
    for (auto& it : items) {
        for (UCHAR b : it.bytes)
            out.push_back(b);
    }
    // The total length includes this 9-byte header. One interface with two endpoints gives 9 + 9 +
    // 7 + 7 = 32, stored as 0x20, 0x00.
    out[2] = static_cast<UCHAR>(out.size() & 0xFF);
    out[3] = static_cast<UCHAR>(out.size() >> 8);
    return out;
}

std::vector<UCHAR> MakeDeviceDescriptor(UCHAR deviceClass, USHORT vendorId, USHORT productId, UCHAR numConfigurations)
{
    // The multi-byte fields are written low byte first, so a vendor id of 0x1234 becomes 0x34,
    // 0x12. The leading 18 is the descriptor's own length and must match the number of bytes
    // listed.
    return {18,
            USB_DEVICE_DESCRIPTOR_TYPE,
            0x10,
            0x01,
            deviceClass,
            0,
            0,
            8,
            static_cast<UCHAR>(vendorId & 0xFF),
            static_cast<UCHAR>(vendorId >> 8),
            static_cast<UCHAR>(productId & 0xFF),
            static_cast<UCHAR>(productId >> 8),
            0x00,
            0x01,
            1,
            2,
            0,
            numConfigurations};
}

// --- the device ---------------------------------------------------------------------------------

struct SimUsbDevice::Impl {
    SimUsbDevice* owner = nullptr;
    DRIVER_OBJECT bus{};
    // Its device extension holds a single pointer back to this Impl, which is how the dispatch
    // routines find their state.
    PDEVICE_OBJECT pdo = nullptr;
    std::vector<UCHAR> device;
    // A descriptor request picks an entry by its position here, while selecting a configuration
    // looks for the configuration value inside the bytes.
    std::vector<std::vector<UCHAR>> configs;
    DEVICE_CAPABILITIES caps{};
    bool deferred = false;
    // Checked first in Urb, so once it is set each new URB fails, whatever faults are still
    // waiting.
    bool unplugged = false;
    // Bulk and interrupt transfers and interface selection are refused while this is false.
    bool configured = false;
    std::vector<Fault> faults;
    // Each entry is used up by the first plug and play request with its minor code.
    std::vector<std::pair<UCHAR, NTSTATUS>> pnpFaults;
    NTSTATUS powerFault = STATUS_SUCCESS;
    ControlResponder responder;
    OutHandler outHandler;
    OutReady outReady;
    // The OUT handler may queue IN data, which leads back through Deliver into ReleaseHeldWrites.
    // This flag makes that inner call return at once, and the outer loop carries on.
    bool releasing = false;  // offering held writes again
    size_t outInFlight = 0;  // OUT transfers taken but not yet completed
    size_t maxOutInFlight = 0;
    std::vector<SetupPacket> controlLog;
    // Each queued block answers one read. Blocks are neither joined nor split across reads.
    std::map<UCHAR, std::deque<std::vector<UCHAR>>> inData;
    // The bytes queued now and the highest value reached, per endpoint address.
    std::map<UCHAR, size_t> inBytes, maxInBytes;
    std::vector<UCHAR> outData;
    // An IRP in this list has Cancel as its cancel routine. Code that takes one out to complete it
    // must first clear that routine with IoSetCancelRoutine, or the IRP could be completed twice.
    std::vector<PIRP> pending;  // waiting for data or for ever, cancelable
    std::vector<std::string> log;
    // Pipe handles point into this table: endpoint address per handle.
    UCHAR pipeAddress[256] = {};

    // The extension stores a pointer to the Impl and not the Impl itself, hence the double
    // indirection. The constructor writes it.
    static Impl& Of(PDEVICE_OBJECT d) { return **static_cast<Impl**>(d->DeviceExtension); }

    void Log(const std::string& what, NTSTATUS status)
    {
        if (Kernel::Current().KeepsHistories())
            log.push_back(what + " -> " + Hex(static_cast<ULONG>(status)));
    }

    NTSTATUS Finish(PIRP irp, NTSTATUS status, ULONG_PTR information = 0)
    {
        // The IRP gets its final status here even when completion is deferred. In that case the
        // caller sees STATUS_PENDING, and the real status arrives when the DPC completes the IRP.
        // The IRP must not be touched after IoCompleteRequest, so the status is returned from the
        // parameter.
        irp->IoStatus.Status = status;
        irp->IoStatus.Information = information;
        if (!deferred) {
            IoCompleteRequest(irp, IO_NO_INCREMENT);
            return status;
        }
        // A dispatch routine that returns STATUS_PENDING must have marked the IRP pending, and
        // this has to happen before the DPC can complete it.
        IoMarkIrpPending(irp);
        Kernel::Current().QueueDpc("usb completion", [irp] { IoCompleteRequest(irp, IO_NO_INCREMENT); });
        return STATUS_PENDING;
    }

    static void Cancel(PDEVICE_OBJECT d, PIRP irp)
    {
        // The I/O manager calls a cancel routine with the cancel spin lock held. The IRP leaves
        // the list before the lock is released, and the lock is released before the IRP is
        // completed.
        Impl& self = Of(d);
        std::erase(self.pending, irp);
        IoReleaseCancelSpinLock(irp->CancelIrql);
        auto* urb = static_cast<PURB>(IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1);
        urb->UrbHeader.Status = USBD_STATUS_CANCELED;
        irp->IoStatus.Status = STATUS_CANCELLED;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
    }

    NTSTATUS Hold(PIRP irp)
    {
        // Parks the IRP and leaves its status and the URB's status unwritten. Deliver,
        // ReleaseHeldWrites, Cancel or Unplug fills them in later.
        IoMarkIrpPending(irp);
        IoSetCancelRoutine(irp, &Impl::Cancel);
        pending.push_back(irp);
        return STATUS_PENDING;
    }

    std::optional<Fault> TakeFault(USHORT function, int descriptorType, UCHAR endpoint)
    {
        // The first match in the order of injection wins. The function must match exactly, while
        // an endpoint of 0 or a descriptor type of -1 in the fault matches anything.
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->function != function)
                continue;
            if (it->endpoint != 0 && it->endpoint != endpoint)
                continue;
            if (it->descriptorType != -1 && it->descriptorType != descriptorType)
                continue;
            // Copied before the erase below destroys the entry. With times at 2 the first match
            // leaves 1 and the second removes the fault; with times at 0 or less it stays in
            // force.
            Fault taken = *it;
            if (it->times > 0 && --it->times == 0)
                faults.erase(it);
            return taken;
        }
        return std::nullopt;
    }

    const std::vector<UCHAR>* ConfigByValue(UCHAR value) const
    {
        // Byte 5 of a configuration descriptor is its value. When none matches, the first
        // configuration is used, so the result is null only if the device has none.
        for (auto& c : configs) {
            if (c.size() >= 9 && c[5] == value)
                return &c;
        }
        return configs.empty() ? nullptr : &configs.front();
    }

    // Fills one interface from the device's own descriptors; false when they do not describe it.
    bool FillInterface(const std::vector<UCHAR>& config, USBD_INTERFACE_INFORMATION& info)
    {
        if (config.size() < 9)
            return false;
        // The parser wants a writable descriptor, so it gets a copy. The pointers it returns lead
        // into this copy and are dead after the return, which is why the fields are copied out
        // into info.
        std::vector<UCHAR> copy = config;
        auto* cd = reinterpret_cast<PUSB_CONFIGURATION_DESCRIPTOR>(copy.data());
        // Limits the declared length to the bytes that exist, so parsing can't run past the
        // buffer. A descriptor that claims 200 bytes but holds 60 is read as 60.
        cd->wTotalLength = static_cast<USHORT>(std::min<size_t>(cd->wTotalLength, copy.size()));
        // The two -1 values after the alternate setting and the last one leave class, subclass and
        // protocol open, so number and alternate setting alone decide the match.
        PUSB_INTERFACE_DESCRIPTOR id = USBD_ParseConfigurationDescriptorEx(cd, cd, info.InterfaceNumber,
                                                                           info.AlternateSetting, -1, -1, -1);
        if (!id)
            return false;
        info.Class = id->bInterfaceClass;
        info.SubClass = id->bInterfaceSubClass;
        info.Protocol = id->bInterfaceProtocol;
        // An invented handle derived from the interface number: interface 3 gets 0x2003.
        info.InterfaceHandle = reinterpret_cast<USBD_INTERFACE_HANDLE>(0x2000 + info.InterfaceNumber);
        const UCHAR* end = copy.data() + cd->wTotalLength;
        const UCHAR* p = reinterpret_cast<const UCHAR*>(id) + id->bLength;
        ULONG found = 0;
        // Each step needs a whole descriptor of at least 2 bytes inside the remaining data.
        // Without the lower bound, a length byte of 0 would keep the loop in place for ever.
        for (; end - p >= 2 && p[0] >= 2 && p[0] <= end - p; p += p[0]) {
            // The next interface descriptor ends this one, even if it is just another alternate
            // setting of the same interface.
            if (p[1] == USB_INTERFACE_DESCRIPTOR_TYPE)
                break;
            if (p[1] != USB_ENDPOINT_DESCRIPTOR_TYPE || p[0] < 7)
                continue;
            // The caller sized the Pipes array for NumberOfPipes entries, so one endpoint more
            // than that is a failure and not a write past the array.
            if (found >= info.NumberOfPipes || found >= USBD_MAX_PIPES)
                return false;
            auto& pipe = info.Pipes[found++];
            pipe.EndpointAddress = p[2];
            pipe.PipeType = static_cast<USBD_PIPE_TYPE>(p[3] & 3);
            // Joins the low and high bytes: 0x40, 0x00 gives 64 and 0x00, 0x02 gives 512.
            pipe.MaximumPacketSize = static_cast<USHORT>(p[4] | p[5] << 8);
            pipe.Interval = p[6];
            // The handle is the address of the table slot for this endpoint, and the slot holds
            // the endpoint address itself. A slot reads 0 until its endpoint has been selected for
            // the first time.
            pipe.PipeHandle = &pipeAddress[p[2]];
            pipeAddress[p[2]] = p[2];
        }
        // Too few endpoints is also a mismatch: the host's pipe count has to equal what the
        // descriptor holds.
        return found == info.NumberOfPipes;
    }

    UCHAR AddressOf(USBD_PIPE_HANDLE h) const
    {
        // A handle from outside the table gives 0, and so does a slot that was never filled.
        // Callers take 0 to mean an unknown pipe.
        auto* p = static_cast<const UCHAR*>(h);
        if (p < pipeAddress || p >= pipeAddress + 256)
            return 0;
        return *p;
    }

    void Deliver(UCHAR address)
    {
        // Pairs waiting reads on this endpoint with queued blocks, oldest with oldest, until one
        // side runs out.
        auto& queue = inData[address];
        for (auto it = pending.begin(); it != pending.end() && !queue.empty();) {
            PIRP irp = *it;
            auto* urb = static_cast<PURB>(IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1);
            auto& t = urb->UrbBulkOrInterruptTransfer;
            if (urb->UrbHeader.Function != URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER || AddressOf(t.PipeHandle) != address) {
                ++it;
                continue;
            }
            // A null result means that cancellation has already taken the routine and owns the
            // IRP. It stays in the list, because Cancel removes and completes it.
            if (!IoSetCancelRoutine(irp, nullptr)) {
                ++it;  // being cancelled
                continue;
            }
            it = pending.erase(it);
            std::vector<UCHAR> data = std::move(queue.front());
            queue.pop_front();
            // The whole block leaves the count even if the read has less room. A 100-byte block
            // given to a 64-byte read delivers 64 bytes, and the other 36 are dropped.
            inBytes[address] -= data.size();
            ULONG n = std::min<ULONG>(t.TransferBufferLength, static_cast<ULONG>(data.size()));
            std::memcpy(t.TransferBuffer, data.data(), n);
            t.TransferBufferLength = n;
            urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
            irp->IoStatus.Status = STATUS_SUCCESS;
            irp->IoStatus.Information = 0;
            // Completion goes through a DPC even when completions are not deferred. The read being
            // answered may be the one whose Urb call is still running and has yet to return
            // STATUS_PENDING.
            Kernel::Current().QueueDpc("usb completion", [irp] { IoCompleteRequest(irp, IO_NO_INCREMENT); });
        }
        // Held writes are offered again here, whether or not a read was answered. A change in what
        // the readiness callback says is therefore noticed at the next read or the next queued IN
        // data, not at once.
        ReleaseHeldWrites();
    }

    // With no callback set, there is room for any write.
    bool Ready(UCHAR address, size_t bytes) const { return !outReady || outReady(address, bytes); }

    // Takes a write: records it, completes it (in a completion context when later is set or
    // completions are deferred) and shows it to the OUT handler.
    NTSTATUS TakeWrite(PIRP irp, PURB urb, UCHAR address, bool later)
    {
        auto& t = urb->UrbBulkOrInterruptTransfer;
        auto* b = static_cast<UCHAR*>(t.TransferBuffer);
        if (Kernel::Current().KeepsHistories())
            outData.insert(outData.end(), b, b + t.TransferBufferLength);
        char what[64];
        std::snprintf(what, sizeof what, "write %u bytes to pipe 0x%02X", t.TransferBufferLength, address);
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        Log(what, STATUS_SUCCESS);
        std::vector<UCHAR> written(b, b + t.TransferBufferLength);  // the buffer is the host's again after completion
        // Counted before completion, so a write completed at once still raises the peak to at
        // least 1. Deferred writes stay counted until their DPC runs, and so can overlap.
        maxOutInFlight = std::max(maxOutInFlight, ++outInFlight);
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = 0;
        NTSTATUS status = STATUS_SUCCESS;
        // A held write has already returned STATUS_PENDING from its dispatch routine, so
        // ReleaseHeldWrites passes later as true to have it completed from a DPC.
        if (later || deferred) {
            IoMarkIrpPending(irp);
            Kernel::Current().QueueDpc("usb completion", [this, irp] {
                --outInFlight;
                IoCompleteRequest(irp, IO_NO_INCREMENT);
            });
            status = STATUS_PENDING;
        } else {
            --outInFlight;
            IoCompleteRequest(irp, IO_NO_INCREMENT);
        }
        // The IRP and URB may be gone by now, since the write can be complete already. The handler
        // therefore gets the endpoint address and the copied bytes.
        if (outHandler)
            outHandler(address, written);
        return status;
    }

    // Offers writes held for want of room again, oldest first; one that still does not fit keeps
    // the later ones waiting.
    void ReleaseHeldWrites()
    {
        if (releasing)
            return;
        releasing = true;
        // The scan starts over after each write taken. Erasing invalidates the iterator, and the
        // OUT handler may have changed the list as well.
        for (bool progress = true; progress;) {
            progress = false;
            for (PIRP irp : pending) {
                auto* urb = static_cast<PURB>(IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1);
                const auto& t = urb->UrbBulkOrInterruptTransfer;
                UCHAR address = AddressOf(t.PipeHandle);
                if (urb->UrbHeader.Function != URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER || USB_ENDPOINT_DIRECTION_IN(address))
                    continue;
                // The break ends the scan for all pipes: if the oldest held write is for 0x02 and
                // has no room, a later one for 0x03 waits too.
                if (!Ready(address, t.TransferBufferLength))
                    break;
                if (!IoSetCancelRoutine(irp, nullptr))
                    continue;  // being cancelled
                std::erase(pending, irp);
                TakeWrite(irp, urb, address, true);
                progress = true;
                break;
            }
        }
        releasing = false;
    }

    NTSTATUS Urb(PIRP irp, PURB urb);
};

// Runs one URB in a fixed order: an unplugged device first, then injected faults, then the normal
// answer. Each path sets the URB status and ends in Finish, or parks the IRP through Hold, or
// hands it to TakeWrite.
NTSTATUS SimUsbDevice::Impl::Urb(PIRP irp, PURB urb)
{
    USHORT function = urb->UrbHeader.Function;
    char what[96];
    std::snprintf(what, sizeof what, "function 0x%04X", function);
    if (unplugged) {
        urb->UrbHeader.Status = USBD_STATUS_DEVICE_GONE;
        Log(what, STATUS_DEVICE_NOT_CONNECTED);
        return Finish(irp, STATUS_DEVICE_NOT_CONNECTED);
    }
    // Other functions pass -1, so a fault that names a descriptor type can't match them.
    int descriptorType = function == URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE
                             ? urb->UrbControlDescriptorRequest.DescriptorType
                             : -1;
    UCHAR endpoint = function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER
                         ? AddressOf(urb->UrbBulkOrInterruptTransfer.PipeHandle)
                         : 0;
    // Matching uses the fault up at this point. The NoAnswer, Stall and Fail kinds end the request
    // below, while Truncate lets it go on and takes effect only in the descriptor case.
    std::optional<Fault> fault = TakeFault(function, descriptorType, endpoint);
    if (fault && fault->kind == FaultKind::NoAnswer) {
        Log(std::string(what) + " held without answer", STATUS_PENDING);
        return Hold(irp);
    }
    if (fault && fault->kind == FaultKind::Stall) {
        urb->UrbHeader.Status = USBD_STATUS_STALL_PID;
        Log(std::string(what) + " stalled", STATUS_UNSUCCESSFUL);
        return Finish(irp, STATUS_UNSUCCESSFUL);
    }
    if (fault && fault->kind == FaultKind::Fail) {
        auto& t = urb->UrbBulkOrInterruptTransfer;
        // For an IN pipe with a 64-byte buffer and fault->bytes at 10, the host finds a length of
        // 10 and ten bytes of 0xEE beside the failure status.
        if (endpoint && USB_ENDPOINT_DIRECTION_IN(endpoint) && fault->bytes) {
            // A transfer that failed part way: bytes in the buffer and a length that counts them.
            t.TransferBufferLength = std::min(t.TransferBufferLength, fault->bytes);
            std::memset(t.TransferBuffer, 0xEE, t.TransferBufferLength);
        }
        urb->UrbHeader.Status = USBD_STATUS_DEV_NOT_RESPONDING;
        Log(std::string(what) + " failed", fault->status);
        return Finish(irp, fault->status);
    }

    switch (function) {
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
        auto& r = urb->UrbControlDescriptorRequest;
        std::snprintf(what, sizeof what, "get descriptor %u index %u length %u", r.DescriptorType, r.Index,
                      r.TransferBufferLength);
        const std::vector<UCHAR>* source = nullptr;
        // The index is ignored for the device descriptor. For a configuration it is the position
        // in configs, and one past the end stalls, as does any other descriptor type.
        if (r.DescriptorType == USB_DEVICE_DESCRIPTOR_TYPE)
            source = &device;
        else if (r.DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE && r.Index < configs.size())
            source = &configs[r.Index];
        if (!source) {
            urb->UrbHeader.Status = USBD_STATUS_STALL_PID;
            Log(what, STATUS_UNSUCCESSFUL);
            return Finish(irp, STATUS_UNSUCCESSFUL);
        }
        // A request shorter than the descriptor gets just its start: asking for 9 bytes of a
        // 32-byte configuration gives 9. A Truncate fault with bytes at 4 cuts that to 4.
        ULONG n = std::min<ULONG>(r.TransferBufferLength, static_cast<ULONG>(source->size()));
        if (fault && fault->kind == FaultKind::Truncate)
            n = std::min(n, fault->bytes);
        if (n)
            std::memcpy(r.TransferBuffer, source->data(), n);
        // The length field carries the buffer size in and the number of bytes given out, so the
        // host reads it to learn how much arrived.
        r.TransferBufferLength = n;
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        Log(std::string(what) + " gave " + std::to_string(n), STATUS_SUCCESS);
        return Finish(irp, STATUS_SUCCESS);
    }
    case URB_FUNCTION_SELECT_CONFIGURATION: {
        auto& r = urb->UrbSelectConfiguration;
        // A null descriptor puts the device back into the unconfigured state. The pipe table keeps
        // its entries, and transfers are refused because configured is false.
        if (!r.ConfigurationDescriptor) {
            configured = false;
            urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
            Log("select no configuration", STATUS_SUCCESS);
            return Finish(irp, STATUS_SUCCESS);
        }
        std::snprintf(what, sizeof what, "select configuration with %u interfaces", r.NumberOfInterfaces);
        // The host's descriptor supplies just the value to look up. The pipes are filled from the
        // device's own bytes.
        const std::vector<UCHAR>* config = ConfigByValue(r.ConfigurationDescriptor->bConfigurationValue);
        // One interface that does not match fails the whole request and leaves configured as it
        // was.
        for (ULONG i = 0; i < r.NumberOfInterfaces; ++i) {
            if (!config || !FillInterface(*config, r.Interfaces[i])) {
                urb->UrbHeader.Status = USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR;
                Log(what, STATUS_DEVICE_DATA_ERROR);
                return Finish(irp, STATUS_DEVICE_DATA_ERROR);
            }
        }
        configured = true;
        // Interface selection compares the handle it is given with this pointer, so the host has
        // to pass back what it got here.
        r.ConfigurationHandle = reinterpret_cast<USBD_CONFIGURATION_HANDLE>(this);
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        Log(what, STATUS_SUCCESS);
        return Finish(irp, STATUS_SUCCESS);
    }
    case URB_FUNCTION_SELECT_INTERFACE: {
        auto& r = urb->UrbSelectInterface;
        std::snprintf(what, sizeof what, "select interface %u alternate %u", r.Interface.InterfaceNumber,
                      r.Interface.AlternateSetting);
        const std::vector<UCHAR>* config = configs.empty() ? nullptr : &configs.front();
        if (!configured || r.ConfigurationHandle != this || !config || !FillInterface(*config, r.Interface)) {
            urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
            Log(what, STATUS_INVALID_PARAMETER);
            return Finish(irp, STATUS_INVALID_PARAMETER);
        }
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        Log(what, STATUS_SUCCESS);
        return Finish(irp, STATUS_SUCCESS);
    }
    case URB_FUNCTION_CLASS_INTERFACE:
    case URB_FUNCTION_VENDOR_INTERFACE: {
        auto& r = urb->UrbControlVendorClassRequest;
        bool in = (r.TransferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
        std::snprintf(what, sizeof what, "%s request 0x%02X value 0x%04X index %u length %u",
                      function == URB_FUNCTION_CLASS_INTERFACE ? "class" : "vendor", r.Request, r.Value, r.Index,
                      r.TransferBufferLength);
        ControlRequest req{function, r.Request, r.Value, r.Index, in};
        std::vector<UCHAR> data;
        // Only an OUT request brings data along. For IN the vector starts empty and the responder
        // fills it.
        if (!in && r.TransferBuffer)
            data.assign(static_cast<UCHAR*>(r.TransferBuffer),
                        static_cast<UCHAR*>(r.TransferBuffer) + r.TransferBufferLength);
        // Builds the setup packet's request type from direction, kind and an interface recipient:
        // class IN is 0x80 | 0x20 | 0x01 = 0xA1, and vendor OUT is 0x41. The entry is made before
        // the responder runs, so refused requests are recorded too.
        controlLog.push_back({static_cast<UCHAR>((in ? 0x80 : 0) | (function == URB_FUNCTION_CLASS_INTERFACE ? 0x20 : 0x40) | 0x01),
                              r.Request, r.Value, r.Index, static_cast<USHORT>(r.TransferBufferLength), data});
        // Without a responder the request succeeds, and an IN request returns 0 bytes.
        NTSTATUS status = responder ? responder(req, data) : STATUS_SUCCESS;
        if (NT_SUCCESS(status) && in) {
            ULONG n = std::min<ULONG>(r.TransferBufferLength, static_cast<ULONG>(data.size()));
            if (n)
                std::memcpy(r.TransferBuffer, data.data(), n);
            r.TransferBufferLength = n;
        }
        // The URB reports any failure as a stall, while the IRP carries the responder's own
        // status.
        urb->UrbHeader.Status = NT_SUCCESS(status) ? USBD_STATUS_SUCCESS : USBD_STATUS_STALL_PID;
        Log(what, status);
        return Finish(irp, status);
    }
    case URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL:
    case URB_FUNCTION_ABORT_PIPE: {
        UCHAR address = AddressOf(urb->UrbPipeRequest.PipeHandle);
        std::snprintf(what, sizeof what, "%s pipe 0x%02X", function == URB_FUNCTION_ABORT_PIPE ? "abort" : "reset",
                      address);
        // A reset changes no state here. An abort cancels the transfers held on that pipe, reads
        // and writes alike.
        if (function == URB_FUNCTION_ABORT_PIPE) {
            // IoCancelIrp runs Cancel, which erases from pending, so the loop has to walk a copy.
            std::vector<PIRP> held = pending;
            for (PIRP p : held) {
                auto* u = static_cast<PURB>(IoGetCurrentIrpStackLocation(p)->Parameters.Others.Argument1);
                if (u->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER &&
                    AddressOf(u->UrbBulkOrInterruptTransfer.PipeHandle) == address)
                    IoCancelIrp(p);
            }
        }
        urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
        Log(what, STATUS_SUCCESS);
        return Finish(irp, STATUS_SUCCESS);
    }
    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER: {
        auto& t = urb->UrbBulkOrInterruptTransfer;
        UCHAR address = AddressOf(t.PipeHandle);
        if (!configured || address == 0) {
            urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
            Log("transfer on an unknown pipe", STATUS_INVALID_PARAMETER);
            return Finish(irp, STATUS_INVALID_PARAMETER);
        }
        if (!USB_ENDPOINT_DIRECTION_IN(address)) {
            // A new write must not overtake one already held on the same pipe, even if there is
            // room for it now, or the device would see the data out of order.
            bool earlierHeld = std::any_of(pending.begin(), pending.end(), [&](PIRP p) {
                auto* u = static_cast<PURB>(IoGetCurrentIrpStackLocation(p)->Parameters.Others.Argument1);
                return u->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER &&
                       AddressOf(u->UrbBulkOrInterruptTransfer.PipeHandle) == address;
            });
            if (earlierHeld || !Ready(address, t.TransferBufferLength)) {
                std::snprintf(what, sizeof what, "write %u bytes to pipe 0x%02X held: no room", t.TransferBufferLength,
                              address);
                Log(what, STATUS_PENDING);
                return Hold(irp);
            }
            return TakeWrite(irp, urb, address, false);
        }
        std::snprintf(what, sizeof what, "read up to %u bytes from pipe 0x%02X", t.TransferBufferLength, address);
        Log(what, STATUS_PENDING);
        // The read is parked first and then served from the list, so older reads on the pipe get
        // their data before it. If data is waiting, the IRP is completed later by a DPC, and
        // STATUS_PENDING is right in both cases.
        NTSTATUS status = Hold(irp);
        Deliver(address);
        return status;
    }
    default:
        urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        Log(what, STATUS_NOT_SUPPORTED);
        return Finish(irp, STATUS_NOT_SUPPORTED);
    }
}

namespace {

NTSTATUS BusInternal(PDEVICE_OBJECT d, PIRP irp)
{
    auto& self = SimUsbDevice::Impl::Of(d);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // The URB pointer travels in Argument1. A different control code or a null pointer is turned
    // away before Urb would use it.
    if (stack->Parameters.DeviceIoControl.IoControlCode != IOCTL_INTERNAL_USB_SUBMIT_URB ||
        !stack->Parameters.Others.Argument1)
        return self.Finish(irp, STATUS_INVALID_DEVICE_REQUEST);
    return self.Urb(irp, static_cast<PURB>(stack->Parameters.Others.Argument1));
}

NTSTATUS BusPnp(PDEVICE_OBJECT d, PIRP irp)
{
    auto& self = SimUsbDevice::Impl::Of(d);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Minor codes not handled below keep the status they came with, as the plug and play rules ask
    // of a driver that does not know a request.
    NTSTATUS status = irp->IoStatus.Status;
    switch (stack->MinorFunction) {
    case IRP_MN_QUERY_CAPABILITIES: {
        PDEVICE_CAPABILITIES caps = stack->Parameters.DeviceCapabilities.Capabilities;
        // The structure is overwritten as a whole, so the caller's Size and Version are saved and
        // put back.
        USHORT size = caps->Size, version = caps->Version;
        *caps = self.caps;
        caps->Size = size;
        caps->Version = version;
        status = STATUS_SUCCESS;
        break;
    }
    case IRP_MN_START_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
        status = STATUS_SUCCESS;
        break;
    default:
        break;
    }
    // Looked up after the switch, so an injected status replaces the normal result. One entry goes
    // per request: two FailPnp calls for the same minor fail the next two such requests, in the
    // order they were made.
    auto fault = std::find_if(self.pnpFaults.begin(), self.pnpFaults.end(),
                              [&](auto& f) { return f.first == stack->MinorFunction; });
    if (fault != self.pnpFaults.end()) {
        status = fault->second;
        self.pnpFaults.erase(fault);
    }
    self.Log("plug and play minor " + std::to_string(stack->MinorFunction), status);
    return self.Finish(irp, status, irp->IoStatus.Information);
}

NTSTATUS BusPower(PDEVICE_OBJECT d, PIRP irp)
{
    auto& self = SimUsbDevice::Impl::Of(d);
    // Called before the IRP is completed, because the IRP can't be used after that.
    PoStartNextPowerIrp(irp);
    // Resetting the field makes the fault last for one power request.
    NTSTATUS status = self.powerFault;
    self.powerFault = STATUS_SUCCESS;
    self.Log("power minor " + std::to_string(IoGetCurrentIrpStackLocation(irp)->MinorFunction), status);
    return self.Finish(irp, status);
}

// A bus driver that is no WMI provider completes system control as it came; the log holds
// the status it came with.
NTSTATUS BusSystemControl(PDEVICE_OBJECT d, PIRP irp)
{
    auto& self = SimUsbDevice::Impl::Of(d);
    self.Log("system control, information " + std::to_string(irp->IoStatus.Information), irp->IoStatus.Status);
    return self.Finish(irp, irp->IoStatus.Status, irp->IoStatus.Information);
}

}  // namespace

SimUsbDevice::SimUsbDevice(std::vector<UCHAR> deviceDescriptor, std::vector<std::vector<UCHAR>> configurations)
    : m_impl(std::make_unique<Impl>())
{
    Impl& s = *m_impl;
    s.owner = this;
    s.device = std::move(deviceDescriptor);
    s.configs = std::move(configurations);
    s.bus.MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = &BusInternal;
    s.bus.MajorFunction[IRP_MJ_PNP] = &BusPnp;
    s.bus.MajorFunction[IRP_MJ_POWER] = &BusPower;
    s.bus.MajorFunction[IRP_MJ_SYSTEM_CONTROL] = &BusSystemControl;
    // The extension is just large enough for one pointer. It must be filled before any request
    // arrives, since each dispatch routine starts by following it.
    s.pdo = Kernel::Current().CreateHarnessDevice(&s.bus, sizeof(Impl*), u"");
    *static_cast<Impl**>(s.pdo->DeviceExtension) = &s;
    s.caps.Size = sizeof(DEVICE_CAPABILITIES);
    s.caps.Version = 1;
    // The working state maps to D0. The loop gives D3 to each state from the first sleeping one up
    // to, but not including, PowerSystemMaximum.
    s.caps.DeviceState[PowerSystemWorking] = PowerDeviceD0;
    for (int st = PowerSystemSleeping1; st < PowerSystemMaximum; ++st)
        s.caps.DeviceState[st] = PowerDeviceD3;
}

SimUsbDevice::~SimUsbDevice()
{
    // The link to the device attached above is cleared before the device object is deleted.
    m_impl->pdo->AttachedDevice = nullptr;
    Kernel::Current().DeleteHarnessDevice(m_impl->pdo);
}

PDEVICE_OBJECT SimUsbDevice::Pdo() const { return m_impl->pdo; }
// Hands out the live structure, so changes show in the next capabilities query.
DEVICE_CAPABILITIES& SimUsbDevice::Capabilities() { return m_impl->caps; }
// Applies to completions from now on; those already queued as DPCs are not affected.
void SimUsbDevice::SetDeferredCompletion(bool deferred) { m_impl->deferred = deferred; }
void SimUsbDevice::InjectFault(const Fault& fault) { m_impl->faults.push_back(fault); }

// Holds a single status: a second call before the next power request replaces the first, and
// STATUS_SUCCESS withdraws it.
void SimUsbDevice::FailPower(NTSTATUS status) { m_impl->powerFault = status; }

void SimUsbDevice::FailPnp(UCHAR minor, NTSTATUS status) { m_impl->pnpFaults.emplace_back(minor, status); }
void SimUsbDevice::SetControlResponder(ControlResponder responder) { m_impl->responder = std::move(responder); }
void SimUsbDevice::SetOutHandler(OutHandler handler) { m_impl->outHandler = std::move(handler); }
void SimUsbDevice::SetOutReady(OutReady ready) { m_impl->outReady = std::move(ready); }
const std::vector<SimUsbDevice::SetupPacket>& SimUsbDevice::ControlLog() const { return m_impl->controlLog; }
void SimUsbDevice::ClearControlLog() { m_impl->controlLog.clear(); }
size_t SimUsbDevice::MaxOutInFlight() const { return m_impl->maxOutInFlight; }
const std::vector<UCHAR>& SimUsbDevice::OutData() const { return m_impl->outData; }
bool SimUsbDevice::Configured() const { return m_impl->configured; }
// Counts the IRPs parked in the device. One that has been answered but still waits for its
// completion DPC is no longer included.
size_t SimUsbDevice::PendingRequests() const { return m_impl->pending.size(); }
const std::vector<std::string>& SimUsbDevice::Log() const { return m_impl->log; }

void SimUsbDevice::QueueInData(UCHAR endpointAddress, std::vector<UCHAR> data)
{
    Impl& s = *m_impl;
    // This reference stays valid through the map accesses below, because std::map does not move
    // its elements on insertion.
    size_t& queued = s.inBytes[endpointAddress];
    queued += data.size();
    // The peak is taken before delivery, so a block counts even if a waiting read takes it at
    // once: 100 bytes arriving on an empty queue give a peak of 100.
    s.maxInBytes[endpointAddress] = std::max(s.maxInBytes[endpointAddress], queued);
    s.inData[endpointAddress].push_back(std::move(data));
    s.Deliver(endpointAddress);
}

size_t SimUsbDevice::QueuedInBytes(UCHAR endpointAddress) const
{
    // Uses find because operator[] would add an entry, which a const method can't do. An endpoint
    // that has had no data reports 0.
    auto it = m_impl->inBytes.find(endpointAddress);
    return it == m_impl->inBytes.end() ? 0 : it->second;
}

size_t SimUsbDevice::MaxQueuedInBytes(UCHAR endpointAddress) const
{
    auto it = m_impl->maxInBytes.find(endpointAddress);
    return it == m_impl->maxInBytes.end() ? 0 : it->second;
}

void SimUsbDevice::Unplug()
{
    Impl& s = *m_impl;
    // Set first, so that a request submitted from here on fails in Urb and is not parked.
    s.unplugged = true;
    std::vector<PIRP> held = s.pending;
    s.pending.clear();
    for (PIRP irp : held) {
        // An IRP already being cancelled is left to Cancel, which completes it. Its erase then
        // finds nothing in the emptied list, which does no harm.
        if (!IoSetCancelRoutine(irp, nullptr))
            continue;
        auto* urb = static_cast<PURB>(IoGetCurrentIrpStackLocation(irp)->Parameters.Others.Argument1);
        urb->UrbHeader.Status = USBD_STATUS_DEVICE_GONE;
        irp->IoStatus.Status = STATUS_DEVICE_NOT_CONNECTED;
        irp->IoStatus.Information = 0;
        Kernel::Current().QueueDpc("usb completion", [irp] { IoCompleteRequest(irp, IO_NO_INCREMENT); });
    }
}

}  // namespace wdm
