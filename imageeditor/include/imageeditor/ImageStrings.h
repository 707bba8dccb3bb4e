#pragma once
// Texts of the image document with their string ids.

namespace imagestr {

inline constexpr int IDS_CANNOT_REVERSE = 10026;
inline constexpr const char* kCannotReverse =
    "This function cannot be reversed once it is executed.\nWould you like to continue?";
inline constexpr int IDS_SAVE_FAILED = 10056;
inline constexpr const char* kSaveFailed = "Failed to save file.";
inline constexpr int IDS_PATCH_OPEN_FAILED = 10055;
inline constexpr const char* kPatchOpenFailed = "Unable to open file.\nMake sure file is not used.";
inline constexpr int IDS_CANNOT_OPEN = 10030;
inline constexpr const char* kCannotOpen = "Unable to open %s.\nEither file is used or may not exist.";
inline constexpr int IDS_NEW_DATA = 10101;
inline constexpr const char* kNewData = "New Data";
inline constexpr const char* kHorVert = "Hor/Vert:%d/%d";                      // 10035
inline constexpr const char* kBlackWhiteGrey = "Black and White%dGray Scale";  // 10028
inline constexpr const char* kColors = "%d-Color";                            // 10031
inline constexpr const char* kColours = "%d-Colour";                          // 10034
inline constexpr const char* kHighColor = "High Color (%d bit)";              // 10033
inline constexpr const char* kHighColour = "High Colour (%d bit)";            // 10037
inline constexpr const char* kTrueColor = "True Color (%d bit)";              // 10038
inline constexpr const char* kTrueColour = "True Colour (%d bit)";            // 10049

}  // namespace imagestr
