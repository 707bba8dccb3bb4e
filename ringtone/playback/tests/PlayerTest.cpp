/*
 * Checks both what the melody player plans, a list of timed events, and what it sends, the MIDI
 * messages and WAVE calls a recording sink collects. A test fills a fake editor's song, installs
 * the sink and timers through a ServicesScope, and only then builds the player, which prepares its
 * events and normally starts playing in its constructor. With the manual timer a test moves the
 * clock itself and can demand exact milliseconds; with the real timer thread it checks order,
 * silence after stopping and shutdown. The player must go before the sink, timers and editor,
 * because its destructor can still send messages.
 */
#include "PlayerFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace playtest;

namespace {

// The part of an event the timing cases compare. The defaulted operator== lets EXPECT_EQ compare
// whole vectors, so the order of events counts as well as their values.
struct OnOff {
    int32_t type, time, key;
    bool operator==(const OnOff&) const = default;
};

// Keeps the player's order and drops only markers, so the timing cases need not list the end
// marker. Events of every other type stay in, WAVE events included.
std::vector<OnOff> NoteEvents(const std::vector<CPlayEvent>& events)
{
    std::vector<OnOff> out;
    for (const auto& e : events)
        if (e.type != CPlayEvent::marker)
            out.push_back({e.type, e.time, e.key});
    return out;
}

struct TimingCase {
    const char* name;
    int tempo;
    std::vector<CNote> notes;
    std::vector<OnOff> expected;
};

TEST(MelodyPlayer, EventTimes)
{
    const int on = CPlayEvent::noteOn, off = CPlayEvent::noteOff;
    // At tempo 120 a quarter lasts 500 ms, and the note-off comes at 85 % of that (425), 50 % for
    // staccato (250) or 90 % for tenuto and slur (450). At 255 a thirty-second is 29 ms after
    // rounding down, so 85 % gives 24, while a tenuto that short lasts the full 29. A tie to the
    // same pitch merges both lengths before the gate is taken: 85 % of 1000 is 850. A tie to
    // another pitch changes nothing.
    const TimingCase cases[] = {
        {"quarter at 120", 120, {{kQuarter, 60, 0}}, {{on, 0, 60}, {off, 425, 60}}},
        {"staccato", 120, {{kQuarter, 60, CNote::attrStaccato}}, {{on, 0, 60}, {off, 250, 60}}},
        {"tenuto", 120, {{kQuarter, 60, CNote::attrTenuto}}, {{on, 0, 60}, {off, 450, 60}}},
        {"slur", 120, {{kQuarter, 60, CNote::attrSlur}}, {{on, 0, 60}, {off, 450, 60}}},
        {"thirty-second at 255", 255, {{kThirtySecond, 60, 0}}, {{on, 0, 60}, {off, 24, 60}}},
        {"short tenuto keeps its gate", 255, {{kThirtySecond, 60, CNote::attrTenuto}}, {{on, 0, 60}, {off, 29, 60}}},
        {"tied same pitch", 120, {{kQuarter, 60, CNote::attrTie}, {kQuarter, 60, 0}}, {{on, 0, 60}, {off, 850, 60}}},
        {"tied other pitch", 120, {{kQuarter, 60, CNote::attrTie}, {kQuarter, 62, 0}},
         {{on, 0, 60}, {off, 425, 60}, {on, 500, 62}, {off, 925, 62}}},
        // A short tenuto ends exactly where the repeat begins: the end goes first.
        {"repeated short tenuto", 255, {{kThirtySecond, 60, CNote::attrTenuto}, {kThirtySecond, 60, 0}},
         {{on, 0, 60}, {off, 29, 60}, {on, 29, 60}, {off, 53, 60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own clock, sink and song, so no time or message carries over. The
        // player is declared last and therefore destroyed first, while everything it uses still
        // exists.
        CManualTimerService timers;
        RecordingSink sink(&timers);
        ServicesScope scope(&sink, &timers);
        FakeEditor editor(c.tempo);
        AddTrack(editor.song, c.notes);
        CMelodyPlayer player(&editor, false);
        EXPECT_EQ(NoteEvents(player.Events()), c.expected);
    }
}

TEST(MelodyPlayer, RestsGiveMarkersAndTheEndMarkerCountsNotes)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    AddTrack(editor.song, {{kQuarter, -1, 0}, {kQuarter, 60, 0}, {kQuarter, -1, 0}, {kQuarter, 62, 0}});
    // Playback begins at note 1, which becomes time 0, and covers notes 1 and 2. The rest at index
    // 0 therefore leaves no marker.
    CMelodyPlayer player(&editor, 1, 2, true);
    std::vector<std::pair<int32_t, int32_t>> markers;
    for (const auto& e : player.Events())
        if (e.type == CPlayEvent::marker)
            markers.emplace_back(e.time, e.note);
    // Note 2 is a rest, so its marker stands at 500, after one quarter. The end marker at 1000
    // carries 3, the index just past the last note played.
    EXPECT_EQ(markers, (std::vector<std::pair<int32_t, int32_t>>{{500, 2}, {1000, 3}}));
}

TEST(MelodyPlayer, ChannelsProgramsAndVelocities)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    // The master volume scales the track volume as a percentage, and the result is capped at the
    // MIDI limit: 100 becomes 150 and then 127, while 50 becomes 75.
    editor.song.SetMasterVolume(150);
    AddTrack(editor.song, {{kQuarter, 60, 0}}, 40, 100);               // channel 0, velocity 150 -> 127
    AddTrack(editor.song, {{kQuarter, 62, 0}}, CTrack::kPercussion);    // channel 9
    AddTrack(editor.song, {{kQuarter, 64, 0}}, 40, 50);                 // shares channel 0, velocity 75
    AddTrack(editor.song, {{kQuarter, 65, 0}}, 41, 100)->m_bMute = true;  // channel 1, muted
    CMelodyPlayer player(&editor, false);

    std::vector<std::tuple<int, int, int>> ons;  // track, channel, velocity
    for (const auto& e : player.Events())
        if (e.type == CPlayEvent::noteOn)
            ons.emplace_back(e.track, e.channel, e.velocity);
    std::sort(ons.begin(), ons.end());
    // The muted track still takes a channel of its own and has its note-on event, but with
    // velocity 0. Tracks 0 and 2 use the same instrument and so share channel 0.
    EXPECT_EQ(ons, (std::vector<std::tuple<int, int, int>>{{0, 0, 127}, {1, 9, 127}, {2, 0, 75}, {3, 1, 0}}));

    // Program changes only for melodic channels, sent while preparing.
    std::vector<uint32_t> programs;
    // The clock has not moved yet, so whatever is found here was sent by the constructor. Three
    // melodic tracks give two program changes, since two of them share an instrument.
    for (const auto& s : sink.Sent_())
        if ((s.message & 0xF0) == 0xC0)
            programs.push_back(s.message);
    EXPECT_EQ(programs, (std::vector<uint32_t>{0xC0 | 40 << 8, 0xC1 | 41 << 8}));

    // The muted track never sounds nor cuts another note.
    timers.AdvanceTo(1000);
    for (const auto& s : sink.Sent_()) {
        // The mask clears the one bit in which note-on (0x91) and note-off (0x81) differ, so
        // either of them on channel 1 matches. The program change 0xC1 does not.
        const bool noteOnChannel1 = (s.message & 0xEF) == 0x81;
        EXPECT_FALSE(noteOnChannel1) << std::hex << s.message;
    }
}

TEST(MelodyPlayer, SixteenthMelodicInstrumentIsSilentWithOneWarning)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    // Seventeen different instruments compete for the 15 melodic channels, 0 to 15 without the
    // percussion channel 9. Two tracks are left over, yet the editor must get a single message.
    for (int i = 0; i < 17; ++i)
        AddTrack(editor.song, {{kQuarter, 60, 0}}, i);
    CMelodyPlayer player(&editor, false);
    EXPECT_EQ(editor.messages, std::vector<std::string>{CMelodyPlayer::kTooManyInstruments});
    // The -1 is also the starting value, so the last two entries pass whether their tracks have a
    // note-on without a channel or no note-on at all.
    std::vector<int> channels(17, -1);
    for (const auto& e : player.Events())
        if (e.type == CPlayEvent::noteOn)
            channels[size_t(e.track)] = e.channel;
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, -1, -1}));
}

