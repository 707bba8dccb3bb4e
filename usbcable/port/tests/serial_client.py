"""Talks to the cable's COM port through pyserial: 9600 baud, 7 data bits, even parity, 2 stop
bits; writes 64 KiB and expects them back in order. Usage: serial_client.py LINK"""
import sys

import serial

port = serial.Serial(sys.argv[1], baudrate=9600, bytesize=serial.SEVENBITS, parity=serial.PARITY_EVEN,
                     stopbits=serial.STOPBITS_TWO, timeout=30)
data = bytes((i * 7 + i // 251) & 0xFF for i in range(64 * 1024))
port.write(data)
back = port.read(len(data))
port.close()
if back != data:
    sys.exit("%d bytes back, first difference at %s" % (
        len(back), next((i for i, (a, b) in enumerate(zip(back, data)) if a != b), min(len(back), len(data)))))
print("%d bytes back in order" % len(back))
