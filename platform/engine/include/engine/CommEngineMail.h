/* The communication engine's mail data set: records, callbacks and entry points.
 *
 * Reading, the engine owns each record and everything it points to until the callback
 * returns. Writing, the program owns the records; the engine sets nWritten in each
 * record it stored. Texts are zero-terminated CP932. */
#ifndef VX_ENGINE_COMMENGINEMAIL_H
#define VX_ENGINE_COMMENGINEMAIL_H

#include "engine/CommEngine.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

typedef struct MailPhoneAttachment {
    const char* pszName;     /* file name */
    int32_t nSize;           /* bytes at pData (at 8) */
    const uint8_t* pData;    /* at 12; null: the data travels apart (read by file name) */
} MailPhoneAttachment;

typedef struct MailPhoneRecord {
    int32_t nStatus;         /* status bits of the mail */
    int32_t nReserved1;
    const char* pszFrom;     /* addresses separated by ',' */
    const char* pszTo;       /* at 16 */
    const char* pszCc;       /* at 24 */
    const char* pszBcc;      /* at 32 */
    const char* pszSubject;  /* at 40 */
    const char* pszDate;     /* at 48: "YYYYMMDDThhmmss" or an older form; empty = now */
    const char* pszBody;     /* at 56 */
    int32_t nAttachCount;    /* at 64 */
    const MailPhoneAttachment* pAttach;  /* at 68 */
    int32_t nReserved2;      /* at 76 */
    int32_t nWritten;        /* at 80: set by the engine for each record it stored */
    int32_t nDeliveryReport; /* at 84 */
    int32_t nNewsflash;      /* at 88 */
} MailPhoneRecord;

#pragma pack(pop)

/* 12 and 60 bytes with 4-byte pointers; each pointer takes 8 here. */
CE_STATIC_ASSERT(offsetof(MailPhoneAttachment, nSize) == 8, "attachment layout");
CE_STATIC_ASSERT(offsetof(MailPhoneAttachment, pData) == 12, "attachment layout");
CE_STATIC_ASSERT(sizeof(MailPhoneAttachment) == 20, "attachment size");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pszFrom) == 8, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pszTo) == 16, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pszCc) == 24, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pszBcc) == 32, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pszSubject) == 40, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pszDate) == 48, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pszBody) == 56, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, nAttachCount) == 64, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, pAttach) == 68, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, nReserved2) == 76, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, nWritten) == 80, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, nDeliveryReport) == 84, "mail record layout");
CE_STATIC_ASSERT(offsetof(MailPhoneRecord, nNewsflash) == 88, "mail record layout");
CE_STATIC_ASSERT(sizeof(MailPhoneRecord) == 92, "mail record size");

/* Offsets of the mail capability record (CE_MlGetPhoneInfo); 32-bit values. */
enum {
    CE_ML_INOUT_TOGETHER = 36,
    CE_ML_OUTBOX_MAX_GET = 40,     /* out-box group: 40-60 */
    CE_ML_INBOX_MAX_GET = 72,      /* in-box group: 72-92 */
    CE_ML_MAX_EMAIL_ADDR = 104,    /* address and text limits: 104-136 */
    CE_ML_SEPARATE_ATTACH = 136,
    CE_ML_MAX_SMS_ADDR = 152,
    CE_ML_MAX_SMS_BODY = 156,
    CE_ML_INFO_SIZE = 160
};

typedef void (*CE_MlRecordProc)(const MailPhoneRecord* record, void* user);
typedef void (*CE_MlProgressProc)(int32_t done, int32_t total, void* user);

/* "CE_MlGetOutBox", "CE_MlGetInBox": one call of proc per mail of the box. */
typedef int32_t (*CE_MlGetBox_t)(CE_HANDLE h, CE_MlRecordProc proc, CE_MlProgressProc progress, void* user);
/* "CE_MlSetOutBox", "CE_MlSetInBox": stores count records; sets nWritten of each one stored.
 * putMode 0 saves the mails in the phone, 1 sends them as text messages through the message
 * centre whose number centerNumber holds (zero-terminated; null in mode 0). reserved is 0. */
typedef int32_t (*CE_MlSetBox_t)(CE_HANDLE h, uint8_t putMode, int32_t count, MailPhoneRecord* records,
                                 const char* centerNumber, int32_t reserved);
/* "CE_MlEraseInBox" */
typedef int32_t (*CE_MlEraseInBox_t)(CE_HANDLE h);
/* "CE_MlConvertFromPhoneFormat": one call of proc per mail held in data. */
typedef int32_t (*CE_MlConvertFromPhoneFormat_t)(CE_HANDLE h, int32_t deviceType, const CE_PhoneFormatData* data,
                                                 CE_MlRecordProc proc, void* user);
/* "CE_MlConvertToPhoneFormat": hands the phone-format data of count records to proc. */
typedef int32_t (*CE_MlConvertToPhoneFormat_t)(CE_HANDLE h, int32_t deviceType, int32_t count,
                                               const MailPhoneRecord* records, CE_PutToStorageProc proc,
                                               void* user);

#ifdef __cplusplus
}
#endif

#endif
