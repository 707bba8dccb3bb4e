/*
 * Declares the I/O side of the kernel interface that drivers and their test harness compile
 * against. A request is an IRP with one stack location per driver: the sender fills the next
 * location, IoCallDriver makes it current and calls the driver's MajorFunction entry, and
 * completion walks back up through the completion routines. Structure and field names follow the
 * Windows driver kit, so driver source can use them unchanged.
 */
#pragma once
// Driver and device objects, request packets with their stack locations,
// completion and cancel, work items and the power calls.

#include "wdm/Ke.h"

struct DEVICE_OBJECT;
struct DRIVER_OBJECT;
struct IRP;
using PDEVICE_OBJECT = DEVICE_OBJECT*;
using PDRIVER_OBJECT = DRIVER_OBJECT*;
using PIRP = IRP*;

using PDRIVER_DISPATCH = NTSTATUS (*)(PDEVICE_OBJECT, PIRP);
using PDRIVER_ADD_DEVICE = NTSTATUS (*)(PDRIVER_OBJECT, PDEVICE_OBJECT);
using PDRIVER_UNLOAD = void (*)(PDRIVER_OBJECT);
using PDRIVER_INITIALIZE = NTSTATUS (*)(PDRIVER_OBJECT, PUNICODE_STRING);
using PIO_COMPLETION_ROUTINE = NTSTATUS (*)(PDEVICE_OBJECT, PIRP, PVOID);
using PDRIVER_CANCEL = void (*)(PDEVICE_OBJECT, PIRP);

constexpr UCHAR IRP_MJ_CREATE = 0x00;
constexpr UCHAR IRP_MJ_CLOSE = 0x02;
constexpr UCHAR IRP_MJ_READ = 0x03;
constexpr UCHAR IRP_MJ_WRITE = 0x04;
constexpr UCHAR IRP_MJ_DEVICE_CONTROL = 0x0e;
constexpr UCHAR IRP_MJ_INTERNAL_DEVICE_CONTROL = 0x0f;
constexpr UCHAR IRP_MJ_POWER = 0x16;
constexpr UCHAR IRP_MJ_SYSTEM_CONTROL = 0x17;
constexpr UCHAR IRP_MJ_PNP = 0x1b;
// Equals the highest major code, so the dispatch table has 0x1b + 1 = 28 entries; a higher code
// would need this raised too.
constexpr UCHAR IRP_MJ_MAXIMUM_FUNCTION = 0x1b;

constexpr UCHAR IRP_MN_START_DEVICE = 0x00;
constexpr UCHAR IRP_MN_QUERY_REMOVE_DEVICE = 0x01;
constexpr UCHAR IRP_MN_REMOVE_DEVICE = 0x02;
constexpr UCHAR IRP_MN_CANCEL_REMOVE_DEVICE = 0x03;
constexpr UCHAR IRP_MN_STOP_DEVICE = 0x04;
constexpr UCHAR IRP_MN_QUERY_STOP_DEVICE = 0x05;
constexpr UCHAR IRP_MN_CANCEL_STOP_DEVICE = 0x06;
constexpr UCHAR IRP_MN_QUERY_DEVICE_RELATIONS = 0x07;
constexpr UCHAR IRP_MN_QUERY_CAPABILITIES = 0x09;
constexpr UCHAR IRP_MN_SURPRISE_REMOVAL = 0x17;

// Power minor codes overlap the Plug and Play ones: 0x02 is set-power here but remove-device
// above. Check the major code before the minor.
constexpr UCHAR IRP_MN_WAIT_WAKE = 0x00;
constexpr UCHAR IRP_MN_SET_POWER = 0x02;
constexpr UCHAR IRP_MN_QUERY_POWER = 0x03;

