#!/usr/bin/python3
# Writes a calendar as one of four programs exports it, into a folder: writers.py WRITER SIZE FOLDER
# (WRITER: google, thunderbird, apple, outlook). Google's export is written with python icalendar,
# Thunderbird's with vobject, Apple's and Outlook's by hand with their habits: Apple folds lines at
# 75 bytes even inside a character, Outlook names Windows zones and writes all-day events as
# midnight to midnight with X-MICROSOFT-CDO-ALLDAYEVENT. Each file starts with a task and holds a
# journal entry, as whole-calendar exports do.
import os
import sys
from datetime import date, datetime, timedelta, timezone

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import events  # noqa: E402

STAMP = datetime(2026, 1, 5, 8, 0, 0, tzinfo=timezone.utc)


def parse_duration(text):
    from icalendar.prop import vDuration
    return vDuration.from_ical(text)


def google(evs):
    import pytz
    from icalendar import Alarm, Calendar, Event, Todo, Journal
    from icalendar.prop import vRecur

    def dt(v, zone):
        if zone == "DATE" or zone is None:
            return v
        return pytz.timezone(zone).localize(v) if zone != "UTC" else pytz.utc.localize(v)

    cal = Calendar()
    cal.add("prodid", "-//Google Inc//Google Calendar 70.9054//EN")
    cal.add("version", "2.0")
    cal.add("calscale", "GREGORIAN")
    cal.add("method", "PUBLISH")
    cal.add("x-wr-calname", "Mein Kalender")
    cal.add("x-wr-timezone", "Europe/Paris")
    todo = Todo()
    todo.add("uid", "todo-1@google.com")
    todo.add("dtstamp", STAMP)
    todo.add("dtstart", dt(datetime(2026, 3, 3, 9), events.P))
    todo.add("summary", "Buy milk")
    cal.add_component(todo)
    for e in evs:
        ev = Event()
        ev.add("dtstart", dt(e["start"], e["zone"]))
        if "duration" in e:
            ev.add("duration", parse_duration(e["duration"]))
        else:
            ev.add("dtend", dt(e["end"], e["zone"]))
        if "rrule" in e:
            ev.add("rrule", vRecur.from_ical(e["rrule"]))
        for x in e.get("exdates", []):
            ev.add("exdate", dt(x, e["zone"]))
        for r in e.get("rdates", []):
            ev.add("rdate", dt(r, e["zone"]))
        ev.add("dtstamp", STAMP)
        ev.add("uid", e["uid"] + "@google.com")
        ev.add("created", STAMP)
        if "description" in e:
            ev.add("description", e["description"])
        ev.add("last-modified", STAMP)
        ev.add("sequence", 0)
        ev.add("status", "CONFIRMED")
        ev.add("summary", e["summary"])
        ev.add("transp", "OPAQUE")
        if "alarm" in e:
            a = Alarm()
            a.add("action", "DISPLAY")
            a.add("description", "This is an event reminder")
            kind, value = e["alarm"]
            if kind == "rel":
                a.add("trigger", parse_duration(value))
            elif kind == "end":
                a.add("trigger", parse_duration(value), parameters={"RELATED": "END"})
            else:
                a.add("trigger", pytz.utc.localize(value), parameters={"VALUE": "DATE-TIME"})
            ev.add_component(a)
        cal.add_component(ev)
        for orig, start, end, summary in e.get("overrides", []):
            ov = Event()
            ov.add("dtstart", dt(start, e["zone"]))
            ov.add("dtend", dt(end, e["zone"]))
            ov.add("dtstamp", STAMP)
            ov.add("uid", e["uid"] + "@google.com")
            ov.add("recurrence-id", dt(orig, e["zone"]))
            ov.add("summary", summary)
            cal.add_component(ov)
    j = Journal()
    j.add("uid", "journal-1@google.com")
    j.add("dtstamp", STAMP)
    j.add("dtstart", date(2026, 3, 4))
    j.add("summary", "Notes")
    cal.add_component(j)
    return {"basic.ics": cal.to_ical()}


