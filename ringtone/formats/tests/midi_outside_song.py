#!/usr/bin/python3
"""Writes a format-0 MIDI file as another program would: 480 ticks a quarter, no tempo event,
notes released early as a player plays them."""
import sys

import mido

midi = mido.MidiFile(type=0, ticks_per_beat=480)
track = mido.MidiTrack()
midi.tracks.append(track)
# (key, start, release) in ticks: C quarter at 90 %, D eighth at 90 %, a quarter rest,
# E dotted quarter at 90 %, F eighth at 90 %, G half at 85 %.
notes = [(60, 0, 432), (62, 480, 696), (64, 1200, 1848), (65, 1920, 2136), (67, 2160, 2976)]
events = []
for key, on, off in notes:
    events.append((on, mido.Message("note_on", note=key, velocity=90)))
    events.append((off, mido.Message("note_off", note=key, velocity=64)))
now = 0
for time, message in sorted(events, key=lambda e: e[0]):
    track.append(message.copy(time=time - now))
    now = time
midi.save(sys.argv[1])