TEST(MelodyPlayer, DispatchSendsInOrderPostsPositionsAndStopsItself)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    AddTrack(editor.song, {{kQuarter, 60, 0}, {kQuarter, -1, 0}, {kQuarter, 62, 0}});
    CMelodyPlayer player(&editor, true);
    EXPECT_EQ(player.Resolution(), 2u);
    EXPECT_EQ(timers.Period(), 2u);
    EXPECT_TRUE(player.IsPlaying());
    timers.AdvanceTo(2000);
    std::vector<Sent> notes;
    // The mask keeps note-off (0x8n) and note-on (0x9n) together and leaves out the program change
    // (0xCn).
    for (const auto& s : sink.Sent_())
        if ((s.message & 0xE0) == 0x80)
            notes.push_back(s);
    // Events go out on the first 2 ms tick at or after their time. The note-on at 0 waits for the
    // tick at 2, and the note-off at 425 goes out at 426; 1000 is a tick itself and is met
    // exactly.
    EXPECT_EQ(notes, (std::vector<Sent>{{0 + 2, 0x90 | 60 << 8 | 100 << 16}, {426, 0x80 | 60 << 8},
                                        {1000, 0x90 | 62 << 8 | 100 << 16}, {1426, 0x80 | 62 << 8}}));
    // The pairs are track and note index. The rest at index 1 is posted through its marker, and
    // the end marker posts 3, one past the last note.
    EXPECT_EQ(editor.positions, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(editor.repeats, 1);
    EXPECT_FALSE(timers.HasTimers());
}