def thunderbird(evs):
    import vobject
    from dateutil import tz

    def dt(v, zone):
        if zone == "DATE" or zone is None:
            return v
        return v.replace(tzinfo=tz.gettz(zone) if zone != "UTC" else vobject.icalendar.utc)

    stamp_utc = STAMP.replace(tzinfo=vobject.icalendar.utc)
    cal = vobject.iCalendar()
    cal.add("prodid").value = "-//Mozilla.org/NONSGML Mozilla Calendar V1.1//EN"
    todo = cal.add("vtodo")
    todo.add("uid").value = "a1b2c3-todo"
    todo.add("dtstamp").value = stamp_utc
    todo.add("summary").value = "Tax return"
    for e in evs:
        ev = cal.add("vevent")
        ev.add("created").value = stamp_utc
        ev.add("last-modified").value = stamp_utc
        ev.add("dtstamp").value = stamp_utc
        ev.add("uid").value = e["uid"]
        ev.add("summary").value = e["summary"]
        if "rrule" in e:
            ev.add("rrule").value = e["rrule"]
        for x in e.get("exdates", []):
            ev.add("exdate").value = [dt(x, e["zone"])]
        if e.get("rdates"):
            ev.add("rdate").value = [dt(r, e["zone"]) for r in e["rdates"]]
        ev.add("dtstart").value = dt(e["start"], e["zone"])
        if "duration" in e:
            ev.add("duration").value = parse_duration(e["duration"])
        else:
            ev.add("dtend").value = dt(e["end"], e["zone"])
        if "description" in e:
            ev.add("description").value = e["description"]
        ev.add("x-moz-generation").value = "1"
        if "alarm" in e:
            a = ev.add("valarm")
            kind, value = e["alarm"]
            trig = a.add("trigger")
            if kind == "abs":
                trig.value = value.replace(tzinfo=vobject.icalendar.utc)
                trig.params["VALUE"] = ["DATE-TIME"]
            else:
                trig.value = parse_duration(value)
                if kind == "end":
                    trig.params["RELATED"] = ["END"]
            a.add("action").value = "DISPLAY"
            a.add("description").value = "Default Mozilla Description"
        for orig, start, end, summary in e.get("overrides", []):
            ov = cal.add("vevent")
            ov.add("dtstamp").value = stamp_utc
            ov.add("uid").value = e["uid"]
            ov.add("summary").value = summary
            ov.add("recurrence-id").value = dt(orig, e["zone"])
            ov.add("dtstart").value = dt(start, e["zone"])
            ov.add("dtend").value = dt(end, e["zone"])
    j = cal.add("vjournal")
    j.add("uid").value = "a1b2c3-journal"
    j.add("dtstamp").value = stamp_utc
    j.add("summary").value = "Diary"
    # vobject names zones by their abbreviation and writes each autumn change an hour late;
    # Thunderbird names them as the tz database does, with that database's rules.
    text = cal.serialize()
    names = {"CET": events.P, "JST": events.T, "EST": events.N}
    out, skipping = [], False
    for line in text.split("\r\n"):
        if line == "BEGIN:VTIMEZONE":
            skipping = True
            continue
        if skipping:
            skipping = line != "END:VTIMEZONE"
            continue
        for short, full in names.items():
            line = line.replace("TZID=%s:" % short, "TZID=%s:" % full)
        out.append(line)
    zones = [l for z in sorted(names.values()) for l in VTIMEZONES_OLSON[z]]
    at = out.index("PRODID:-//Mozilla.org/NONSGML Mozilla Calendar V1.1//EN") + 1
    out[at:at] = zones
    return {"export.ics": "\r\n".join(out).encode("utf-8")}


