// The simulated phone's files and ringtones for the file browsers.
//
// Files: the folder tree under <store>/Wu/; a folder's path is its path below that root,
// parts joined by "/". Ringtones: <store>/Ringtones/<category>/<file>, categories and files
// in name order, category ids from 1. Names and paths in the records are CP932; the store's
// names are UTF-8. [Ringtones] InMemory=1 serves every ringtone from
// memory instead of writing its transfer path; MidiWithoutExtension=1 gives ".mid" names
// without their extension.
#include "SimPhone.h"

#include "engine/CommEngineBrowse.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace simbrowse {

namespace fs = std::filesystem;

// Copies at most size - 1 bytes and zeroes the rest of the field, so the text is always terminated
// and no old bytes stay behind it. With size 8, a ten-byte name keeps its first seven bytes and
// gets one zero. A size of 0 would wrap in size - 1, so callers pass the sizeof of a real array.
void PutText(char* field, size_t size, const std::string& text) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

// strnlen stops at the field's end, so a field filled to its last byte without a zero still reads
// correctly.
std::string GetText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Names in a folder, sorted; folders or files only.
std::vector<std::string> Names(const fs::path& dir, bool folders) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code overload, a folder that is missing or can't be opened gives an end
    // iterator, so the result is an empty list and not an exception.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_directory(ec) == folders && (folders || entry.is_regular_file(ec)))
            out.push_back(cp932::FromUtf8(entry.path().filename().string()));
    // Directory order is unspecified. Sorting the CP932 bytes gives the same order on each call,
    // which the ringtone category ids and list indexes depend on.
    std::sort(out.begin(), out.end());
    return out;
}

// The folder of a phone path below root, or empty when the path leaves it.
fs::path Resolve(const std::string& root, const std::string& path) {
    // Joining an absolute path with operator/ would discard root, so absolute paths are refused
    // first. Any ".." part is refused too, even in "a/../b", which would stay below root. An empty
    // path resolves to root itself.
    fs::path p(cp932::ToUtf8(path));
    if (p.is_absolute())
        return {};
    for (const auto& part : p)
        if (part == "..")
            return {};
    return fs::path(root) / p;
}

// An existing target is replaced, and errors come back as false because the error code overload
// doesn't throw.
bool CopyTo(const fs::path& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

struct SimRingtone {
    uint32_t category;
    std::string categoryName;
    fs::path file;
};

std::vector<SimRingtone> Ringtones(SimEngine& e) {
    std::vector<SimRingtone> out;
    const fs::path root = e.folder + "/Ringtones";
    // Ids count every category folder, including those without files. If the first of two folders
    // is empty, the ringtones of the second still carry id 2, and id 1 appears on no entry.
    uint32_t id = 0;
    for (const std::string& category : Names(root, true)) {
        ++id;
        for (const std::string& name : Names(root / cp932::ToUtf8(category), false))
            out.push_back({id, category, root / cp932::ToUtf8(category) / cp932::ToUtf8(name)});
    }
    return out;
}

} // namespace simbrowse

// Lists only the first level below Wu, where a folder's path equals its name. Deeper levels are
// read one at a time through CE_WuReadOneFolder.
SIM_EXPORT int32_t CE_WuReadFolderList(CE_HANDLE h, CE_WuFolder* folders, int32_t* count) {
    using namespace simbrowse;
    SIM_ENTER(h, "CE_WuReadFolderList");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!folders || !count)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const std::vector<std::string> names = Names(e->folder + "/Wu", true);
    *count = int32_t(std::min<size_t>(names.size(), CE_WU_MAX_FOLDERS));
    for (int32_t i = 0; i < *count; ++i) {
        PutText(folders[i].szName, sizeof folders[i].szName, names[size_t(i)]);
        PutText(folders[i].szPath, sizeof folders[i].szPath, names[size_t(i)]);
    }
    return 1;
}

// The folders array is both input and output: element 0 names the folder to read, and the
// sub-folders found then overwrite the array from element 0.
SIM_EXPORT int32_t CE_WuReadOneFolder(CE_HANDLE h, CE_WuFolder* folders, int32_t* subFolders, CE_WuFileEntry* files,
                                      int32_t* fileCount) {
    using namespace simbrowse;
    SIM_ENTER(h, "CE_WuReadOneFolder");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!folders || !subFolders || !files || !fileCount)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    // Taken as a copy before the loop below clears folders[0], since each sub-folder's path is
    // still built from it. Reading "Pics" with a sub-folder "Trip" gives "Pics/Trip".
    const std::string path = GetText(folders[0].szPath, sizeof folders[0].szPath);
    const fs::path dir = Resolve(e->folder + "/Wu", path);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return e->Fail(CE_ERR_NOT_FOUND);
    const std::vector<std::string> subs = Names(dir, true);
    *subFolders = int32_t(std::min<size_t>(subs.size(), CE_WU_MAX_FOLDERS));
    for (int32_t i = 0; i < *subFolders; ++i) {
        std::memset(&folders[i], 0, sizeof folders[i]);
        PutText(folders[i].szName, sizeof folders[i].szName, subs[size_t(i)]);
        PutText(folders[i].szPath, sizeof folders[i].szPath, path + "/" + subs[size_t(i)]);
    }
    const std::vector<std::string> names = Names(dir, false);
    *fileCount = int32_t(std::min<size_t>(names.size(), CE_WU_MAX_FILES));
    for (int32_t i = 0; i < *fileCount; ++i) {
        std::memset(&files[i], 0, sizeof files[i]);
        PutText(files[i].szName, sizeof files[i].szName, names[size_t(i)]);
        files[i].nSize = uint32_t(fs::file_size(dir / cp932::ToUtf8(names[size_t(i)]), ec));
    }
    return 1;
}

