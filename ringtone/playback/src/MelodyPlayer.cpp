/*
 * Turns notes into a time-sorted list of start, stop and marker events and sends each one once a
 * timer tick finds it due. The constructor does the whole set-up: Prepare gives instruments their
 * channels, BuildTrackEvents fills the list and StartTimer starts the clock. After that Dispatch
 * works on timer ticks while Update and the destructor may run on another thread, so m_lock guards
 * the list, the position in it and the timer id. A tick that finds the list used up ends playback
 * through StopLocked, which the destructor uses too.
 */
#include "ringtone/MelodyPlayer.h"

#include "audio/MmTimer.h"
#include "ringtone/Song.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace {

// Order of events that fall on the same ms: ends first, then markers, then starts, so a
// repeated pitch is not cut by its predecessor's note-off.
int Rank(int32_t type)
{
    switch (type) {
    case CPlayEvent::noteOff:
    case CPlayEvent::waveStop: return 0;
    case CPlayEvent::marker: return 1;
    default: return 2;
    }
}

// Only the upper end needs a limit, as the times passed in are never negative; a very long song
// piles its last events up at INT32_MAX instead of wrapping to negative times.
int32_t ClampTime(int64_t t)
{
    return t > INT32_MAX ? INT32_MAX : int32_t(t);
}

} // namespace

CMelodyPlayer::CMelodyPlayer(IPlayerEditor* editor, bool follow)
    : m_pEditor(editor), m_timers(PlaybackServices::Current().timers),
      m_outputs(std::make_unique<CPlayerOutputs>(PlaybackServices::Current().sink)),
      m_bWholeSong(true), m_bFollow(follow)
{
    // Held until the timer id is stored: a first tick on the timer thread has to wait and cannot
    // compare its id with an unset m_nTimer.
    std::lock_guard lock(m_lock);
    Prepare();
}

CMelodyPlayer::CMelodyPlayer(IPlayerEditor* editor, int start, int count, bool follow)
    : m_pEditor(editor), m_timers(PlaybackServices::Current().timers),
      m_outputs(std::make_unique<CPlayerOutputs>(PlaybackServices::Current().sink)),
      m_nTrack(editor->GetCurrentTrack()), m_nStart(start), m_nCount(count), m_bFollow(follow)
{
    std::lock_guard lock(m_lock);
    Prepare();
}

CMelodyPlayer::~CMelodyPlayer()
{
    // The order matters: stop the ticks, wait for a last tick that is still talking to the editor,
    // and only then destroy the outputs. m_lock is released before the wait, so the editor can
    // still call into the player from that tick.
    std::unique_lock lock(m_lock);
    StopLocked(lock, false);
    lock.unlock();
    {
        // A timer that stopped itself may still be in its last tick.
        std::unique_lock end(m_endMutex);
        m_endDone.wait(end, [this] { return !m_bEnding; });
    }
    m_outputs.reset();  // ends the WAVE thread
}

int CMelodyPlayer::TrackVelocity(int track) const
{
    const CSong* song = m_pEditor->GetSong();
    const CTrack* t = song->GetAt(track);
    if (t->m_bMute)
        return 0;
    // Song and track volume multiply as percentages, in 64 bits against overflow: 100 and 80 give
    // 80, while 127 and 150 give 190, cut to the MIDI maximum of 127.
    const int64_t v = int64_t(song->m_nVolume) * t->m_nVolume / 100;
    return int(std::clamp<int64_t>(v, 0, 127));
}

