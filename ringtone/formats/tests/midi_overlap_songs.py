#!/usr/bin/python3
"""Writes MIDI files as keyboard players and sequencers write them (notes held past the next
start) into the folder given, and beside each one <name>.notes: per note its part, key, and
note-on and note-off in seconds, as mido plays the file.

Rows <kind>_<ticks>_<tempo>, format 1 (a track per part), at 96, 480 and 960 ticks a quarter,
without a tempo event ("none", 120 a minute) or with one of 100:
  arp60 .. arp150   an arpeggio of eighths C E G C E G ... over two bars, each held 0.6, 0.9,
                    1.2 or 1.5 of its eighth (one part; held past the next start, no one track)
  broken            a broken chord held to the bar's end, pedal style: 48 55 64 67 72 76 79 84
                    on the eighths of a bar, every note ending with the bar; two bars (no one track)
  legato_bass       a bass of whole notes held 0.95 of the bar, and in every bar a melody entering
                    an eighth later, eighths and quarters held to the next start and the last to
                    the bar's end (two parts, one channel)
  bass_late         the bass of legato_bass entering an eighth after the melody in the first bar,
                    so that in the next the bass starts alone while both parts' voices are free
                    (two parts, one channel)
  sustained         a note held four bars, and a melody of quarters held 90 % entering on the
                    second beat over it (two parts, one channel)
  drums_full8       melody quarters held 90 % on channel 1; on channel 10 a closed hi-hat (42)
                    on every eighth and a kick (36) or snare (38) on every quarter, each held a
                    full eighth (three parts: melody, hi-hat, kick and snare)
  drums_hits32      melody quarters held 90 %; drums on channel 10: a hi-hat every eighth and a
                    kick on every quarter, each a short hit of a thirty-second (three parts)
  chords_apart      chords of three notes struck together whose notes end apart: the top held
                    a quarter, the middle a half, the bottom the whole bar; four bars (three parts)
"""
import sys
from fractions import Fraction

import mido

from midi_song_files import track_of

Q = Fraction(1)  # a quarter


def write(name, ppqn, bpm, parts, whole=True):
    """parts: list of (channel, [(start, length, key)]) in quarters; a track per part. Without
    whole, a part's notes sound over each other and stand for no one track (part -1)."""
    midi = mido.MidiFile(type=1, ticks_per_beat=ppqn)
    tempo = mido.bpm2tempo(bpm or 120)
    meta = mido.MidiTrack()
    if bpm:
        meta.append(mido.MetaMessage("set_tempo", tempo=tempo))
    midi.tracks.append(meta)
    lines = []
    for part, (channel, notes) in enumerate(parts):
        events = []
        for start, length, key in notes:
            on, off = start * ppqn, (start + length) * ppqn
            assert on.denominator == 1
            off = round(off)
            events.append((int(on), 1, key))
            events.append((off, 0, key))
            lines.append(f"{part if whole else -1} {key} {mido.tick2second(int(on), ppqn, tempo):.9f} "
                         f"{mido.tick2second(off, ppqn, tempo):.9f}")
        midi.tracks.append(track_of(events, channel))
    path = f"{sys.argv[1]}/{name}"
    midi.save(path + ".mid")
    with open(path + ".notes", "w") as out:
        out.write("\n".join(lines) + "\n")


def line(lengths, keys, gate, start=Fraction(0)):
    """Notes one after another, each held gate of its length (a fraction)."""
    out = []
    for length, key in zip(lengths, keys):
        out.append((start, length * gate, key))
        start += length
    return out


ARP = [60, 64, 67, 72, 76, 79, 84, 79, 76, 72, 67, 64, 60, 64, 67, 72]
MELODY = [72, 74, 76, 77, 79, 77, 76, 74]
ROWS = {}
for held in (60, 90, 120, 150):
    ROWS[f"arp{held}"] = lambda h=held: [(0, line([Q / 2] * 16, ARP, Fraction(h, 100)))]
ROWS["broken"] = lambda: [(0, [(bar * 4 + Q / 2 * i, 4 - Q / 2 * i, key)
                               for bar in range(2) for i, key in enumerate([48, 55, 64, 67, 72, 76, 79, 84])])]
ROWS["legato_bass"] = lambda: [
    (0, [(4 * bar, 4 * Fraction(95, 100), key) for bar, key in enumerate([48, 43, 45, 41])]),
    (0, [n for bar, keys in enumerate([[72, 74, 76, 77, 76], [74, 72, 71, 72, 74], [76, 77, 79, 77, 76], [74, 72, 71, 69, 72]])
         for n in line([Q / 2, Q / 2, Q, Q, Q / 2], keys, 1, 4 * bar + Q / 2)])]
ROWS["bass_late"] = lambda: [
    (0, [(4 * bar + (Q / 2 if bar == 0 else 0), 4 * Fraction(95, 100) - (Q / 2 if bar == 0 else 0), key)
         for bar, key in enumerate([48, 43, 45, 41])]),
    (0, line([Q, Q, Q, Q / 2], [72, 74, 76, 77], 1) +
        [n for bar, keys in enumerate([[74, 72, 71, 72, 74], [76, 77, 79, 77, 76], [74, 72, 71, 69, 72]], 1)
         for n in line([Q / 2, Q / 2, Q, Q, Q / 2], keys, 1, 4 * bar + Q / 2)])]
ROWS["sustained"] = lambda: [(0, [(0, 16, 48)]), (0, line([Q] * 15, MELODY * 2, Fraction(9, 10), Q))]
ROWS["drums_full8"] = lambda: [
    (0, line([Q] * 8, MELODY, Fraction(9, 10))),
    (9, [(Q / 2 * i, Q / 2, 42) for i in range(16)]),
    (9, [(Q * i, Q / 2, 38 if i % 2 else 36) for i in range(8)])]
ROWS["drums_hits32"] = lambda: [
    (0, line([Q] * 8, MELODY, Fraction(9, 10))),
    (9, [(Q / 2 * i, Q / 8, 42) for i in range(16)]),
    (9, [(Q * i, Q / 8, 36) for i in range(8)])]
ROWS["chords_apart"] = lambda: [
    (0, [(4 * bar, Q, key + 7) for bar, key in enumerate([60, 65, 67, 60])]),
    (0, [(4 * bar, 2 * Q, key + 4) for bar, key in enumerate([60, 65, 67, 60])]),
    (0, [(4 * bar, 4 * Q, key) for bar, key in enumerate([60, 65, 67, 60])])]

for kind, parts in ROWS.items():
    for ppqn in (96, 480, 960):
        for bpm in (None, 100):
            write(f"{kind}_{ppqn}_{bpm or 'none'}", ppqn, bpm, parts(), kind not in ("arp120", "arp150", "broken"))