SIM_EXPORT int32_t CE_WuReadOneFile(CE_HANDLE h, CE_WuFolder folder, int32_t index) {
    using namespace simbrowse;
    SIM_ENTER(h, "CE_WuReadOneFile");
    // Comes before the other checks, so a call on a closed engine or with bad arguments also
    // counts towards n. NthCallFails has already set lastError, so plain 0 is returned.
    if (e->NthCallFails("CE_WuReadOneFile"))
        return 0;
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    // The index must lie below both the folder's own file count and the fixed limit before pFiles
    // is indexed.
    if (!folder.pFiles || index < 0 || uint32_t(index) >= folder.nFiles || index >= CE_WU_MAX_FILES)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const CE_WuFileEntry& entry = folder.pFiles[index];
    const fs::path dir = Resolve(e->folder + "/Wu", GetText(folder.szPath, sizeof folder.szPath));
    const std::string name = GetText(entry.szName, sizeof entry.szName);
    // Resolve checks only the folder path, so the name is checked here: it must be one non-empty
    // part, or the joined path could lead out of the folder.
    if (dir.empty() || name.empty() || name.find('/') != std::string::npos || name == "..")
        return e->Fail(CE_ERR_NOT_FOUND);
    return CopyTo(dir / cp932::ToUtf8(name), GetText(entry.szTransferPath, sizeof entry.szTransferPath)) ? 1 : e->Fail(CE_ERR_IO);
}

// Fills the entries in the order of Ringtones(), and an entry's index is what CE_CmReadMelody
// later takes. Only names, sizes and categories are given here, no melody data.
SIM_EXPORT int32_t CE_CmReadMelodyData(CE_HANDLE h, CE_CmRingtoneEntry* entries, int32_t* count,
                                       CE_CmRingtoneCategory* categories, int32_t* categoryCount,
                                       int32_t* midiWithoutExtension) {
    using namespace simbrowse;
    SIM_ENTER(h, "CE_CmReadMelodyData");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!entries || !count || !categories || !categoryCount || !midiWithoutExtension)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    const bool inMemory = e->ini.GetInt("Ringtones", "InMemory", 0) != 0;
    const bool bareMidi = e->ini.GetInt("Ringtones", "MidiWithoutExtension", 0) != 0;
    const std::vector<SimRingtone> list = Ringtones(*e);
    *count = int32_t(std::min<size_t>(list.size(), CE_CM_MAX_RINGTONES));
    *categoryCount = 0;
    std::error_code ec;
    for (int32_t i = 0; i < *count; ++i) {
        const SimRingtone& r = list[size_t(i)];
        CE_CmRingtoneEntry& out = entries[i];
        std::memset(&out, 0, sizeof out);
        out.nCategory = r.category;
        out.nKind = inMemory ? 2 : CE_CM_RINGTONE_FILE;
        std::string name = cp932::FromUtf8(r.file.filename().string());
        // Only the name shown to the caller is shortened, "song.mid" to "song". The comparison is
        // case-sensitive, so "song.MID" keeps its extension. Reading goes by index and is not
        // affected.
        if (bareMidi && r.file.extension() == ".mid")
            name = cp932::FromUtf8(r.file.stem().string());
        PutText(out.szName, sizeof out.szName, name);
        out.nSize = uint32_t(fs::file_size(r.file, ec));
        // The list is grouped by category, so comparing with the last category written is enough
        // to add each one once. Categories without a listed ringtone get no record, and once the
        // array is full further entries are still listed without one.
        if (*categoryCount < CE_CM_MAX_CATEGORIES &&
            (*categoryCount == 0 || categories[*categoryCount - 1].nId != r.category)) {
            CE_CmRingtoneCategory& c = categories[(*categoryCount)++];
            c.nId = r.category;
            PutText(c.szName, sizeof c.szName, r.categoryName);
        }
    }
    *midiWithoutExtension = bareMidi ? 1 : 0;
    return 1;
}

SIM_EXPORT int32_t CE_CmReadMelody(CE_HANDLE h, CE_CmRingtoneEntry* entries, int32_t index) {
    using namespace simbrowse;
    SIM_ENTER(h, "CE_CmReadMelody");
    if (e->NthCallFails("CE_CmReadMelody"))
        return 0;
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    // The list is built again from the folders, so the index matches the earlier listing only
    // while the ringtone files are unchanged in between.
    const std::vector<SimRingtone> list = Ringtones(*e);
    if (!entries || index < 0 || size_t(index) >= list.size() || index >= CE_CM_MAX_RINGTONES)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    CE_CmRingtoneEntry& entry = entries[index];
    const fs::path& file = list[size_t(index)].file;
    // The entry's kind, set by CE_CmReadMelodyData, decides the route: a file kind is copied to
    // the transfer path the entry holds, and any other kind is handed over in memory.
    if (entry.nKind == CE_CM_RINGTONE_FILE)
        return CopyTo(file, GetText(entry.szTransferPath, sizeof entry.szTransferPath)) ? 1 : e->Fail(CE_ERR_IO);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return e->Fail(CE_ERR_IO);
    // The bytes stay in the engine object because the entry receives only a pointer. The next
    // in-memory read replaces them, so a caller must use or copy the data before that.
    e->melodyData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    entry.pData = e->melodyData.empty() ? nullptr : e->melodyData.data();
    entry.nSize = uint32_t(e->melodyData.size());
    return 1;
}