// Zero is taken by the unspecified state, so D0 is 1 and D3 is 4; a larger value means less power.
enum DEVICE_POWER_STATE : LONG {
    PowerDeviceUnspecified = 0,
    PowerDeviceD0,
    PowerDeviceD1,
    PowerDeviceD2,
    PowerDeviceD3,
    PowerDeviceMaximum
};
enum SYSTEM_POWER_STATE : LONG {
    PowerSystemUnspecified = 0,
    PowerSystemWorking,
    PowerSystemSleeping1,
    PowerSystemSleeping2,
    PowerSystemSleeping3,
    PowerSystemHibernate,
    PowerSystemShutdown,
    PowerSystemMaximum
};
enum POWER_STATE_TYPE : LONG { SystemPowerState = 0, DevicePowerState = 1 };
// The union does not record which member is valid; the POWER_STATE_TYPE passed beside it does. The
// value 4 is PowerSystemSleeping3 as a system state but PowerDeviceD3 as a device state.
union POWER_STATE {
    SYSTEM_POWER_STATE SystemState;
    DEVICE_POWER_STATE DeviceState;
};

struct DEVICE_CAPABILITIES {
    USHORT Size;
    USHORT Version;
    ULONG DeviceD1 : 1;
    ULONG DeviceD2 : 1;
    ULONG LockSupported : 1;
    ULONG EjectSupported : 1;
    ULONG Removable : 1;
    ULONG DockDevice : 1;
    ULONG UniqueID : 1;
    ULONG SilentInstall : 1;
    ULONG RawDeviceOK : 1;
    ULONG SurpriseRemovalOK : 1;
    ULONG WakeFromD0 : 1;
    ULONG WakeFromD1 : 1;
    ULONG WakeFromD2 : 1;
    ULONG WakeFromD3 : 1;
    ULONG HardwareDisabled : 1;
    ULONG NonDynamic : 1;
    ULONG WarmEjectSupported : 1;
    ULONG NoDisplayInUI : 1;
    ULONG Reserved : 14;
    ULONG Address;
    ULONG UINumber;
    // Indexed by SYSTEM_POWER_STATE, with slot 0 for the unspecified state: the entry for
    // PowerSystemWorking is element 1 of 7.
    DEVICE_POWER_STATE DeviceState[PowerSystemMaximum];
    SYSTEM_POWER_STATE SystemWake;
    DEVICE_POWER_STATE DeviceWake;
    ULONG D1Latency;
    ULONG D2Latency;
    ULONG D3Latency;
};
using PDEVICE_CAPABILITIES = DEVICE_CAPABILITIES*;
// 4 bytes of size and version, 4 of flags (18 named bits and 14 reserved), 8 of address and
// number, 28 of state map, 8 of wake states and 12 of latencies make 64.
static_assert(sizeof(DEVICE_CAPABILITIES) == 64);

struct IO_STATUS_BLOCK {
    NTSTATUS Status;
    ULONG_PTR Information;
};
using PIO_STATUS_BLOCK = IO_STATUS_BLOCK*;

// Bits of IO_STACK_LOCATION::Control. The three invoke bits record for which outcomes the
// completion routine runs, and they can be combined with the pending bit.
constexpr UCHAR SL_PENDING_RETURNED = 0x01;
constexpr UCHAR SL_INVOKE_ON_CANCEL = 0x20;
constexpr UCHAR SL_INVOKE_ON_SUCCESS = 0x40;
constexpr UCHAR SL_INVOKE_ON_ERROR = 0x80;

struct IO_STACK_LOCATION {
    UCHAR MajorFunction;
    UCHAR MinorFunction;
    UCHAR Flags;
    UCHAR Control;
    // The members share storage, so the major function decides which one may be read. With 8-byte
    // pointers the alignment puts the DeviceIoControl fields at 0, 8, 16 and 24, level with
    // Argument1 to Argument4: writing Argument1 replaces OutputBufferLength but leaves
    // IoControlCode intact.
    union {
        struct {
            alignas(8) ULONG OutputBufferLength;
            alignas(8) ULONG InputBufferLength;
            alignas(8) ULONG IoControlCode;
            PVOID Type3InputBuffer;
        } DeviceIoControl;
        struct {
            PDEVICE_CAPABILITIES Capabilities;
        } DeviceCapabilities;
        struct {
            alignas(8) ULONG SystemContext;
            POWER_STATE_TYPE Type;
            alignas(8) POWER_STATE State;
            LONG ShutdownType;
        } Power;
        struct {
            LONG Type;
        } QueryDeviceRelations;
        struct {
            PVOID Argument1;
            PVOID Argument2;
            PVOID Argument3;
            PVOID Argument4;
        } Others;
    } Parameters;
    PDEVICE_OBJECT DeviceObject;
    PVOID FileObject;
    // Belongs to the driver above: IoSetCompletionRoutine stores the caller's routine and context
    // in the next lower location.
    PIO_COMPLETION_ROUTINE CompletionRoutine;
    PVOID Context;
};
using PIO_STACK_LOCATION = IO_STACK_LOCATION*;

