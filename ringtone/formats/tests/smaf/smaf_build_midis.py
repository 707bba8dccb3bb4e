"""Writes one format-0 MIDI file for the SMAF builder tests with mido.

Usage: smaf_build_midis.py <case> <path>
Cases: melody (2-operator voice, a tempo change), melody4 (4-operator voice), perc2 and perc4
(drum voices of 2 and 4 operators, channel reserve 2), audio (WAVE notes 0 and 1 on the drum
channel beside a melody), audio_only (one WAVE note at the start).
"""
import sys

import mido


def cc(ch, control, value, time=0):
    return mido.Message("control_change", channel=ch, control=control, value=value, time=time)


def note(track, ch, key, length, gap=0):
    track.append(mido.Message("note_on", channel=ch, note=key, velocity=100, time=gap))
    track.append(mido.Message("note_off", channel=ch, note=key, velocity=0, time=length))


def main():
    case, path = sys.argv[1], sys.argv[2]
    mid = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    mid.tracks.append(t)
    t.append(mido.MetaMessage("set_tempo", tempo=500000))
    if case in ("melody", "melody4", "audio"):
        t += [cc(0, 0, 0x7A), cc(0, 32, 1 if case == "melody4" else 0), cc(0, 55, 1),
              mido.Message("program_change", channel=0, program=0)]
    if case in ("perc2", "perc4"):
        t += [cc(9, 55, 2), mido.Message("program_change", channel=9,
                                         program=1 if case == "perc4" else 0)]
    if case in ("audio", "audio_only"):
        t += [cc(9, 55, 0), mido.Message("program_change", channel=9, program=2)]
    if case in ("melody", "melody4"):
        note(t, 0, 60, 480)
        note(t, 0, 64, 240, 10)
        t.append(mido.MetaMessage("set_tempo", tempo=400000))
        note(t, 0, 67, 240, 7)
        note(t, 0, 85, 300)
    elif case in ("perc2", "perc4"):
        for key in (35, 38, 35, 38):
            note(t, 9, key, 120, 120)
    elif case == "audio":
        note(t, 0, 60, 480)
        note(t, 9, 0, 480, 10)
        note(t, 0, 62, 240, 10)
        note(t, 9, 1, 240, 10)
    elif case == "audio_only":
        note(t, 9, 0, 480)
    else:
        sys.exit("unknown case " + case)
    mid.save(path)


main()
