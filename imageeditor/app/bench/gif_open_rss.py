#!/usr/bin/python3
"""Peak memory of VxScreen opening GIF files: animations as Pillow writes them (and after
gifsicle -O3) and hostile files (1 x 1 frames on large screens). Each file is opened by the
real program under an X display with a fresh HOME; its peak RSS (VmHWM) is read from /proc
once memory has settled, then the program is ended. Whether the picture opened is read from
the window titles ("Hor/Vert:" appears only for an opened picture).

A second table opens the large and the Pillow animations, steps through every frame with
Ctrl+F, steps back BACK_STEPS frames with Ctrl+D and saves them with Save As: the peak after
each phase, the program's CPU seconds a step either way and for the save, and whether the
saved file is the one the program before wrote (byte for byte) and gifsicle and Pillow read
it with every frame.

The bound checked for every file: peak <= idle peak + 64 MiB + 4 bytes x (pixels the frames'
rectangles decode + 3 screens). Exit status 1 when a file exceeds it.

Usage: gif_open_rss.py VxScreen DISPLAY [VxScreen-before [--steps-only] [--rows=NAME,...]]
(DISPLAY: a running X server with a window manager, for the keys of the second table;
--rows: only those files in the second table)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PIL_ANIMATION = os.path.join(HERE, "../../../platform/imaging/tests/pil_animation.py")
MIB = 1 << 20


def screen(w, h, colours=((255, 255, 255), (0, 0, 0))):
    # Header, logical screen descriptor with a 2-entry global table, background 0.
    b = bytearray(b"GIF89a") + struct.pack("<HHBBB", w, h, 0x80, 0, 0)
    for c in colours:
        b += bytes(c)
    return b


def tiny_frame(x, y, padding=0):
    # Image descriptor of a 1 x 1 frame and its LZW data (minimum code size 2: clear code 4,
    # index 1, end code 5 in 3-bit codes), then `padding` zero bytes after the end code in
    # further sub-blocks.
    data = bytes([0x4C, 0x01]) + bytes(padding)
    b = bytearray(b",") + struct.pack("<HHHHB", x, y, 1, 1, 0) + b"\x02"
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        b += bytes([len(chunk)]) + chunk
    return b + b"\x00"


def tiny_frames(size, frames, padding=0, control=False):
    b = screen(size, size)
    if control:  # loop block: forever
        b += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for f in range(frames):
        if control:  # graphic control extension: no disposal, 0.1 s
            b += b"\x21\xF9\x04\x04\x0A\x00\x00\x00"
        b += tiny_frame(f % size, (f // size) % size, padding)
    return bytes(b + b";")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def pillow(path, w, h, n, optimise):
    subprocess.run(["/usr/bin/python3", PIL_ANIMATION, path, str(w), str(h), str(n), "1", "0"], check=True)
    if optimise:
        subprocess.run(["gifsicle", "-O3", path, "-o", path], check=True)


def info(path):
    """Frames, screen and decoded pixels as gifsicle reads the file."""
    out = subprocess.run(["gifsicle", "--info", path], capture_output=True, text=True).stdout
    frames, decoded, sw, sh = 0, 0, 0, 0
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("logical screen "):
            sw, sh = map(int, line.split()[2].split("x"))
        elif line.startswith("+ image #"):
            w, h = map(int, line.split()[3].split("x"))
            frames += 1
            decoded += w * h
    return frames, sw, sh, decoded


def hwm(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


def titles(display):
    out = subprocess.run(["xdotool", "search", "--name", "."], capture_output=True, text=True,
                         env=dict(os.environ, DISPLAY=display)).stdout
    names = []
    for wid in out.split():
        names.append(subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True,
                                    env=dict(os.environ, DISPLAY=display)).stdout.strip())
    return names


def run(program, display, path):
    """Peak RSS of the program opening the file (None: no file), and whether it opened."""
    home = tempfile.mkdtemp(prefix="vxrss-")
    env = dict(os.environ, HOME=home, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program] + ([path] if path else []), env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        last, still, start = -1, 0, time.time()
        while time.time() - start < 60:
            time.sleep(0.25)
            if proc.poll() is not None:
                break
            peak = hwm(proc.pid)
            still = still + 1 if peak == last else 0
            last = peak
            if still >= 12 and time.time() - start > 4:
                break
        opened = any("Hor/Vert:" in t for t in titles(display))
        return last, opened
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)


BACK_STEPS = 10


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def settle(proc, limit=3600):
    """Waits until the program has used under 3% of a CPU for a second; its CPU seconds then."""
    samples, start = [cpu_seconds(proc.pid)], time.time()
    while time.time() - start < limit and proc.poll() is None:
        time.sleep(0.25)
        samples.append(cpu_seconds(proc.pid))
        if len(samples) > 4 and samples[-1] - samples[-5] <= 0.03:
            break
    return samples[-1]


def xdo(display, *args):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=display)).stdout


def window(display, pid, name, wait=0.0):
    start = time.time()
    while True:
        for wid in xdo(display, "search", "--pid", str(pid), "--name", name).split():
            return wid
        if time.time() - start >= wait:
            return None
        time.sleep(0.2)


def answer_first_start(display, pid):
    """A fresh profile asks for the phone, then says none is set: Cancel, then OK."""
    setting = window(display, pid, "^Communication Setting$", 120)
    if setting:
        xdo(display, "windowactivate", "--sync", setting, "key", "Escape")
        box = window(display, pid, "^Image Editor$", 10)
        if box:
            xdo(display, "windowactivate", "--sync", box, "key", "Return")
        time.sleep(1)


def open_in_program(program, display, path, home):
    """Starts the program on the file with HOME at `home`, answers the first start, waits
    until it is idle and activates its main window: the process and the window."""
    env = dict(os.environ, HOME=home, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.time()
    while time.time() - start < 120 and not any("Hor/Vert:" in t for t in titles(display)):
        time.sleep(0.25)
    answer_first_start(display, proc.pid)
    settle(proc)
    wid = window(display, proc.pid, "^Image Editor - ")
    xdo(display, "windowactivate", "--sync", wid)
    return proc, wid


def close_program(proc, home):
    """Ends the program (None: never started) and removes its HOME."""
    if proc and proc.poll() is None:
        proc.kill()
    if proc:
        proc.wait()
    shutil.rmtree(home, ignore_errors=True)


def step_and_save(program, display, path, frames, steps, out):
    """Peaks after opening, after `steps` Ctrl+F and BACK_STEPS Ctrl+D and after Save As to
    `out`; CPU seconds a step forward, a step back and for the save."""
    home = tempfile.mkdtemp(prefix="vxrss-")
    proc = None
    try:
        proc, wid = open_in_program(program, display, path, home)
        opened = hwm(proc.pid)
        before = cpu_seconds(proc.pid)
        if steps:
            xdo(display, "key", "--repeat", str(steps), "--delay", "20", "ctrl+f")
        per_step = (settle(proc) - before) / steps if steps else 0.0
        back = min(steps, BACK_STEPS)
        before = cpu_seconds(proc.pid)
        if back:
            xdo(display, "key", "--repeat", str(back), "--delay", "20", "ctrl+d")
        per_back = (settle(proc) - before) / back if back else 0.0
        stepped = hwm(proc.pid)
        xdo(display, "windowactivate", "--sync", wid, "key", "alt+f")
        time.sleep(0.5)
        xdo(display, "key", "a")
        dialog = window(display, proc.pid, "^Save As$", 30)
        xdo(display, "windowactivate", "--sync", dialog, "key", "ctrl+a")
        xdo(display, "type", out)  # the extension chooses GIF
        before = cpu_seconds(proc.pid)
        xdo(display, "key", "alt+s")
        start = time.time()
        while time.time() - start < 600 and not os.path.exists(out):
            time.sleep(0.25)
        saving = settle(proc) - before
        return opened, stepped, hwm(proc.pid), per_step, per_back, saving
    finally:
        close_program(proc, home)


def readers_agree(path, frames):
    """gifsicle and Pillow read the file with every frame."""
    if not os.path.exists(path) or info(path)[0] != frames:
        return False
    code = "from PIL import Image; im = Image.open(%r); print(im.n_frames)" % path
    out = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, text=True).stdout.strip()
    return out == str(frames)


def step_save_table(program, before, display, rows, idle, only=None):
    names = {"pillow_640x480x300", "pillow_1280x720x100", "pillow_1920x1080x60", "end_padded_six_2000",
             "end_padded_eight_4000", "end_padded_two_8000", "two_1x1_8191", "tiny_frames_3000_on_4000",
             "tiny_frames_101_on_8000"}
    if only:
        names &= set(only)
    print()
    print("| file | frames | bound (MB) | open (MB) | steps (MB) | Save As (MB) | s/Ctrl+F before | s/Ctrl+F after "
          "| s/Ctrl+D before | s/Ctrl+D after | ratio | save s before | save s after | ratio | same bytes | gifsicle+Pillow |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    failed = False
    out_dir = tempfile.mkdtemp(prefix="vxsaved-")
    for name, path in rows:
        if name not in names:
            continue
        frames, sw, sh, decoded = info(path)
        bound = idle + 64 * MIB + 4 * (decoded + 3 * sw * sh)
        mine = os.path.join(out_dir, name + "_after.gif")
        try:
            o, st, sv, per, back, save = step_and_save(program, display, path, frames, frames - 1, mine)
        except OSError as e:  # the program ended early
            print("| %s | %d | %.1f | ended early: %s |" % (name, frames, bound / 1e6, e))
            failed = True
            continue
        b_per, b_back, b_save, same = None, None, None, None
        if before:
            theirs = os.path.join(out_dir, name + "_before.gif")
            try:
                b_per, b_back, b_save = step_and_save(before, display, path, frames, frames - 1, theirs)[3:]
            except OSError:
                pass
            same = os.path.exists(theirs) and os.path.exists(mine) and open(theirs, "rb").read() == open(mine, "rb").read()
        over = max(o, st, sv) > bound
        agree = readers_agree(mine, frames)
        failed |= over or not agree or same is False
        ratio = lambda a, b: "-" if not a or not b else "%.1fx" % (a / b)
        print("| %s | %d | %.1f | %.1f | %.1f | %.1f%s | %s | %.4f | %s | %.4f | %s | %s | %.2f | %s | %s | %s |" % (
            name, frames, bound / 1e6, o / 1e6, st / 1e6, sv / 1e6, " OVER" if over else "",
            "-" if b_per is None else "%.4f" % b_per, per, "-" if b_back is None else "%.4f" % b_back, back,
            ratio(b_back, back), "-" if b_save is None else "%.2f" % b_save, save, ratio(b_save, save),
            "-" if same is None else ("yes" if same else "NO"), "yes" if agree else "NO"))
        sys.stdout.flush()
    shutil.rmtree(out_dir, ignore_errors=True)
    return failed


def main():
    program, display = sys.argv[1], sys.argv[2]
    before = sys.argv[3] if len(sys.argv) > 3 and not sys.argv[3].startswith("--") else None
    work = tempfile.mkdtemp(prefix="vxgifs-")
    rows = []
    for name, w, h, n, o3 in [("pillow_640x480x300", 640, 480, 300, False), ("pillow_640x480x300_O3", 640, 480, 300, True),
                              ("pillow_1280x720x100", 1280, 720, 100, False), ("pillow_1280x720x100_O3", 1280, 720, 100, True),
                              ("pillow_1920x1080x60", 1920, 1080, 60, False), ("pillow_1920x1080x60_O3", 1920, 1080, 60, True)]:
        path = os.path.join(work, name + ".gif")
        pillow(path, w, h, n, o3)
        rows.append((name, path))
    for name, data in [("end_padded_six_2000", tiny_frames(2000, 6, 1650)),
                       ("end_padded_eight_4000", tiny_frames(4000, 8, 5990)),
                       ("end_padded_two_8000", tiny_frames(8000, 2, 48000)),
                       ("two_1x1_8191", tiny_frames(8191, 2)),
                       ("one_1x1_4096", tiny_frames(4096, 1, 0, True)),
                       ("tiny_frames_3000_on_4000", tiny_frames(4000, 3000)),
                       ("tiny_frames_101_on_8000", tiny_frames(8000, 101)),
                       ("too_many_frames_120000_on_16", tiny_frames(16, 120000)),
                       ("screen_over_limit_8200x8200", bytes(screen(8200, 8200) + tiny_frame(0, 0) + b";"))]:
        path = os.path.join(work, name + ".gif")
        write(path, data)
        rows.append((name, path))

    only = [a.split("=", 1)[1].split(",") for a in sys.argv if a.startswith("--rows=")]
    if "--steps-only" in sys.argv:
        idle = run(program, display, None)[0]
        failed = step_save_table(program, before, display, rows, idle, only[0] if only else None)
        shutil.rmtree(work, ignore_errors=True)
        return 1 if failed else 0

    idle_after, _ = run(program, display, None)
    idle_before = run(before, display, None)[0] if before else None
    print("idle peak: after %.1f MB%s" % (idle_after / 1e6, "" if before is None else ", before %.1f MB" % (idle_before / 1e6)))
    print("| file | size (B) | frames | screen | decoded px | bound (MB) | before (MB) | after (MB) | before | after |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    failed = False
    for name, path in rows:
        frames, sw, sh, decoded = info(path)
        bound = idle_after + 64 * MIB + 4 * (decoded + 3 * sw * sh)
        peak, opened = run(program, display, path)
        b_peak, b_opened = run(before, display, path) if before else (None, None)
        over = peak > bound
        failed |= over
        print("| %s | %d | %d | %dx%d | %d | %.1f | %s | %.1f%s | %s | %s |" % (
            name, os.path.getsize(path), frames, sw, sh, decoded, bound / 1e6,
            "-" if b_peak is None else "%.1f" % (b_peak / 1e6), peak / 1e6, " OVER" if over else "",
            "-" if b_opened is None else ("opened" if b_opened else "refused"), "opened" if opened else "refused"))
        sys.stdout.flush()
    failed |= step_save_table(program, before, display, rows, idle_after)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