TEST(MelodyPlayer, SingleNoteUsesOneShot)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    AddTrack(editor.song, {{kQuarter, 60, 0}});
    CMelodyPlayer player(&editor, 0, 1, false);
    ASSERT_EQ(sink.Sent_().size(), 2u);  // program change, then the note-on at once
    timers.AdvanceTo(424);
    EXPECT_EQ(sink.Sent_().size(), 2u);
    timers.AdvanceTo(5000);
    ASSERT_EQ(sink.Sent_().size(), 3u);
    // The note-off arrives at 425 exactly, where a periodic 2 ms tick would have made it 426.
    EXPECT_EQ(sink.Sent_()[2], (Sent{425, 0x80 | 60 << 8}));
    EXPECT_TRUE(player.IsPlaying());  // idle until deleted, still holding its timer
    EXPECT_FALSE(timers.HasTimers());
}

TEST(MelodyPlayer, TempoChangeWhilePlayingStretchesWhatRemains)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    AddTrack(editor.song, {{kQuarter, 60, 0}, {kQuarter, 62, 0}, {kQuarter, 64, 0}, {kQuarter, 65, 0}});
    CMelodyPlayer player(&editor, false);
    timers.AdvanceTo(1000);  // the third note is due now
    editor.song.SetTempo(60);
    // The new tempo has to be handed to the running player, which then rescales the times of its
    // events.
    player.Update(false);
    timers.AdvanceTo(10000);
    std::vector<int64_t> onTimes;
    for (const auto& s : sink.Sent_())
        if ((s.message & 0xF0) == 0x90)
            onTimes.push_back(s.time);
    // Times become (t * 120 + 60) / 60; the next event (the off at 1425 -> 2851) falls due at
    // once, so the last note, 150 ms after it at the new tempo, starts at 1150.
    EXPECT_EQ(onTimes, (std::vector<int64_t>{2, 500, 1000, 1150}));
}

TEST(MelodyPlayer, StopSilencesSoundingNotes)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    AddTrack(editor.song, {{kHalf, 60, 0}}, 0);
    AddTrack(editor.song, {{kHalf, 67, 0}}, 1);
    AddTrack(editor.song, {{kHalf, 72, 0}}, 2);
    auto player = std::make_unique<CMelodyPlayer>(&editor, false);
    // A half note sounds for 850 ms, so at 100 all three are still on and their note-offs can only
    // come from deleting the player.
    timers.AdvanceTo(100);
    player.reset();
    std::vector<uint32_t> offs;
    for (const auto& s : sink.Sent_())
        if ((s.message & 0xF0) == 0x80)
            offs.push_back(s.message);
    // Sorting leaves the order of the note-offs open, but the exact comparison still demands one
    // for each note and no duplicates.
    std::sort(offs.begin(), offs.end());
    EXPECT_EQ(offs, (std::vector<uint32_t>{0x80 | 60 << 8, 0x81 | 67 << 8, 0x82 | 72 << 8}));
    EXPECT_FALSE(timers.HasTimers());
}

TEST(MelodyPlayer, TempoBelowOnePlaysNothing)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    AddTrack(editor.song, {{kQuarter, 60, 0}});
    // Written straight to the field, because the value has to stay below 1 for this test.
    editor.song.m_nTempo = 0;  // as a damaged file could hold before clamping
    CMelodyPlayer player(&editor, false);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.Events().empty());
}

