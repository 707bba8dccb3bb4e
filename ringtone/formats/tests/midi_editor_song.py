#!/usr/bin/python3
"""Writes the format-1 MIDI file of the import test: tempo 90, A major, 3/4, a chord, a drum channel."""
import sys

import mido

midi = mido.MidiFile(type=1, ticks_per_beat=480)
meta, melody, drums = mido.MidiTrack(), mido.MidiTrack(), mido.MidiTrack()
midi.tracks += [meta, melody, drums]
meta += [mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(90)),
         mido.MetaMessage("key_signature", key="A"),
         mido.MetaMessage("time_signature", numerator=3, denominator=4)]
melody += [mido.Message("program_change", channel=0, program=24),
           mido.Message("control_change", channel=0, control=7, value=80),
           # C major chord, a quarter
           mido.Message("note_on", note=60, velocity=100), mido.Message("note_on", note=64, velocity=100),
           mido.Message("note_on", note=67, velocity=100),
           mido.Message("note_off", note=60, time=480), mido.Message("note_off", note=64),
           mido.Message("note_off", note=67),
           # D half, a quarter rest, F quarter
           mido.Message("note_on", note=62, velocity=60), mido.Message("note_off", note=62, time=960),
           mido.Message("note_on", note=65, velocity=80, time=480), mido.Message("note_off", note=65, time=480)]
drums += [mido.Message("note_on", channel=9, note=36, velocity=120),
          mido.Message("note_off", channel=9, note=36, time=240),
          mido.Message("note_on", channel=9, note=38, velocity=100, time=240),
          mido.Message("note_off", channel=9, note=38, time=240)]
midi.save(sys.argv[1])
