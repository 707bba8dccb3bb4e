#!/usr/bin/python3
"""Writes MIDI files whose channels sound several notes at once into the folder given, and
beside each one <name>.starts: every note's key and start in seconds, as mido plays the file.

  chords_trip8_<ticks>_<tempo>  six triplet eighths and a quarter as major thirds, held 75 %, at
                       96, 480 and 960 ticks, without a tempo event ("none", 120 a minute) or
                       with one of 100
  triads_trip8         the same as triads (root, third, fifth), 480 ticks, held 90 %
  drums_eighths        format 1, 480 ticks: a track of eight quarters on channel 1 held 90 %,
                       and a drum track on channel 10: on every eighth a closed hi-hat (42)
                       with a kick (36) or, every other, a snare (38), held half an eighth
  same_key_overlap     480 ticks: key 60 struck at 0 and again at a quarter while it still
                       sounds (note-offs at two and three quarters), then two quarters
  same_key_unison      480 ticks: four quarters, each struck twice at once on the same key
  wide_chords          480 ticks: a quarter on each of the 16 channels, a chord of seven keys
                       (60, 62 ... 72), 112 voices in all
  row_dotted64_480     one voice, 480 ticks, no tempo event: four dotted sixty-fourths, each
                       followed by a hundred-twenty-eighth, and a quarter
"""
from fractions import Fraction

import mido

from midi_song_files import save, track_of


def line(lengths, ppqn, gate, chord=(0,)):
    """Events of the lengths (in quarters) one after another, keys stepping up from 60, each
    note sounding with the keys chord semitones above it, held gate % of its length."""
    events, start = [], Fraction(0)
    for i, length in enumerate(lengths):
        on = start * ppqn
        assert on.denominator == 1
        for above in chord:
            events.append((int(on), 1, 60 + i + above))
            events.append((int(on) + round(length * ppqn * Fraction(gate) / 100), 0, 60 + i + above))
        start += length
    return events


def format0(events, ppqn=480, bpm=None):
    midi = mido.MidiFile(type=0, ticks_per_beat=ppqn)
    track = track_of(events)
    if bpm:
        track.insert(0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(bpm)))
    midi.tracks.append(track)
    return midi


TRIP8 = [Fraction(1, 3)] * 6 + [Fraction(1)]
for ppqn in (96, 480, 960):
    for bpm in (None, 100):
        save(format0(line(TRIP8, ppqn, 75, (0, 4)), ppqn, bpm), f"chords_trip8_{ppqn}_{bpm or 'none'}")
save(format0(line(TRIP8, 480, 90, (0, 4, 7))), "triads_trip8")

drums = mido.MidiFile(type=1, ticks_per_beat=480)
kit = [e for i in range(16) for key, velocity in ((42, 90), (38 if i % 2 else 36, 100))
       for e in ((i * 240, 1, key, velocity), (i * 240 + 120, 0, key, velocity))]
drums.tracks += [track_of(line([Fraction(1)] * 8, 480, 90)), track_of(kit, channel=9)]
save(drums, "drums_eighths")

save(format0([(0, 1, 60), (480, 1, 60), (960, 0, 60), (1440, 0, 60),
              (1440, 1, 62), (1872, 0, 62), (1920, 1, 64), (2352, 0, 64)]), "same_key_overlap")
save(format0([e for q in range(4) for e in ((q * 480, 1, 60 + q), (q * 480, 1, 60 + q),
                                           (q * 480 + 384, 0, 60 + q), (q * 480 + 384, 0, 60 + q))]),
     "same_key_unison")

wide = mido.MidiFile(type=0, ticks_per_beat=480)
wide.tracks.append(mido.MidiTrack(
    [mido.Message("note_on", channel=c, note=60 + 2 * k, velocity=90) for c in range(16) for k in range(7)] +
    [mido.Message("note_off", channel=c, note=60 + 2 * k, velocity=64, time=480 if c == k == 0 else 0)
     for c in range(16) for k in range(7)]))
save(wide, "wide_chords")

save(format0(line([Fraction(3, 32), Fraction(1, 32)] * 4 + [Fraction(1)], 480, 100)), "row_dotted64_480")
