// Driver entry, the device object with its name, request accounting and the trivial dispatch
// routines.

#include "usbcable/UsbCable.h"

#include "Variant.h"

// Sets up the driver's entry points, builds a named device object for each device and attaches it
// to the stack, and counts the work in progress on it. AddDevice calls CreateFdo, attaches, then
// reads power capabilities and registry settings into the extension. It also takes one base count,
// so PendingCount is 1 when the device is idle and reaches 0 only after that base is given up. The
// create, close and system control routines hold a count while they run.
PDRIVER_OBJECT g_CableDriverObject = nullptr;

namespace {

// Stops completion so that the IRP stays with QueryLowerCapabilities, which still reads its status
// and frees it.
NTSTATUS SignalAndStop(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Of the device states for S1, S2 and S3, the last one shallower than D3; 0 when none is.
DEVICE_POWER_STATE IdleStateFrom(const DEVICE_CAPABILITIES& caps)
{
    DEVICE_POWER_STATE idle = PowerDeviceUnspecified;
    for (int s = PowerSystemSleeping1; s <= PowerSystemSleeping3; ++s) {
        DEVICE_POWER_STATE d = caps.DeviceState[s];
        // The lower bound skips unspecified entries. States D1, D2, D3 give D2, while D2, D1, D3
        // give D1, because the last match wins and not the deepest.
        if (d >= PowerDeviceD0 && d < PowerDeviceD3)
            idle = d;
    }
    return idle;
}

}  // namespace

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    // Major functions not set here keep the I/O manager's default handler, which fails the
    // request.
    g_CableDriverObject = driver;
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
    driver->MajorFunction[IRP_MJ_POWER] = DispatchPower;
    driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
    driver->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = DispatchSystemControl;
    driver->DriverUnload = DriverUnload;
    driver->DriverExtension->AddDevice = AddDevice;
    return STATUS_SUCCESS;
}

// DriverEntry allocates nothing, so there is nothing to free, but a driver without an unload
// routine could not be unloaded.
void DriverUnload(PDRIVER_OBJECT) {}

