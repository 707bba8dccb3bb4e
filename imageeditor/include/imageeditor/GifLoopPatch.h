#pragma once
// The loop count of a saved animated GIF, patched after the save: the low byte of the count in the
// "NETSCAPE2.0" application extension, which must start within the first 1000 bytes.

#include <cstddef>
#include <cstdint>
#include <string>

// Sets the byte 13 after the first "NETSCAPE2.0" (any case) whose offset + 13 is below 1000
// and within the buffer to the count's low 8 bits. 1 when patched or for a null buffer; 0
// when no such text exists (the buffer is unchanged). A negative count (no loop block, see
// CMyLead::SetAnimationLoopCount) changes nothing and gives 1.
int PatchGifLoopCount(uint8_t* buffer, size_t length, int loopCount);

// Patches the saved file, replacing it whole and atomically. 1 on success (also when there is
// nothing to patch); 0 when the file cannot be read or the patched file cannot be written.
int PatchGifFileLoopCount(const std::string& path, int loopCount);
