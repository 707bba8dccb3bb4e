"""What the MIDI fixture scripts share: saving a file beside the starts mido plays it with."""
import sys

import mido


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
