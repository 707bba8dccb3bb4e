// Capability item kinds of CPhoneInfoBase.
#include "vxext/PhoneInfoBase.h"

#include <cstdint>

using CItemStd = CPhoneInfoBase::CItemStd;
using CItemInt = CPhoneInfoBase::CItemInt;
using CItemStr = CPhoneInfoBase::CItemStr;
using CRecStd = CPhoneInfoBase::CRecStd;

// A missing key leaves v, and so m_bEnabled, as it was. The prefix keeps the items within one
// section apart.
void CItemStd::LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) {
    int v = m_bEnabled ? 1 : 0;
    owner.LoadProfileValue(prefix + "Enabled", v);
    m_bEnabled = v != 0;
}

void CItemStd::SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const {
    owner.SaveProfileValue(prefix + "Enabled", m_bEnabled ? 1 : 0);
}

// Reads one 32-bit field and returns the offset of the next. The offset advances even if the read
// fails, so the fields after it keep their places.
size_t CItemStd::FillByCommEng(const CEngineRecordView& rec, size_t offset) {
    int v = m_bEnabled ? 1 : 0;
    if (rec.ReadInt32(offset, v))
        m_bEnabled = v != 0;
    return offset + 4;
}

void CItemInt::SetRange(int minValue, int maxValue) {
    MinValue = minValue;
    MaxValue = maxValue;
    BuildDispNames();
}

// Counting in 64 bits keeps a range such as INT_MIN to INT_MAX from overflowing before the limit
// cuts it. A reversed range leaves the list empty.
void CItemInt::BuildDispNames() {
    DispNames.clear();
    if (MaxValue < MinValue)
        return;
    // The range comes from the phone: name at most kMaxNames values.
    int64_t count = int64_t(MaxValue) - MinValue + 1;
    if (count > kMaxNames)
        count = kMaxNames;
    // Only the first %d is replaced: the format No. %d with a range of 1 to 3 gives No. 1, No. 2
    // and No. 3. A format without %d gets the value at its end.
    const size_t at = m_strDispFormat.find("%d");
    for (int64_t i = 0; i < count; ++i) {
        const std::string value = std::to_string(MinValue + i);
        DispNames.push_back(at == std::string::npos ? m_strDispFormat + value
                                                    : m_strDispFormat.substr(0, at) + value + m_strDispFormat.substr(at + 2));
    }
}

void CItemInt::LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) {
    CItemStd::LoadProfile(owner, prefix);
    int lo = MinValue, hi = MaxValue;
    owner.LoadProfileValue(prefix + "MinValue", lo);
    owner.LoadProfileValue(prefix + "MaxValue", hi);
    // Both limits are read before SetRange runs, so the names are built once and from a matching
    // pair.
    SetRange(lo, hi);
}

void CItemInt::SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const {
    CItemStd::SaveProfile(owner, prefix);
    owner.SaveProfileValue(prefix + "MinValue", MinValue);
    owner.SaveProfileValue(prefix + "MaxValue", MaxValue);
}

// Takes 12 bytes: the enabled flag at offset, the minimum at offset + 4 and the maximum at offset
// + 8. An item at 16 therefore returns 28.
size_t CItemInt::FillByCommEng(const CEngineRecordView& rec, size_t offset) {
    offset = CItemStd::FillByCommEng(rec, offset);
    int lo = MinValue, hi = MaxValue;
    rec.ReadInt32(offset, lo);
    rec.ReadInt32(offset + 4, hi);
    SetRange(lo, hi);
    return offset + 8;
}

void CItemStr::LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) {
    CItemStd::LoadProfile(owner, prefix);
    owner.LoadProfileValue(prefix + "MaxLen", MaxLen);
    // A negative length from the profile counts as 0; FillByCommEng does the same with the
    // engine's value.
    if (MaxLen < 0)
        MaxLen = 0;
}

void CItemStr::SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const {
    CItemStd::SaveProfile(owner, prefix);
    owner.SaveProfileValue(prefix + "MaxLen", MaxLen);
}

size_t CItemStr::FillByCommEng(const CEngineRecordView& rec, size_t offset) {
    offset = CItemStd::FillByCommEng(rec, offset);
    rec.ReadInt32(offset, MaxLen);
    if (MaxLen < 0)
        MaxLen = 0;
    return offset + 4;
}

// Both ends count, so 0 to 499 gives 500. A MaxNo of 0 or less means no values, even with a lower
// MinNo, and a count too large for int is cut to INT32_MAX.
int CRecStd::NumValues() const {
    if (MaxNo <= 0 || MaxNo < MinNo)
        return 0;
    int64_t n = int64_t(MaxNo) - MinNo + 1;
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

void CRecStd::LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) {
    owner.LoadProfileValue(prefix + "MinNo", MinNo);
    owner.LoadProfileValue(prefix + "MaxNo", MaxNo);
}

void CRecStd::SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const {
    owner.SaveProfileValue(prefix + "MinNo", MinNo);
    owner.SaveProfileValue(prefix + "MaxNo", MaxNo);
}

// There is no enabled flag here, unlike in the items above, so the record takes 8 bytes.
size_t CRecStd::FillByCommEng(const CEngineRecordView& rec, size_t offset) {
    rec.ReadInt32(offset, MinNo);
    rec.ReadInt32(offset + 4, MaxNo);
    return offset + 8;
}
