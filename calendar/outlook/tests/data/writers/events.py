# The events of the writer fixtures, as a user's calendar holds them, and a seeded filler.
# Each event: uid, summary, zone ("Europe/Paris", "Asia/Tokyo", "America/New_York", "UTC",
# None for floating, "DATE" for all-day), start and end as wall-clock datetimes (dates for
# all-day), and optional rrule (text), exdates, rdates (wall clock), overrides (list of
# (original wall start, new wall start, new wall end, summary)), alarm (("rel", "-PT15M"),
# ("end", "-PT5M") or ("abs", utc datetime)), description, duration (instead of end).
import random
from datetime import date, datetime, timedelta

P, T, N = "Europe/Paris", "Asia/Tokyo", "America/New_York"

NAMED = [
    dict(uid="tokyo-mo-th", summary="東京 定例", zone=T, start=datetime(2026, 3, 2, 7), end=datetime(2026, 3, 2, 8),
         rrule="FREQ=WEEKLY;BYDAY=MO,TH;COUNT=20", alarm=("rel", "-PT15M")),
    dict(uid="paris-last-friday", summary="Apéro d'équipe", zone=P, start=datetime(2026, 1, 30, 17),
         end=datetime(2026, 1, 30, 18, 30), rrule="FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20261231T230000Z"),
    dict(uid="ny-weekly", summary="Standup NY", zone=N, start=datetime(2026, 2, 2, 9), end=datetime(2026, 2, 2, 9, 30),
         rrule="FREQ=WEEKLY", exdates=[datetime(2026, 3, 23, 9)],
         overrides=[(datetime(2026, 3, 16, 9), datetime(2026, 3, 16, 11), datetime(2026, 3, 16, 11, 30), "Standup NY (moved)")],
         alarm=("end", "-PT5M")),
]

MORE = [
    dict(uid="tokyo-every-2-weeks", summary="隔週 ミーティング", zone=T, start=datetime(2026, 3, 2, 7),
         end=datetime(2026, 3, 2, 8), rrule="FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20261130T000000Z"),
    dict(uid="paris-single", summary="Dîner \"chez Zoë\", 8 pers.; réservé", zone=P, start=datetime(2026, 10, 25, 10),
         end=datetime(2026, 10, 25, 12), description="Menu:\nentrée, plat, dessert\n" + "長い説明文です。" * 40),
    dict(uid="utc-single", summary="Release call", zone="UTC", start=datetime(2026, 3, 8, 12), duration="PT1H30M",
         alarm=("abs", datetime(2026, 3, 8, 11, 30))),
    dict(uid="floating-single", summary="Dentist", zone=None, start=datetime(2026, 4, 1, 9), end=datetime(2026, 4, 1, 10)),
    dict(uid="one-day", summary="こどもの日", zone="DATE", start=date(2026, 5, 5), end=date(2026, 5, 6)),
    dict(uid="trip", summary="Trip to Lyon", zone="DATE", start=date(2026, 3, 12), end=date(2026, 3, 16)),
    dict(uid="last-day", summary="Month end close", zone=P, start=datetime(2026, 1, 31, 8), end=datetime(2026, 1, 31, 9),
         rrule="FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=12"),
    dict(uid="first-fifteenth", summary="Payroll", zone=N, start=datetime(2026, 1, 1, 12), end=datetime(2026, 1, 1, 13),
         rrule="FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=10"),
    dict(uid="mo-su", summary="Gym", zone=T, start=datetime(2026, 3, 2, 10), end=datetime(2026, 3, 2, 11),
         rrule="FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU;COUNT=10"),
    dict(uid="hourly", summary="Backup check", zone=P, start=datetime(2026, 3, 28, 21), end=datetime(2026, 3, 28, 21, 15),
         rrule="FREQ=HOURLY;INTERVAL=4;COUNT=8"),
    dict(uid="every-2-years", summary="Board election", zone=None, start=datetime(2026, 3, 15, 10),
         end=datetime(2026, 3, 15, 11), rrule="FREQ=YEARLY;INTERVAL=2"),
    dict(uid="day-31", summary="Invoice run", zone=None, start=datetime(2026, 1, 31, 9), end=datetime(2026, 1, 31, 10),
         rrule="FREQ=MONTHLY;BYMONTHDAY=31;COUNT=7"),
    dict(uid="leap-birthday", summary="Leap birthday", zone="DATE", start=date(2024, 2, 29), end=date(2024, 3, 1),
         rrule="FREQ=YEARLY"),
    dict(uid="rdate", summary="Review", zone=N, start=datetime(2026, 2, 10, 14), end=datetime(2026, 2, 10, 15),
         rdates=[datetime(2026, 5, 10, 14), datetime(2026, 11, 10, 14)]),
    dict(uid="floating-weekly", summary="Choir", zone=None, start=datetime(2026, 3, 3, 18), end=datetime(2026, 3, 3, 20),
         rrule="FREQ=WEEKLY;BYDAY=TU,FR;COUNT=15", exdates=[datetime(2026, 3, 13, 18)]),
    dict(uid="floating-daily", summary="Walk", zone=None, start=datetime(2026, 10, 20, 7), end=datetime(2026, 10, 20, 7, 30),
         rrule="FREQ=DAILY;INTERVAL=3;UNTIL=20261115T070000"),
    dict(uid="weekly-allday", summary="Bin day", zone="DATE", start=date(2026, 3, 4), end=date(2026, 3, 5),
         rrule="FREQ=WEEKLY;COUNT=6"),
]


