// Melodies on the simulated phone: every melody written is kept, in order, per model;
// reading gives the most recently written one.
#include "SimPhone.h"

#include "engine/CommEngineMelody.h"
#include "engine/SimMelodyStore.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the melodies as one list that is loaded, extended and saved again as a whole on each
// write, and hands back its last element on a read. The engine must be open for writing, reading
// and erasing. Melody bytes given to the caller live in the engine's melodyData, so the record's
// pointer depends on that buffer and not on the loaded list.
constexpr int32_t kMaxMelodyData = 16 << 20;

// Stops at the terminator or at size, so a field filled to its last byte without a terminator is
// still read within its bounds.
std::string Text(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

void CopyText(char* field, size_t size, const std::string& text) {
    // The phone's own texts: cut to the field, always terminated.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    // At least one byte is left to clear, since n is at most size - 1: a 5-byte text in an 8-byte
    // field copies 5 and zeroes 3.
    std::memset(field + n, 0, size - n);
}

} // namespace

SIM_EXPORT int32_t CE_CmSetMelody(CE_HANDLE h, const MelodyRecord* record) {
    SIM_ENTER(h, "CE_CmSetMelody");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!record || record->nDataSize < 0 || record->nDataSize > kMaxMelodyData ||
        (record->nDataSize > 0 && !record->pData))
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    SimMelody m;
    m.format = record->nFormat;
    m.title = Text(record->szTitle, sizeof record->szTitle);
    m.artist = Text(record->szArtist, sizeof record->szArtist);
    if (record->nDataSize > 0)
        m.data.assign(record->pData, record->pData + record->nDataSize);
    const std::string path = SimMelodyListPath(e->key);
    std::vector<SimMelody> list;
    if (!LoadSimMelodies(path, list))
        return e->Fail(CE_ERR_IO);
    list.push_back(std::move(m));
    return SaveSimMelodies(path, list) ? 1 : e->Fail(CE_ERR_IO);
}

SIM_EXPORT int32_t CE_CmGetMelody(CE_HANDLE h, MelodyRecord* record) {
    SIM_ENTER(h, "CE_CmGetMelody");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    if (!record)
        return e->Fail(CE_ERR_BAD_ARGUMENT);
    std::vector<SimMelody> list;
    if (!LoadSimMelodies(SimMelodyListPath(e->key), list))
        return e->Fail(CE_ERR_IO);
    if (list.empty())
        return e->Fail(CE_ERR_NOT_FOUND);
    SimMelody& m = list.back();
    // Moving the bytes out of the local list, which ends with this call, keeps them alive for the
    // caller after the return.
    e->melodyData = std::move(m.data);
    std::memset(record, 0, sizeof *record);
    record->nFormat = m.format;
    CopyText(record->szTitle, sizeof record->szTitle, m.title);
    CopyText(record->szArtist, sizeof record->szArtist, m.artist);
    record->nDataSize = static_cast<int32_t>(e->melodyData.size());
    record->pData = e->melodyData.empty() ? nullptr : e->melodyData.data();
    return 1;
}

SIM_EXPORT int32_t CE_CmEraseAllMelodies(CE_HANDLE h) {
    SIM_ENTER(h, "CE_CmEraseAllMelodies");
    if (!e->open)
        return e->Fail(CE_ERR_NOT_OPEN);
    return SaveSimMelodies(SimMelodyListPath(e->key), {}) ? 1 : e->Fail(CE_ERR_IO);
}