VTIMEZONES_OLSON = {
    events.P: ["BEGIN:VTIMEZONE", "TZID:Europe/Paris", "X-LIC-LOCATION:Europe/Paris", "BEGIN:DAYLIGHT",
               "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200", "TZNAME:CEST", "DTSTART:19810329T020000",
               "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT", "BEGIN:STANDARD", "TZOFFSETFROM:+0200",
               "TZOFFSETTO:+0100", "TZNAME:CET", "DTSTART:19961027T030000", "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU",
               "END:STANDARD", "END:VTIMEZONE"],
    events.T: ["BEGIN:VTIMEZONE", "TZID:Asia/Tokyo", "X-LIC-LOCATION:Asia/Tokyo", "BEGIN:STANDARD",
               "TZOFFSETFROM:+0900", "TZOFFSETTO:+0900", "TZNAME:JST", "DTSTART:19700101T000000", "END:STANDARD",
               "END:VTIMEZONE"],
    events.N: ["BEGIN:VTIMEZONE", "TZID:America/New_York", "X-LIC-LOCATION:America/New_York", "BEGIN:DAYLIGHT",
               "TZOFFSETFROM:-0500", "TZOFFSETTO:-0400", "TZNAME:EDT", "DTSTART:20070311T020000",
               "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU", "END:DAYLIGHT", "BEGIN:STANDARD", "TZOFFSETFROM:-0400",
               "TZOFFSETTO:-0500", "TZNAME:EST", "DTSTART:20071104T020000", "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU",
               "END:STANDARD", "END:VTIMEZONE"],
}

WINDOWS = {events.P: "Romance Standard Time", events.T: "Tokyo Standard Time", events.N: "Eastern Standard Time"}
VTIMEZONES_WINDOWS = {
    events.P: ["BEGIN:VTIMEZONE", "TZID:Romance Standard Time", "BEGIN:STANDARD", "DTSTART:16010101T030000",
               "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100", "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10",
               "END:STANDARD", "BEGIN:DAYLIGHT", "DTSTART:16010101T020000", "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200",
               "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3", "END:DAYLIGHT", "END:VTIMEZONE"],
    events.T: ["BEGIN:VTIMEZONE", "TZID:Tokyo Standard Time", "BEGIN:STANDARD", "DTSTART:16010101T000000",
               "TZOFFSETFROM:+0900", "TZOFFSETTO:+0900", "END:STANDARD", "END:VTIMEZONE"],
    events.N: ["BEGIN:VTIMEZONE", "TZID:Eastern Standard Time", "BEGIN:STANDARD", "DTSTART:16010101T020000",
               "TZOFFSETFROM:-0400", "TZOFFSETTO:-0500", "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11",
               "END:STANDARD", "BEGIN:DAYLIGHT", "DTSTART:16010101T020000", "TZOFFSETFROM:-0500", "TZOFFSETTO:-0400",
               "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3", "END:DAYLIGHT", "END:VTIMEZONE"],
}


def escape(text):
    return text.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,").replace("\n", "\\n")


def fold_bytes(line):
    """Folds at 75 bytes wherever that falls, inside a UTF-8 character too."""
    raw = line.encode("utf-8")
    parts = [raw[:75]]
    raw = raw[75:]
    while raw:
        parts.append(b" " + raw[:74])
        raw = raw[74:]
    return b"\r\n".join(parts)


def fold_chars(line):
    """Folds at 75 bytes between characters."""
    out, cur = [], b""
    for ch in line:
        b = ch.encode("utf-8")
        if len(cur) + len(b) > (75 if not out else 74):
            out.append(cur)
            cur = b""
        cur += b
    out.append(cur)
    return b"\r\n ".join(out)


def stamp(v):
    return v.strftime("%Y%m%d") if not isinstance(v, datetime) else v.strftime("%Y%m%dT%H%M%S")


