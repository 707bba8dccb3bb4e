#!/usr/bin/python3
# The occurrences a user sees of every event in a folder of .ics files: expand_ics.py FOLDER FROM TO
# (dates YYYYMMDD), in the zone of $TZ. Read with python icalendar, rules expanded with dateutil in
# each event's own zone (EXDATE, RDATE, RECURRENCE-ID applied), converted with zoneinfo. An
# occurrence is listed when its place in the series starts before the end of TO and it ends after
# the start of FROM (or starts at it); a changed one by where the change put it. An all-day event
# is a line per day it covers. Prints start|end|all-day|reminder minutes|summary, sorted.
import os
import sys
from datetime import date, datetime, timedelta, timezone
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr, rruleset
from icalendar import Calendar
from icalendar.prop import vRecur

# Zone names the writers use beside the tz database's.
ALIASES = {"Romance Standard Time": "Europe/Paris", "Tokyo Standard Time": "Asia/Tokyo",
           "Eastern Standard Time": "America/New_York", "CET": "Europe/Paris", "JST": "Asia/Tokyo",
           "EST": "America/New_York"}
USER = ZoneInfo(os.environ.get("TZ", "UTC"))


def zone_of(prop):
    """(wall-clock value, zone name; None floating; 'DATE' for dates) of a date or time property."""
    v = prop.dt if hasattr(prop, "dt") else prop
    tzid = prop.params.get("TZID") if hasattr(prop, "params") else None
    if not isinstance(v, datetime):
        return v, "DATE"
    if tzid:
        return v.replace(tzinfo=None), ALIASES.get(tzid, tzid)
    if v.tzinfo is not None:
        return v.astimezone(ZoneInfo("UTC")).replace(tzinfo=None), "UTC"
    return v, None


def instant(wall, zone):
    """The UTC instant of a wall-clock time of a zone: a skipped time with the offset before the
    gap, a repeated one as its first pass (fold 0, as RFC 5545 reads them)."""
    return wall.replace(tzinfo=ZoneInfo(zone), fold=0).astimezone(timezone.utc)


def to_user(wall, zone):
    if zone is None:
        return wall
    return instant(wall, zone).astimezone(USER).replace(tzinfo=None)


def in_zone(value_zone, zone):
    """A wall-clock value of another zone as a wall-clock value of zone."""
    wall, z = value_zone
    if z == zone or z == "DATE" or z is None or zone is None:
        return wall
    return instant(wall, z).astimezone(ZoneInfo(zone)).replace(tzinfo=None)


def values(ev, name):
    out = []
    props = ev.get(name)
    if props is None:
        return out
    for p in props if isinstance(props, list) else [props]:
        tzid = p.params.get("TZID")
        for d in p.dts:
            d.params = d.params or {}
            if tzid:
                d.params["TZID"] = tzid
            out.append(zone_of(d))
    return out


def all_day(ev):
    start = ev["DTSTART"].dt
    flag = str(ev.get("X-MICROSOFT-CDO-ALLDAYEVENT", "")).upper() == "TRUE"
    return not isinstance(start, datetime) or (flag and start.time() == datetime.min.time())


def span(ev):
    """(start wall, end wall, zone) of an event; all-day events as dates in no zone."""
    start, zone = zone_of(ev["DTSTART"])
    if all_day(ev):
        s = start if not isinstance(start, datetime) else start.date()
        if "DTEND" in ev:
            e = ev["DTEND"].dt
            e = e.date() if isinstance(e, datetime) else e
        else:
            e = s + timedelta(days=1)
        return s, e, "DATE"
    if "DTEND" in ev:
        end = in_zone(zone_of(ev["DTEND"]), zone)
    elif "DURATION" in ev:
        end = start + ev["DURATION"].dt
    else:
        end = start
    return start, end, zone


