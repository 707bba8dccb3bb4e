#pragma once
// The cable driver's device extension and the routines its sources share.

#include "wdm/Wdm.h"

constexpr ULONG CABLE_POOL_TAG = MakePoolTag("Jfun");
constexpr ULONG CABLE_MAX_TRANSFER_SIZE = 4096;
constexpr ULONG CABLE_CONFIG_BUFFER_SIZE = 521;   // first read of the configuration descriptor
constexpr ULONG CABLE_NAME_BUFFER_SIZE = 66;      // bytes of the device name buffer
constexpr ULONG CABLE_MAX_DEVICE_NUMBER = 255;
constexpr ULONG CABLE_ENCAPSULATED_MAX = 2048;
constexpr ULONG CABLE_ENCAPSULATED_DEFAULT = 256;
constexpr ULONG CABLE_INTERRUPT_BUFFER_SIZE = 72;
constexpr ULONG CABLE_MAX_MODES = 15;

// abstract-control-management capabilities
constexpr UCHAR ACM_CAP_LINE_CODING = 0x02;
constexpr UCHAR ACM_CAP_BREAK = 0x04;

// Callbacks the port client hands over when it opens the port; any may be null.
using PortTransmitFunction = ULONG (*)(PVOID context, PUCHAR buffer, ULONG maximumLength);
using PortReceiveFunction = LONG (*)(PVOID context, PUCHAR data, ULONG length);
using PortStatusFunction = void (*)(PVOID context, UCHAR modemStatus, UCHAR lineStatus);
using PortDeviceGoneFunction = void (*)(PVOID context);

struct PortClientCallbacks {
    PVOID Context;
    PortTransmitFunction Transmit;
    PortReceiveFunction Receive;
    PortStatusFunction Status;
    PortDeviceGoneFunction DeviceGone;
};
// Pointers take their native 8 bytes: five of them.
static_assert(sizeof(PortClientCallbacks) == 40);

#pragma pack(push, 1)
struct CDC_LINE_CODING {
    ULONG DteRate;
    UCHAR CharFormat;  // stop bits: 0 one, 1 one and a half, 2 two
    UCHAR ParityType;
    UCHAR DataBits;
};
#pragma pack(pop)
static_assert(sizeof(CDC_LINE_CODING) == 7);

// Entry points the driver hands the port client at open. Every function takes the handle first
// and returns 0xC0000001 when the handle is null or the port is not open.
struct PortFunctionTable {
    PVOID Handle;  // the device extension
    NTSTATUS (*KickTransmitter)(PVOID handle, BOOLEAN useWorkItem);
    NTSTATUS (*PollReceiver)(PVOID handle);
    NTSTATUS (*SetControlLines)(PVOID handle, UCHAR lines);  // bit 0 DTR, bit 1 RTS
    NTSTATUS (*SetLineCoding)(PVOID handle, const CDC_LINE_CODING* coding);
    NTSTATUS (*GetLineCoding)(PVOID handle, CDC_LINE_CODING* result);
    NTSTATUS (*SetBreak)(PVOID handle, BOOLEAN on);
    NTSTATUS (*RestartReceive)(PVOID handle);
};
static_assert(sizeof(PortFunctionTable) == 64);

constexpr ULONG PORT_IOCTL_OPEN = 0x222090;
constexpr ULONG PORT_IOCTL_CLOSE = 0x222094;

// One class or vendor control transfer to an interface.
struct ControlRequest {
    USHORT Function;  // URB_FUNCTION_CLASS_INTERFACE or URB_FUNCTION_VENDOR_INTERFACE
    UCHAR Request;
    USHORT Value;
    USHORT Index;
    USHORT Length;  // data length; after a transfer at passive level, the bytes moved
    PVOID Data;     // buffer or null
    BOOLEAN In;     // device to host
};

struct TransmitSide {
    PIRP Irp;
    URB Urb;
    KEVENT IdleEvent;
    KSPIN_LOCK Lock;
    UCHAR Buffer[CABLE_MAX_TRANSFER_SIZE];
    BOOLEAN Enabled;
    BOOLEAN Busy;
};