def by_hand(evs, names, zones, fold, prodid, allday_midnight, extra_cal, uid_form):
    used = sorted({e["zone"] for e in evs if e["zone"] in names})

    def prop(name, v, zone):
        if zone == "DATE":
            if allday_midnight:
                return "%s;TZID=%s:%sT000000" % (name, names[events.T], stamp(v))
            return "%s;VALUE=DATE:%s" % (name, stamp(v))
        if zone is None:
            return "%s:%s" % (name, stamp(v))
        if zone == "UTC":
            return "%s:%sZ" % (name, stamp(v))
        return "%s;TZID=%s:%s" % (name, names[zone], stamp(v))

    if allday_midnight and events.T not in used:
        used.append(events.T)
    lines = ["BEGIN:VCALENDAR", "PRODID:" + prodid, "VERSION:2.0"] + extra_cal
    for z in used:
        lines += zones[z]
    lines += ["BEGIN:VTODO", "UID:" + uid_form("todo"), "DTSTAMP:20260105T080000Z", "SUMMARY:Call the bank",
              "END:VTODO"]
    for e in evs:
        lines += ["BEGIN:VEVENT", "UID:" + uid_form(e["uid"]), "DTSTAMP:20260105T080000Z",
                  "SUMMARY:" + escape(e["summary"]), prop("DTSTART", e["start"], e["zone"])]
        if "duration" in e:
            lines.append("DURATION:" + e["duration"])
        else:
            lines.append(prop("DTEND", e["end"], e["zone"]))
        if e["zone"] == "DATE" and allday_midnight:
            lines.append("X-MICROSOFT-CDO-ALLDAYEVENT:TRUE")
        if "rrule" in e:
            lines.append("RRULE:" + e["rrule"])
        for x in e.get("exdates", []):
            lines.append(prop("EXDATE", x, e["zone"]))
        for r in e.get("rdates", []):
            lines.append(prop("RDATE", r, e["zone"]))
        if "description" in e:
            lines.append("DESCRIPTION:" + escape(e["description"]))
        if "alarm" in e:
            kind, value = e["alarm"]
            lines += ["BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder"]
            if kind == "rel":
                lines.append("TRIGGER:" + value)
            elif kind == "end":
                lines.append("TRIGGER;RELATED=END:" + value)
            else:
                lines.append("TRIGGER;VALUE=DATE-TIME:%sZ" % stamp(value))
            lines.append("END:VALARM")
        lines.append("END:VEVENT")
        for orig, start, end, summary in e.get("overrides", []):
            lines += ["BEGIN:VEVENT", "UID:" + uid_form(e["uid"]), "DTSTAMP:20260105T080000Z",
                      prop("RECURRENCE-ID", orig, e["zone"]), "SUMMARY:" + escape(summary),
                      prop("DTSTART", start, e["zone"]), prop("DTEND", end, e["zone"]), "END:VEVENT"]
    lines += ["BEGIN:VJOURNAL", "UID:" + uid_form("journal"), "DTSTAMP:20260105T080000Z", "SUMMARY:Log",
              "END:VJOURNAL", "END:VCALENDAR"]
    return b"".join(fold(l) + b"\r\n" for l in lines)


def apple(evs):
    text = by_hand(evs, {z: z for z in VTIMEZONES_OLSON}, VTIMEZONES_OLSON, fold_bytes,
                   "-//Apple Inc.//macOS 14.4//EN", False,
                   ["CALSCALE:GREGORIAN", "X-WR-CALNAME:Home", "X-APPLE-CALENDAR-COLOR:#1BADF8"],
                   lambda u: u.upper() + "-5A1C-4F7B-9C2D")
    return {"Home.ics": text}


def outlook(evs):
    text = by_hand(evs, WINDOWS, VTIMEZONES_WINDOWS, fold_chars,
                   "-//Microsoft Corporation//Outlook 16.0 MIMEDIR//EN", True,
                   ["METHOD:PUBLISH", "X-CALSTART:20260101T000000Z", "X-WR-RELCALID:{0000002E-1A2B}"],
                   lambda u: "040000008200E00074C5B7101A82E008" + u.encode().hex().upper())
    return {"Calendar.ics": text}


def main():
    writer, size, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    evs = events.calendar(size)
    files = {"google": google, "thunderbird": thunderbird, "apple": apple, "outlook": outlook}[writer](evs)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
