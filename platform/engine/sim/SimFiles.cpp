// Named files on the simulated phone, kept in the model's "Files" folder.
#include "SimPhone.h"

#include "core/File.h"
#include "core/FileUtil.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 64 << 20 is 67,108,864 bytes, the limit for one file in both directions. A file of exactly that
// size still passes.
constexpr int32_t kMaxFileData = 64 << 20;
constexpr int32_t kMaxNames = 4096;

// Returns false for a file that can't be opened as well as for one above the limit, so
// CE_FlReadFiles reports both as CE_ERR_NOT_FOUND.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && out.size() <= static_cast<size_t>(kMaxFileData);
}

// Cuts the name to leave room for the zero. Bytes after it are not touched, so callers pass a
// record that is already zeroed.
void SetName(CE_PhoneFile& rec, const std::string& name) {
    size_t n = std::min(name.size(), sizeof rec.szName - 1);
    std::memcpy(rec.szName, name.data(), n);
    rec.szName[n] = 0;
}

} // namespace

SIM_EXPORT int32_t CE_FlGetFileList(CE_HANDLE h, CE_FileNameProc proc, void* user) {
    SIM_ENTER(h, "CE_FlGetFileList");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::string folder = e->DataSetFolder("Files");
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return e->Fail(CE_ERR_IO);
    // Names are collected and the directory closed before the first callback, which allows sorting
    // and keeps the handle from staying open while the caller's code runs.
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (vxfs::IsSafeFileName(name) && vxfs::FileExists(folder + "/" + name))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        proc(n.c_str(), user);
    return 1;
}

SIM_EXPORT int32_t CE_FlReadFiles(CE_HANDLE h, int32_t count, const char* const* names, CE_FileDataProc proc,
                                  void* user) {
    SIM_ENTER(h, "CE_FlReadFiles");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (count < 0 || count > kMaxNames || (count > 0 && !names) || !proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::string folder = e->DataSetFolder("Files");
    if (folder.empty())
        return e->Fail(CE_ERR_IO);
    // Files are handled one by one, so when a later name fails, the callback has already received
    // the earlier ones.
    for (int32_t i = 0; i < count; ++i) {
        if (!names[i] || !vxfs::IsSafeFileName(names[i]))
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        std::vector<uint8_t> data;
        if (!ReadWhole(folder + "/" + names[i], data))
            return e->Fail(CE_ERR_NOT_FOUND);
        CE_PhoneFile rec{};
        rec.nSize = sizeof rec;
        SetName(rec, names[i]);
        rec.nDataLen = static_cast<int32_t>(data.size());
        // Points into a buffer that lives for this one pass of the loop, so the callback must copy
        // what it wants to keep. An empty file gives null and length 0.
        rec.pData = data.empty() ? nullptr : data.data();
        proc(&rec, user);
    }
    return 1;
}

// Calls proc twice for each file: first with pData null to learn the length, then with a buffer of
// exactly that length to fill. A callback that leaves the length at 0 produces an empty file.
SIM_EXPORT int32_t CE_FlWriteFiles(CE_HANDLE h, int32_t count, const char* const* names, CE_FileFillProc proc,
                                   void* user) {
    SIM_ENTER(h, "CE_FlWriteFiles");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (count < 0 || count > kMaxNames || (count > 0 && !names) || !proc)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::string folder = e->DataSetFolder("Files");
    if (folder.empty())
        return e->Fail(CE_ERR_IO);
    for (int32_t i = 0; i < count; ++i) {
        if (!names[i] || !vxfs::IsSafeFileName(names[i]))
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        CE_PhoneFile rec{};
        rec.nSize = sizeof rec;
        SetName(rec, names[i]);
        proc(&rec, user);  // asks for the length
        // Checked before the buffer is allocated, since a negative length cast to size_t would
        // become a huge size.
        if (rec.nDataLen < 0 || rec.nDataLen > kMaxFileData)
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        std::vector<uint8_t> data(static_cast<size_t>(rec.nDataLen));
        rec.pData = data.data();
        // The buffer was sized for this length, so a callback that changes nDataLen while filling
        // is refused and nothing is written for that file.
        int32_t asked = rec.nDataLen;
        proc(&rec, user);  // fills
        rec.pData = nullptr;
        if (rec.nDataLen != asked)
            return e->Fail(CE_ERR_BAD_ARGUMENT);
        // Files written in earlier passes stay in place when a later one fails; the call as a
        // whole is not undone.
        if (!vxfs::AtomicWriteBytes(folder + "/" + names[i], data))
            return e->Fail(CE_ERR_IO);
    }
    return 1;
}
