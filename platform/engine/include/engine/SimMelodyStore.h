#pragma once
// The simulated phone's melodies: every melody written to a model, oldest first, in one
// file of the model's store ("Melodies/Melodies.dat").

#include <cstdint>
#include <string>
#include <vector>

struct SimMelody {
    int32_t format = 0;
    std::string title;   // CP932 bytes as written
    std::string artist;
    std::vector<uint8_t> data;

    bool operator==(const SimMelody&) const = default;
};

// Bytes of a melody list. Parsing throws CArchiveException for bytes that are not one.
std::vector<uint8_t> SimMelodyListBytes(const std::vector<SimMelody>& melodies);
std::vector<SimMelody> ParseSimMelodyList(const uint8_t* data, size_t size);

// The list file of a model (DataFolder()/SimPhone/<key>/Melodies/Melodies.dat). A missing
// file is an empty list; false when the file cannot be read or written.
std::string SimMelodyListPath(const std::string& modelKey);
bool LoadSimMelodies(const std::string& path, std::vector<SimMelody>& melodies);
bool SaveSimMelodies(const std::string& path, const std::vector<SimMelody>& melodies);
