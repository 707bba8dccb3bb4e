#pragma once
// Samples shipped in the program folder's "SimPhone/" stand in, read only, for a model's own
// files while it has none: "<key>.ini" for its "SimPhone.ini", and "<key>/<path>" for the data
// file at <path> of its store (the mail boxes, "<key>/Mail/InBox.dat"). A write always goes to
// the model's own file, so the sample is read until the first write and never after it.

#include <string>

// ProgramFolder()/SimPhone/<relative>
std::string SimSamplePath(const std::string& relative);

// own when it exists or there is no sample, else sample.
std::string SimOwnOrSample(const std::string& own, const std::string& sample);
