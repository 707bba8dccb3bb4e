/*
 * Opens an audio CD or an image of one, lists its audio tracks and encodes a chosen track to an
 * MP3 file. Open fills m_cdio and m_tracks; RipTrack needs both and refuses a number that is not
 * in the list. Sectors pass one at a time from the paranoia reader through LAME to the output
 * stream, so the track is not held whole in memory. The deleters release the drive, paranoia and
 * LAME handles on every return path, while m_cdio stays with the disc object until the next Open
 * or the destructor.
 */
#include "audio/CdRip.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <lame/lame.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace vxcdrip {

CdIo_t* Cdio(void* p) { return static_cast<CdIo_t*>(p); }

bool EndsWithCue(const std::string& s)
{
    if (s.size() < 4)
        return false;
    std::string ext = s.substr(s.size() - 4);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".cue";
}

struct LameDeleter {
    void operator()(lame_global_flags* gf) const { lame_close(gf); }
};
// Closes the drive but leaves its CdIo_t alone: that handle is m_cdio, which CCdRipDisc destroys
// itself, and a plain close would destroy it twice.
struct DriveDeleter {
    void operator()(cdrom_drive_t* d) const { cdio_cddap_close_no_free_cdio(d); }
};
struct ParanoiaDeleter {
    void operator()(cdrom_paranoia_t* p) const { cdio_paranoia_free(p); }
};

} // namespace vxcdrip

CCdRipDisc::~CCdRipDisc()
{
    if (m_cdio)
        cdio_destroy(vxcdrip::Cdio(m_cdio));
}

bool CCdRipDisc::Open(const std::string& source)
{
    if (m_cdio)
        cdio_destroy(vxcdrip::Cdio(m_cdio));
    m_cdio = nullptr;
    m_tracks.clear();
    std::string name = source;
    if (name.empty())
        if (const char* image = std::getenv(kImageVariable))
            name = image;
    CdIo_t* cdio = nullptr;
    if (name.empty())
        cdio = cdio_open(nullptr, DRIVER_DEVICE);
    else
        cdio = cdio_open(name.c_str(), vxcdrip::EndsWithCue(name) ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!cdio)
        return false;
    // Stored before the checks below, so a failed Open still leaves the handle to the destructor
    // or the next Open.
    m_cdio = cdio;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return false;
    cdtext_t* text = cdio_get_cdtext(cdio);
    for (int t = first; t < first + count; ++t) {
        if (cdio_get_track_format(cdio, track_t(t)) != TRACK_FORMAT_AUDIO)
            continue;
        const lsn_t start = cdio_get_track_lsn(cdio, track_t(t));
        const lsn_t last = cdio_get_track_last_lsn(cdio, track_t(t));
        if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start)
            continue;
        Track track;
        track.number = t;
        if (text)
            if (const char* title = cdtext_get_const(text, CDTEXT_FIELD_TITLE, track_t(t)))
                track.title = title;
        // Both sectors are inclusive, hence the + 1: sectors 0 to 4499 are 4500, at 75 a second 60
        // seconds.
        track.seconds = double(last - start + 1) / CDIO_CD_FRAMES_PER_SEC;
        m_tracks.push_back(std::move(track));
    }
    return !m_tracks.empty();
}

bool CCdRipDisc::RipTrack(int number, const std::string& mp3Path)
{
    bool known = false;
    for (const Track& t : m_tracks)
        known = known || t.number == number;
    if (!m_cdio || !known)
        return false;
    std::unique_ptr<cdrom_drive_t, vxcdrip::DriveDeleter> drive(
        cdio_cddap_identify_cdio(vxcdrip::Cdio(m_cdio), CDDA_MESSAGE_FORGETIT, nullptr));
    if (!drive || cdio_cddap_open(drive.get()) != 0)
        return false;
    const lsn_t first = cdio_cddap_track_firstsector(drive.get(), track_t(number));
    const lsn_t last = cdio_cddap_track_lastsector(drive.get(), track_t(number));
    if (first < 0 || last < first)
        return false;
    std::unique_ptr<cdrom_paranoia_t, vxcdrip::ParanoiaDeleter> paranoia(cdio_paranoia_init(drive.get()));
    std::unique_ptr<lame_global_flags, vxcdrip::LameDeleter> lame(lame_init());
    if (!paranoia || !lame)
        return false;
    // The full mode includes the never-skip bit and the XOR clears it, so a damaged sector cannot
    // hold the rip in endless retries.
    cdio_paranoia_modeset(paranoia.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    cdio_paranoia_seek(paranoia.get(), first, SEEK_SET);
    lame_set_in_samplerate(lame.get(), 44100);
    lame_set_num_channels(lame.get(), 2);
    lame_set_brate(lame.get(), 128);
    // The tag would be a frame at the start that has to be filled in after encoding; without it
    // the file is written front to back.
    lame_set_bWriteVbrTag(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0)
        return false;

    std::ofstream out(mp3Path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    constexpr int kSamples = CDIO_CD_FRAMESIZE_RAW / 4;  // stereo 16-bit frames a sector
    // LAME's worst-case output size for one call: 588 samples give 735 + 7200 = 7935 bytes, which
    // also covers the flush.
    std::vector<unsigned char> mp3(size_t(1.25 * kSamples + 7200));
    bool ok = true;
    for (lsn_t lsn = first; ok && lsn <= last; ++lsn) {
        // The samples belong to paranoia and are not freed here; a null read becomes -1 below and
        // ends the rip as a failure.
        int16_t* pcm = cdio_paranoia_read(paranoia.get(), nullptr);
        const int n = pcm ? lame_encode_buffer_interleaved(lame.get(), pcm, kSamples, mp3.data(), int(mp3.size())) : -1;
        ok = n >= 0 && out.write(reinterpret_cast<const char*>(mp3.data()), n).good();
    }
    if (ok) {
        const int n = lame_encode_flush(lame.get(), mp3.data(), int(mp3.size()));
        ok = n >= 0 && out.write(reinterpret_cast<const char*>(mp3.data()), n).good();
    }
    // Closed before the test, as buffered bytes may fail to reach the disk only now; a partial
    // file is then removed.
    out.close();
    if (!ok || out.fail()) {
        std::remove(mp3Path.c_str());
        return false;
    }
    return true;
}
