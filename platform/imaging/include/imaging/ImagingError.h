#pragma once
// Result codes of the imaging control. A call that returns a short succeeds with 0;
// every failure is one of the negative codes below.

#include <stdexcept>
#include <string>

enum ImagingResult : short {
    IMG_SUCCESS = 0,
    IMG_ERROR_NO_MEMORY = -1,
    IMG_ERROR_FILE_OPEN = -2,       // file missing, unreadable or not writable
    IMG_ERROR_FILE_FORMAT = -3,     // bytes are no image format the control knows
    IMG_ERROR_FILE_CORRUPT = -4,    // a known format whose data is malformed or cut short
    IMG_ERROR_UNSUPPORTED = -5,     // a valid variant of the format the control does not read
    IMG_ERROR_TOO_LARGE = -6,       // dimensions beyond the control's limits
    IMG_ERROR_INV_PARAMETER = -7,
    IMG_ERROR_NO_BITMAP = -8,       // the call needs a current bitmap
    IMG_ERROR_PAGE_NOT_FOUND = -9,
};

// Raised by failing calls while method errors are enabled, and by the codecs.
class CImagingException : public std::runtime_error {
public:
    CImagingException(short code, const std::string& what)
        : std::runtime_error(what), m_nCode(code) {}
    short m_nCode;
};

[[noreturn]] inline void ThrowImaging(short code, const std::string& what)
{
    throw CImagingException(code, what);
}

// Largest width or height, and largest pixel count of one frame, the control accepts.
inline constexpr int kMaxImageDimension = 32767;
inline constexpr long long kMaxImagePixels = 1LL << 26;
// Largest pixel count of all frames of one image together.
inline constexpr long long kMaxTotalPixels = 1LL << 27;
