// Images written to the simulated phone, kept in the model's "Images" folder as
// "<area>_<name>.<engine format code>", one image per area.
#include "SimPhone.h"

#include "engine/CommEngineImage.h"

#include "core/FileUtil.h"

#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores one image record as a file in the model's data folder, checking the record's fields
// before the disk is touched. The file name carries area and format, so no index is kept and the
// area prefix alone finds what a new image replaces. Failures go through Fail(), which sets
// lastError and returns 0.
constexpr int32_t kMaxImageData = 64 << 20;

}  // namespace

SIM_EXPORT int32_t CE_WuSetImage(CE_HANDLE h, const ImagePhoneRecord* record) {
    SIM_ENTER(h, "CE_WuSetImage");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!record || record->nArea < 0 || record->nDataLen < 0 || record->nDataLen > kMaxImageData ||
        (record->nDataLen > 0 && !record->pData))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const size_t nameLen = strnlen(record->szName, sizeof record->szName);
    if (nameLen == sizeof record->szName)
        return e->Fail(CE_ERR_BAD_ARGUMENT);  // not terminated
    const std::string name(record->szName, nameLen);
    const std::string file = std::to_string(record->nArea) + "_" + name + "." + std::to_string(record->nFormat);
    if (!vxfs::IsSafeFileName(file))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const std::string folder = e->DataSetFolder("Images");
    if (folder.empty())
        return e->Fail(CE_ERR_IO);
    // The area's earlier image goes.
    const std::string prefix = std::to_string(record->nArea) + "_";
    // The underscore ends the number, so area 1 gives "1_", which matches "1_a.3" but not
    // "12_a.3".
    if (DIR* dir = opendir(folder.c_str())) {
        // Names are gathered first and removed after closedir, because deleting during the scan
        // leaves it unspecified whether readdir still returns those entries.
        std::vector<std::string> old;
        while (dirent* d = readdir(dir))
            if (std::strncmp(d->d_name, prefix.c_str(), prefix.size()) == 0)
                old.push_back(d->d_name);
        closedir(dir);
        for (const std::string& o : old)
            std::remove((folder + "/" + o).c_str());
    }
    const std::vector<uint8_t> bytes(record->pData, record->pData + record->nDataLen);
    if (!vxfs::AtomicWriteBytes(folder + "/" + file, bytes))
        return e->Fail(CE_ERR_IO);
    return 1;
}