struct IRP {
    SHORT Type;
    USHORT Size;
    ULONG Flags;
    IO_STATUS_BLOCK IoStatus;
    BOOLEAN PendingReturned;
    CCHAR StackCount;
    // Counts down as the request descends: with StackCount 2 it starts at 3, is 2 in the top
    // driver and 1 in the lowest.
    CCHAR CurrentLocation;  // StackCount + 1 before the first IoCallDriver
    BOOLEAN Cancel;
    KIRQL CancelIrql;
    PDRIVER_CANCEL CancelRoutine;
    PIO_STATUS_BLOCK UserIosb;  // set with UserEvent on requests built for a waiting caller
    PKEVENT UserEvent;
    struct {
        struct {
            PIO_STACK_LOCATION CurrentStackLocation;
        } Overlay;
    } Tail;
    ULONG Serial;     // stand-in: number of the request, for diagnostics
    ULONG SimState;   // stand-in: completion bookkeeping
};

constexpr ULONG DO_BUFFERED_IO = 0x00000004;
// Set on a new device; the driver's add-device routine has to clear it once the device is ready.
constexpr ULONG DO_DEVICE_INITIALIZING = 0x00000080;
constexpr ULONG DO_POWER_PAGABLE = 0x00002000;
constexpr ULONG FILE_DEVICE_UNKNOWN = 0x00000022;

struct DEVICE_OBJECT {
    SHORT Type;
    USHORT Size;
    LONG ReferenceCount;
    PDRIVER_OBJECT DriverObject;
    // NextDevice links the devices of one driver, while AttachedDevice points to the device
    // stacked directly above, usually owned by another driver.
    PDEVICE_OBJECT NextDevice;
    PDEVICE_OBJECT AttachedDevice;
    ULONG Flags;
    ULONG Characteristics;
    PVOID DeviceExtension;
    ULONG DeviceType;
    // Stack locations a request needs when sent to this device; attaching above a device takes
    // that device's count plus one.
    CCHAR StackSize;
};

struct DRIVER_EXTENSION {
    PDRIVER_OBJECT DriverObject;
    PDRIVER_ADD_DEVICE AddDevice;
};

struct DRIVER_OBJECT {
    SHORT Type;
    SHORT Size;
    PDEVICE_OBJECT DeviceObject;  // list of the driver's devices through NextDevice
    ULONG Flags;
    DRIVER_EXTENSION* DriverExtension;
    UNICODE_STRING DriverName;
    PDRIVER_UNLOAD DriverUnload;
    PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
};

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, ULONG deviceType,
                        ULONG characteristics, BOOLEAN exclusive, PDEVICE_OBJECT* device);
void IoDeleteDevice(PDEVICE_OBJECT device);
// Null when the target stack cannot take another device.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target);
// Takes the lower device that was attached to, not the caller's own device.
void IoDetachDevice(PDEVICE_OBJECT target);
PDEVICE_OBJECT IoGetAttachedDevice(PDEVICE_OBJECT device);

PIRP IoAllocateIrp(CCHAR stackSize, BOOLEAN chargeQuota);
// For packets from IoAllocateIrp. Those from IoBuildDeviceIoControlRequest are released by the I/O
// manager on completion.
void IoFreeIrp(PIRP irp);
NTSTATUS IoCallDriver(PDEVICE_OBJECT device, PIRP irp);
void IoCompleteRequest(PIRP irp, KPRIORITY boost);
// internal selects IRP_MJ_INTERNAL_DEVICE_CONTROL instead of IRP_MJ_DEVICE_CONTROL. event and
// ioStatus must stay valid until the request has completed.
PIRP IoBuildDeviceIoControlRequest(ULONG ioControlCode, PDEVICE_OBJECT device, PVOID inputBuffer,
                                   ULONG inputLength, PVOID outputBuffer, ULONG outputLength,
                                   BOOLEAN internal, PKEVENT event, PIO_STATUS_BLOCK ioStatus);