// Irp and Enabled are guarded by Lock: a stop and a completion may run at once.
struct ReceiveSide {
    PIRP Irp;
    URB Urb;
    KEVENT IdleEvent;
    KSPIN_LOCK Lock;
    UCHAR Buffer[CABLE_MAX_TRANSFER_SIZE];
    BOOLEAN Enabled;
    ULONG RequestLength;  // bulk IN packet size times MaxReqSize, at most the buffer
};

// Irp and Running are guarded by Lock, as on the receive side.
struct InterruptSide {
    PIRP Irp;
    URB Urb;
    KEVENT IdleEvent;
    KSPIN_LOCK Lock;
    UCHAR Buffer[CABLE_INTERRUPT_BUFFER_SIZE];
    BOOLEAN Running;
};

struct EncapsulatedSide {
    PIRP Irp;
    URB Urb;
    KSPIN_LOCK Lock;
    KEVENT IdleEvent;
    BOOLEAN Enabled;
    BOOLEAN Busy;
    BOOLEAN CancelHeld;  // a stop is cancelling Irp: it, not the completion, frees the request
    UCHAR Command[CABLE_ENCAPSULATED_MAX];
    ULONG CommandSize;  // largest command the interface takes; 0 when none is sent
};

// Plug and Play states.
enum CablePnpState : ULONG {
    PnpAdded = 0,
    PnpStarted = 1,
    PnpStopPending = 2,
    PnpStopped = 3,
    PnpRemovePending = 4,
    PnpSurpriseRemoved = 5,
    PnpRemoved = 6,
};

// One per device object; zero-filled by CreateFdo.
struct UsbCableExtension {
    PDEVICE_OBJECT LowerDeviceObject;
    PDEVICE_OBJECT PhysicalDeviceObject;
    DEVICE_POWER_STATE DevicePowerState;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor;  // owned
    PUSB_DEVICE_DESCRIPTOR DeviceDescriptor;                // owned
    DEVICE_CAPABILITIES Capabilities;
    PIRP PendingSystemPowerIrp;
    KEVENT RemoveEvent;  // signalled when the pending count reaches 0
    KEVENT IdleEvent;    // signalled when the pending count falls to 1
    KEVENT PowerEvent;
    KSPIN_LOCK CountLock;
    LONG PendingCount;  // requests and loops in progress, plus 1 for the device itself
    BOOLEAN Removed;
    BOOLEAN RemovePending;
    BOOLEAN StopPending;
    BOOLEAN Started;
    BOOLEAN PowerRequestInProgress;
    DEVICE_POWER_STATE IdlePowerState;  // 0 when no sleeping state is shallower than D3
    ULONG MaximumTransferSize;
    CablePnpState PnpState;
    CablePnpState PreviousPnpState;
    PDEVICE_OBJECT DeviceObject;
    UCHAR portKind;
    ULONG FunctionDeviceType;  // bits 8-15 layout, 4-7 channel kind, 0-3 port flag; 0 when not configured
    USBD_PIPE_INFORMATION BulkOutPipe;
    USBD_PIPE_INFORMATION BulkInPipe;
    USBD_PIPE_INFORMATION InterruptInPipe;
    TransmitSide Transmit;
    ReceiveSide Receive;
    InterruptSide Interrupt;
    EncapsulatedSide Encapsulated;
    UCHAR CommInterfaceNumber;
    UCHAR DataInterfaceNumber;
    UCHAR acmCaps;
    KEVENT ResponseGate;  // synchronization event: one answer fetched and handed over at a time
    CDC_LINE_CODING LineCoding;
    UCHAR LineCodingPad;
    ULONG MaxReqSize;  // receive request size in maximum packets, at least 1
    UCHAR DataAlternateSetting;  // selected when the port opens; 0 for none
    ULONG VendorModeState;
    KEVENT VendorResponseEvent;
    USHORT VendorResponse;
    UCHAR WantedMode;
    UCHAR CurrentMode;
    UCHAR ModeList[1 + CABLE_MAX_MODES];  // length byte (0: the wanted mode is absent), then the modes
    PVOID OwnDevnode;
    PVOID ChildDevnode;
    PortClientCallbacks Client;
    ULONG ComNumber;
    // The port's open and close (export, power and Plug and Play paths) run one at a time inside
    // PortGate, a synchronization event; PortOpen is also read by the client's calls and the
    // completions, so it changes only under CountLock (IsPortOpen, SetPortOpen).
    KEVENT PortGate;
    BOOLEAN PortStarted;
    BOOLEAN PortOpen;
    BOOLEAN ReopenAfterPower;
    UCHAR ControlLines;  // bit 0 DTR, bit 1 RTS
    UCHAR ModemStatus;
    UCHAR LineStatus;
    UNICODE_STRING DeviceName;  // buffer owned
    ULONG DeviceNumber;
    NTSTATUS PowerRequestStatus;  // final status of the driver's last device power request
};