// Tries the prefix with 0, 1, 2 and so on until a name is free, so with 0 taken the device gets 1.
// On success the name buffer belongs to the extension; on failure it is freed here.
NTSTATUS CreateFdo(PDRIVER_OBJECT driver, PDEVICE_OBJECT, PDEVICE_OBJECT* result)
{
    auto* buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPool, CABLE_NAME_BUFFER_SIZE, CABLE_POOL_TAG));
    if (!buffer)
        return STATUS_INSUFFICIENT_RESOURCES;

    UNICODE_STRING name{};
    PDEVICE_OBJECT fdo = nullptr;
    ULONG number = 0;
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    for (; number <= CABLE_MAX_DEVICE_NUMBER; ++number) {
        RtlStringCchPrintfW(buffer, CABLE_NAME_BUFFER_SIZE / sizeof(WCHAR), u"%ws%d", CABLE_DEVICE_NAME_PREFIX,
                            static_cast<int>(number));
        RtlInitUnicodeString(&name, buffer);
        status = IoCreateDevice(driver, sizeof(UsbCableExtension), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &fdo);
        // Name-exists is an informational status, so it is tested before success.
        if (status == STATUS_OBJECT_NAME_EXISTS || status == STATUS_OBJECT_NAME_COLLISION)
            continue;
        if (!NT_SUCCESS(status)) {
            ExFreePool(buffer);
            return status;
        }
        break;
    }
    // Reached with a number past the limit only when every name was taken, since success leaves
    // the loop by break.
    if (number > CABLE_MAX_DEVICE_NUMBER) {
        ExFreePool(buffer);
        return STATUS_INSUFFICIENT_RESOURCES;
    }

    UsbCableExtension* ext = CableExtension(fdo);
    // Must come before the events and locks are initialised, or it would wipe them. It also starts
    // PendingCount and the state flags at zero.
    RtlZeroMemory(ext, sizeof *ext);
    ext->DeviceName = name;
    // RtlInitUnicodeString counted only the text and its terminator; this restores the full size
    // of the buffer.
    ext->DeviceName.MaximumLength = CABLE_NAME_BUFFER_SIZE;
    ext->DeviceNumber = number;
    ext->MaximumTransferSize = CABLE_MAX_TRANSFER_SIZE;
    KeInitializeEvent(&ext->RemoveEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&ext->IdleEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&ext->PowerEvent, NotificationEvent, FALSE);
    // These two start signalled and reset themselves, so the first waiter passes and the next
    // blocks until the event is set again. The three above stay set until cleared.
    KeInitializeEvent(&ext->ResponseGate, SynchronizationEvent, TRUE);
    KeInitializeEvent(&ext->PortGate, SynchronizationEvent, TRUE);
    KeInitializeSpinLock(&ext->Receive.Lock);
    KeInitializeSpinLock(&ext->Interrupt.Lock);
    KeInitializeSpinLock(&ext->CountLock);
    *result = fdo;
    return STATUS_SUCCESS;
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice)
{
    PDEVICE_OBJECT fdo = nullptr;
    NTSTATUS status = CreateFdo(driver, physicalDevice, &fdo);
    if (!NT_SUCCESS(status))
        return status;

    UsbCableExtension* ext = CableExtension(fdo);
    // DO_POWER_PAGABLE has power IRPs delivered at PASSIVE_LEVEL.
    fdo->Flags |= DO_BUFFERED_IO | DO_POWER_PAGABLE;
    ext->PhysicalDeviceObject = physicalDevice;
    ext->DeviceObject = fdo;
    ext->LowerDeviceObject = IoAttachDeviceToDeviceStack(fdo, physicalDevice);
    if (!ext->LowerDeviceObject) {
        // The name is freed first because the pointer to it lives in the extension, which goes
        // away with the device object.
        ExFreePool(ext->DeviceName.Buffer);
        ext->DeviceName.Buffer = nullptr;
        IoDeleteDevice(fdo);
        return STATUS_UNSUCCESSFUL;
    }
    ext->portKind = CABLE_PORT_KIND;

    // The status is not needed: if the IRP cannot be allocated, the state table stays zero and
    // IdleStateFrom returns unspecified.
    QueryLowerCapabilities(ext->LowerDeviceObject, &ext->Capabilities);
    ext->IdlePowerState = IdleStateFrom(ext->Capabilities);

    ext->DevicePowerState = PowerDeviceD0;
    POWER_STATE state;
    state.DeviceState = PowerDeviceD0;
    PoSetPowerState(fdo, DevicePowerState, state);
    // The base count, which keeps PendingCount from reaching 0 between requests.
    IncrementPending(ext);

    // These reads need PhysicalDeviceObject to be set. A value that cannot be read stays at 0 from
    // the cleared extension, and MaxReqSize is then raised to 1.
    ReadRegistryDword(ext, u"Parameters", u"FunctionDeviceType", &ext->FunctionDeviceType);
    ReadRegistryDword(ext, u"Parameters", u"MaxReqSize", &ext->MaxReqSize);
    if (ext->MaxReqSize == 0)
        ext->MaxReqSize = 1;

    // An AddDevice routine has to clear this flag itself; while it is set, the I/O manager refuses
    // opens of the device.
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    ext->PnpState = PnpAdded;
    ext->PreviousPnpState = PnpAdded;
    return STATUS_SUCCESS;
}

LONG IncrementPending(UsbCableExtension* ext)
{
    KIRQL irql;
    KeAcquireSpinLock(&ext->CountLock, &irql);
    LONG count = InterlockedIncrement(&ext->PendingCount);
    KeReleaseSpinLock(&ext->CountLock, irql);
    return count;
}

// With the base count at 1, a request raises it to 2 and its end brings it back to 1, which sets
// IdleEvent. Dropping the base gives 0 and sets RemoveEvent. The lock makes the change and its
// signal one step against other counting calls. Neither counting routine clears the events.
LONG DecrementPending(UsbCableExtension* ext)
{
    KIRQL irql;
    KeAcquireSpinLock(&ext->CountLock, &irql);
    LONG count = InterlockedDecrement(&ext->PendingCount);
    if (count == 1)
        KeSetEvent(&ext->IdleEvent, IO_NO_INCREMENT, FALSE);
    if (count == 0)
        KeSetEvent(&ext->RemoveEvent, IO_NO_INCREMENT, FALSE);
    KeReleaseSpinLock(&ext->CountLock, irql);
    return count;
}

// Stricter than the test in SendControlRequest: a pending stop or removal already turns new opens
// away.
BOOLEAN IsAcceptingRequests(PDEVICE_OBJECT device)
{
    const UsbCableExtension* ext = CableExtension(device);
    return ext->Started && !ext->Removed && !ext->RemovePending && !ext->StopPending;
}

NTSTATUS DispatchCreate(PDEVICE_OBJECT device, PIRP irp)
{
    UsbCableExtension* ext = CableExtension(device);
    IncrementPending(ext);
    // Kept in a local for the return, because the IRP must not be touched once it is completed.
    NTSTATUS status = IsAcceptingRequests(device) ? STATUS_SUCCESS : STATUS_DELETE_PENDING;
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    DecrementPending(ext);
    return status;
}

