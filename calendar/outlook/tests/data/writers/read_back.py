#!/usr/bin/python3
# Reads exported .ics files with python icalendar: start|end|summary of every event in the zone of
# $TZ (dates as their midnights), sorted; fails when an event has no DTSTAMP or a floating time.
import os
import sys
from datetime import datetime
from zoneinfo import ZoneInfo

from icalendar import Calendar

USER = ZoneInfo(os.environ.get("TZ", "UTC"))
rows = []
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.endswith(".ics"):
        continue
    with open(os.path.join(folder, name), "rb") as f:
        cal = Calendar.from_ical(f.read())
    for ev in cal.walk("VEVENT"):
        if "DTSTAMP" not in ev:
            sys.exit("%s: no DTSTAMP" % name)
        out = []
        for key in ("DTSTART", "DTEND"):
            v = ev[key].dt
            if isinstance(v, datetime):
                if v.tzinfo is None:
                    sys.exit("%s: floating %s" % (name, key))
                v = v.astimezone(USER)
            out.append(v.strftime("%Y%m%dT%H%M"))
        rows.append("%s|%s|%s" % (out[0], out[1], ev.get("SUMMARY")))
for r in sorted(rows):
    print(r)
