/*
 * Keeps the melodies of a simulated phone in one archive file per model: signature, version and
 * count, then the melodies with their data. Saving writes the whole list, so adding one melody
 * means loading, appending and saving. A missing file loads as an empty list, while one that
 * cannot be read or parsed makes loading fail.
 */
#include "engine/SimMelodyStore.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"

namespace {

constexpr const char* kMelodySignature = "VxSimMelodies";
constexpr int32_t kMelodyVersion = 1;

} // namespace

std::vector<uint8_t> SimMelodyListBytes(const std::vector<SimMelody>& melodies)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << std::string(kMelodySignature) << kMelodyVersion << int32_t(melodies.size());
        for (const SimMelody& m : melodies) {
            // The data length goes ahead of the raw bytes, since the parser needs it to know where
            // the next melody starts.
            ar << m.format << m.title << m.artist << uint32_t(m.data.size());
            ar.Write(m.data.data(), m.data.size());
        }
    }
    return f.Data();
}

std::vector<SimMelody> ParseSimMelodyList(const uint8_t* data, size_t size)
{
    CMemFile f(data, size);
    CArchive ar(&f, CArchive::load);
    if (ar.ReadString() != kMelodySignature || ar.ReadInt32() != kMelodyVersion)
        ThrowArchiveException(CArchiveException::badSchema, "not a simulated melody list");
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative count");
    std::vector<SimMelody> melodies;
    for (int32_t i = 0; i < count; ++i) {  // each pass reads bytes, so the loop ends with them
        SimMelody m;
        ar >> m.format >> m.title >> m.artist;
        const uint32_t n = ar.ReadUInt32();
        // The length comes from the file, so it is checked, at one byte per item, before ReadBytes
        // is asked for that much.
        ar.CheckCount(n, 1);
        m.data = ar.ReadBytes(n);
        melodies.push_back(std::move(m));
    }
    return melodies;
}

std::string SimMelodyListPath(const std::string& modelKey)
{
    return vxfs::DataFolder() + "/SimPhone/" + modelKey + "/Melodies/Melodies.dat";
}

bool LoadSimMelodies(const std::string& path, std::vector<SimMelody>& melodies)
{
    // Cleared first and assigned after a full parse, so a failed load leaves no partial list.
    melodies.clear();
    if (!vxfs::FileExists(path))
        return true;
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        melodies = ParseSimMelodyList(bytes.data(), bytes.size());
        return true;
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return false;
}

bool SaveSimMelodies(const std::string& path, const std::vector<SimMelody>& melodies)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !vxfs::MakeDirectories(path.substr(0, slash)))
        return false;
    return vxfs::AtomicWriteBytes(path, SimMelodyListBytes(melodies));
}