// Succeeds in any device state, so a handle can still be closed after the device was removed.
NTSTATUS DispatchClose(PDEVICE_OBJECT device, PIRP irp)
{
    UsbCableExtension* ext = CableExtension(device);
    IncrementPending(ext);
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    DecrementPending(ext);
    return STATUS_SUCCESS;
}

NTSTATUS DispatchSystemControl(PDEVICE_OBJECT device, PIRP irp)
{
    UsbCableExtension* ext = CableExtension(device);
    IncrementPending(ext);
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 0;
    // Passes the request on unchanged with no completion routine, so the lower driver's status is
    // returned as it is.
    IoCopyCurrentIrpStackLocationToNext(irp);
    NTSTATUS status = IoCallDriver(ext->LowerDeviceObject, irp);
    DecrementPending(ext);
    return status;
}

NTSTATUS QueryLowerCapabilities(PDEVICE_OBJECT lowerDevice, PDEVICE_CAPABILITIES capabilities)
{
    RtlZeroMemory(capabilities, sizeof *capabilities);
    capabilities->Size = sizeof(DEVICE_CAPABILITIES);
    capabilities->Version = 1;
    // All bits set marks the address and the UI number below as unknown.
    capabilities->Address = static_cast<ULONG>(-1);
    capabilities->UINumber = static_cast<ULONG>(-1);

    PIRP irp = IoAllocateIrp(lowerDevice->StackSize, FALSE);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    // A PnP IRP has to start with this status, so that it still reads as unsupported if no driver
    // in the stack handles it.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_PNP;
    next->MinorFunction = IRP_MN_QUERY_CAPABILITIES;
    next->Parameters.DeviceCapabilities.Capabilities = capabilities;

    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    // Runs on success, error and cancel alike, since the wait below has no time limit.
    IoSetCompletionRoutine(irp, SignalAndStop, &done, TRUE, TRUE, TRUE);
    NTSTATUS status = IoCallDriver(lowerDevice, irp);
    if (status == STATUS_PENDING)
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    // The final status comes from the IRP, as the call itself may have returned only
    // STATUS_PENDING.
    status = irp->IoStatus.Status;
    IoFreeIrp(irp);
    return status;
}

// Reads one DWORD from the device's driver key, or from a subkey of it when subKey is not null. On
// failure the caller's value is left as it was, so a default set beforehand survives.
NTSTATUS ReadRegistryDword(UsbCableExtension* ext, PCWSTR subKey, PCWSTR valueName, PULONG value)
{
    HANDLE deviceKey = nullptr;
    NTSTATUS status = IoOpenDeviceRegistryKey(ext->PhysicalDeviceObject, PLUGPLAY_REGKEY_DRIVER, KEY_READ, &deviceKey);
    if (!NT_SUCCESS(status))
        return status;

    HANDLE key = deviceKey;
    HANDLE sub = nullptr;
    if (subKey) {
        UNICODE_STRING name;
        RtlInitUnicodeString(&name, subKey);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, deviceKey, nullptr);
        status = ZwOpenKey(&sub, KEY_READ, &attributes);
        if (!NT_SUCCESS(status)) {
            ZwClose(deviceKey);
            return status;
        }
        key = sub;
    }

    // The type check keeps a value of another type from being written over the ULONG.
    ULONG previous = *value;
    // The second, zeroed entry ends the table.
    RTL_QUERY_REGISTRY_TABLE table[2] = {};
    // Direct mode writes straight to EntryContext, and the required flag turns a missing value
    // into an error.
    table[0].Flags = RTL_QUERY_REGISTRY_DIRECT | RTL_QUERY_REGISTRY_REQUIRED | RTL_QUERY_REGISTRY_TYPECHECK;
    table[0].Name = const_cast<PWSTR>(valueName);
    table[0].EntryContext = value;
    // The expected type sits in the high byte for the type check; REG_NONE in the low part means
    // there is no default.
    table[0].DefaultType = (REG_DWORD << RTL_QUERY_REGISTRY_TYPECHECK_SHIFT) | REG_NONE;
    // With RTL_REGISTRY_HANDLE the path argument carries an open key handle, hence the cast.
    status = RtlQueryRegistryValues(RTL_REGISTRY_HANDLE, static_cast<PCWSTR>(key), table, nullptr, nullptr);
    if (!NT_SUCCESS(status))
        *value = previous;

    if (sub)
        ZwClose(sub);
    ZwClose(deviceKey);
    return status;
}
