/* The communication engine's image data set: the capability record handed to the callback
 * of "CE_WuGetPhoneInfo". Integers are 32-bit little-endian; the palette holds red, green
 * and blue bytes per entry. */
#ifndef VX_ENGINE_COMMENGINEIMAGE_H
#define VX_ENGINE_COMMENGINEIMAGE_H

#include "engine/CommEngine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CE_WU_MAX_PAL_ENTRIES = 256,
    CE_WU_MAX_IMAGE_AREAS = 32
};

/* Format flags at CE_WU_FORMATS. */
enum {
    CE_WU_FMT_RAW = 1,       /* the phone's own screen format */
    CE_WU_FMT_GIF = 2,
    CE_WU_FMT_BMP = 4,
    CE_WU_FMT_PNG = 8,
    CE_WU_FMT_JPEG = 16,
    CE_WU_FMT_ANIM_GIF = 32
};

#pragma pack(push, 1)

typedef struct CE_WuImageArea {
    int32_t nAreaNo;         /* -1: the area has no number */
    int32_t nRecomWidth;
    int32_t nRecomHeight;
    int32_t nAnimation;
    int32_t nPurpose;
} CE_WuImageArea;

typedef struct CE_WuPhoneInfo {
    CE_PhoneInfoBase head;
    int32_t nCanErase;                          /* at 36 */
    int32_t nCanGet;                            /* at 40 */
    int32_t nCanSet;                            /* at 44 */
    int32_t nBitsPixelDisplay;                  /* at 48 */
    int32_t nDispWidth;                         /* at 52 */
    int32_t nDispHeight;                        /* at 56 */
    int32_t nNumPalEntries;                     /* at 60 */
    uint8_t palette[CE_WU_MAX_PAL_ENTRIES][3];  /* at 64 */
    int32_t nMaxImages;                         /* at 832 */
    int32_t nNumImageAreas;                     /* at 836 */
    CE_WuImageArea areas[CE_WU_MAX_IMAGE_AREAS];/* at 840 */
    int32_t nFormats;                           /* at 1480: CE_WU_FMT_* */
    int32_t nMaxFileNameLen;                    /* at 1484 */
    int32_t nMaxFileSize;                       /* at 1488 */
    int32_t nMaxWidth;                          /* at 1492 */
    int32_t nMaxHeight;                         /* at 1496 */
} CE_WuPhoneInfo;

/* The image handed to "CE_WuSetImage". The caller clears the first 277 bytes before
 * setting the fields; the tail keeps the record that long with the 8-byte pointer. */
typedef struct ImagePhoneRecord {
    int32_t nArea;          /* at 0: image area chosen, 0 for one area or a GIF file */
    char szName[64];        /* at 4: zero-terminated, at most 63 bytes */
    int32_t nFormat;        /* at 68: CE_WU_FMT_* (1 raw, 2 GIF, 32 animated GIF, 4 BMP, 8 PNG, 16 JPEG) */
    int32_t nDataLen;       /* at 72 */
    const uint8_t* pData;   /* at 76 */
    uint8_t reserved[193];  /* at 84, up to 277 */
} ImagePhoneRecord;

#pragma pack(pop)

/* Byte offsets of the record's fields. */
enum {
    CE_WU_CAN_ERASE = 36,
    CE_WU_CAN_GET = 40,
    CE_WU_CAN_SET = 44,
    CE_WU_BITS_PIXEL_DISPLAY = 48,
    CE_WU_DISP_WIDTH = 52,
    CE_WU_DISP_HEIGHT = 56,
    CE_WU_NUM_PAL_ENTRIES = 60,
    CE_WU_PALETTE = 64,
    CE_WU_MAX_IMAGES = 832,
    CE_WU_NUM_IMAGE_AREAS = 836,
    CE_WU_IMAGE_AREAS = 840,
    CE_WU_FORMATS = 1480,
    CE_WU_MAX_FILE_NAME_LEN = 1484,
    CE_WU_MAX_FILE_SIZE = 1488,
    CE_WU_MAX_WIDTH = 1492,
    CE_WU_MAX_HEIGHT = 1496,
    CE_WU_INFO_SIZE = 1500
};

CE_STATIC_ASSERT(sizeof(CE_WuImageArea) == 20, "image area is five 32-bit words");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, nCanErase) == CE_WU_CAN_ERASE, "image record layout");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, nCanSet) == CE_WU_CAN_SET, "image record layout");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, nDispHeight) == CE_WU_DISP_HEIGHT, "image record layout");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, palette) == CE_WU_PALETTE, "image record layout");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, nMaxImages) == CE_WU_MAX_IMAGES, "image record layout");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, areas) == CE_WU_IMAGE_AREAS, "image record layout");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, nFormats) == CE_WU_FORMATS, "image record layout");
CE_STATIC_ASSERT(offsetof(CE_WuPhoneInfo, nMaxHeight) == CE_WU_MAX_HEIGHT, "image record layout");
CE_STATIC_ASSERT(sizeof(CE_WuPhoneInfo) == CE_WU_INFO_SIZE, "image record size");
CE_STATIC_ASSERT(offsetof(ImagePhoneRecord, szName) == 4, "image write record layout");
CE_STATIC_ASSERT(offsetof(ImagePhoneRecord, nFormat) == 68, "image write record layout");
CE_STATIC_ASSERT(offsetof(ImagePhoneRecord, nDataLen) == 72, "image write record layout");
CE_STATIC_ASSERT(offsetof(ImagePhoneRecord, pData) == 76, "image write record pointer at 76");
CE_STATIC_ASSERT(sizeof(ImagePhoneRecord) == 277, "image write record covers the cleared 277 bytes");

/* The image entry points besides "CE_WuGetPhoneInfo" (a CE_GetPhoneInfo_t) are bound
 * untyped: "CE_WuGetImage", "CE_WuSetImage", "CE_WuEraseImage", "CE_WuReadImageData",
 * "CE_WuReadImage", and the browsers of CommEngineBrowse.h. */
typedef void (*CE_WuUntyped_t)(void);
/* "CE_WuSetImage": stores the record's data in its area; non-zero on success. */
typedef int32_t (*CE_WuSetImage_t)(CE_HANDLE h, const ImagePhoneRecord* record);

#ifdef __cplusplus
}
#endif

#endif