void CMelodyPlayer::Prepare()
{
    m_pEditor->BeginWaitCursor();
    CSong* song = m_pEditor->GetSong();
    m_nCurTrack = m_pEditor->GetCurrentTrack();
    m_nTempo = song->m_nTempo;
    // BuildTrackEvents divides by the tempo. Leaving here starts no timer, so IsPlaying stays
    // false.
    if (m_nTempo < 1) {  // nothing can be timed
        m_pEditor->EndWaitCursor();
        return;
    }

    std::vector<int> tracks;
    if (m_bWholeSong) {
        for (int i = 0; i < song->GetSize(); ++i)
            tracks.push_back(i);
    } else if (song->IsValidTrack(m_nTrack)) {
        tracks.push_back(m_nTrack);
    }

    // Channels: one per melodic instrument, 9 for percussion, none for audio tracks.
    std::map<int32_t, int> channelOf;
    std::vector<int> trackChannel(tracks.size(), -1);
    std::vector<bool> failed(tracks.size(), false);
    int next = 0;
    bool anyFailed = false;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const int32_t instrument = song->GetAt(tracks[i])->m_nInstrument;
        if (instrument == CTrack::kAudioTrack)
            continue;
        // Tracks with the same instrument share a channel, so only distinct instruments count
        // towards the limit.
        if (auto it = channelOf.find(instrument); it != channelOf.end()) {
            trackChannel[i] = it->second;
        } else if (instrument == CTrack::kPercussion) {
            trackChannel[i] = channelOf[instrument] = 9;
        } else if (next < 16) {
            trackChannel[i] = channelOf[instrument] = next;
            // Skips 9, which is kept for percussion: 8 is followed by 10, and 15 by 16, which
            // means full. That leaves 15 melodic channels.
            next = next + 1 == 9 ? 10 : next + 1;
        } else {
            failed[i] = anyFailed = true;
        }
    }
    // Told once however many tracks failed; the other tracks still play.
    if (anyFailed)
        m_pEditor->ShowPlayerMessage(kTooManyInstruments);

    for (const auto& [instrument, channel] : channelOf)
        if (channel != 9)
            m_outputs->Midi().ProgramChange(channel, instrument);

    m_events.reserve(1024);
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (failed[i])
            continue;
        const CTrack* t = song->GetAt(tracks[i]);
        if (t->m_nInstrument == CTrack::kAudioTrack)
            m_outputs->StartWaveThread(t->m_waves);
        BuildTrackEvents(trackChannel[i], tracks[i], m_nStart < 0 ? 0 : m_nStart,
                         m_nCount < 0 ? t->GetNoteCount() : m_nCount, TrackVelocity(tracks[i]));
    }
    StartTimer();
    m_pEditor->EndWaitCursor();
}

// Appends the events of one track. A negative channel marks an audio track and selects WAVE events
// instead of MIDI notes. An empty range yields just the end marker.
void CMelodyPlayer::BuildTrackEvents(int channel, int track, int start, int count, int velocity)
{
    const CTrack* t = m_pEditor->GetSong()->GetAt(track);
    const int end = int(std::min<int64_t>(int64_t(start) + count, t->GetNoteCount()));
    start = std::clamp(start, 0, t->GetNoteCount());
    const bool audio = channel < 0;
    int64_t time = 0, d = 0;
    for (int i = start; i < end; ++i) {
        const CNote* n = t->GetNote(i);
        // 48 ticks at tempo 120 last 48 * 1250 / 120 = 500 ms. Each note is rounded down on its
        // own before it is added.
        d += int64_t(n->GetTicks()) * 1250 / m_nTempo;
        // A tied note followed by the same pitch only adds its length to d, so the chain becomes
        // one event pair, carrying the index and attributes of its last note. A tie that leads out
        // of the range is ignored.
        if ((n->m_nAttr & CNote::attrTie) && i + 1 < end && t->GetNote(i + 1)->m_nPitch == n->m_nPitch)
            continue;
        if (n->m_nPitch != CNote::kRest) {
            // How long the note sounds within its d ms. For d = 500, staccato gives 250, slur or
            // tenuto 450 and a plain note 425; a slurred note of 50 ms or less keeps its full
            // length.
            int64_t gate;
            if (n->m_nAttr & CNote::attrStaccato)
                gate = d / 2;
            else if (n->m_nAttr & (CNote::attrSlur | CNote::attrTenuto))
                gate = d > 50 ? d - 50 : d;
            else
                gate = d * 85 / 100;
            InsertEvent({ClampTime(time), track, i, audio ? CPlayEvent::waveStart : CPlayEvent::noteOn,
                         channel, n->m_nPitch, velocity});
            InsertEvent({ClampTime(time + gate), track, i, audio ? CPlayEvent::waveStop : CPlayEvent::noteOff,
                         channel, n->m_nPitch, 0});
        } else {
            // Rests make no sound but still get an event, so that the followed position moves over
            // them.
            InsertEvent({ClampTime(time), track, i, CPlayEvent::marker, -1, -1, 0});
        }
        time += d;
        d = 0;
    }
    InsertEvent({ClampTime(time), track, std::max(start, end), CPlayEvent::marker, -1, -1, 0});
}

