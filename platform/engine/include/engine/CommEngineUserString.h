#ifndef VX_COMM_ENGINE_USER_STRING_H
#define VX_COMM_ENGINE_USER_STRING_H
/* The phone's user strings (its list of standard phrases): capability record and entry
 * points. The programs bind these entry points but never call them. */

#include "engine/CommEngine.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* Capability record of "CE_UsGetPhoneInfo": the common head, then six values. */
typedef struct CE_UsPhoneInfo {
    CE_PhoneInfoBase head;
    int32_t nRecordNoYN;        /* the phone numbers its strings */
    int32_t nSpecialCharYN;     /* the strings may hold pictographs */
    int32_t nStartRecordNo;     /* number of the first string */
    int32_t nMaxRecordNo;
    int32_t nMaxUserStrLen;     /* bytes */
    int32_t nSortUserStrings;
} CE_UsPhoneInfo;

/* One user string. */
typedef struct CE_UserString {
    int32_t nSize;              /* sizeof(CE_UserString) */
    int32_t nRecordNo;
    char szText[256];           /* CP932, zero-terminated */
} CE_UserString;

#pragma pack(pop)

CE_STATIC_ASSERT(offsetof(CE_UsPhoneInfo, nRecordNoYN) == 36, "user-string values follow the head");
CE_STATIC_ASSERT(offsetof(CE_UsPhoneInfo, nSortUserStrings) == 56, "six 32-bit values");
CE_STATIC_ASSERT(sizeof(CE_UsPhoneInfo) == 60, "user-string record size");
CE_STATIC_ASSERT(sizeof(CE_UserString) == 264, "user string size");

/* Called once per string read; returns 0 to stop. */
typedef int32_t (*CE_UsUserStringProc)(const CE_UserString* string, void* user);

typedef int32_t (*CE_UsGetUserStrings_t)(CE_HANDLE h, CE_UsUserStringProc proc, void* user);  /* "CE_UsGetUserStrings" */
typedef int32_t (*CE_UsSetUserStrings_t)(CE_HANDLE h, int32_t count, const CE_UserString* strings); /* "CE_UsSetUserStrings" */

#ifdef __cplusplus
}
#endif

#endif
