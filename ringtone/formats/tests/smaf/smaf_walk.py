#!/usr/bin/python3
"""Walks a SMAF file as the file layout describes it and prints what it finds.

Usage: smaf_walk.py FILE [MIDI]
Checks chunk sizes, the "MMMD" size, the trailer CRC and both check texts (binascii.crc_hqx),
then prints one line per note of each "Mtsq" (key, start and gate in 4 ms units) and per wave
event of "Atsq". With MIDI (read by mido), the notes of the non-drum channels must equal the
notes mido reads within one unit. Prints "OK" last when every check passed; exits 1 otherwise.
"""
import binascii
import struct
import sys

CHECK_CONSTANT = 0x7E51
HEX = "0123456789ABCDEF"
errors = []


def check_chars(data):
    value = ((~binascii.crc_hqx(data, 0xFFFF)) & 0xFFFF) ^ CHECK_CONSTANT
    return HEX[value & 15] + HEX[(value >> 8) & 15]


def chunks(data, start, end, where):
    pos = start
    while pos + 8 <= end:
        tag = data[pos:pos + 4]
        size = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        if pos + 8 + size > end:
            errors.append("%s: chunk %r at %d runs past its parent" % (where, tag, pos))
            return
        yield tag, pos + 8, size
        pos += 8 + size
    if pos != end:
        errors.append("%s: %d stray bytes at %d" % (where, end - pos, pos))


def duration(seq, p):
    b = seq[p]
    if b < 0x80:
        return b, p + 1
    return (b - 0x80) * 128 + seq[p + 1] + 128, p + 2


def sequence(seq, audio, drums, notes, label):
    p = 0
    t = 0
    shift = [0, 0, 0, 0]
    while p < len(seq):
        if len(seq) - p == 4 and seq[p:] == b"\0\0\0\0":
            return
        d, p = duration(seq, p)
        t += d
        b0 = seq[p]
        if b0 == 0x00:
            b1 = seq[p + 1]
            if (b1 & 0x30) == 0x30:
                if (b1 & 0x0F) == 0x02:
                    v = seq[p + 2]
                    shift[b1 >> 6] = -(v - 0x80) if v & 0x80 else v
                p += 3
            else:
                p += 2
        elif b0 == 0xFF:
            if seq[p + 1] == 0x00:
                p += 2
            elif seq[p + 1] == 0xF0:
                p += 3 + seq[p + 2]
            else:
                errors.append("%s: event FF %02X at %d" % (label, seq[p + 1], p))
                return
        else:
            gate, p = duration(seq, p + 1)
            if audio:
                print("wave %d start %d gate %d" % (b0, t, gate))
            else:
                pos, block, value = b0 >> 6, (b0 >> 4) & 3, b0 & 15
                key = 12 * shift[pos] + 36 + 12 * block + value
                kind = "drum" if drums[pos] else "note"
                print("%s %s ch %d key %d start %d gate %d" % (label, kind, pos, key, t, gate))
                if not drums[pos]:
                    notes.append((t, key, gate))
    errors.append("%s: no closing zero bytes" % label)


def walk(path):
    data = open(path, "rb").read()
    if len(data) < 10 or data[:4] != b"MMMD":
        errors.append("not MMMD")
        return []
    if struct.unpack(">I", data[4:8])[0] != len(data) - 8:
        errors.append("MMMD size is not the length - 8")
    crc = (~binascii.crc_hqx(data[:-2], 0xFFFF)) & 0xFFFF
    if struct.unpack(">H", data[-2:])[0] != crc:
        errors.append("trailer is not the complemented CRC")
    notes = []
    for tag, start, size in chunks(data, 8, len(data) - 2, "MMMD"):
        body = data[start:start + size]
        if tag == b"CNTI":
            cnti = data[start - 8:start + size]
            a2 = cnti.find(b"A2:")
            if a2 < 0:
                errors.append("no A2 text")
            else:
                blank = cnti[:a2 + 7] + b"  " + cnti[a2 + 9:]
                if cnti[a2 + 7:a2 + 9].decode("latin-1") != check_chars(blank):
                    errors.append("second check text is wrong")
            a0 = cnti.find(b"A0:")
            if a0 < 0:
                errors.append("no A0 text")
            elif cnti[a0 + 7:a0 + 9].decode("latin-1") != check_chars(data[start + size:-2]):
                errors.append("first check text is wrong")
            print("cnti copy status %d" % cnti[11])
        elif tag[:3] in (b"MTR", b"ATR"):
            audio = tag[:3] == b"ATR"
            status = body[4] << 8 | body[5]
            drums = [((status >> (12 - 4 * i)) & 3) == 3 for i in range(4)]
            label = "%s%d" % (tag[:3].decode(), tag[3])
            print(label)
            for sub, s, n in chunks(data, start + 6, start + size, label):
                if sub in (b"Mtsq", b"Atsq"):
                    sequence(data[s:s + n], audio, drums, notes, label)
    return notes


def mido_notes(path):
    import mido
    mid = mido.MidiFile(path)
    now = 0.0
    drum = {9}
    open_notes = {}
    out = []
    for msg in mid:
        now += msg.time
        if msg.type == "control_change" and msg.control == 0:
            (drum.add if msg.value == 0x7B else drum.discard)(msg.channel)
        if msg.type in ("note_on", "note_off") and msg.channel not in drum:
            k = (msg.channel, msg.note)
            if msg.type == "note_on" and msg.velocity > 0:
                open_notes[k] = now
            elif k in open_notes:
                st = open_notes.pop(k)
                su = int(st * 250 + 0.5)
                out.append((su, msg.note, int(now * 250 + 0.5) - su))
    return sorted(out)


def main():
    notes = walk(sys.argv[1])
    if len(sys.argv) > 2:
        expected = mido_notes(sys.argv[2])
        got = sorted(notes)
        if len(got) != len(expected):
            errors.append("%d notes, mido reads %d" % (len(got), len(expected)))
        for g, e in zip(got, expected):
            if g[1] != e[1] or abs(g[0] - e[0]) > 1 or abs(g[2] - e[2]) > 1:
                errors.append("note %r, mido reads %r" % (g, e))
    for e in errors:
        print("ERROR " + e)
    if errors:
        sys.exit(1)
    print("OK")


main()