void CMelodyPlayer::InsertEvent(const CPlayEvent& e)
{
    // The upper bound puts an event after those equal to it, so events of the same ms and rank
    // keep the order in which they were added.
    auto pos = std::upper_bound(m_events.begin(), m_events.end(), e, [](const CPlayEvent& a, const CPlayEvent& b) {
        return a.time != b.time ? a.time < b.time : Rank(a.type) < Rank(b.type);
    });
    m_events.insert(pos, e);
}

void CMelodyPlayer::StartTimer()
{
    const TimerCaps caps = m_timers->GetDevCaps();
    // Never finer than 2 ms: a device minimum of 1 gives 2, unless periodMax is lower. A nonzero
    // m_nResolution also records that EndPeriod is owed.
    m_nResolution = std::max(caps.periodMin, 2u);
    if (m_nResolution >= caps.periodMax)
        m_nResolution = caps.periodMax;
    m_timers->BeginPeriod(m_nResolution);
    m_nStartTime = m_timers->TimeMs();
    auto callback = [this](unsigned id) { Dispatch(id); };
    if (m_events.size() == 3) {
        // A single note: send what is due now, then one tick at the note's end.
        for (; m_nNext < m_events.size() && m_events[m_nNext].time <= 0; ++m_nNext)
            SendLocked(m_events[m_nNext]);
        m_nTimer = m_timers->SetEvent(unsigned(std::max(m_events[1].time, 0)), false, callback);
    } else {
        m_nTimer = m_timers->SetEvent(m_nResolution, true, callback);
    }
}

void CMelodyPlayer::Dispatch(unsigned timerId)
{
    std::unique_lock lock(m_lock);
    if (timerId != m_nTimer || m_nTimer == 0)
        return;  // stopped while this tick waited for the lock
    if (m_nNext >= m_events.size()) {
        // Once the lock is gone the player may be stopped and deleted: read what is needed
        // first and hold the destructor until the editor has been told.
        const bool repeat = m_bWholeSong;
        IPlayerEditor* editor = m_pEditor;
        {
            // Set while m_lock is still held. The destructor takes m_lock first, so once it gets
            // past StopLocked it cannot miss the flag.
            std::lock_guard end(m_endMutex);
            m_bEnding = true;
        }
        StopLocked(lock, true);
        lock.unlock();
        if (repeat)
            editor->RepeatIfEnabled();
        std::lock_guard end(m_endMutex);
        m_bEnding = false;
        // Notified under m_endMutex, so the destructor cannot wake and destroy the condition
        // variable while this call is still using it.
        m_endDone.notify_all();
        return;
    }
    const int64_t elapsed = m_timers->TimeMs() - m_nStartTime;
    // Sends everything due, so a late tick catches up instead of dropping events.
    while (m_nNext < m_events.size() && m_events[m_nNext].time <= elapsed)
        SendLocked(m_events[m_nNext++]);
}

