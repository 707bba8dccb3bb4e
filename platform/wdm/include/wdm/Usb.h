/*
 * Describes USB traffic in two layers: packed structures that overlay descriptor bytes as a device
 * sends them, and request blocks that a driver fills and submits to the bus. A driver fetches a
 * configuration descriptor, finds interfaces in it with the parsers, lists them for
 * USBD_CreateConfigurationRequestEx and submits the resulting block. The pipe handles from the
 * selected interfaces then go into transfer, abort and reset requests.
 */
#pragma once
// USB descriptors, request blocks (URBs) and the configuration helpers and parsers.

#include "wdm/Io.h"

#pragma pack(push, 1)
// The two bytes that the descriptors below also start with, so a walker can read any of them
// through this type before it knows which one it has. Adding bLength leads to the next: a
// configuration descriptor at offset 0 puts the first interface at 9 and, if an endpoint follows
// directly, that one at 18.
struct USB_COMMON_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
};
struct USB_DEVICE_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    USHORT bcdUSB;
    UCHAR bDeviceClass;
    UCHAR bDeviceSubClass;
    UCHAR bDeviceProtocol;
    UCHAR bMaxPacketSize0;
    USHORT idVendor;
    USHORT idProduct;
    USHORT bcdDevice;
    UCHAR iManufacturer;
    UCHAR iProduct;
    UCHAR iSerialNumber;
    UCHAR bNumConfigurations;
};
struct USB_CONFIGURATION_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    // Covers this descriptor and everything that follows it in the set. One interface with two
    // endpoints gives 9 + 9 + 2 * 7 = 32, so reading sizeof(USB_CONFIGURATION_DESCRIPTOR) bytes
    // first tells how large a buffer the full set needs.
    USHORT wTotalLength;
    UCHAR bNumInterfaces;
    UCHAR bConfigurationValue;
    UCHAR iConfiguration;
    UCHAR bmAttributes;
    UCHAR MaxPower;
};
struct USB_INTERFACE_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    UCHAR bInterfaceNumber;
    // Descriptors with the same bInterfaceNumber and different values here are alternatives for
    // one interface, so the number alone does not identify a descriptor.
    UCHAR bAlternateSetting;
    UCHAR bNumEndpoints;
    UCHAR bInterfaceClass;
    UCHAR bInterfaceSubClass;
    UCHAR bInterfaceProtocol;
    UCHAR iInterface;
};
struct USB_ENDPOINT_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    // Direction in the top bit, endpoint number in the low four: 0x82 is IN endpoint 2, and 0x02
    // is a different endpoint, OUT 2.
    UCHAR bEndpointAddress;
    UCHAR bmAttributes;
    USHORT wMaxPacketSize;
    UCHAR bInterval;
};
#pragma pack(pop)
// These sizes hold because of the packing: with natural alignment the configuration descriptor
// would grow to 10 bytes and the endpoint descriptor to 8, and a cast onto device bytes would step
// wrongly. Packing also drops the alignment to 1, so a descriptor may start at an odd offset.
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18);
static_assert(sizeof(USB_CONFIGURATION_DESCRIPTOR) == 9);
static_assert(sizeof(USB_INTERFACE_DESCRIPTOR) == 9);
static_assert(sizeof(USB_ENDPOINT_DESCRIPTOR) == 7);

using PUSB_COMMON_DESCRIPTOR = USB_COMMON_DESCRIPTOR*;
using PUSB_DEVICE_DESCRIPTOR = USB_DEVICE_DESCRIPTOR*;
using PUSB_CONFIGURATION_DESCRIPTOR = USB_CONFIGURATION_DESCRIPTOR*;
using PUSB_INTERFACE_DESCRIPTOR = USB_INTERFACE_DESCRIPTOR*;
using PUSB_ENDPOINT_DESCRIPTOR = USB_ENDPOINT_DESCRIPTOR*;

constexpr UCHAR USB_DEVICE_DESCRIPTOR_TYPE = 1;
constexpr UCHAR USB_CONFIGURATION_DESCRIPTOR_TYPE = 2;
constexpr UCHAR USB_STRING_DESCRIPTOR_TYPE = 3;
constexpr UCHAR USB_INTERFACE_DESCRIPTOR_TYPE = 4;
constexpr UCHAR USB_ENDPOINT_DESCRIPTOR_TYPE = 5;
constexpr UCHAR USB_ENDPOINT_DIRECTION_MASK = 0x80;
// Apply to bmAttributes before comparing with the type constants, since the higher bits can carry
// other attributes.
constexpr UCHAR USB_ENDPOINT_TYPE_MASK = 0x03;
constexpr UCHAR USB_ENDPOINT_TYPE_BULK = 0x02;
constexpr UCHAR USB_ENDPOINT_TYPE_INTERRUPT = 0x03;

constexpr bool USB_ENDPOINT_DIRECTION_IN(UCHAR address) { return (address & USB_ENDPOINT_DIRECTION_MASK) != 0; }

