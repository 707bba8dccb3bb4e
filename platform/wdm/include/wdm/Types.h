/*
 * Gives driver code the kernel's integer names at exact widths, so that structures keep their
 * field sizes on whatever host compiles them. ULONG and LONG are 32 bits even where the host's
 * long has 64, and WCHAR is a 16-bit unit even where wchar_t is wider. Status codes are signed
 * 32-bit values whose sign carries the verdict, which NT_SUCCESS reads.
 */
#pragma once
// Basic kernel types and status codes, with the kernel's names.

#include <cstddef>
#include <cstdint>

using UCHAR = uint8_t;
using CHAR = char;
using CCHAR = char;
using USHORT = uint16_t;
using SHORT = int16_t;
using ULONG = uint32_t;
using LONG = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using ULONG_PTR = uintptr_t;
using SIZE_T = size_t;
using BOOLEAN = uint8_t;
using KIRQL = UCHAR;
using PKIRQL = KIRQL*;
using PVOID = void*;
using HANDLE = void*;
using PHANDLE = HANDLE*;
using WCHAR = char16_t;
using PWCH = WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PUCHAR = UCHAR*;
using PULONG = ULONG*;
using NTSTATUS = LONG;
using ACCESS_MASK = ULONG;

constexpr BOOLEAN TRUE = 1;
constexpr BOOLEAN FALSE = 0;

struct LARGE_INTEGER {
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

// The top bit decides: STATUS_PENDING (0x00000103) counts as success although the work is
// unfinished, while STATUS_BUFFER_OVERFLOW (0x80000005) is negative and so does not. Code that
// must tell finished from pending has to compare the status itself.
constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;
constexpr NTSTATUS STATUS_PENDING = 0x00000103;
constexpr NTSTATUS STATUS_OBJECT_NAME_EXISTS = 0x40000000;
// From here on the codes have the top bit set and exceed LONG's maximum, so they are written
// unsigned and cast to the negative number with the same bits.
constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = static_cast<NTSTATUS>(0x80000005u);
constexpr NTSTATUS STATUS_DEVICE_BUSY = static_cast<NTSTATUS>(0x80000011u);
constexpr NTSTATUS STATUS_UNSUCCESSFUL = static_cast<NTSTATUS>(0xC0000001u);
constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = static_cast<NTSTATUS>(0xC0000002u);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);
constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = static_cast<NTSTATUS>(0xC000000Eu);
constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = static_cast<NTSTATUS>(0xC0000010u);
constexpr NTSTATUS STATUS_MORE_PROCESSING_REQUIRED = static_cast<NTSTATUS>(0xC0000016u);
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0000023u);
constexpr NTSTATUS STATUS_OBJECT_TYPE_MISMATCH = static_cast<NTSTATUS>(0xC0000024u);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034u);
constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = static_cast<NTSTATUS>(0xC0000035u);
constexpr NTSTATUS STATUS_DELETE_PENDING = static_cast<NTSTATUS>(0xC0000056u);
constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = static_cast<NTSTATUS>(0xC000009Au);
constexpr NTSTATUS STATUS_DEVICE_DATA_ERROR = static_cast<NTSTATUS>(0xC000009Cu);
constexpr NTSTATUS STATUS_DEVICE_NOT_CONNECTED = static_cast<NTSTATUS>(0xC000009Du);
constexpr NTSTATUS STATUS_IO_TIMEOUT = static_cast<NTSTATUS>(0xC00000B5u);
constexpr NTSTATUS STATUS_NOT_SUPPORTED = static_cast<NTSTATUS>(0xC00000BBu);
constexpr NTSTATUS STATUS_CANCELLED = static_cast<NTSTATUS>(0xC0000120u);

// Interrupt request levels the stand-in knows.
constexpr KIRQL PASSIVE_LEVEL = 0;
constexpr KIRQL APC_LEVEL = 1;
constexpr KIRQL DISPATCH_LEVEL = 2;

// A pool tag from four characters, stored so that memory reads them in order.
constexpr ULONG MakePoolTag(const char (&t)[5])
{
    // The bytes go through UCHAR first, because a signed char of 0x80 or above would otherwise
    // spread ones over the higher bytes. "Abcd" gives 0x64636241, which a little-endian machine
    // stores as 41 62 63 64.
    return static_cast<ULONG>(static_cast<UCHAR>(t[0])) | static_cast<ULONG>(static_cast<UCHAR>(t[1])) << 8 |
           static_cast<ULONG>(static_cast<UCHAR>(t[2])) << 16 | static_cast<ULONG>(static_cast<UCHAR>(t[3])) << 24;
}

struct UNICODE_STRING {
    // A three-character text has Length 6, so divide by sizeof(WCHAR) before using it as an index.
    USHORT Length;         // bytes, without a terminator
    USHORT MaximumLength;  // bytes of Buffer
    PWCH Buffer;
};
using PUNICODE_STRING = UNICODE_STRING*;
using PCUNICODE_STRING = const UNICODE_STRING*;

enum KPROCESSOR_MODE : CCHAR { KernelMode = 0, UserMode = 1 };
