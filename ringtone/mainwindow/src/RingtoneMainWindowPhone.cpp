/*
 * Answers the main window's questions about the phone from the record that GetCurRingtoneInfo
 * returns, fetched again on each call, so nothing here goes stale when that record changes.
 * Without a record the capability queries fall back to false or 0, and the tempo to a default.
 * Melodies take a longer path: the phone object fills a RingtoneMelody, the decoder set in the
 * constructor turns it into a CSong, and the caller's callback receives that song.
 */
#include "ringtone/RingtoneMainWindowPhone.h"

#include "core/StringTable.h"
#include "ringtone/MelodyConverter.h"
#include "ringtone/PhoneBrowserDlgs.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/Song.h"

#include <algorithm>

namespace {

// Merges the phone's texts under the program's: ids the program defines keep its text.
void MergePhoneStrings()
{
    // The result is built in a separate table and assigned last, so the program's current texts
    // are still complete while they are merged in.
    CStringTable merged = RingtonePhoneStrings();
    merged.Merge(CStringTable::Current());
    CStringTable::Current() = merged;
}

} // namespace

bool CRingtoneInfoCaps::IsValid() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info && info->IsValid();
}

int CRingtoneInfoCaps::GetCanSet() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info ? info->CanSet : 0;
}

int CRingtoneMainWindowPhone::GetCanGet() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info ? info->CanGet : 0;
}

int CRingtoneMainWindowPhone::GetCanDelete() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info ? info->CanDelete : 0;
}

int CRingtoneMainWindowPhone::GetMelodyFormat() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info ? info->MelodyFormat : 0;
}

int CRingtoneInfoCaps::GetCanConvertTo() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info ? info->CanConvertTo : 0;
}

int CRingtoneInfoCaps::GetNumSubTracks() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info ? info->NumSubTracks : 0;
}

int CRingtoneInfoCaps::GetNumTempos() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    // Keeps the count within the fixed number of tempos whatever the record holds: -1 gives 0, and
    // anything above kNumTempos gives kNumTempos.
    return info ? std::clamp(info->NumTempos, 0, CRingtonePhoneInfo::kNumTempos) : 0;
}

int CRingtoneInfoCaps::GetTempo(int i) const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    // Without a record this is a playable default rather than 0, unlike the counts and flags.
    return info ? info->GetTempo(i) : CRingtonePhoneInfo::kDefaultTempo;
}

CRingtoneMainWindowPhone::CRingtoneMainWindowPhone()
    : m_decoder([](const RingtoneMelody& melody, const CRingtonePhoneInfo& info,
                   const std::function<void(const CSong&)>& take) {
          const std::unique_ptr<CSong> song = DecodeMelody(melody, info);
          if (!song)
              return false;
          // The song is destroyed when this lambda returns, so take must copy whatever it wants to
          // keep.
          take(*song);
          return true;
      })
{
    MergePhoneStrings();
}

std::string CRingtoneMainWindowPhone::GetModelName() const
{
    return m_phone.IsPhoneSpecified() ? m_phone.GetModelName() : std::string();
}

bool CRingtoneMainWindowPhone::IsMmfSupported() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info && info->MMFSupport != 0;
}

bool CRingtoneMainWindowPhone::IsMp3Supported() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info && info->MP3Support != 0;
}

bool CRingtoneMainWindowPhone::IsMidiSupported() const
{
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    return info && info->MIDISupport != 0;
}

bool CRingtoneMainWindowPhone::WriteRingtoneFile(const uint8_t* data, size_t size, const std::string& title,
                                                 const std::string& kind)
{
    return m_phone.WriteRingtoneFile(data, size, title, kind);
}

// Tells a failed transfer (failed) from a melody that arrived but gave no song (notDecodable). On
// success take has already run by the time this returns.
IMainWindowPhone::ReadResult CRingtoneMainWindowPhone::ReadMelody(const std::function<void(const CSong&)>& take)
{
    RingtoneMelody melody;
    if (!m_phone.ReadMelody(melody))
        return ReadResult::failed;
    const CRingtonePhoneInfo* info = m_phone.GetCurRingtoneInfo();
    // The order of the tests matters: info is dereferenced in the last one, so the null test must
    // stay before it.
    if (!m_decoder || !info || !m_decoder(melody, *info, take))
        return ReadResult::notDecodable;
    return ReadResult::read;
}

bool CRingtoneMainWindowPhone::HasMelodyReader() const
{
    // Without a phone record the format asked about is 0.
    return HasMelodyDecoder(GetMelodyFormat());
}

bool CRingtoneMainWindowPhone::BrowseFiles(QWidget* parent)
{
    // True means only that the phone could be browsed; every other result counts as true too.
    return BrowsePhoneFiles(m_phone, parent) != PhoneBrowseResult::notBrowsable;
}
