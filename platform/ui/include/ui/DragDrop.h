#pragma once
// Drag-and-drop data: a private block under "application/x-<name>" (as on the clipboard),
// dropped files as "text/uri-list" of local files, and CF_TEXT as "text/plain" in UTF-8,
// converted from and to CP932 (pictographs through the private-use characters they map to).
// Everything read here comes from another process: the caller checks it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

void VxSetPrivateBlock(QMimeData& mime, const std::string& formatName, const std::vector<uint8_t>& block);
bool VxHasPrivateBlock(const QMimeData& mime, const std::string& formatName);
// nullopt when the data does not offer formatName.
std::optional<std::vector<uint8_t>> VxGetPrivateBlock(const QMimeData& mime, const std::string& formatName);

// Local paths as the file system names them (bytes, whatever their length).
void VxSetDropFiles(QMimeData& mime, const std::vector<std::string>& paths);
// The local files of the URI list in order; other URLs are left out.
std::vector<std::string> VxGetDropFiles(const QMimeData& mime);

// CP932 text; a NUL ends it. Stored as UTF-8 "text/plain".
void VxSetDropText(QMimeData& mime, const std::string& cp932Text);
// The "text/plain" text up to a NUL, converted to CP932: a character CP932 lacks becomes its
// plain form ("e" for "é", "EUR" for "€"), '?' where it has none (vxtext::FoldToCp932); changed
// (optional) receives how many characters were replaced, for the caller to tell the user.
// nullopt when the data offers no "text/plain".
std::optional<std::string> VxGetDropText(const QMimeData& mime, int* changed = nullptr);
