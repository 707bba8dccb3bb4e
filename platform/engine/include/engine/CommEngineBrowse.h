/* Records and entry points of the phone file browsers: the phone's folders and files
 * ("CE_Wu...") and its ringtone list ("CE_CmReadMelodyData", "CE_CmReadMelody").
 *
 * The program owns every buffer it passes; the engine writes within the counts given here
 * (128 folder records and 128 file entries per folder read, 500 ringtone entries, 32
 * categories). Texts are zero-terminated CP932. Memory held by a ringtone entry's pData
 * belongs to the engine until its next call. */
#ifndef VX_ENGINE_COMMENGINEBROWSE_H
#define VX_ENGINE_COMMENGINEBROWSE_H

#include "engine/CommEngine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CE_WU_MAX_FOLDERS = 128,     /* folder records per read */
    CE_WU_MAX_FILES = 128,       /* file entries per folder */
    CE_CM_MAX_RINGTONES = 500,
    CE_CM_MAX_CATEGORIES = 32,
    CE_CM_RINGTONE_FILE = 1,     /* entry kind: the engine writes the transfer path */
    CE_ERR_BROWSE_RETRY = 802    /* one file could not be fetched; the session goes on */
};

#pragma pack(push, 1)

/* One file of a phone folder. */
typedef struct CE_WuFileEntry {
    char szName[128];
    char szTransferPath[256];   /* at 128: where CE_WuReadOneFile writes the file */
    uint32_t nSize;             /* at 384: bytes */
    uint8_t reserved[9];
} CE_WuFileEntry;

/* One phone folder. */
typedef struct CE_WuFolder {
    char szName[64];
    uint8_t reserved1[32];
    char szPath[64];            /* at 96 */
    uint8_t reserved2[192];
    CE_WuFileEntry* pFiles;     /* at 352: the folder's file entries */
    uint32_t nFiles;            /* at 360 */
    uint8_t reserved3[4];
} CE_WuFolder;

/* One ringtone. */
typedef struct CE_CmRingtoneEntry {
    uint32_t nCategory;         /* the id of its category */
    uint32_t nKind;             /* at 4: CE_CM_RINGTONE_FILE, else data in memory */
    char szName[256];           /* at 8 */
    char szTransferPath[256];   /* at 264 */
    uint32_t nSize;             /* at 520 */
    const uint8_t* pData;       /* at 524: memory entries after CE_CmReadMelody */
    uint8_t reserved[260];      /* at 532 */
} CE_CmRingtoneEntry;

/* One category of the ringtone list. */
typedef struct CE_CmRingtoneCategory {
    uint32_t nId;
    char szName[64];
} CE_CmRingtoneCategory;

#pragma pack(pop)

CE_STATIC_ASSERT(offsetof(CE_WuFileEntry, szTransferPath) == 128, "file entry layout");
CE_STATIC_ASSERT(offsetof(CE_WuFileEntry, nSize) == 384, "file entry layout");
CE_STATIC_ASSERT(sizeof(CE_WuFileEntry) == 397, "file entry size");
CE_STATIC_ASSERT(offsetof(CE_WuFolder, szPath) == 96, "folder record layout");
CE_STATIC_ASSERT(offsetof(CE_WuFolder, pFiles) == 352, "folder record pointer at 352");
CE_STATIC_ASSERT(offsetof(CE_WuFolder, nFiles) == 360, "folder record count after the pointer");
CE_STATIC_ASSERT(sizeof(CE_WuFolder) == 368, "folder record size");
CE_STATIC_ASSERT(offsetof(CE_CmRingtoneEntry, nKind) == 4, "ringtone entry layout");
CE_STATIC_ASSERT(offsetof(CE_CmRingtoneEntry, szName) == 8, "ringtone entry layout");
CE_STATIC_ASSERT(offsetof(CE_CmRingtoneEntry, szTransferPath) == 264, "ringtone entry layout");
CE_STATIC_ASSERT(offsetof(CE_CmRingtoneEntry, nSize) == 520, "ringtone entry layout");
CE_STATIC_ASSERT(offsetof(CE_CmRingtoneEntry, pData) == 524, "ringtone entry pointer at 524");
CE_STATIC_ASSERT(sizeof(CE_CmRingtoneEntry) == 792, "ringtone entry size");
CE_STATIC_ASSERT(sizeof(CE_CmRingtoneCategory) == 68, "ringtone category size");

/* "CE_WuReadFolderList": the phone's top folders (name and path) into folders[0..127]. */
typedef int32_t (*CE_WuReadFolderList_t)(CE_HANDLE h, CE_WuFolder* folders, int32_t* count);
/* "CE_WuReadOneFolder": lists the folder whose path is in folders[0].szPath: its sub-folders
 * into folders (name and path), its files into files. */
typedef int32_t (*CE_WuReadOneFolder_t)(CE_HANDLE h, CE_WuFolder* folders, int32_t* subFolders, CE_WuFileEntry* files,
                                        int32_t* fileCount);
/* "CE_WuReadOneFile": writes file entry index of folder to its transfer path. */
typedef int32_t (*CE_WuReadOneFile_t)(CE_HANDLE h, CE_WuFolder folder, int32_t index);
/* "CE_CmReadMelodyData": the ringtone list, its categories, and whether the names are MIDI
 * files given without their ".mid". */
typedef int32_t (*CE_CmReadMelodyData_t)(CE_HANDLE h, CE_CmRingtoneEntry* entries, int32_t* count,
                                         CE_CmRingtoneCategory* categories, int32_t* categoryCount,
                                         int32_t* midiWithoutExtension);
/* "CE_CmReadMelody": fetches entry index: a file kind into its transfer path, otherwise
 * pData and nSize. */
typedef int32_t (*CE_CmReadMelody_t)(CE_HANDLE h, CE_CmRingtoneEntry* entries, int32_t index);

#ifdef __cplusplus
}
#endif

#endif
