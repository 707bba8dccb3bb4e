#!/usr/bin/python3
"""Writes the players' gate sweep as lines, chords and over drums into the folder given:
sweep_<kind>_<voicing>_<ticks>_<tempo>_<gate>.mid, format 1, every gate from 70 to 100 % in steps
of 1, at 96, 480 and 960 ticks a quarter, without a tempo event ("none", 120 a minute) or with one
of 60, 100, 120 or 180. Kinds:
  quarters  eight quarters
  melody    quarter, eighth, eighth, quarter, half, quarter, eighth, eighth, quarter
  trip8     six triplet eighths and a quarter
Voicings: line (the kind alone), chord2 (each note with a major third above), chord3 (a major
triad on each note), drums (the line, and on channel 10 a closed hi-hat (42) on every eighth and
a kick (36) or snare (38) on every quarter, each held a full eighth, as long as the line).
"""
import sys
from fractions import Fraction

import mido

from midi_song_files import track_of

KINDS = {
    "quarters": [Fraction(1)] * 8,
    "melody": [Fraction(n, 2) for n in (2, 1, 1, 2, 4, 2, 1, 1, 2)],
    "trip8": [Fraction(1, 3)] * 6 + [Fraction(1)],
}
VOICINGS = {"line": (0,), "chord2": (0, 4), "chord3": (0, 4, 7), "drums": (0,)}


def notes_track(notes, channel=0):
    """notes: (start, length, key) in ticks."""
    return track_of([e for on, length, key in notes for e in ((on, 1, key), (on + length, 0, key))], channel)


def song(lengths, voicing, ppqn, gate, bpm):
    midi = mido.MidiFile(type=1, ticks_per_beat=ppqn)
    meta = mido.MidiTrack()
    if bpm:
        meta.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(bpm)))
    midi.tracks.append(meta)
    notes, start = [], Fraction(0)
    for i, length in enumerate(lengths):
        on = start * ppqn
        assert on.denominator == 1
        for above in VOICINGS[voicing]:
            notes.append((int(on), round(length * ppqn * Fraction(gate, 100)), 60 + i + above))
        start += length
    midi.tracks.append(notes_track(notes))
    if voicing == "drums":
        eighths = int(start * 2)
        kit = [(i * ppqn // 2, ppqn // 2, 42) for i in range(eighths)]
        kit += [(i * ppqn, ppqn // 2, 38 if i % 2 else 36) for i in range(eighths // 2)]
        midi.tracks.append(notes_track(kit, channel=9))
    return midi


for kind, lengths in KINDS.items():
    for voicing in VOICINGS:
        for ppqn in (96, 480, 960):
            for bpm in (None, 60, 100, 120, 180):
                for gate in range(70, 101):
                    song(lengths, voicing, ppqn, gate, bpm).save(
                        f"{sys.argv[1]}/sweep_{kind}_{voicing}_{ppqn}_{bpm or 'none'}_{gate}.mid")
