#!/usr/bin/python3
"""Prints the notes of a one-track MIDI file, one "pitch ticks" line each (rest -1), ticks at 48 per quarter."""
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
now = 0
start = None
last_end = 0
for msg in mido.merge_tracks(midi.tracks):
    now += msg.time
    if msg.type == "note_on" and msg.velocity > 0:
        if now > last_end:
            print(-1, (now - last_end) * 48 // midi.ticks_per_beat)
        start = (msg.note, now)
    elif msg.type == "note_off" or (msg.type == "note_on" and msg.velocity == 0):
        if start and start[0] == msg.note:
            print(msg.note, (now - start[1]) * 48 // midi.ticks_per_beat)
            last_end = now
            start = None