constexpr ULONG IOCTL_INTERNAL_USB_SUBMIT_URB = 0x00220003;

// Highest number of pipes one interface can carry (15 IN and 15 OUT endpoints).
constexpr ULONG USBD_MAX_PIPES = 30;

// The values equal the two type bits of an endpoint's bmAttributes, bulk being 2 and interrupt 3
// in both, so the order must stay.
enum USBD_PIPE_TYPE : LONG {
    UsbdPipeTypeControl = 0,
    UsbdPipeTypeIsochronous,
    UsbdPipeTypeBulk,
    UsbdPipeTypeInterrupt
};
using USBD_PIPE_HANDLE = PVOID;
using USBD_CONFIGURATION_HANDLE = PVOID;
using USBD_INTERFACE_HANDLE = PVOID;
using USBD_STATUS = LONG;

// A separate code space from NTSTATUS, though both are LONG and the compiler will not catch a
// mix-up: an invalid parameter is 0x80000300 here and 0xC000000D there. These values belong in the
// Status field of the request header.
constexpr USBD_STATUS USBD_STATUS_SUCCESS = 0;
constexpr USBD_STATUS USBD_STATUS_STALL_PID = static_cast<USBD_STATUS>(0xC0000004u);
constexpr USBD_STATUS USBD_STATUS_DEV_NOT_RESPONDING = static_cast<USBD_STATUS>(0xC0000005u);
constexpr USBD_STATUS USBD_STATUS_INVALID_CONFIGURATION_DESCRIPTOR = static_cast<USBD_STATUS>(0xC0000F00u);
constexpr USBD_STATUS USBD_STATUS_CANCELED = static_cast<USBD_STATUS>(0xC0010000u);
constexpr USBD_STATUS USBD_STATUS_DEVICE_GONE = static_cast<USBD_STATUS>(0xC0007000u);
constexpr USBD_STATUS USBD_STATUS_INVALID_PARAMETER = static_cast<USBD_STATUS>(0x80000300u);

struct USBD_PIPE_INFORMATION {
    USHORT MaximumPacketSize;
    UCHAR EndpointAddress;
    UCHAR Interval;
    USBD_PIPE_TYPE PipeType;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG MaximumTransferSize;
    ULONG PipeFlags;
};
using PUSBD_PIPE_INFORMATION = USBD_PIPE_INFORMATION*;

// One interface of a select request; the stand-in keeps room for every pipe an interface can have.
struct USBD_INTERFACE_INFORMATION {
    USHORT Length;
    UCHAR InterfaceNumber;
    UCHAR AlternateSetting;
    UCHAR Class;
    UCHAR SubClass;
    UCHAR Protocol;
    UCHAR Reserved;
    USBD_INTERFACE_HANDLE InterfaceHandle;
    // Bounds the valid part of Pipes; the array has its full 30 entries regardless, so loops must
    // stop at this count.
    ULONG NumberOfPipes;
    USBD_PIPE_INFORMATION Pipes[USBD_MAX_PIPES];
};
using PUSBD_INTERFACE_INFORMATION = USBD_INTERFACE_INFORMATION*;

// An array of these needs one entry more than there are interfaces, for the terminator: two
// interfaces take three entries.
struct USBD_INTERFACE_LIST_ENTRY {
    PUSB_INTERFACE_DESCRIPTOR InterfaceDescriptor;  // null ends the list
    PUSBD_INTERFACE_INFORMATION Interface;          // filled by USBD_CreateConfigurationRequestEx
};
using PUSBD_INTERFACE_LIST_ENTRY = USBD_INTERFACE_LIST_ENTRY*;

constexpr USHORT URB_FUNCTION_SELECT_CONFIGURATION = 0x0000;
constexpr USHORT URB_FUNCTION_SELECT_INTERFACE = 0x0001;
constexpr USHORT URB_FUNCTION_ABORT_PIPE = 0x0002;
constexpr USHORT URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER = 0x0009;
constexpr USHORT URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE = 0x000B;
constexpr USHORT URB_FUNCTION_VENDOR_INTERFACE = 0x0018;
constexpr USHORT URB_FUNCTION_CLASS_INTERFACE = 0x001B;
constexpr USHORT URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL = 0x001E;

// Flag bits for TransferFlags, combined with OR: an IN transfer that accepts less data than asked
// for uses 0x03.
constexpr ULONG USBD_TRANSFER_DIRECTION_IN = 0x01;
constexpr ULONG USBD_SHORT_TRANSFER_OK = 0x02;

// Sits first in the request structures below, so Function and Status are at the same offset
// whichever kind of request a block holds.
struct _URB_HEADER {
    USHORT Length;
    USHORT Function;
    USBD_STATUS Status;
    PVOID UsbdDeviceHandle;
    ULONG UsbdFlags;
};

struct _URB_SELECT_CONFIGURATION {
    _URB_HEADER Hdr;
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor;  // null un-configures the device
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    ULONG NumberOfInterfaces;
    PUSBD_INTERFACE_INFORMATION Interfaces;  // array following the request block
};

