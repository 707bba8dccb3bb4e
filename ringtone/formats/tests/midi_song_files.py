"""What the MIDI fixture scripts share: a track of note events, and saving a file beside the starts mido
plays it with."""
import sys

import mido


def track_of(events, channel=0):
    """A track of (tick, on, key) events, or (tick, on, key, velocity); note-ons of velocity 90
    where none is given, note-offs of 64; at one tick note-offs first."""
    track, now = mido.MidiTrack(), 0
    for time, on, key, *velocity in sorted(events, key=lambda e: (e[0], e[1])):
        kind = "note_on" if on else "note_off"
        track.append(mido.Message(kind, channel=channel, note=key, velocity=(velocity or [90])[0] if on else 64,
                                  time=time - now))
        now = time
    return track


def save(midi, name):
    """Writes <folder>/<name>.mid (the folder is the script's first argument) and beside it
    <name>.starts: every note's key and start in seconds, tempo events applied."""
    path = f"{sys.argv[1]}/{name}"
    midi.save(path + ".mid")
    with open(path + ".starts", "w") as out:
        now = 0.0
        for message in mido.MidiFile(path + ".mid"):
            now += message.time
            if message.type == "note_on" and message.velocity > 0:
                out.write(f"{message.note} {now:.9f}\n")
