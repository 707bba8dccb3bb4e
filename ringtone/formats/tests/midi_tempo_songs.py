#!/usr/bin/python3
"""Writes MIDI files as other programs write them into the folder given, and beside each one
<name>.starts: every note's key and start in seconds, as mido plays the file.

Table files <kind>_<ticks>_<tempo>_<gate>.mid, format 0, at 96, 480 and 960 ticks a quarter,
without a tempo event ("none", 120 a minute) or with one of 100, each note held a gate of its
length (75 to 100 %):
  plain     eight quarters
  trip8     six triplet eighths and a quarter
  trip32    twelve triplet thirty-seconds and a quarter
  dotted32  four dotted thirty-seconds, each followed by a thirty-second, and a quarter
  sixty4    sixteen sixty-fourths and a quarter
Named rows:
  row_trip32_96_80     tempo 80, 96 ticks: twelve triplet thirty-seconds and a quarter
  row_mixed_480_60     tempo 60, 480 ticks: sixteen sixty-fourths, twelve triplet
                       thirty-seconds and a quarter
  row_chords_trip8_75  no tempo event, 480 ticks: six triplet eighths and a quarter as
                       chords of two notes a major third apart, held 75 %
  tempo_map            format 1, 480 ticks: twelve quarters, the tempo going 120, 80, 160
                       every four quarters (the tempo in the first track, notes in the second)
Gate sweep sweep_<kind>_<ticks>_<tempo>_<gate>.mid, every gate from 70 to 100 % in steps of 1:
  quarters  eight quarters
  melody    quarter, eighth, eighth, quarter, half, quarter, eighth, eighth, quarter
  trip8     six triplet eighths and a quarter
"""
from fractions import Fraction

import mido

from midi_song_files import save, track_of as events_track

KINDS = {
    "plain": [Fraction(1)] * 8,
    "trip8": [Fraction(1, 3)] * 6 + [Fraction(1)],
    "trip32": [Fraction(1, 12)] * 12 + [Fraction(1)],
    "dotted32": [Fraction(3, 16), Fraction(1, 8)] * 4 + [Fraction(1)],
    "sixty4": [Fraction(1, 16)] * 16 + [Fraction(1)],
}
GATES = ("75", "80", "87.5", "90", "100")
SWEEP = {
    "quarters": KINDS["plain"],
    "melody": [Fraction(n, 2) for n in (2, 1, 1, 2, 4, 2, 1, 1, 2)],
    "trip8": KINDS["trip8"],
}


def track_of(lengths, ppqn, gate, channel=0, chord=(0,)):
    """Note events of the lengths (in quarters) one after another, keys stepping up; each
    note sounds with the keys chord semitones above it."""
    events, start = [], Fraction(0)
    for i, length in enumerate(lengths):
        on = start * ppqn
        assert on.denominator == 1
        for above in chord:
            key = 60 + i % 24 + above
            events.append((int(on), 1, key))
            events.append((int(on) + round(length * ppqn * Fraction(gate) / 100), 0, key))
        start += length
    return events_track(events, channel)


def one_track(lengths, ppqn, gate, bpm, chord=(0,)):
    midi = mido.MidiFile(type=0, ticks_per_beat=ppqn)
    track = track_of(lengths, ppqn, gate, chord=chord)
    if bpm:
        track.insert(0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(bpm)))
    midi.tracks.append(track)
    return midi


for kind, lengths in KINDS.items():
    for ppqn in (96, 480, 960):
        for bpm in (None, 100):
            for gate in GATES:
                save(one_track(lengths, ppqn, gate, bpm), f"{kind}_{ppqn}_{bpm or 'none'}_{gate}")

for kind, lengths in SWEEP.items():
    for ppqn in (96, 480, 960):
        for bpm in (None, 100):
            for gate in range(70, 101):
                save(one_track(lengths, ppqn, str(gate), bpm), f"sweep_{kind}_{ppqn}_{bpm or 'none'}_{gate}")

save(one_track(KINDS["trip32"][:], 96, "100", 80), "row_trip32_96_80")
save(one_track([Fraction(1, 16)] * 16 + [Fraction(1, 12)] * 12 + [Fraction(1)], 480, "100", 60), "row_mixed_480_60")
save(one_track(KINDS["trip8"], 480, "75", None, chord=(0, 4)), "row_chords_trip8_75")

tempo_map = mido.MidiFile(type=1, ticks_per_beat=480)
meta = mido.MidiTrack()
meta.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(120)))
meta.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(80), time=4 * 480))
meta.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(160), time=4 * 480))
tempo_map.tracks += [meta, track_of([Fraction(1)] * 12, 480, "90")]
save(tempo_map, "tempo_map")
