#!/usr/bin/python3
# Prints subject|start|end|alarm trigger of every .ics file in a folder, sorted by subject.
import os
import sys

from icalendar import Calendar

rows = []
folder = sys.argv[1]
for name in os.listdir(folder):
    if not name.endswith(".ics"):
        continue
    with open(os.path.join(folder, name), "rb") as f:
        cal = Calendar.from_ical(f.read())
    for ev in cal.walk("VEVENT"):
        alarms = [a for a in ev.walk("VALARM")]
        trigger = str(alarms[0].decoded("TRIGGER")) if alarms else "none"
        rows.append("%s|%s|%s|%s" % (str(ev.get("SUMMARY")), ev.decoded("DTSTART"), ev.decoded("DTEND"), trigger))
for r in sorted(rows):
    print(r)
