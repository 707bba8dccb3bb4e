#pragma once
// Date texts of phone mail and the predecessor's pictograph tags.

#include "vxext/MailTime.h"

#include <string>

// Reads the date layouts of phone mail:
//   "YY/MM/DD hh:mm" (third character not a digit; a year that is not two digits is guessed),
//   "YYYYMMDDThhmmss" (any "T"), and "YYYY??MM??DD?? hh??mm" with two-byte separators.
// An empty text means now. Fields missing from a short text read as 0; a date that does not
// exist gives the current time.
CMailTime ParseMailDate(const std::string& text);

// Replaces "%HEART%", "%TEL  %", "%CLOCK%" and "%CUP  %" with the bytes 0x11 to 0x14;
// returns the new length.
size_t ExpandPictogramTags(std::string& text);
