#pragma once
// The sibling product's archive: a zip file holding the given files under their base names.

#include <span>
#include <string>

class QWidget;

// Asks for the target file (save dialog, extension "zip", overwrite prompt) and writes every
// file of paths into it. The archive is built beside the target and renamed over it at the
// end, so a failure leaves no partial archive. False when cancelled, when paths is empty or
// when a file cannot be read or the archive written.
bool VxuSavePellivar(std::span<const std::string> paths, QWidget* owner);

// The writing alone: the files of paths into a new zip archive at target.
bool VxuWritePellivar(std::span<const std::string> paths, const std::string& target);