void CMelodyPlayer::SendLocked(const CPlayEvent& e)
{
    // Channel 2, key 60 is slot 2 * 128 + 60 = 316. Markers and WAVE events get a meaningless slot
    // here, but their cases do not use it.
    const size_t slot = size_t(e.channel & 15) * 128 + size_t(e.key & 127);
    switch (e.type) {
    case CPlayEvent::noteOn:
        if (e.velocity > 0) {
            m_outputs->Midi().ShortMessage(0x90 | e.channel, e.key, e.velocity);
            m_on.set(slot);
        }
        break;
    case CPlayEvent::noteOff:
        // A muted note was not sent and gets no note-off, while a note muted by Update after it
        // began still gets one.
        if (m_on.test(slot)) {
            m_outputs->Midi().ShortMessage(0x80 | e.channel, e.key, 0);
            m_on.reset(slot);
        }
        break;
    case CPlayEvent::waveStart:
        if (e.velocity > 0 && m_outputs->WaveThread()) {
            m_outputs->WaveThread()->PostThreadMessage(CPlayWaveThread::WM_PLAYWAVE, uint32_t(e.key));
            m_bWaveOn = true;
        }
        break;
    case CPlayEvent::waveStop:
        if (m_outputs->WaveThread()) {
            m_outputs->WaveThread()->PostThreadMessage(CPlayWaveThread::WM_STOPWAVE, 0);
            m_bWaveOn = false;
        }
        break;
    default: break;
    }
    // Stops are left out because the position moves on starts and markers only. Muted notes still
    // move it.
    if (m_bFollow && e.track == m_nCurTrack && e.type != CPlayEvent::noteOff && e.type != CPlayEvent::waveStop)
        m_pEditor->PostPlayPosition(e.track, e.note);
}

// Needs m_lock held exactly once by the caller: the mutex is recursive, and a second hold would
// survive the unlock below and block the tick being joined. Calling it again does no harm, since
// the timer id and resolution are cleared on the first call.
void CMelodyPlayer::StopLocked(std::unique_lock<std::recursive_mutex>& lock, bool onTimerThread)
{
    const unsigned timer = std::exchange(m_nTimer, 0);
    if (timer) {
        if (onTimerThread) {
            m_timers->KillEvent(timer);  // returns at once on the timer's own thread
        } else {
            // A tick may be waiting for the lock: let it see the cleared id, then join.
            lock.unlock();
            m_timers->KillEvent(timer);
            lock.lock();
        }
    }
    if (m_nResolution) {
        m_timers->EndPeriod(m_nResolution);
        m_nResolution = 0;
    }
    Silence();
    m_events.clear();
    m_nStartTime = 0;
    m_nNext = 0;
}

// Ends only the notes recorded in m_on, so other notes on the same sink are left alone.
void CMelodyPlayer::Silence()
{
    for (size_t slot = 0; slot < m_on.size(); ++slot)
        if (m_on.test(slot))
            m_outputs->Midi().ShortMessage(0x80 | int(slot / 128), int(slot % 128), 0);
    m_on.reset();
    if (m_bWaveOn)
        m_outputs->StopWaveHere();
    m_bWaveOn = false;
}

void CMelodyPlayer::Update(bool follow)
{
    std::lock_guard lock(m_lock);
    m_bFollow = follow;
    m_nCurTrack = m_pEditor->GetCurrentTrack();
    const CSong* song = m_pEditor->GetSong();
    // The song may have lost tracks since the list was built, so the index is checked before
    // TrackVelocity uses it.
    for (auto& e : m_events)
        if ((e.type == CPlayEvent::noteOn || e.type == CPlayEvent::waveStart) && song->IsValidTrack(e.track))
            e.velocity = TrackVelocity(e.track);
    const int32_t tempo = song->m_nTempo;
    if (tempo < 1 || tempo == m_nTempo || m_nTempo < 1)
        return;
    const int64_t old = m_nTempo;
    // Scales by old over new tempo: 500 ms at 120 becomes 250 ms at 240. The list stays sorted, so
    // m_nNext remains valid.
    for (auto& e : m_events)
        e.time = ClampTime((int64_t(e.time) * old + old / 2) / tempo);
    // Moves the start so that the next unsent event is due now, on the new time scale.
    if (m_nNext < m_events.size())
        m_nStartTime = m_timers->TimeMs() - m_events[m_nNext].time;
    m_nTempo = tempo;
}

bool CMelodyPlayer::IsPlaying() const
{
    std::lock_guard lock(m_lock);
    return m_nTimer != 0;
}

std::vector<CPlayEvent> CMelodyPlayer::Events() const
{
    std::lock_guard lock(m_lock);
    return m_events;
}

unsigned CMelodyPlayer::Resolution() const
{
    std::lock_guard lock(m_lock);
    return m_nResolution;
}
