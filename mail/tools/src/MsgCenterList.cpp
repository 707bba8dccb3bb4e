/*
 * Keeps the list of mail centers the user can pick from, along with which one is selected. A
 * persistent object fills itself from the user's profile when it is built and writes itself back
 * when it is destroyed, so edits made in between need no explicit save. Built-in names form the
 * base of the list, and stored or edited texts replace them by position. The dialog gets the
 * object itself, while SetCenters and Load both keep the list within its limit and the selection
 * inside the list.
 */
#include "mailtools/MsgCenterList.h"

#include "mailtools/MsgCenterDlg.h"
#include "mailtools/SpecCharPicker.h"

#include "vxext/PhoneInfoBase.h"

#include "core/IniFile.h"
#include "core/Profile.h"
#include "core/StringTable.h"

#include <cstdio>

namespace {

constexpr const char* kSection = "MsgCenter";

struct BuiltIn {
    unsigned id;
    const char* text;
};

// A row's position is its index in the list, and saved lists replace rows by that position.
// Reordering the rows would therefore pair stored texts with other entries. The text here serves
// when the string table has none for the id.
constexpr BuiltIn kBuiltIn[CMsgCenterList::kBuiltInCount] = {
    {10041, "NTT DoCoMo Short Mail (1655)"},
    {10042, "NTT DoCoMo Short Mail (0903101655)"},
    {10046, "J-Phone Hokkaido Skywalker (09028177000)"},
    {10051, "J-Phone Tohoku Skywalker (09029777000)"},
    {10053, "J-Phone Tokyo Skywalker (09017777000)"},
    {10047, "J-Phone Hokuriku Skywalker (09028377000)"},
    {10052, "J-Phone Tokai Skywalker (09017877000)"},
    {10048, "J-Phone Kansai Skywalker (09091197000)"},
    {10045, "J-Phone Chugoku Skywalker (09041077000)"},
    {10050, "J-Phone Shikoku Skywalker (09028277000)"},
    {10049, "J-Phone Kyusyu Skywalker (09028577000)"},
    {10043, "IDO C Mail/Petite Maila (1613)"},
    {10044, "IDO C Mail/Petite Maila (09044440000)"},
    {10032, "DDI Cellular C Mail (1617)"},
    {10034, "DDI Group Hokkaido Cellular C Mail (0903771617)"},
    {10040, "DDI Group Tohoku Cellular C Mail (0903751617)"},
    {10035, "DDI Group Hokuriku Cellular C Mail (0903761617)"},
    {10036, "DDI Group Kansai Cellular C Mail (0903701617)"},
    {10033, "DDI Group Chugoku Cellular C Mail (0903741617)"},
    {10039, "DDI Group Shikoku Cellular C Mail (0903781617)"},
    {10037, "DDI Group Kyusyu Cellular C Mail (0903731617)"},
    {10038, "DDI Group Okinawa Cellular C Mail (0903791617)"},
    {10056, "Tuka Cellular Tokyo Sky Message (09012005000)"},
    {10055, "Tuka Cellular Tokai Sky Message (09012341234)"},
    {10054, "Tuka Cellular Kansai Sky Message (09012225000)"},
};

std::string ValueName(int number)
{
    // Two digits are the least, not the most: 1 gives MsgCenter01 and 100 gives MsgCenter100.
    char name[32];
    std::snprintf(name, sizeof name, "MsgCenter%02d", number);
    return name;
}

CProfile Profile()
{
    return CProfile::AtPath(CPhoneInfoBase::ProfilePath());
}

} // namespace

CMsgCenterList::CMsgCenterList(int persistent) : m_nPersistent(persistent)
{
    if (m_nPersistent)
        Load(kSection);
}

CMsgCenterList::~CMsgCenterList()
{
    if (m_nPersistent)
        Save(kSection);
}

std::string CMsgCenterList::GetBuiltInCenter(int index)
{
    if (index < 0 || index >= kBuiltInCount)
        return {};
    const std::string& text = LoadStringId(kBuiltIn[index].id);
    return text.empty() ? kBuiltIn[index].text : text;
}

std::string CMsgCenterList::GetCenter(int index) const
{
    // A negative index asks for the selected center. An index outside the list gives an empty
    // string.
    if (index < 0)
        index = m_nSelIndex;
    return index >= 0 && index < GetCenterCount() ? m_centers[size_t(index)] : std::string();
}

bool CMsgCenterList::EditCenters(QWidget* parent)
{
    CMsgCenterDlg dlg(*this, parent);
    return mailtools::RunToolDialog(dlg) == QDialog::Accepted;
}

void CMsgCenterList::SetCenters(const std::vector<std::string>& centers, int selIndex)
{
    // A short list is topped up with the built-in names of the missing positions: after 3 given
    // centers, the built-in ones from index 3 on follow.
    std::vector<std::string> list = centers;
    for (int i = int(list.size()); i < kBuiltInCount; ++i)
        list.push_back(GetBuiltInCenter(i));
    if (list.size() > size_t(kMaxCenters))
        list.resize(size_t(kMaxCenters));
    m_centers = std::move(list);
    m_nSelIndex = selIndex >= 0 && selIndex < GetCenterCount() ? selIndex : 0;
}

void CMsgCenterList::Load(const std::string& section)
{
    // The built-in names go in first, so an early return below still leaves a full list.
    m_centers.clear();
    for (int i = 0; i < kBuiltInCount; ++i)
        m_centers.push_back(GetBuiltInCenter(i));
    const CProfile profile = Profile();
    const int stored = profile.GetProfileInt(section, "NumCenters", 0);
    // A missing count reads as 0. A count below the built-in one is taken as no stored list, and
    // the selection then stays as it was.
    if (stored < kBuiltInCount)
        return;
    for (int i = 1; i <= stored && i <= kMaxCenters; ++i) {
        // The first empty value ends the reading, and later positions keep their built-in names.
        const std::string text = profile.GetProfileString(section, ValueName(i));
        if (text.empty())
            break;
        // Stored values count from 1 and the list from 0, so MsgCenter01 replaces entry 0. Values
        // past the built-in entries are appended.
        if (size_t(i - 1) < m_centers.size())
            m_centers[size_t(i - 1)] = text;
        else
            m_centers.push_back(text);
    }
    const int sel = profile.GetProfileInt(section, "SelIndex", m_nSelIndex);
    m_nSelIndex = sel >= 0 && sel < GetCenterCount() ? sel : 0;
}

bool CMsgCenterList::Save(const std::string& section) const
{
    // The whole section replaced, saved in one go with the profile's other writes (at once when
    // no other object holds the profile), and not at all when nothing changed.
    CProfile profile = Profile();
    // Clearing first matters when the list has shrunk: going from 30 centers to 27 would otherwise
    // leave the values 28 to 30 behind.
    profile.DeleteSection(section);
    profile.WriteProfileInt(section, "NumCenters", GetCenterCount());
    for (int i = 0; i < GetCenterCount(); ++i)
        profile.WriteProfileString(section, ValueName(i + 1), m_centers[size_t(i)]);
    return profile.WriteProfileInt(section, "SelIndex", m_nSelIndex);
}