def reminder(ev, start_abs, end_abs):
    alarms = [a for a in ev.walk("VALARM")]
    if not alarms or "TRIGGER" not in alarms[0]:
        return "-"
    trig = alarms[0]["TRIGGER"]
    v = trig.dt
    if isinstance(v, datetime):
        lead = (start_abs - v.astimezone(USER).replace(tzinfo=None)).total_seconds()
    else:
        lead = -v.total_seconds()
        if trig.params.get("RELATED", "START").upper() == "END":
            lead -= (end_abs - start_abs).total_seconds()
    return "-" if lead < 0 else str(int(lead // 60))


def stamp(t):
    return t.strftime("%Y%m%dT%H%M")


def lines_of(ev, start, end, zone, lo, hi, by_slot=None, exact=None):
    """The user's lines of one occurrence, or none when it is outside the range."""
    slot = by_slot if by_slot is not None else start
    if zone == "DATE":
        out = []
        d = start
        while d < end:
            a = datetime(d.year, d.month, d.day)
            if a + timedelta(days=1) > lo and a < hi:
                out.append((stamp(a), stamp(a + timedelta(days=1)), "1", reminder(ev, a, a), str(ev.get("SUMMARY"))))
            d += timedelta(days=1)
        if end <= start:
            a = datetime(start.year, start.month, start.day)
            if a + timedelta(days=1) > lo and a < hi:
                out.append((stamp(a), stamp(a + timedelta(days=1)), "1", reminder(ev, a, a), str(ev.get("SUMMARY"))))
        return out
    a, b = to_user(start, zone), to_user(end, zone)
    if exact is not None and zone is not None:
        # The master's exact length from each start (RFC 5545: the same exact duration).
        b = (instant(start, zone) + exact).astimezone(USER).replace(tzinfo=None)
    s = to_user(slot, zone)
    if s >= hi or not (b > lo or a >= lo):
        return []
    return [(stamp(a), stamp(b), "0", reminder(ev, a, b), str(ev.get("SUMMARY")))]


def expand(master, changes, lo, hi):
    start, end, zone = span(master)
    length = end - start
    if "RRULE" not in master and "RDATE" not in master:
        return lines_of(master, start, end, zone, lo, hi)
    base = start if zone != "DATE" else datetime(start.year, start.month, start.day)
    rs = rruleset()
    if "RRULE" in master:
        rule = dict(master["RRULE"])
        if "UNTIL" in rule:
            u = rule["UNTIL"][0]
            if isinstance(u, datetime) and u.tzinfo is not None:
                u = in_zone((u.astimezone(ZoneInfo("UTC")).replace(tzinfo=None), "UTC"), zone if zone != "DATE" else None)
            elif not isinstance(u, datetime):
                u = datetime(u.year, u.month, u.day, 23, 59, 59)
            rule["UNTIL"] = [u]
        rs.rrule(rrulestr(vRecur(rule).to_ical().decode(), dtstart=base))
    for v in values(master, "RDATE"):
        w = in_zone(v, zone if zone != "DATE" else None)
        rs.rdate(w if isinstance(w, datetime) else datetime(w.year, w.month, w.day))
    for v in values(master, "EXDATE"):
        w = in_zone(v, zone if zone != "DATE" else None)
        rs.exdate(w if isinstance(w, datetime) else datetime(w.year, w.month, w.day))
    moved = {}
    for c in changes:
        w = in_zone(zone_of(c["RECURRENCE-ID"]), zone if zone != "DATE" else None)
        moved[w if isinstance(w, datetime) else datetime(w.year, w.month, w.day)] = c
    out = []
    limit = hi + timedelta(days=2)
    for t in rs:
        if to_user(t, zone if zone != "DATE" else None) >= limit:
            break
        if t in moved:
            continue
        if zone == "DATE":
            out += lines_of(master, t.date(), (t + length).date() if isinstance(length, timedelta) else t.date(),
                            "DATE", lo, hi)
        else:
            exact = None if zone is None else instant(end, zone) - instant(start, zone)
            out += lines_of(master, t, t + length, zone, lo, hi, exact=exact)
    for c in changes:
        s, e, z = span(c)
        out += lines_of(c, s, e, z, lo, hi, by_slot=s)
    return out


def main():
    folder, lo, hi = sys.argv[1], sys.argv[2], sys.argv[3]
    lo = datetime.strptime(lo, "%Y%m%d")
    hi = datetime.strptime(hi, "%Y%m%d") + timedelta(hours=23, minutes=59, seconds=59)
    rows = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".ics"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            cal = Calendar.from_ical(f.read())
        evs = [e for e in cal.walk("VEVENT")]
        masters = [e for e in evs if "RECURRENCE-ID" not in e]
        uids = {str(m.get("UID")) for m in masters if "RRULE" in m or "RDATE" in m}
        for m in masters:
            changes = [c for c in evs if "RECURRENCE-ID" in c and str(c.get("UID")) == str(m.get("UID"))]
            rows += expand(m, changes if ("RRULE" in m or "RDATE" in m) else [], lo, hi)
        for c in evs:
            if "RECURRENCE-ID" in c and str(c.get("UID")) not in uids:
                s, e, z = span(c)
                rows += lines_of(c, s, e, z, lo, hi)
    for r in sorted(rows):
        print("|".join(r))


if __name__ == "__main__":
    main()
