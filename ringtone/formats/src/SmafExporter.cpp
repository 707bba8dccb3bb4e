/*
 * Exports a song as SMAF by way of MIDI: the base writer produces the MIDI in memory, the audio
 * track's WAVEs go to temporary files, and CSmafBuilder joins the two. Prepare fits the song to 16
 * channels by dropping records and limiting drum keys, asking the user before going on with a
 * reduced result, and then shares the spare channels out as four-operator voices. Its steps depend
 * on each other, since each one counts the records that the earlier ones left.
 */
#include "ringtone/SmafExporter.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/SmafBuilder.h"
#include "ringtone/smaf/WaveReader.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <optional>

namespace smafexport {

// Both ends of these ranges are playable. The constructor copies them to the writer's limits, and
// WritesANote uses the percussion pair directly.
constexpr int32_t kMelodicMin = 13, kMelodicMax = 108;
constexpr int32_t kPercussionMin = 13, kPercussionMax = 91;
constexpr uint32_t kChannels = 16;

bool Ask(unsigned id)
{
    return VxMessageBox(RingtonePhoneText(id), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Writes bytes to a new file at path; false when it cannot be created or written.
bool WriteNewFile(const std::string& path, const void* data, size_t size)
{
    CDiskFile out;
    if (!out.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    try {
        out.Write(data, size);
        // Closing stays inside the try, so an error raised at that point also gives false.
        out.Close();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

} // namespace smafexport

CSmafExporter::CSmafExporter(CSong* song, uint32_t copyStatus, const uint8_t* pFourOp)
    : CSmfFormat0Writer(song), m_nCopyStatus(copyStatus)
{
    // A given pointer must lead to at least kFlagTracks bytes; with null the flags keep their
    // initial values.
    if (pFourOp)
        std::copy_n(pFourOp, kFlagTracks, m_abFourOp.begin());
    m_nMelodicMin = smafexport::kMelodicMin;
    m_nMelodicMax = smafexport::kMelodicMax;
    m_nPercussionMin = smafexport::kPercussionMin;
    m_nPercussionMax = smafexport::kPercussionMax;
    m_bOverlap = false;
}

// Stops at the first note that counts. A melodic note counts at any pitch, a percussion note only
// from 13 to 91: a lone percussion note at 95 gives false.
bool CSmafExporter::WritesANote(const CSong& song)
{
    for (int t = 0; t < song.GetSize(); ++t) {
        const CTrack& track = *song.GetAt(t);
        const bool percussion = track.m_nInstrument == CTrack::kPercussion;
        for (const auto& note : track.m_notes)
            if (!note->IsRest() && (!percussion || (note->m_nPitch >= smafexport::kPercussionMin &&
                                                    note->m_nPitch <= smafexport::kPercussionMax)))
                return true;
    }
    return false;
}

// Looks only at tracks that still have a record, so tracks dropped by Prepare raise no question.
bool CSmafExporter::HasKeyOutOfRange() const
{
    for (const CChannelRecord& r : m_records) {
        const bool percussion = r.track->m_nInstrument == CTrack::kPercussion;
        const int32_t lo = percussion ? m_nPercussionMin : m_nMelodicMin;
        const int32_t hi = percussion ? m_nPercussionMax : m_nMelodicMax;
        for (const auto& note : r.track->m_notes)
            if (!note->IsRest() && (note->m_nPitch < lo || note->m_nPitch > hi))
                return true;
    }
    return false;
}

// Budget: the channels left after the melodic tracks and the drum keys. Flag i names song
// track i; a melodic track with a record costs 1, the percussion tracks cost 1 each, once, and
// only when the drum keys fit the budget; tracks without a record are passed over.
void CSmafExporter::AssignFourOperators(int drums)
{
    // With 6 records, one of them percussion, and 3 drum keys this is 1 + 16 - 6 - 3 = 8: five
    // melodic tracks and three drum keys leave 8 of 16 channels.
    int budget = GetPercussionCount() + int(smafexport::kChannels) - int(m_records.size()) - drums;
    bool percussionDone = false;
    for (int i = 0; i < int(m_records.size()) && i < kFlagTracks && budget >= 1; ++i) {
        if (!m_abFourOp[size_t(i)] || !m_pSong->IsValidTrack(i))
            continue;
        const CTrack* track = m_pSong->GetAt(i);
        if (track->m_nInstrument == CTrack::kPercussion) {
            // The budget only shrinks, so once the drum keys do not fit, a later percussion track
            // will not get them in either.
            if (percussionDone || drums > budget)
                continue;
            percussionDone = true;
            // One flagged percussion track switches every percussion record, not just its own.
            for (CChannelRecord& r : m_records) {
                if (r.track->m_nInstrument == CTrack::kPercussion) {
                    r.fourOp = 1;
                    --budget;
                }
            }
        } else if (track->m_nInstrument != CTrack::kAudioTrack) {
            const int record = FindRecord(track);
            // A track can lack a record, for instance because Prepare removed it; it then costs
            // nothing.
            if (record < 0)
                continue;
            m_records[size_t(record)].fourOp = 1;
            --budget;
        }
    }
}

bool CSmafExporter::Prepare()
{
    m_drumKeys.clear();
    // Without percussion its channel is free, so the records above it move down by one. This has
    // to come before the removal below: a record on channel 16 becomes 15 and is kept.
    if (!HasPercussion()) {
        for (CChannelRecord& r : m_records)
            if (r.channel > kPercussionChannel)
                --r.channel;
    }
    bool removed = false;
    // Runs from the back so that erasing a record does not shift those still to be visited; the
    // loop form also copes with an empty list.
    for (size_t i = m_records.size(); i-- > 0;) {
        if (m_records[i].channel >= smafexport::kChannels) {
            m_records.erase(m_records.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    }
    if (removed && !smafexport::Ask(IDS_SMAF_TOO_MANY_TRACKS))
        return false;

    int drums = GetDrumKeyCount();
    if (drums > 0) {
        // Percussion records take no channel of their own here; the drum keys do. With 14 records,
        // one of them percussion, 1 + 16 - 14 = 3 keys fit.
        const int available = std::min(
            GetPercussionCount() + int(smafexport::kChannels) - int(m_records.size()), int(smafexport::kChannels));
        if (drums > available) {
            MarkDrumKeys(available);
            drums = available;
            if (!smafexport::Ask(IDS_SMAF_TOO_MANY_DRUMS))
                return false;
        }
    }
    if (HasKeyOutOfRange() && !smafexport::Ask(IDS_SMAF_KEY_OUT_OF_RANGE))
        return false;
    // Receives the reduced number of drum keys, so channels already given to drums are not spent
    // twice.
    AssignFourOperators(drums);
    return true;
}

bool CSmafExporter::Write(CFile& file)
{
    // Lives until the base writer returns, so the wait cursor covers the whole export.
    const CWaitCursor wait;
    return CSmfFormat0Writer::Write(file);
}

// The target file is touched only by the last step, so an earlier failure writes nothing to it. An
// exception from that final write is not caught here.
bool CSmafExporter::WriteFile(CFile& file)
{
    // The MIDI file stays in memory; only WAVE files go through the temporary folder.
    std::vector<uint8_t> midi;
    {
        CMemFile mem;
        try {
            // The explicit base call produces plain MIDI; an unqualified one would come back to
            // this method.
            if (!CSmfFormat0Writer::WriteFile(mem))
                return false;
        } catch (const CFileException&) {
            return false;
        }
        midi = mem.Detach();
    }

    std::vector<std::string> paths;
    const CTrack* audio = nullptr;
    // Stops at the first audio track; the WAVEs of any further one are not used.
    for (int i = 0; i < m_pSong->GetSize() && !audio; ++i)
        if (m_pSong->GetAt(i)->m_nInstrument == CTrack::kAudioTrack)
            audio = m_pSong->GetAt(i);
    // Declared outside the block because the builder reads the WAVE files later, in AddFile and
    // again in BuildBytes.
    std::optional<CVxTempFolder> folder;
    if (audio) {
        folder.emplace("~VX");
        if (!folder->IsValid())
            return false;
        if (audio->m_waves.empty()) {
            VxMessageBox(RingtonePhoneText(IDS_NO_VALID_WAVE), MB_OK);
            return false;
        }
        for (size_t i = 0; i < audio->m_waves.size(); ++i) {
            const std::string& data = audio->m_waves[i].m_strData;
            const std::string path = folder->FilePath("Temp" + std::to_string(i) + ".wav");
            if (!smafexport::WriteNewFile(path, data.data(), data.size()))
                return false;
            // One path is added per WAVE, in order, so paths[i] always belongs to
            // audio->m_waves[i]; the message below relies on it.
            paths.push_back(path);
        }
    }

    CSmafBuilder builder(m_pSong->m_strArtist, m_pSong->m_strTitle, m_nCopyStatus);
    builder.SetMidiBytes(std::move(midi));
    for (size_t i = 0; i < paths.size(); ++i) {
        // A refused WAVE among the notes' first ten would hand its note number to the next one.
        if (!builder.AddFile(paths[i]) && i < CSmafBuilder::kMaxWaveFiles) {
            // Which WAVE and why: the track's own name for it, its tone, the reader's reason.
            const CWaveEntry& wave = audio->m_waves[i];
            const std::string why = WaveRefusal(paths[i]);
            VxMessageBox("The WAVE \"" + wave.m_strName + "\" of tone " + std::to_string(wave.m_nTone) +
                             " cannot go into a SMAF file" + (why.empty() ? std::string(".") : ": " + why + "."),
                         MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    std::vector<uint8_t> bytes;
    if (!builder.BuildBytes(kFmVoiceResource, true, bytes))
        return false;
    file.Write(bytes.data(), bytes.size());
    return true;
}
