"""A writer without a reader on the cable's COM port, through pyserial: writes until the terminal
stops taking bytes, notes the program's memory, pulls the cable (SIGUSR1 to the program) and
then reads back what is left. Usage: writer_client.py LINK PID
Prints: written W back B rss_kib R peak_kib P (sizes of the program in KiB)."""
import os
import select
import signal
import sys

import serial

LIMIT = 16 * 1024 * 1024  # a writer that gets this far was never held back
PERIOD = 65521
PATTERN = bytes((i * 7 + i // 251) & 0xFF for i in range(PERIOD)) * 2


def memory(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1


link, pid = sys.argv[1], int(sys.argv[2])
port = serial.Serial(link, baudrate=115200, timeout=0, write_timeout=0)
rss = memory(pid, "VmRSS")
written = 0
while written < LIMIT:
    # A write that cannot go on for 3 seconds is blocked.
    if not select.select([], [port.fileno()], [], 3.0)[1]:
        break
    at = written % PERIOD
    written += port.write(PATTERN[at:at + 4096])
if written >= LIMIT:
    sys.exit("never blocked: %d bytes written" % written)
peak = memory(pid, "VmHWM")

os.kill(pid, signal.SIGUSR1)
back = bytearray()
while True:
    if not select.select([port.fileno()], [], [], 5.0)[0]:
        break
    try:
        chunk = port.read(65536)
    except serial.SerialException:
        break  # hung up
    if not chunk:
        break
    back += chunk
port.close()
expected = (PATTERN[:PERIOD] * (len(back) // PERIOD + 1))[:len(back)]
if bytes(back) != expected:
    sys.exit("what came back is not the start of what was written")
print("written %d back %d rss_kib %d peak_kib %d" % (written, len(back), rss, peak))