struct _URB_SELECT_INTERFACE {
    _URB_HEADER Hdr;
    USBD_CONFIGURATION_HANDLE ConfigurationHandle;
    USBD_INTERFACE_INFORMATION Interface;
};

struct _URB_PIPE_REQUEST {
    _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
};

struct _URB_CONTROL_DESCRIPTOR_REQUEST {
    _URB_HEADER Hdr;
    ULONG TransferBufferLength;  // bytes asked; on return the bytes received
    PVOID TransferBuffer;
    UCHAR Index;
    UCHAR DescriptorType;
    USHORT LanguageId;
};

struct _URB_BULK_OR_INTERRUPT_TRANSFER {
    _URB_HEADER Hdr;
    USBD_PIPE_HANDLE PipeHandle;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
};

// Function in the header chooses between a class and a vendor request; Request, Value and Index
// supply the bRequest, wValue and wIndex of the setup packet.
struct _URB_CONTROL_VENDOR_OR_CLASS_REQUEST {
    _URB_HEADER Hdr;
    ULONG TransferFlags;
    ULONG TransferBufferLength;
    PVOID TransferBuffer;
    UCHAR RequestTypeReservedBits;
    UCHAR Request;
    USHORT Value;
    USHORT Index;
};

// Function tells which member is in use. The union is as large as its biggest member, the
// select-interface request with its embedded pipe array, so even a small pipe request declared as
// a URB takes that much memory.
struct URB {
    union {
        _URB_HEADER UrbHeader;
        _URB_SELECT_CONFIGURATION UrbSelectConfiguration;
        _URB_SELECT_INTERFACE UrbSelectInterface;
        _URB_PIPE_REQUEST UrbPipeRequest;
        _URB_CONTROL_DESCRIPTOR_REQUEST UrbControlDescriptorRequest;
        _URB_BULK_OR_INTERRUPT_TRANSFER UrbBulkOrInterruptTransfer;
        _URB_CONTROL_VENDOR_OR_CLASS_REQUEST UrbControlVendorClassRequest;
    };
};
using PURB = URB*;

// Takes no pipe count because the structure already has room for USBD_MAX_PIPES. With 8-byte
// pointers that is 32 + 24 + 30 * 24 = 776 bytes, well within USHORT.
constexpr USHORT GET_SELECT_INTERFACE_REQUEST_SIZE() { return sizeof(_URB_SELECT_INTERFACE); }

// The builders prepare a block without sending it; submission is a separate step with
// IOCTL_INTERNAL_USB_SUBMIT_URB. Here length is the size of the request structure, while
// transferBufferLength is the size of the data buffer.
void UsbBuildGetDescriptorRequest(PURB urb, USHORT length, UCHAR descriptorType, UCHAR index, USHORT languageId,
                                  PVOID transferBuffer, PVOID transferBufferMdl, ULONG transferBufferLength,
                                  PURB link);
// A null config builds the request that un-configures the device.
void UsbBuildSelectConfigurationRequest(PURB urb, USHORT length, PUSB_CONFIGURATION_DESCRIPTOR config);
void UsbBuildInterruptOrBulkTransferRequest(PURB urb, USHORT length, USBD_PIPE_HANDLE pipe, PVOID buffer,
                                            PVOID mdl, ULONG bufferLength, ULONG flags, PURB link);
// Despite its name it serves class requests too, as function selects URB_FUNCTION_CLASS_INTERFACE
// or URB_FUNCTION_VENDOR_INTERFACE.
void UsbBuildVendorRequest(PURB urb, USHORT function, USHORT length, ULONG flags, UCHAR reservedBits,
                           UCHAR request, USHORT value, USHORT index, PVOID buffer, PVOID mdl,
                           ULONG bufferLength, PURB link);

// Walks the descriptors within config->wTotalLength bytes: stops at a length below 2 and at a
// descriptor that would run past the end; interface descriptors shorter than 9 bytes never match.
// -1 in a search field matches any value.
PUSB_INTERFACE_DESCRIPTOR USBD_ParseConfigurationDescriptorEx(PUSB_CONFIGURATION_DESCRIPTOR config,
                                                              PVOID startPosition, LONG interfaceNumber,
                                                              LONG alternateSetting, LONG interfaceClass,
                                                              LONG interfaceSubClass, LONG interfaceProtocol);
// First descriptor of the type at or after startPosition within totalLength bytes of buffer.
PUSB_COMMON_DESCRIPTOR USBD_ParseDescriptors(PVOID buffer, ULONG totalLength, PVOID startPosition,
                                             LONG descriptorType);
// A select-configuration request for the listed interfaces, from pool; each list entry's
// Interface points into it. Null without memory or for an interface with more than USBD_MAX_PIPES
// endpoints. The caller frees it with ExFreePool.
PURB USBD_CreateConfigurationRequestEx(PUSB_CONFIGURATION_DESCRIPTOR config, PUSBD_INTERFACE_LIST_ENTRY list);