def dst_sweep():
    """A daily series at every hour and half hour of the day across each zone's spring and autumn
    change, times in the skipped and the repeated hour included."""
    out = []
    for zone, days in ((P, (date(2026, 3, 27), date(2026, 10, 23))), (N, (date(2026, 3, 6), date(2026, 10, 30)))):
        for first in days:
            for half in range(48):
                start = datetime(first.year, first.month, first.day, half // 2, 30 * (half % 2))
                out.append(dict(uid="dst-%s-%s-%d" % (zone[-5:], first.isoformat(), half),
                                summary="DST %s %02d:%02d" % (zone.split("/")[1], half // 2, 30 * (half % 2)),
                                zone=zone, start=start, end=start + timedelta(minutes=45), rrule="FREQ=DAILY;COUNT=5"))
    return out


WORDS = ["会議", "打ち合わせ", "Lunch", "Café", "Zoë's party", "歯医者", "Yoga", "Conférence", "Call with Søren",
         "プロジェクト", "Piano lesson", "Übergabe", "読書会", "Team sync"]


def filler(n, seed=7):
    rnd = random.Random(seed)
    out = []
    for i in range(n):
        zone = rnd.choice([P, T, N, "UTC", None, "DATE"])
        day = date(2026, 1, 1) + timedelta(days=rnd.randrange(365))
        title = "%s %d" % (rnd.choice(WORDS), i)
        if zone == "DATE":
            out.append(dict(uid="fill-%d" % i, summary=title, zone=zone, start=day, end=day + timedelta(days=1)))
            continue
        start = datetime(day.year, day.month, day.day, rnd.randrange(8, 20), rnd.choice([0, 15, 30, 45]))
        ev = dict(uid="fill-%d" % i, summary=title, zone=zone, start=start,
                  end=start + timedelta(minutes=rnd.choice([15, 30, 60, 90])))
        if rnd.random() < 0.3:
            ev["alarm"] = ("rel", rnd.choice(["-PT5M", "-PT10M", "-PT30M", "-PT1H", "-P1D"]))
        out.append(ev)
    return out


def calendar(size):
    """The events of a whole calendar of size events: the named ones first."""
    if size <= len(NAMED):
        return NAMED[:size]
    base = NAMED + MORE + dst_sweep()
    return base + filler(size - len(base))
