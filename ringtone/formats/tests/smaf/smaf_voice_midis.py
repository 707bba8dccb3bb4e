"""Writes one format-0 MIDI file for the voice assignment tests with mido.

Usage: smaf_voice_midis.py <case> <path>
"""
import sys

import mido


def main():
    case, path = sys.argv[1], sys.argv[2]
    mid = mido.MidiFile(type=0, ticks_per_beat=480)
    track = mido.MidiTrack()
    mid.tracks.append(track)
    if case in ("reserve2", "reserve3"):
        track.append(mido.Message("control_change", channel=9, control=55,
                                  value=2 if case == "reserve2" else 3))
        for note in (35, 38):
            track.append(mido.Message("note_on", channel=9, note=note, velocity=100))
            track.append(mido.Message("note_off", channel=9, note=note, time=240))
    elif case == "texts":
        track.append(mido.MetaMessage("copyright", text="(C) Velantrix"))
        track.append(mido.MetaMessage("text", text="XFln:JP:Title:Song:Words:Arr:Artist"))
        track.append(mido.MetaMessage("cue_marker", text="$Lyrc:1,3:"))
        track.append(mido.Message("program_change", channel=0, program=0))
        track.append(mido.Message("note_on", channel=0, note=60, velocity=100))
        track.append(mido.Message("note_off", channel=0, note=60, time=480))
    else:
        sys.exit("unknown case " + case)
    mid.save(path)


main()
