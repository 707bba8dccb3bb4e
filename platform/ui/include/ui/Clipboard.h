#pragma once
// Private clipboard formats: a block of bytes kept under a format name, carried as the MIME
// type "application/x-<name>" so only programs that know the name read it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QString;

// "application/x-<formatName>".
QString VxClipboardMimeType(const std::string& formatName);

// Empties the clipboard and puts block there under formatName; false when there is no
// clipboard (no GUI application).
bool VxSetClipboardBlock(const std::string& formatName, const std::vector<uint8_t>& block);
// Puts block there under formatName beside the formats the clipboard already offers (a
// block already under formatName is replaced); false when there is no clipboard.
bool VxAddClipboardBlock(const std::string& formatName, const std::vector<uint8_t>& block);
// True when the clipboard offers formatName.
bool VxIsClipboardFormatAvailable(const std::string& formatName);
// The block under formatName; nullopt when the clipboard does not offer it or there is none.
// The bytes come from another process: the caller checks them.
std::optional<std::vector<uint8_t>> VxGetClipboardBlock(const std::string& formatName);
