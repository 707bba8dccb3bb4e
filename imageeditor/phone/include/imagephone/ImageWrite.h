#pragma once
// The pieces of writing an image to the phone that need no window: the format choice and
// its depth rule, the engine's format codes, the name sent to the phone, the phone's raw
// screen data and the engine's image record.

#include "engine/CommEngineImage.h"

#include <cstdint>
#include <string>
#include <vector>

class CLeadBitmap;

// The format choice handed along a write.
struct ImageWriteFormat {
    int formats = 0;          // CImagePhoneInfo::FMT_* offered
    int bitsPixel = 24;       // depth to write
    int formatCode = 0;       // imaging control's file format; 0 none
    int quality = 25;
    std::string extension = ".png";
    int contrast = 0;
    int sharpen = 0;
};

// Takes the chosen format: its extension, and the depth rule of the format (GIF at most
// 8; BMP 1, 4, 8, 16 or 24; PNG the same with quality 0; JPEG 24). false for a code no
// extension belongs to (the format is unchanged then).
bool ApplyWriteFormatChoice(ImageWriteFormat& format, int formatCode, int quality, int contrast, int sharpen);

// Engine format code of an imaging file format: GIF 2 (32 for an animation), BMP 4, JPEG
// 16, PNG 8, any other 0.
int EngineImageFormat(int formatCode, int frames);

// The name an image is sent under: the document's display name (when there is a document)
// or the application's current image name, lower-cased; the default "Velantrix" when both
// are missing. Only ASCII letters, digits and "-_." are kept (others become "_"); at most
// 63 bytes; a last dot after the first character followed by at most four characters is
// cut off with them (not from the default).
std::string PhoneImageName(bool haveDocument, const std::string& displayName, const std::string& currentImageName);

// A file name as sent unchanged otherwise: lower-cased ASCII as above, at most 63 bytes.
std::string PhoneSafeName(const std::string& name);

// A named file's name on the phone: the title made safe as PhoneSafeName does, cut so that
// it and the extension (".png" ...) fit in 63 bytes.
std::string PhoneSafeFileName(const std::string& title, const std::string& extension);

// The file a name chosen in the phone's file name dialog (CP932, as the dialog gives it) is
// written as: its title without folder and extension, made safe (one "_" per character
// that is not kept), with the extension.
std::string PhoneNamedFileName(const std::string& chosen, const std::string& extension);

// The phone's raw screen data of W x H pixels with the image centred in it: mono, one
// byte per pixel, 1 inside the image where not white; otherwise red, green and blue per
// pixel, white outside the image. Empty for a size of 0 or less or beyond the control's
// limits.
std::vector<uint8_t> RawScreenData(const CLeadBitmap& image, int width, int height, bool mono);

// Clears the record and sets its fields; the name is cut to 63 bytes and terminated.
void FillImagePhoneRecord(ImagePhoneRecord& record, int area, const std::string& name, int engineFormat,
                          const std::vector<uint8_t>& data);