// Returns the previous routine. When clearing it, a null result means cancellation has already
// claimed the request, so the caller must not complete it as well.
PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL routine);
BOOLEAN IoCancelIrp(PIRP irp);
// A cancel routine is entered with this lock held and releases it with the packet's CancelIrql.
void IoAcquireCancelSpinLock(PKIRQL irql);
void IoReleaseCancelSpinLock(KIRQL irql);

inline PIO_STACK_LOCATION IoGetCurrentIrpStackLocation(PIRP irp) { return irp->Tail.Overlay.CurrentStackLocation; }
// Locations are used from the highest address down, so the next driver's is one below the current
// one.
inline PIO_STACK_LOCATION IoGetNextIrpStackLocation(PIRP irp) { return irp->Tail.Overlay.CurrentStackLocation - 1; }
// Cancels out the step down that IoCallDriver makes, so the lower driver sees this same location:
// 2 becomes 3 here and 2 again in the call. Counter and pointer must move together.
inline void IoSkipCurrentIrpStackLocation(PIRP irp)
{
    irp->CurrentLocation++;
    irp->Tail.Overlay.CurrentStackLocation++;
}
// Leaves out the completion routine, so the one set by the driver above does not run twice.
void IoCopyCurrentIrpStackLocationToNext(PIRP irp);
void IoSetCompletionRoutine(PIRP irp, PIO_COMPLETION_ROUTINE routine, PVOID context, BOOLEAN onSuccess,
                            BOOLEAN onError, BOOLEAN onCancel);
// Call it before the request is queued or handed on, because it may complete at once afterwards;
// the dispatch routine then has to return STATUS_PENDING.
inline void IoMarkIrpPending(PIRP irp) { IoGetCurrentIrpStackLocation(irp)->Control |= SL_PENDING_RETURNED; }

NTSTATUS PoCallDriver(PDEVICE_OBJECT device, PIRP irp);
void PoStartNextPowerIrp(PIRP irp);
POWER_STATE PoSetPowerState(PDEVICE_OBJECT device, POWER_STATE_TYPE type, POWER_STATE state);
using PREQUEST_POWER_COMPLETE = void (*)(PDEVICE_OBJECT device, UCHAR minorFunction, POWER_STATE state,
                                         PVOID context, PIO_STATUS_BLOCK ioStatus);
// Builds a power request for the top of the device's stack and sends it from a system thread;
// the callback runs when it has completed. STATUS_PENDING when sent.
NTSTATUS PoRequestPowerIrp(PDEVICE_OBJECT device, UCHAR minorFunction, POWER_STATE state,
                           PREQUEST_POWER_COMPLETE completion, PVOID context, PIRP* irp);

enum DEVICE_REGISTRY_PROPERTY : LONG { DevicePropertyDriverKeyName = 10 };
// The property as a zero-terminated wide string; STATUS_BUFFER_TOO_SMALL with the size needed.
NTSTATUS IoGetDeviceProperty(PDEVICE_OBJECT device, DEVICE_REGISTRY_PROPERTY property, ULONG bufferLength,
                             PVOID buffer, PULONG resultLength);

struct IO_WORKITEM;
using PIO_WORKITEM = IO_WORKITEM*;
using PIO_WORKITEM_ROUTINE = void (*)(PDEVICE_OBJECT, PVOID);
enum WORK_QUEUE_TYPE : LONG { CriticalWorkQueue = 0, DelayedWorkQueue = 1 };

// An item serves one queued call at a time; free it only when it is no longer queued, for example
// from its own routine.
PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT device);
void IoFreeWorkItem(PIO_WORKITEM item);
// The routine runs later at passive level on a worker thread; the device stays referenced until then.
void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE queue, PVOID context);

void ObReferenceObject(PVOID object);
void ObDereferenceObject(PVOID object);
