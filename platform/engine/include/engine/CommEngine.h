/* The communication engine's C interface: records, callbacks and entry points.
 *
 * An engine is a shared module, one per phone model, loaded at run time. Records are
 * byte-packed; a pointer field takes its native 8 bytes. Integers are little-endian,
 * texts zero-terminated in the system code page (CP932).
 *
 * Every entry point takes the engine handle first and returns non-zero on success;
 * after a failure CE_GetLastError gives the reason. Memory handed to the engine stays
 * the caller's; memory the engine hands to a callback is the engine's and is only valid
 * until the callback returns. */
#ifndef VX_ENGINE_COMMENGINE_H
#define VX_ENGINE_COMMENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define CE_STATIC_ASSERT(c, m) static_assert(c, m)
extern "C" {
#else
#define CE_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

typedef void* CE_HANDLE;

/* Connection device types. */
enum {
    CE_DEVICE_CABLE = 0,
    CE_DEVICE_IRDA = 1,
    CE_DEVICE_MEMORY_CARD = 2,
    CE_DEVICE_INTERNET = 3,
    CE_DEVICE_MAIL = 4,
    CE_DEVICE_MANUAL = 5,
    CE_DEVICE_BLUETOOTH = 6,
    CE_DEVICE_COUNT = 7
};

/* Error codes. 5 and 17 have fixed meanings for the programs; the rest are ours. */
enum {
    CE_ERR_NONE = 0,
    CE_ERR_UNKNOWN = 1,          /* a step failed and nobody said why */
    CE_ERR_CANCELLED = 5,        /* the user declined or cancelled */
    CE_ERR_NO_PHONE_INFO = 17,   /* no capability data for that device */
    CE_ERR_LOAD_FAILED = 100,    /* the module is missing or cannot be loaded */
    CE_ERR_NO_ENTRY = 101,       /* the module lacks a required entry point */
    CE_ERR_NOT_OPEN = 102,       /* the phone is not connected */
    CE_ERR_BAD_ARGUMENT = 103,
    CE_ERR_IO = 104,             /* the phone's store could not be read or written */
    CE_ERR_NOT_FOUND = 105,      /* no such data on the phone */
    CE_ERR_DEVICE = 106,         /* the connection device is not usable */
    CE_ERR_TOO_LARGE = 107       /* a piece is larger than the phone's format holds; nothing of it was sent */
};

#pragma pack(push, 1)

/* Handed to CE_Create: which phone the engine serves. Filled by the class library. */
typedef struct CE_CommEnginePhone {
    int32_t nSize;          /* sizeof(CE_CommEnginePhone) */
    int32_t nPhoneId;       /* model id of the phone-model table */
    int32_t nToolId;        /* program asking: 0 user strings, 3 mail, 5 calendar, 6 image, 7 ringtone */
    char szModelKey[64];    /* model key, zero-terminated */
} CE_CommEnginePhone;

/* Handed to CE_Open and CE_Close: how the phone is reached. */
typedef struct CE_CommEngineEnv {
    int32_t nSize;          /* sizeof(CE_CommEngineEnv) */
    int32_t nDeviceType;    /* CE_DEVICE_* */
    int32_t nComPort;       /* serial port number, -1 none */
    int32_t nBtComPort;     /* Bluetooth serial port number, -1 none */
    char szBtAddress[32];   /* Bluetooth device address, zero-terminated */
    int32_t nStatus;        /* set by CE_Close: 0 clean, else an error code */
} CE_CommEngineEnv;

/* Common head of every capability record; a data set's part follows it, and nSize
 * covers head and part. Readers never read past nSize. */
typedef struct CE_PhoneInfoBase {
    int32_t nSize;          /* bytes of the whole record */
    int32_t nDeviceType;
    int32_t nPhoneId;
    int32_t nToolId;
    int32_t nFileFlags;     /* 0 none, 1 the phone lists its files, 2 it stores data as named files */
    int32_t nVersion;
    int32_t nReserved[3];
} CE_PhoneInfoBase;

/* Phone-format text or bytes. A program building one zeroes everything else. */
typedef struct CE_PhoneFormatData {
    int32_t nKind;          /* 0 bytes, 1 text */
    char szName[260];       /* name the engine suggests for storing the data, may be empty */
    uint8_t reserved[273];
    const uint8_t* pData;   /* at 537 */
    int32_t nCount;         /* at 545; for text including the terminating zero */
} CE_PhoneFormatData;

/* One file on the phone, for the named-file entry points. */
typedef struct CE_PhoneFile {
    int32_t nSize;          /* sizeof(CE_PhoneFile) */
    char szName[268];       /* file name, zero-terminated */
    int32_t nDataLen;       /* bytes at pData */
    uint8_t* pData;         /* at 276 */
} CE_PhoneFile;

#pragma pack(pop)

CE_STATIC_ASSERT(offsetof(CE_CommEnginePhone, szModelKey) == 12, "phone record layout");
CE_STATIC_ASSERT(sizeof(CE_CommEnginePhone) == 76, "phone record size");
CE_STATIC_ASSERT(offsetof(CE_CommEngineEnv, szBtAddress) == 16, "env record layout");
CE_STATIC_ASSERT(offsetof(CE_CommEngineEnv, nStatus) == 48, "env record layout");
CE_STATIC_ASSERT(sizeof(CE_CommEngineEnv) == 52, "env record size");
CE_STATIC_ASSERT(offsetof(CE_PhoneInfoBase, nFileFlags) == 16, "info head layout");
CE_STATIC_ASSERT(sizeof(CE_PhoneInfoBase) == 36, "info head is nine 32-bit words");
CE_STATIC_ASSERT(offsetof(CE_PhoneFormatData, szName) == 4, "format data layout");
CE_STATIC_ASSERT(offsetof(CE_PhoneFormatData, pData) == 537, "format data pointer at 537");
CE_STATIC_ASSERT(offsetof(CE_PhoneFormatData, nCount) == 545, "format data count after the 8-byte pointer");
CE_STATIC_ASSERT(sizeof(CE_PhoneFormatData) == 549, "format data size");
CE_STATIC_ASSERT(offsetof(CE_PhoneFile, nDataLen) == 272, "file record layout");
CE_STATIC_ASSERT(offsetof(CE_PhoneFile, pData) == 276, "file record pointer at 276");
CE_STATIC_ASSERT(sizeof(CE_PhoneFile) == 284, "file record size");

/* Callbacks. user is the pointer the caller handed to the entry point. */
typedef void (*CE_PhoneInfoProc)(const CE_PhoneInfoBase* info, void* user);
/* Receives one piece of converted phone-format data; returns 0 to stop. */
typedef int32_t (*CE_PutToStorageProc)(const CE_PhoneFormatData* data, void* user);
typedef void (*CE_FileNameProc)(const char* name, void* user);
/* Reading files: one call per file found. */
typedef void (*CE_FileDataProc)(const CE_PhoneFile* file, void* user);
/* Writing files: first called with pData null to learn nDataLen, then with pData pointing
 * to nDataLen bytes to fill. */
typedef void (*CE_FileFillProc)(CE_PhoneFile* file, void* user);

/* Generic entry points every engine exports, with the name each is bound by. */
typedef CE_HANDLE (*CE_Create_t)(const CE_CommEnginePhone* phone, int32_t* error);   /* "CE_Create" */
typedef void (*CE_Destroy_t)(CE_HANDLE h);                                          /* "CE_Destroy" */
typedef int32_t (*CE_Open_t)(CE_HANDLE h, const CE_CommEngineEnv* env);             /* "CE_Open" */
typedef int32_t (*CE_Close_t)(CE_HANDLE h, CE_CommEngineEnv* env);                  /* "CE_Close" */
typedef int32_t (*CE_Restart_t)(CE_HANDLE h);                                       /* "CE_Restart" */
typedef int32_t (*CE_GetLastError_t)(CE_HANDLE h);                                  /* "CE_GetLastError" */
/* Optional: a module may withdraw names it exports for a given phone (0: treat as missing). */
typedef int32_t (*CE_HasEntry_t)(const CE_CommEnginePhone* phone, const char* name); /* "CE_HasEntry" */

/* Capability query of a data set: "CE_CmGetPhoneInfo", "CE_MlGetPhoneInfo", "CE_UsGetPhoneInfo",
 * "CE_SdGetPhoneInfo", "CE_WuGetPhoneInfo". Calls proc once with the record, before returning.
 * Fails with CE_ERR_NO_PHONE_INFO when there is no data for the device. */
typedef int32_t (*CE_GetPhoneInfo_t)(CE_HANDLE h, int32_t deviceType, CE_PhoneInfoProc proc, void* user);

/* Named files on the phone. */
typedef int32_t (*CE_GetFileList_t)(CE_HANDLE h, CE_FileNameProc proc, void* user);      /* "CE_FlGetFileList" */
typedef int32_t (*CE_ReadFiles_t)(CE_HANDLE h, int32_t count, const char* const* names,
                                  CE_FileDataProc proc, void* user);                     /* "CE_FlReadFiles" */
typedef int32_t (*CE_WriteFiles_t)(CE_HANDLE h, int32_t count, const char* const* names,
                                   CE_FileFillProc proc, void* user);                    /* "CE_FlWriteFiles" */

#ifdef __cplusplus
}
#endif

#endif
