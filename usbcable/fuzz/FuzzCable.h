/*
 * Builds a configured cable device on the simulated bus and takes it down again, so that a fuzz
 * target can call driver routines directly on its extension. StartedPort sets the extension's
 * state by hand instead of sending a start request, and registers itself as the port client. Its
 * callbacks collect received bytes and abort on a broken calling rule. A wdm::Kernel must exist
 * before a StartedPort is made and outlive it; CheckRules belongs after the StartedPort is gone,
 * because until then the device's own allocations are still held.
 */
#pragma once
// A started cable for the fuzz targets: driver loaded, device added and configured, port marked
// open with a checking client; removed again when the scope ends, and every rule checked.

#include "usbcable/UsbCable.h"
#include "wdm/PnpManager.h"
#include "wdm/SimCables.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fuzz_cable {

// Aborting turns a failed check into a crash, which the fuzzer records together with its input.
[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

class StartedPort {
public:
    StartedPort(const wdm::cables::Cable& cable, ULONG type)
        : m_pnp(DriverEntry, u"brnwucam"), m_bus(cable.device, {cable.config}), m_behaviour(m_bus, 0x81)
    {
        // The layout type has to be in the registry before the device is added and configured.
        wdm::Kernel::Current().CreateDriverKey(m_bus.Pdo()).SubKey(u"Parameters").SetDword(u"FunctionDeviceType", type);
        if (!NT_SUCCESS(m_pnp.AddDevice(m_bus.Pdo())))
            Fail("add-device failed");
        PDEVICE_OBJECT fdo = IoGetAttachedDevice(m_bus.Pdo());
        ext = CableExtension(fdo);
        auto* desc = static_cast<PUSB_DEVICE_DESCRIPTOR>(
            ExAllocatePoolWithTag(NonPagedPool, sizeof(USB_DEVICE_DESCRIPTOR), CABLE_POOL_TAG));
        URB urb;
        UsbBuildGetDescriptorRequest(&urb, sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST), USB_DEVICE_DESCRIPTOR_TYPE, 0, 0,
                                     desc, nullptr, sizeof *desc, nullptr);
        if (!desc || !NT_SUCCESS(SubmitUrb(fdo, &urb)))
            Fail("device descriptor not read");
        // The extension owns the descriptor from here on, so it is not freed here.
        ext->DeviceDescriptor = desc;
        if (!NT_SUCCESS(ConfigureDevice(fdo, 0)))
            Fail("configuration failed");
        // Switched on only after the descriptor read and the configuration; later transfers then
        // complete when the kernel is run, for example by RunUntilIdle.
        m_bus.SetDeferredCompletion(true);
        ext->Started = TRUE;
        ext->PortOpen = TRUE;
        ext->ModemStatus = 0x33;
        // The context is this object's address, so it must stay in place while the port is open.
        // Transmit and DeviceGone are left null.
        ext->Client = {this, nullptr, OnReceive, OnStatus, nullptr};
    }
    ~StartedPort()
    {
        // The port is closed and the callbacks cleared before the removal, so that the driver no
        // longer holds a pointer to an object being destroyed.
        ext->PortOpen = FALSE;
        RtlZeroMemory(&ext->Client, sizeof ext->Client);
        m_pnp.SendPnp(m_bus.Pdo(), IRP_MN_REMOVE_DEVICE);
    }

    wdm::cables::CableBehaviour& Cable() { return m_behaviour; }
    std::vector<UCHAR> received;
    int statusCalls = 0;
    UsbCableExtension* ext = nullptr;

private:
    static LONG OnReceive(PVOID context, PUCHAR data, ULONG length)
    {
        if (KeGetCurrentIrql() != DISPATCH_LEVEL)
            Fail("receive function called below dispatch level");
        if (length > CABLE_ENCAPSULATED_MAX)
            Fail("more bytes handed over than the answer buffer holds");
        auto* self = static_cast<StartedPort*>(context);
        self->received.insert(self->received.end(), data, data + length);
        return 0;
    }
    static void OnStatus(PVOID context, UCHAR, UCHAR)
    {
        if (KeGetCurrentIrql() != DISPATCH_LEVEL)
            Fail("status function called below dispatch level");
        static_cast<StartedPort*>(context)->statusCalls++;
    }

    wdm::PnpManager m_pnp;
    wdm::SimUsbDevice m_bus;
    // Declared after m_bus because it is constructed from it, and so destroyed before it.
    wdm::cables::CableBehaviour m_behaviour;
};

inline void CheckRules(const wdm::Kernel& kernel)
{
    // Only the first broken rule or leak is reported, since Fail does not return.
    if (!kernel.Violations().empty())
        Fail("rule broken: " + kernel.Violations().front());
    if (!kernel.Leaks().empty())
        Fail("left behind: " + kernel.Leaks().front());
}

}  // namespace fuzz_cable
