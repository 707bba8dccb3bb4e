/* The communication engine's melody data set ("CE_Cm..."): the melody record, the
 * ringtone capability offsets and the entry points.
 *
 * Writing, the program owns the record and the bytes it points to. Reading, the engine
 * fills the record and owns the bytes until its next call or until it is destroyed; the
 * program copies them at once. Texts are zero-terminated CP932. */
#ifndef VX_ENGINE_COMMENGINEMELODY_H
#define VX_ENGINE_COMMENGINEMELODY_H

#include "engine/CommEngine.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

typedef struct MelodyRecord {
    int32_t nReserved;      /* 0 when written */
    int32_t nFormat;        /* a melody format, or 3000 for key-press notes */
    char szTitle[256];      /* at 8 */
    char szArtist[256];     /* at 264 */
    int32_t nDataSize;      /* at 520: bytes at pData */
    uint8_t* pData;         /* at 524 */
    uint8_t zero[260];      /* at 532 */
} MelodyRecord;

#pragma pack(pop)

/* 788 bytes with a 4-byte pointer; the pointer takes 8 here. */
CE_STATIC_ASSERT(offsetof(MelodyRecord, nFormat) == 4, "melody record layout");
CE_STATIC_ASSERT(offsetof(MelodyRecord, szTitle) == 8, "melody record layout");
CE_STATIC_ASSERT(offsetof(MelodyRecord, szArtist) == 264, "melody record layout");
CE_STATIC_ASSERT(offsetof(MelodyRecord, nDataSize) == 520, "melody record layout");
CE_STATIC_ASSERT(offsetof(MelodyRecord, pData) == 524, "melody record pointer at 524");
CE_STATIC_ASSERT(offsetof(MelodyRecord, zero) == 532, "melody record zero area after the pointer");
CE_STATIC_ASSERT(sizeof(MelodyRecord) == 792, "melody record size");

/* Byte offsets of the ringtone capability record (CE_CmGetPhoneInfo); 32-bit values.
 * TopNote and BottomNote are semitones from middle C. */
enum {
    CE_CM_CAN_SET = 36,
    CE_CM_CAN_GET = 40,
    CE_CM_CAN_DELETE = 44,
    CE_CM_MP3_SUPPORT = 48,
    CE_CM_MMF_SUPPORT = 52,
    CE_CM_MIDI_SUPPORT = 56,
    CE_CM_3GP_SUPPORT = 60,
    CE_CM_3G2I_SUPPORT = 64,
    CE_CM_MP4_SUPPORT = 68,
    CE_CM_CAN_CONVERT_TO = 76,
    CE_CM_CAN_CONVERT_FROM = 80,
    CE_CM_MELODY_FORMAT = 84,
    CE_CM_START_INDEX = 88,
    CE_CM_NUM_INDICES = 92,
    CE_CM_MAX_ARTIST_LEN = 100,
    CE_CM_MAX_TITLE_LEN = 104,
    CE_CM_MAX_DATA_SIZE = 108,
    CE_CM_DURATIONS = 112,        /* [17] */
    CE_CM_IX_DEF_DURATION = 180,
    CE_CM_TOP_NOTE = 184,
    CE_CM_BOTTOM_NOTE = 188,
    CE_CM_NUM_INSTRUMENTS = 192,
    CE_CM_INSTRUMENTS = 196,      /* [128] */
    CE_CM_MAPPED_INST_YN = 708,
    CE_CM_MAPPED_INST = 712,      /* [128] */
    CE_CM_NUM_SUB_TRACKS = 1228,
    CE_CM_NUM_TEMPOS = 1232,
    CE_CM_IX_DEF_TEMPO = 1236,
    CE_CM_TEMPO_LIST = 1240,      /* [32] */
    CE_CM_MAX_NUM_NOTES = 1368,
    CE_CM_TIE_YN = 1372,
    CE_CM_STACCATO_YN = 1376,
    CE_CM_TRACK_VOL_YN = 1380,
    CE_CM_INFO_SIZE = 1384
};

/* Receives converted key-press notes (a format-3000 record). */
typedef void (*CE_CmRecordProc)(const MelodyRecord* record, void* user);

/* "CE_CmGetMelody": fills record with the phone's melody. */
typedef int32_t (*CE_CmGetMelody_t)(CE_HANDLE h, MelodyRecord* record);
/* "CE_CmSetMelody": puts the melody of record into the phone. */
typedef int32_t (*CE_CmSetMelody_t)(CE_HANDLE h, const MelodyRecord* record);
/* "CE_CmEraseAllMelodies": erases every downloadable ringtone. */
typedef int32_t (*CE_CmEraseAllMelodies_t)(CE_HANDLE h);
/* "CE_CmConvertFromPhoneFormat": key-press text to notes, delivered through proc. */
typedef int32_t (*CE_CmConvertFromPhoneFormat_t)(CE_HANDLE h, int32_t deviceType, const CE_PhoneFormatData* data,
                                                 CE_CmRecordProc proc, void* user);
/* "CE_CmConvertToPhoneFormat": notes to key-press text, delivered through proc. */
typedef int32_t (*CE_CmConvertToPhoneFormat_t)(CE_HANDLE h, int32_t deviceType, const MelodyRecord* record,
                                               CE_PutToStorageProc proc, void* user);
/* "CE_CmSetMotorolaType": selects the key-press output type. */
typedef int32_t (*CE_CmSetMotorolaType_t)(CE_HANDLE h, int32_t type);
/* "CE_CmReadMelodyData", "CE_CmReadMelody", "CE_WuReadFolderList", "CE_WuReadOneFolder" and
 * "CE_WuReadOneFile" take records of the phone file browsers; they are bound untyped and cast
 * to their own types by their callers. */
typedef void (*CE_EntryPoint_t)(void);

#ifdef __cplusplus
}
#endif

#endif
