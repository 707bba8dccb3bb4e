/*
 * Supplies user-visible wording as compile-time C strings; inline gives every source that includes
 * it the same single definition. Some texts are printf-style templates, so the arguments a caller
 * passes must match the placeholders in number, type and order. Others are fragments meant to be
 * joined, and their leading and trailing spaces are part of the result.
 */
#pragma once
// Texts of the image editor's application, frames and view, with their string ids.

namespace screenstr {

// The profile the program's windows and dialogs keep their settings in.
inline constexpr const char* kProfileName = "VxScreen";

inline constexpr const char* kAppTitle = "Image Editor";                         // 57344
inline constexpr const char* kViewOnlyTitle = "Velantrix Tervaline - Image";     // 61467
// Ends in a space after the dash so that a name can be appended directly; the title above is
// complete in itself.
inline constexpr const char* kViewOnlyPrefix = "Velantrix Tervaline - ";         // 61501
inline constexpr const char* kAdminMessage = "You have to have an administrator account to run Velantrix.";  // 61484
// Takes one C string for %s; a std::string has to be passed through c_str().
inline constexpr const char* kNotSupported =
    "The selected phone (%s) is not supported by the Image Editor.\n\nPlease select a different phone.";  // 61485
inline constexpr const char* kCaption = "Image Editor";                          // 61486
inline constexpr const char* kNoImaging =
    "LEADTOOLS is not installed.\nProgram execution environment may be corrupted.\nRetry to set up.";  // 10084
inline constexpr const char* kPhoneNotSet =
    "Unable to set the phone.\nPlease manually set the model in menu bar [Communication][Communication Settings]";  // 10145
inline constexpr const char* kTwainFailed = "TWAIN device cannot be set up.  Please check the connection.";  // 10125
inline constexpr const char* kNotAvailable = "This command is not available yet.";

inline constexpr const char* kUnknownModel = "Unknown Phone Model";  // 10007
inline constexpr const char* kNotConnected = "Not Connected";        // 61502
inline constexpr const char* kBluetooth = "Bluetooth";               // 61503
inline constexpr const char* kNotSupport = "Not Support";            // 10148
// Takes two integers, horizontal first as the label says, so 120 and 160 give "Hor/Vert:120/160".
inline constexpr const char* kHorVert = "Hor/Vert:%d/%d";            // 10035
// The texts from here to kNColour come in pairs that differ only in American or British spelling;
// a change to one belongs in its partner too.
inline constexpr const char* kTrueColor = "True Color";              // 10124
inline constexpr const char* kTrueColour = "True Colour";            // 10144
inline constexpr const char* kHighColor = "High Color";              // 10009
inline constexpr const char* kHighColour = "High Colour";            // 10015
// Takes the number of colours, not the bits per pixel: 256 gives "256-Color".
inline constexpr const char* kNColor = "%d-Color";                   // 10031
inline constexpr const char* kNColour = "%d-Colour";                 // 10034
// The leading space is part of the text; the integer is the zoom factor.
inline constexpr const char* kZoomRatio = " Zoom Ratio:%d Times";    // 10040

inline constexpr const char* kFitPreview = "Fit Preview";            // 10110
inline constexpr const char* kFullScalePreview = "Full Scale Preview";  // 10111
inline constexpr const char* kPrintJob = "Print from %s";            // 10112
inline constexpr const char* kNewData = "New Data";                  // 10101

// A complete message with its own size limit, not to be joined with the head and tail below.
inline constexpr const char* kGifOnly12k =
    "This phone model only supports .GIF file format. Unfortunately, you cannot edit .GIF file using this "
    "program. If you wish to edit a .GIF, please use another program such as Paint from Windows. The file "
    "size must be 12KB or less. To send the .GIF file to the phone, please click [OK] button to continue.\n";  // 61493
// Breaks off after "no larger than " with a trailing space; one of the three size texts and then
// kGifOnlyTail complete the sentence.
inline constexpr const char* kGifOnlyHead =
    "Velantrix Image Editor only supports .GIF graphic files for this particular phone.  Unfortunately, you "
    "cannot edit .GIF files from this program.  If you wish to edit a .GIF file, please use another program "
    "such as Paint from your Windows Accessories to edit the file.  Also, please make sure that your .GIF file "
    "is no larger than ";
// Begins with two spaces because the size texts end at their full stop.
inline constexpr const char* kGifOnlyTail =
    "  Click [OK] to select the .GIF file that you would like to upload to your phone.\n";
// This and the next two are the interchangeable middle pieces: each starts with the dimensions and
// ends its sentence, differing in size or in the consequence named.
inline constexpr const char* kGifOnly128Display = "128 X 128 pixels or else the phone may not display entire image.";  // 61494
inline constexpr const char* kGifOnly96Reject = "128 X 96 pixels or else the phone may reject the file.";              // 61495
inline constexpr const char* kGifOnly128Reject = "128 X 128 pixels or else the phone may reject the file.";            // 61496
// Complete in itself, and it explains both [OK] and [Cancel], so the box showing it needs both
// buttons.
inline constexpr const char* kGifUploadOnly =
    "Velantrix Image Editor only supports .GIF graphic files when upload to phone for this particular phone.  "
    "Unfortunately, you cannot edit .GIF files from this program.  If you wish to edit a .GIF file, please use "
    "another program such as Paint from your Windows Accessories to edit the file.  Also, please make sure that "
    "your .GIF file is no larger than 128 X 128 pixels or else the phone may not display entire image.  Click "
    "[OK] to select the .GIF file that you would like to upload to your phone.  Click [Cancel] to return to the "
    "mainframe window, you can download photo from the phone. \n";  // 61497

} // namespace screenstr
