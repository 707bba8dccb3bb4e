// The harness standing in for the Plug and Play and power managers.

#include "wdm/PnpManager.h"

#include "KernelImpl.h"

namespace wdm {

// Loads a driver into the simulated kernel and drives its device stack: the constructor calls the
// entry routine, AddDevice lets the driver attach to a device, and Send, SendSetPower and
// QueryCapabilities all go through SendIrp, which passes one request to the top of the stack and
// sees it through to completion. Breaches found here are recorded without throwing, so the calling
// test goes on. The kernel's invariants are checked after add-device and after a completed
// request. Unload comes last, from the destructor if nobody called it and no device is left.
PnpManager::PnpManager(PDRIVER_INITIALIZE entry, const std::u16string& serviceName)
    : m_driver(std::make_unique<DRIVER_OBJECT>()), m_extension(std::make_unique<DRIVER_EXTENSION>()),
      m_name(u"\\Driver\\" + serviceName)
{
    *m_driver = DRIVER_OBJECT{};
    *m_extension = DRIVER_EXTENSION{};
    m_driver->Type = 4;
    m_driver->Size = sizeof(DRIVER_OBJECT);
    m_driver->DriverExtension = m_extension.get();
    m_extension->DriverObject = m_driver.get();
    // The buffer belongs to a member string, so the name lives as long as the driver object.
    // Lengths count bytes: a three-letter service name makes 11 characters with the prefix, so 22.
    m_driver->DriverName.Buffer = m_name.data();
    m_driver->DriverName.Length = static_cast<USHORT>(m_name.size() * sizeof(WCHAR));
    m_driver->DriverName.MaximumLength = m_driver->DriverName.Length;
    std::u16string path = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + serviceName;
    // Points into a local string, so the path is valid only while the entry routine runs.
    UNICODE_STRING registryPath{static_cast<USHORT>(path.size() * 2), static_cast<USHORT>(path.size() * 2),
                                path.data()};
    m_loadStatus = entry(m_driver.get(), &registryPath);
}

PnpManager::~PnpManager()
{
    // A driver whose entry routine failed has nothing to unload, and one that still owns device
    // objects is left alone here.
    if (!m_unloaded && NT_SUCCESS(m_loadStatus) && !m_driver->DeviceObject)
        Unload();
}

NTSTATUS PnpManager::AddDevice(PDEVICE_OBJECT pdo)
{
    if (!m_extension->AddDevice)
        throw std::logic_error("driver has no add-device routine");
    PDEVICE_OBJECT before = pdo->AttachedDevice;
    NTSTATUS status = m_extension->AddDevice(m_driver.get(), pdo);
    if (NT_SUCCESS(status)) {
        PDEVICE_OBJECT top = IoGetAttachedDevice(pdo);
        // With a filter already attached, a driver that attaches nothing leaves that filter on
        // top, which the second comparison catches; on a bare device the first one does.
        if (top == pdo || top == before)
            Kernel::Current().ReportViolation("add-device succeeded without attaching a device", false);
        else if (top->Flags & DO_DEVICE_INITIALIZING)
            Kernel::Current().ReportViolation("device left initialising after add-device", false);
    }
    Kernel::Current().CheckInvariants();
    return status;
}

NTSTATUS PnpManager::Send(PDEVICE_OBJECT pdo, UCHAR major, UCHAR minor)
{
    return SendIrp(pdo, major, minor, nullptr, nullptr);
}

NTSTATUS PnpManager::SendSetPower(PDEVICE_OBJECT pdo, POWER_STATE_TYPE type, POWER_STATE state)
{
    return SendIrp(pdo, IRP_MJ_POWER, IRP_MN_SET_POWER, &type, &state);
}

NTSTATUS PnpManager::QueryCapabilities(PDEVICE_OBJECT pdo, DEVICE_CAPABILITIES* caps)
{
    return SendIrp(pdo, IRP_MJ_PNP, IRP_MN_QUERY_CAPABILITIES, nullptr, nullptr, caps);
}

NTSTATUS PnpManager::SendIrp(PDEVICE_OBJECT pdo, UCHAR major, UCHAR minor, const POWER_STATE_TYPE* type,
                             const POWER_STATE* state, DEVICE_CAPABILITIES* caps)
{
    Kernel& k = Kernel::Current();
    PDEVICE_OBJECT top = IoGetAttachedDevice(pdo);
    // One stack location for each device from the top down.
    PIRP irp = k.AllocateHarnessIrp(top->StackSize);
    // The event and the status block live in this frame, so a pending request has to complete
    // before the function returns; the wait below therefore has no time-out.
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK iosb{STATUS_PENDING, 0};
    irp->UserEvent = &done;
    irp->UserIosb = &iosb;
    // Plug and Play and system control requests start as not supported, as the system starts
    // them; system control also carries information that is not zero, so that a driver which
    // passes it down has both to clear.
    const bool startsUnsupported = major == IRP_MJ_PNP || major == IRP_MJ_SYSTEM_CONTROL;
    irp->IoStatus.Status = startsUnsupported ? STATUS_NOT_SUPPORTED : STATUS_SUCCESS;
    if (major == IRP_MJ_SYSTEM_CONTROL)
        irp->IoStatus.Information = 0x5A;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = major;
    next->MinorFunction = minor;
    if (major == IRP_MJ_PNP && minor == IRP_MN_QUERY_CAPABILITIES) {
        if (!caps)
            throw std::logic_error("a capabilities query needs QueryCapabilities");
        next->Parameters.DeviceCapabilities.Capabilities = caps;
    }
    if (type && state) {
        next->Parameters.Power.Type = *type;
        next->Parameters.Power.State = *state;
    }
    NTSTATUS status = IoCallDriver(top, irp);
    if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    } else if (!KeReadStateEvent(&done)) {
        k.ReportViolation("dispatch returned " + Hex(static_cast<ULONG>(status)) +
                              " without completing the request",
                          false);
        // The status block still holds its initial STATUS_PENDING here, so the dispatch status is
        // the only result to give.
        return status;
    } else if (status != iosb.Status) {
        k.ReportViolation("dispatch returned " + Hex(static_cast<ULONG>(status)) + " but completed with " +
                              Hex(static_cast<ULONG>(iosb.Status)),
                          false);
    }
    k.CheckInvariants();
    return iosb.Status;
}

void PnpManager::Unload()
{
    // Set before the driver runs, so the destructor does not unload a second time even if the
    // unload routine throws.
    m_unloaded = true;
    if (m_driver->DeviceObject)
        Kernel::Current().ReportViolation("driver unloaded with device objects left", false);
    if (m_driver->DriverUnload)
        m_driver->DriverUnload(m_driver.get());
}

}  // namespace wdm
