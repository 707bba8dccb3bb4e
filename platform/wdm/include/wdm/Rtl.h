#pragma once
// Counted strings, bounded formatting and the registry calls.

#include "wdm/Io.h"

void RtlInitUnicodeString(PUNICODE_STRING dest, PCWSTR source);

// Bounded printf into cch characters, always terminated when cch > 0.
// Conversions: %ws and %s (16-bit string), %hs and %S (8-bit string), %d, %u, %x, %X with an
// optional 0 flag and width, and %%. STATUS_BUFFER_OVERFLOW when the text was cut,
// STATUS_INVALID_PARAMETER for cch 0 or an unknown conversion.
NTSTATUS RtlStringCchPrintfW(PWSTR dest, size_t cch, PCWSTR format, ...);
NTSTATUS RtlStringCchPrintfA(char* dest, size_t cch, const char* format, ...);

constexpr ULONG OBJ_CASE_INSENSITIVE = 0x00000040;
constexpr ULONG OBJ_KERNEL_HANDLE = 0x00000200;

struct OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
};
using POBJECT_ATTRIBUTES = OBJECT_ATTRIBUTES*;

inline void InitializeObjectAttributes(POBJECT_ATTRIBUTES p, PUNICODE_STRING name, ULONG attributes, HANDLE root,
                                       PVOID securityDescriptor)
{
    p->Length = sizeof(OBJECT_ATTRIBUTES);
    p->RootDirectory = root;
    p->ObjectName = name;
    p->Attributes = attributes;
    p->SecurityDescriptor = securityDescriptor;
    p->SecurityQualityOfService = nullptr;
}

constexpr ACCESS_MASK KEY_READ = 0x00020019;
constexpr ACCESS_MASK KEY_WRITE = 0x00020006;
constexpr ACCESS_MASK KEY_ALL_ACCESS = 0x000F003F;

constexpr ULONG PLUGPLAY_REGKEY_DEVICE = 1;  // the hardware key of a device
constexpr ULONG PLUGPLAY_REGKEY_DRIVER = 2;  // the software key of its driver

constexpr ULONG REG_NONE = 0;
constexpr ULONG REG_SZ = 1;
constexpr ULONG REG_BINARY = 3;
constexpr ULONG REG_DWORD = 4;

NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT device, ULONG keyType, ACCESS_MASK access, PHANDLE key);
NTSTATUS ZwOpenKey(PHANDLE key, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes);
NTSTATUS ZwClose(HANDLE handle);

using PRTL_QUERY_REGISTRY_ROUTINE = NTSTATUS (*)(PWSTR, ULONG, PVOID, ULONG, PVOID, PVOID);

struct RTL_QUERY_REGISTRY_TABLE {
    PRTL_QUERY_REGISTRY_ROUTINE QueryRoutine;
    ULONG Flags;
    PWSTR Name;
    PVOID EntryContext;
    ULONG DefaultType;
    PVOID DefaultData;
    ULONG DefaultLength;
};
using PRTL_QUERY_REGISTRY_TABLE = RTL_QUERY_REGISTRY_TABLE*;

constexpr ULONG RTL_QUERY_REGISTRY_REQUIRED = 0x00000004;
constexpr ULONG RTL_QUERY_REGISTRY_DIRECT = 0x00000020;
constexpr ULONG RTL_QUERY_REGISTRY_TYPECHECK = 0x00000100;
constexpr ULONG RTL_QUERY_REGISTRY_TYPECHECK_SHIFT = 24;
constexpr ULONG RTL_REGISTRY_HANDLE = 0x40000000;

// Only direct queries relative to a handle: a REG_DWORD is stored into the ULONG that EntryContext
// points at; a REG_SZ (type-checked) into the UNICODE_STRING it points at, whose buffer must hold
// it (STATUS_BUFFER_TOO_SMALL). With the type check the value must have the type in DefaultType's
// top byte.
NTSTATUS RtlQueryRegistryValues(ULONG relativeTo, PCWSTR path, PRTL_QUERY_REGISTRY_TABLE table, PVOID context,
                                PVOID environment);