TEST(MelodyPlayer, ClosedOutputReportsFailureButWaveTracksStillPlay)
{
    CManualTimerService timers;
    RecordingSink sink(&timers);
    sink.m_open = false;
    ServicesScope scope(&sink, &timers);
    FakeEditor editor;
    CTrack* audio = AddTrack(editor.song, {{kQuarter, 60, 0}}, CTrack::kAudioTrack);
    audio->m_waves.push_back(CWaveEntry(60, std::string(), "empty"));
    std::vector<float> tone(800, 0.25f);
    const auto image = EncodeWavePcm16(tone, 8000);
    audio->m_waves[0].m_strData.assign(image.begin(), image.end());
    AddTrack(editor.song, {{kQuarter, 64, 0}}, 3);
    {
        // The inner block deletes the player before the counts are checked. The clock stops at
        // 100, well before the note's gate ends at 425, so the stop counted below comes from the
        // shutdown.
        CMelodyPlayer player(&editor, false);
        timers.AdvanceTo(100);
        // WAVE calls come from a thread of their own that the manual clock does not drive, so the
        // test polls in real time, for about a second at most.
        for (int i = 0; i < 200 && sink.m_waveStarts == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sink.Sent_().empty());  // nothing reached a closed MIDI output
    EXPECT_EQ(sink.m_waveStarts, 1);
    EXPECT_GE(sink.m_waveStops, 1);
}

// The real timer thread against the recording sink: order holds; lateness is reported, not asserted.
TEST(MelodyPlayer, RealTimerKeepsOrderAndStopsDuringDensePlayback)
{
    RecordingSink sink(&CMmTimerService::Instance());
    ServicesScope scope(&sink, &CMmTimerService::Instance());
    FakeEditor editor(255);
    for (int t = 0; t < 8; ++t) {
        // Forty notes of about 29 ms last over a second, so stopping after 300 ms falls in the
        // middle. Each track has its own key, which lets the order check tell simultaneous notes
        // apart.
        std::vector<CNote> notes(40, CNote(kThirtySecond, 60 + t, 0));
        AddTrack(editor.song, notes, t);
    }
    auto player = std::make_unique<CMelodyPlayer>(&editor, true);
    // A copy, because the events are still needed after the player is gone.
    const auto events = player->Events();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player.reset();  // stop mid-way, while ticks are running
    const auto sent = sink.Sent_();
    int64_t worst = 0;
    size_t k = 0;
    // Walks both lists together, pairing each planned note-on with the next one sent and comparing
    // keys. It ends without failure when the sent messages run out, since playback was cut short.
    for (const auto& e : events) {
        if (e.type != CPlayEvent::noteOn)
            continue;
        while (k < sent.size() && (sent[k].message & 0xF0) != 0x90)
            ++k;
        if (k == sent.size())
            break;
        EXPECT_EQ((sent[k].message >> 8) & 0x7F, uint32_t(e.key));
        // Lateness is counted from the first message recorded, so time spent between that message
        // and the first tick is included.
        worst = std::max<int64_t>(worst, sent[k].time - sent[0].time - e.time);
        ++k;
    }
    std::printf("worst lateness seen: %lld ms\n", static_cast<long long>(worst));
    // Everything started was ended by the time the player was gone.
    std::set<uint32_t> sounding;
    for (const auto& s : sink.Sent_()) {
        // Keeps the key (bits 8 to 14) and the channel (bits 0 to 3) and drops status and
        // velocity, so a note-on and its note-off give the same value. Key 60 on channel 0 gives
        // 0x3C00 for both.
        const uint32_t channelKey = s.message & 0x7F0F;
        if ((s.message & 0xF0) == 0x90 && (s.message >> 16 & 0x7F) != 0)
            sounding.insert(channelKey);
        else if ((s.message & 0xF0) == 0x80)
            sounding.erase(channelKey);
    }
    EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes left sounding";
}

// Reports the end of playback slowly, so that a player deleted at that moment would be freed
// under the timer's last tick.
class SlowRepeatEditor : public FakeEditor {
public:
    void RepeatIfEnabled() override
    {
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        // Counted only after the delay, so a destructor that did not wait for the tick could
        // return before the count has gone up.
        ++repeats;
    }
};

// Runs under ThreadSanitizer too (scripts/sanitizer-suites).
TEST(MelodyPlayerShutdown, DeletingAtTheEndOfPlaybackWaitsForTheLastTick)
{
    RecordingSink sink(&CMmTimerService::Instance());
    ServicesScope scope(&sink, &CMmTimerService::Instance());
    SlowRepeatEditor editor;
    AddTrack(editor.song, {});  // the end marker only: playback ends on the second tick
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        // Read before the new player exists and after the last one was deleted, so no tick can be
        // changing the count.
        const int before = editor.repeats;
        auto player = std::make_unique<CMelodyPlayer>(&editor, false);
        // Every third player is stopped wherever it is; the others right after they stopped.
        if (i % 3 == 2) {
            // The wait grows with i, from 100 yields to 9850, so the deletions land at different
            // points of playback.
            for (int k = 0; k < i * 50; ++k)
                std::this_thread::yield();
        } else {
            while (player->IsPlaying())
                std::this_thread::yield();
        }
        // Must be read before the reset. If playback had ended, its repeat call has to be complete
        // once the player is gone; if not, it may still end in between, so both 0 and 1 further
        // calls are accepted.
        const bool ended = !player->IsPlaying();
        player.reset();
        if (ended)
            ASSERT_EQ(editor.repeats, before + 1);
        else
            ASSERT_LE(editor.repeats, before + 1);
    }
}

} // namespace
