/*
 * Holds a data set's items in m_phoneData and moves them between the engine and a folder on the
 * memory card. putToStorageProc collects items one by one, PutToStorage writes the collection as
 * files, and GetFromStorage replaces it with what the folder holds. The phone transfer and
 * conversion steps fail with CE_ERR_NO_ENTRY unless a derived class overrides them. Failing steps
 * return false with the reason in m_nLastErr.
 */
#include "vxext/CommEngOperator.h"

#include "vxext/PhoneBase.h"

#include "core/FileUtil.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

CCommEngOperator::~CCommEngOperator() = default;

// Slots a data set does not override: the step is not available.
bool CCommEngOperator::ReadFromPhone() {
    m_nLastErr = CE_ERR_NO_ENTRY;
    return false;
}

bool CCommEngOperator::WriteToPhone() {
    m_nLastErr = CE_ERR_NO_ENTRY;
    return false;
}

bool CCommEngOperator::EraseOnPhone() {
    m_nLastErr = CE_ERR_NO_ENTRY;
    return false;
}

bool CCommEngOperator::ConvertFromPhoneFormat(const CE_PhoneFormatData*) {
    m_nLastErr = CE_ERR_NO_ENTRY;
    return false;
}

bool CCommEngOperator::ConvertToPhoneFormat() {
    m_nLastErr = CE_ERR_NO_ENTRY;
    return false;
}

std::string CCommEngOperator::GetCardFolder() const {
    return m_strCardFolder.empty() ? vxfs::DataFolder() + "/MemoryCard" : m_strCardFolder;
}

namespace {

// Card sub-folder of a program's data set, by tool id.
std::string DataSetFolderName(int toolId) {
    // These names are part of the stored path, so renaming one makes data saved under the old name
    // unreachable. Tool id 4 has no case and gives "Tool4".
    switch (toolId) {
    case 0:
        return "UserString";
    case 3:
        return "Mail";
    case 5:
        return "Schedule";
    case 6:
        return "Image";
    case 7:
        return "Melody";
    default:
        return "Tool" + std::to_string(toolId);
    }
}

} // namespace

std::string CCommEngOperator::GetStorageFolder() const {
    // The model key becomes a path component, so one that is not a plain file name is replaced.
    // Without a phone the tool id is -1 and the data set folder "Tool-1".
    std::string model = m_pPhone ? m_pPhone->GetModelKey() : std::string();
    if (!vxfs::IsSafeFileName(model))
        model = "Unknown";
    return GetCardFolder() + "/" + DataSetFolderName(m_pPhone ? m_pPhone->GetToolId() : -1) + "/" + model;
}

// Callback form: user carries the operator; 1 means the item was copied and kept, 0 that it was
// refused.
int32_t CCommEngOperator::putToStorageProc(const CE_PhoneFormatData* data, void* user) {
    auto* op = static_cast<CCommEngOperator*>(user);
    if (!op)
        return 0;
    if (!data || data->nCount < 0 || data->nCount > kMaxPhoneData || (data->nCount > 0 && !data->pData)) {
        op->m_nLastErr = CE_ERR_BAD_ARGUMENT;
        return 0;
    }
    CPhoneFormatItem item;
    item.kind = data->nKind;
    // strnlen stops at the array's end, since a name that fills szName has no terminator.
    item.name.assign(data->szName, strnlen(data->szName, sizeof data->szName));
    if (data->nCount > 0)
        item.bytes.assign(data->pData, data->pData + data->nCount);
    op->m_phoneData.push_back(std::move(item));
    return 1;
}

bool CCommEngOperator::PutToStorage() {
    // Names come from the engine: only a plain name is kept. Card file systems ignore case.
    std::vector<std::string> names;
    // Every name is settled before the first write, so a clash, such as "A.bin" with "a.bin",
    // fails with no file touched.
    for (const auto& item : m_phoneData) {
        std::string name = item.name;
        if (!vxfs::IsSafeFileName(name)) {
            char fallback[32];
            // Numbered by position: an unusable name in the third item becomes "Data003.bin",
            // which still goes through the clash check.
            std::snprintf(fallback, sizeof fallback, "Data%03d.bin", int(names.size() + 1));
            name = fallback;
        }
        for (const std::string& earlier : names) {
            if (vxfs::EqualsNoCase(earlier, name)) {
                m_nLastErr = CE_ERR_BAD_ARGUMENT;
                return false;
            }
        }
        names.push_back(std::move(name));
    }
    const std::string folder = GetStorageFolder();
    if (!vxfs::MakeDirectories(folder)) {
        m_nLastErr = CE_ERR_IO;
        return false;
    }
    // A failed write ends the loop; files written before it stay.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!vxfs::AtomicWriteBytes(folder + "/" + names[i], m_phoneData[i].bytes)) {
            m_nLastErr = CE_ERR_IO;
            return false;
        }
    }
    return true;
}

bool CCommEngOperator::GetFromStorage() {
    m_phoneData.clear();
    const std::string folder = GetStorageFolder();
    if (!vxfs::DirectoryExists(folder)) {
        m_nLastErr = CE_ERR_NOT_FOUND;
        return false;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || entry.file_size(ec) > static_cast<uintmax_t>(kMaxPhoneData))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        CPhoneFormatItem item;
        item.name = entry.path().filename().string();
        item.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_phoneData.push_back(std::move(item));
    }
    if (ec) {
        m_nLastErr = CE_ERR_IO;
        return false;
    }
    // Directory order is unspecified, so sorting by name gives a repeatable item order.
    std::sort(m_phoneData.begin(), m_phoneData.end(),
              [](const CPhoneFormatItem& a, const CPhoneFormatItem& b) { return a.name < b.name; });
    return true;
}
