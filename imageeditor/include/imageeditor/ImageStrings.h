/*
 * Supplies the wording of the image document's messages, questions, title parts and save dialog as
 * compile-time constants. A text that is shown as a message or question has its numeric id
 * declared just above it, and the two are passed together to hooks such as AskYesNo and
 * ShowMessage. Several texts are printf-style formats, so a caller must fill them with arguments
 * of matching number, type and order before showing them.
 */
#pragma once
// Texts of the image document with their string ids.

namespace imagestr {

inline constexpr int IDS_CANNOT_REVERSE = 10026;
inline constexpr const char* kCannotReverse =
    "This function cannot be reversed once it is executed.\nWould you like to continue?";
inline constexpr int IDS_SAVE_FAILED = 10056;
inline constexpr const char* kSaveFailed = "Failed to save file.";
// Belongs to the loop count patch, which runs after the image is written: the saved file already
// exists when this appears.
inline constexpr int IDS_PATCH_OPEN_FAILED = 10055;
inline constexpr const char* kPatchOpenFailed = "Unable to open file.\nMake sure file is not used.";
inline constexpr int IDS_CANNOT_OPEN = 10030;
inline constexpr const char* kCannotOpen = "Unable to open %s.\nEither file is used or may not exist.";
inline constexpr int IDS_NEW_DATA = 10101;
inline constexpr const char* kNewData = "New Data";
inline constexpr const char* kHorVert = "Hor/Vert:%d/%d";                      // 10035
inline constexpr const char* kBlackWhiteGrey = "Black and White%dGray Scale";  // 10028
// The number reads as a count of colors, while the High and True texts take bits: 256 gives
// "256-Color", 16 gives "High Color (16 bit)". Each spelling pair must keep the same conversions,
// since one call may format either.
inline constexpr const char* kColors = "%d-Color";                            // 10031
inline constexpr const char* kColours = "%d-Colour";                          // 10034
inline constexpr const char* kHighColor = "High Color (%d bit)";              // 10033
inline constexpr const char* kHighColour = "High Colour (%d bit)";            // 10037
inline constexpr const char* kTrueColor = "True Color (%d bit)";              // 10038
inline constexpr const char* kTrueColour = "True Colour (%d bit)";            // 10049

inline constexpr int IDS_DEPTH_LOSS = 10000;
inline constexpr const char* kDepthLoss =
    "Saving into this format may cause some loss of color information.\nDo you want to continue?";
inline constexpr int IDS_ANIMATION_LOSS = 10001;
inline constexpr const char* kAnimationLoss =
    "Saving into this format may cause some loss in animation information.\nDo you want to continue?";
// Both arguments are strings: first the depth the format cannot hold, then the one written
// instead.
inline constexpr int IDS_DEPTH_CHANGE = 61459;
inline constexpr const char* kDepthChange = "Unable to use the specified file format with %s.\nIt will be saved as %s.\nContinue?";
// Yes saves here and No closes without saving, unlike the questions above, where Yes accepts a
// loss.
inline constexpr int IDS_SAVE_CHANGED = 10029;
inline constexpr const char* kSaveChanged = "%s has been changed.  Do you want to save?";
inline constexpr const char* kThisFile = "This file";  // 10064
// Contains no dot, so the extension cut of Save As leaves it whole.
inline constexpr const char* kDefaultSaveName = "Velantrix";  // 61461
// Description and pattern alternate between bars, and a double bar ends the list.
inline constexpr const char* kSaveFilter =
    "Bitmap File(*.bmp)|*.bmp|JPEG File(*.jpg)|*.jpg|PNG File(*.png)|*.png|Animation High-Definition Save(*.pcx)|*.pcx||";
inline constexpr int IDS_CLIPBOARD_EMPTY = 10008;
inline constexpr const char* kClipboardEmpty = "Clipboard is empty.";
inline constexpr int IDS_NO_SCANNER = 10002;
inline constexpr const char* kNoScanner = "Unable to find TWAIN device.  Please check the connection.";

// Several texts share this id, so the id alone does not tell which one was shown.
inline constexpr int IDS_IMAGING_ERROR = 20000;
// Whole-picture changes the control refuses, shown under 20000 with the control's reason.
inline constexpr const char* kCannotResize = "Unable to change the image size to %d x %d.";
// The wording differs from the next text only in spelling; both take no arguments.
inline constexpr const char* kCannotReduce = "Unable to reduce the colors of the image.";
inline constexpr const char* kCannotReduceAu = "Unable to reduce the colours of the image.";
// An opened file cut short, shown under 20000 with the reader's account of it.
inline constexpr const char* kOpenedCut = "Only the whole frames of the file were opened.";

}  // namespace imagestr
