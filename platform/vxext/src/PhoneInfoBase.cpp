/*
 * Holds the capability record of one device type and keeps it in an INI profile, with a section
 * per phone model and device type. Values are read from and changed in m_profile, a copy in
 * memory; saving marks it dirty, and FlushProfile, which the destructor also runs, writes the
 * section out. FillByCommEng takes the file flags from an engine record instead. The message texts
 * at the end are what CPhoneBase shows around a transfer.
 */
#include "vxext/PhoneInfoBase.h"

#include "core/Profile.h"

#include "vxext/CommSet.h"

#include "common/PhoneTables.h"
#include "core/FileUtil.h"

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// Starts as the running program's short name from glibc. SetProfileProgram replaces it for every
// record, as ProfilePath reads it anew on each call.
std::string& ProfileProgram() {
    static std::string name = program_invocation_short_name;
    return name;
}

const char* DeviceName(int device) {
    static const char* const names[CE_DEVICE_COUNT] = {"USB/Serial Cable", "IrDA", "Memory Card", "Internet",
                                                        "Mail", "Manual Input", "Bluetooth"};
    return device >= 0 && device < CE_DEVICE_COUNT ? names[device] : "Unknown Device";
}

std::string JoinInts(const int* values, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i)
            s += ',';
        s += std::to_string(values[i]);
    }
    return s;
}

} // namespace

CPhoneInfoBase::CPhoneInfoBase(int nDeviceType)
    : m_nDeviceType(nDeviceType), m_nPhoneId(CCommSet().GetPHONEID()) {}

CPhoneInfoBase::~CPhoneInfoBase() {
    FlushProfile();
}

void CPhoneInfoBase::SetProfileProgram(const std::string& programName) {
    ProfileProgram() = programName;
}

std::string CPhoneInfoBase::ProfilePath() {
    return vxfs::JoinSafe(vxfs::ConfigFolder(), vxfs::MakeSafeFileName(ProfileProgram()) + ".ini");
}

int CPhoneInfoBase::FillByDefault() {
    m_bValid = false;
    m_nFileFlags = 0;
    return 1;
}

int CPhoneInfoBase::LoadProfileSettings() {
    m_profile = CIniFile();
    m_bProfileLoaded = CProfile::AtPath(ProfilePath()).ReadInto(m_profile);
    if (!m_bProfileLoaded)
        return 0;
    // LoadProfileValue leaves its argument alone if the key is missing, so the current value
    // serves as the default.
    int valid = m_bValid ? 1 : 0;
    LoadProfileValue("Valid", valid);
    m_bValid = valid != 0;
    LoadProfileValue("FileFlags", m_nFileFlags);
    return 1;
}

int CPhoneInfoBase::SaveProfileSettings() {
    EnsureProfile();
    SaveProfileValue("Valid", m_bValid ? 1 : 0);
    SaveProfileValue("FileFlags", m_nFileFlags);
    return 1;
}

bool CPhoneInfoBase::FlushProfile() {
    if (!m_bProfileDirty)
        return true;
    // Other records and programs may have written meanwhile: this section replaces only its own
    // in the profile, which saves it with the program's other settings.
    CProfile profile = CProfile::AtPath(ProfilePath());
    const std::string& section = m_strDirtySection;
    // Deleting first removes keys that m_profile no longer has. The section is rebuilt from
    // m_profile alone, which is why EnsureProfile has to read the file before a value is set.
    profile.DeleteSection(section);
    for (const auto& key : m_profile.Keys(section))
        profile.WriteProfileString(section, key, m_profile.GetString(section, key));
    m_bProfileDirty = false;
    return true;
}

// Model key ABC and device type 2 give PhoneInfo\ABC\Device2; a phone without a key uses None in
// its place.
std::string CPhoneInfoBase::calcDeviceRegKey() const {
    const char* key = GetPhoneModelKey(m_nPhoneId);
    return std::string("PhoneInfo\\") + (key ? key : "None") + "\\Device" + std::to_string(m_nDeviceType);
}

int CPhoneInfoBase::FillByCommEng(const CE_PhoneInfoBase* info) {
    CEngineRecordView rec = EngineView(info);
    // A record shorter than the structure is refused before anything changes.
    if (rec.Size() < sizeof(CE_PhoneInfoBase))
        return 0;
    // The device and model are this record's own; only the file flags come from the engine.
    int flags = m_nFileFlags;
    rec.ReadInt32(offsetof(CE_PhoneInfoBase, nFileFlags), flags);
    m_nFileFlags = flags;
    return 1;
}

void CPhoneInfoBase::EnsureProfile() {
    if (!m_bProfileLoaded) {
        // The flag is set even if the read failed, so a missing file is tried once and not again
        // for each value.
        CProfile::AtPath(ProfilePath()).ReadInto(m_profile);
        m_bProfileLoaded = true;
    }
}

bool CPhoneInfoBase::LoadProfileValue(const std::string& name, int& value) {
    EnsureProfile();
    const std::string section = calcDeviceRegKey();
    if (!m_profile.HasValue(section, name))
        return false;
    value = m_profile.GetInt(section, name, value);
    return true;
}

int CPhoneInfoBase::LoadProfileValue(const std::string& name, int* values, int count) {
    EnsureProfile();
    const std::string section = calcDeviceRegKey();
    if (!m_profile.HasValue(section, name) || count <= 0)
        return 0;
    const std::string text = m_profile.GetString(section, name);
    int n = 0;
    size_t start = 0;
    // With the text 10,20 and count 5, the first pass stores 10 and moves start to 3; the second
    // stores 20 and moves it to 6, past the length of 5. The result is 2 and the other elements
    // keep their values. The <= lets the empty item after a trailing comma count too.
    while (n < count && start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        values[n++] = ParseProfileInt(text.substr(start, comma - start));
        start = comma + 1;
    }
    return n;
}

void CPhoneInfoBase::SaveProfileValue(const std::string& name, int value) {
    EnsureProfile();
    m_strDirtySection = calcDeviceRegKey();
    m_profile.SetInt(m_strDirtySection, name, value);
    m_bProfileDirty = true;
}

void CPhoneInfoBase::SaveProfileValue(const std::string& name, const int* values, int count) {
    EnsureProfile();
    m_strDirtySection = calcDeviceRegKey();
    // A negative count is stored as an empty list.
    m_profile.SetString(m_strDirtySection, name, JoinInts(values, count > 0 ? count : 0));
    m_bProfileDirty = true;
}

// Device type 1 puts IrDA between the brackets.
std::string CPhoneInfoBase::MsgBeforeWriting() const {
    return std::string("Get the mobile phone ready to receive data (") + DeviceName(m_nDeviceType) +
           "), then click OK.";
}

std::string CPhoneInfoBase::MsgAfterWriting() const {
    return "The data has been written to the mobile phone.";
}

std::string CPhoneInfoBase::MsgBeforeReading() const {
    return std::string("Get the mobile phone ready to send data (") + DeviceName(m_nDeviceType) +
           "), then click OK.";
}

std::string CPhoneInfoBase::MsgAfterReading() const {
    return "The data has been read from the mobile phone.";
}
