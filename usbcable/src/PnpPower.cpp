// Plug and Play and power dispatch: removal tears the device down once every request has ended;
// everything else goes to the lower driver.

#include "usbcable/UsbCable.h"

namespace {

void FreeDeviceResources(UsbCableExtension* ext)
{
    if (ext->DeviceDescriptor) {
        ExFreePool(ext->DeviceDescriptor);
        ext->DeviceDescriptor = nullptr;
    }
    if (ext->ConfigurationDescriptor) {
        ExFreePool(ext->ConfigurationDescriptor);
        ext->ConfigurationDescriptor = nullptr;
    }
    if (ext->DeviceName.Buffer) {
        ExFreePool(ext->DeviceName.Buffer);
        ext->DeviceName.Buffer = nullptr;
    }
}

}  // namespace

NTSTATUS DispatchPnp(PDEVICE_OBJECT device, PIRP irp)
{
    UsbCableExtension* ext = CableExtension(device);
    IncrementPending(ext);
    if (IoGetCurrentIrpStackLocation(irp)->MinorFunction == IRP_MN_REMOVE_DEVICE) {
        DecrementPending(ext);
        // Under the count lock, so that the export never takes a device that is going away.
        KIRQL irql;
        KeAcquireSpinLock(&ext->CountLock, &irql);
        ext->Removed = TRUE;
        KeReleaseSpinLock(&ext->CountLock, irql);
        IoCopyCurrentIrpStackLocationToNext(irp);
        PDEVICE_OBJECT lower = ext->LowerDeviceObject;
        NTSTATUS status = IoCallDriver(lower, irp);
        DecrementPending(ext);
        KeWaitForSingleObject(&ext->RemoveEvent, Executive, KernelMode, FALSE, nullptr);
        FreeDeviceResources(ext);
        ext->PreviousPnpState = ext->PnpState;
        ext->PnpState = PnpRemoved;
        IoDetachDevice(lower);
        IoDeleteDevice(device);
        return status;
    }
    IoSkipCurrentIrpStackLocation(irp);
    NTSTATUS status = IoCallDriver(ext->LowerDeviceObject, irp);
    DecrementPending(ext);
    return status;
}

NTSTATUS DispatchPower(PDEVICE_OBJECT device, PIRP irp)
{
    UsbCableExtension* ext = CableExtension(device);
    PoStartNextPowerIrp(irp);
    if (ext->Removed) {
        irp->IoStatus.Status = STATUS_DELETE_PENDING;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_DELETE_PENDING;
    }
    IncrementPending(ext);
    IoSkipCurrentIrpStackLocation(irp);
    NTSTATUS status = PoCallDriver(ext->LowerDeviceObject, irp);
    DecrementPending(ext);
    return status;
}

// Until the device's power handling lands, the port opens whenever the device takes requests.
NTSTATUS PowerUpForOpen(UsbCableExtension* ext)
{
    return IsAcceptingRequests(ext->DeviceObject) ? STATUS_SUCCESS : STATUS_DELETE_PENDING;
}