inline UsbCableExtension* CableExtension(PDEVICE_OBJECT device)
{
    return static_cast<UsbCableExtension*>(device->DeviceExtension);
}

// The driver object recorded by DriverEntry.
extern PDRIVER_OBJECT g_CableDriverObject;

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice);
NTSTATUS CreateFdo(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice, PDEVICE_OBJECT* result);
void DriverUnload(PDRIVER_OBJECT driver);

LONG IncrementPending(UsbCableExtension* ext);
// Returns the new count; signals the idle event at 1 and the remove event at 0.
LONG DecrementPending(UsbCableExtension* ext);
BOOLEAN IsAcceptingRequests(PDEVICE_OBJECT device);

NTSTATUS DispatchCreate(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS DispatchClose(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS DispatchSystemControl(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS DispatchPnp(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS DispatchPower(PDEVICE_OBJECT device, PIRP irp);

NTSTATUS QueryLowerCapabilities(PDEVICE_OBJECT lowerDevice, PDEVICE_CAPABILITIES capabilities);
// Reads a REG_DWORD from the driver's software key (or its sub-key); on any failure the value
// keeps what it held.
NTSTATUS ReadRegistryDword(UsbCableExtension* ext, PCWSTR subKey, PCWSTR valueName, PULONG value);

NTSTATUS SubmitUrb(PDEVICE_OBJECT device, PURB urb);
NTSTATUS ConfigureDevice(PDEVICE_OBJECT device, UCHAR configurationIndex);
NTSTATUS SelectInterfaces(PDEVICE_OBJECT device, PUSB_CONFIGURATION_DESCRIPTOR config);
NTSTATUS SelectAlternateSetting(PDEVICE_OBJECT device, UCHAR interfaceNumber, UCHAR alternateSetting);
// First descriptor of this type whose byte 2 is subtype within length bytes from start; the walk
// stops at a length below 2 or a descriptor running past the end.
PUSB_COMMON_DESCRIPTOR FindClassDescriptor(PVOID start, ULONG length, UCHAR type, UCHAR subtype);

// --- control requests ----------------------------------------------------------------------------

// SubmitUrb that waits at most 5 seconds; on time-out the request is cancelled and awaited, and
// the result is 0xC00000B5.
NTSTATUS SubmitUrbWithTimeout(PDEVICE_OBJECT device, PURB urb);
// At passive level sends the request and returns its status (Length becomes the bytes moved);
// above it queues a copy (with a copy of the data) on a work item and returns STATUS_PENDING.
// 0xC0000056 when the device is removed or not started.
NTSTATUS SendControlRequest(UsbCableExtension* ext, ControlRequest* request);
NTSTATUS SetLineCoding(UsbCableExtension* ext, UCHAR interfaceNumber, const CDC_LINE_CODING* coding);
// The result is the driver's line coding in every case.
NTSTATUS GetLineCoding(UsbCableExtension* ext, UCHAR interfaceNumber, CDC_LINE_CODING* result);
NTSTATUS SetControlLineState(UsbCableExtension* ext, UCHAR interfaceNumber, UCHAR lines);
// 0xFFFF switches the break on, 0 off.
NTSTATUS SendBreak(UsbCableExtension* ext, UCHAR interfaceNumber, USHORT duration);
// Length: in, the buffer size; out, the bytes received (0 on failure).
NTSTATUS GetEncapsulatedResponse(UsbCableExtension* ext, USHORT index, PULONG length, PVOID buffer);
NTSTATUS SetVendorMode(UsbCableExtension* ext, UCHAR mode);
NTSTATUS SendModeList(UsbCableExtension* ext);
NTSTATUS VendorModeOff(UsbCableExtension* ext);
// The halves of the vendor-mode handshake run by StartTransfers and StopTransfers.
NTSTATUS StartVendorMode(UsbCableExtension* ext);
void StopVendorMode(UsbCableExtension* ext);
bool HasVendorModes(const UsbCableExtension* ext);
bool HasCommandChannel(const UsbCableExtension* ext);

// --- transfer loops ------------------------------------------------------------------------------

NTSTATUS StartTransfers(UsbCableExtension* ext);
NTSTATUS StopTransfers(UsbCableExtension* ext);
NTSTATUS KickTransmit(UsbCableExtension* ext);
NTSTATUS TransmitStep(UsbCableExtension* ext);
NTSTATUS SendEncapsulatedCommand(UsbCableExtension* ext);
NTSTATUS StartReceive(UsbCableExtension* ext);
void StartInterrupt(UsbCableExtension* ext);
void StopInterrupt(UsbCableExtension* ext);
// Reads one interrupt-pipe notification of length bytes.
void HandleNotification(UsbCableExtension* ext, const UCHAR* data, ULONG length);
// Fetches the answer behind a response-available notification on a work item; false without memory.
bool QueueResponseWorkItem(UsbCableExtension* ext, USHORT index);
NTSTATUS ResetPipe(PDEVICE_OBJECT device, USBD_PIPE_HANDLE pipe);
NTSTATUS AbortPipe(UsbCableExtension* ext, USBD_PIPE_HANDLE pipe);

// --- exported port interface ---------------------------------------------------------------------

extern "C" NTSTATUS WdmExportIoctlFunc(PVOID childDevnode, ULONG code, PortClientCallbacks* callbacks,
                                       ULONG callbacksSize, PortFunctionTable* table, PULONG tableSize);
NTSTATUS OpenPort(UsbCableExtension* ext);
void ClosePort(UsbCableExtension* ext);
// The port gate, taken at passive level around every open and close of the port.
void EnterPortGate(UsbCableExtension* ext);
void LeavePortGate(UsbCableExtension* ext);
BOOLEAN IsPortOpen(UsbCableExtension* ext);
void SetPortOpen(UsbCableExtension* ext, BOOLEAN open);
void TranslateSerialState(UsbCableExtension* ext, UCHAR serialState);
// Brings the device to full power before the port opens: 0xC0000056 when it does not accept requests.
NTSTATUS PowerUpForOpen(UsbCableExtension* ext);
// Asks the power manager for this device state and waits for it; the request's own final status.
NTSTATUS RequestDevicePower(UsbCableExtension* ext, DEVICE_POWER_STATE state);

// --- child device node (Windows 98/Me) -----------------------------------------------------------

// Creates the child node that carries the COM port, once; its result is informative only.
NTSTATUS CreateChildDevnode(UsbCableExtension* ext, PDEVICE_OBJECT physicalDevice);
// The first node, depth first from the root, whose "Driver" value begins with driverKey.
NTSTATUS FindOwnDevnode(UsbCableExtension* ext, const char* driverKey, ULONG driverKeyLength);
// The child's hardware id into buffer (at least 257 characters); 0xC000009A when there is none.
NTSTATUS BuildChildHardwareId(UsbCableExtension* ext, char* buffer, ULONG bufferLength);
// used[n] is set for every COMn that a node's "PortName" holds, n below 256.
void CollectUsedComPorts(BOOLEAN used[256]);
NTSTATUS WriteChildValues(UsbCableExtension* ext);
void WriteDeviceDescription(UsbCableExtension* ext);
// Pure readers the child code and the fuzz targets share.
// A hardware id is 1 to 256 characters from 0x20 to 0x7F, none a comma.
bool IsValidChildHardwareId(const char* id, size_t length);
// The number of "COM<digits>" (prefix case as asked); 0 when it is none. More than three digits
// count as 256.
ULONG ParseComNumber(const char* text, size_t length, bool anyCase);
// Whether a "Driver" value begins with the driver key name (compared over the name's length).
bool DriverValueMatches(const char* value, size_t valueLength, const char* driverKey, size_t driverKeyLength);
