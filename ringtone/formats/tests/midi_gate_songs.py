#!/usr/bin/python3
"""Writes MIDI files as other programs write them into the folder given: format 0, no tempo
event, eight quarters C D E F G A B C, each held a gate of its quarter (75 to 100 %), at 96,
480 and 960 ticks a quarter; file gate_<ticks>_<gate>.mid."""
import sys

import mido

KEYS = [60, 62, 64, 65, 67, 69, 71, 72]
for ppqn in (96, 480, 960):
    for gate in ("75", "80", "81.25", "87.5", "90", "95", "100"):
        midi = mido.MidiFile(type=0, ticks_per_beat=ppqn)
        track = mido.MidiTrack()
        midi.tracks.append(track)
        events = []
        for i, key in enumerate(KEYS):
            events.append((i * ppqn, 1, key))
            events.append((i * ppqn + round(ppqn * float(gate) / 100), 0, key))
        now = 0
        for time, on, key in sorted(events, key=lambda e: (e[0], e[1])):
            kind = "note_on" if on else "note_off"
            track.append(mido.Message(kind, note=key, velocity=90 if on else 64, time=time - now))
            now = time
        midi.save(f"{sys.argv[1]}/gate_{ppqn}_{gate}.mid")
