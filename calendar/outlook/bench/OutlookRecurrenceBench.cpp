// A daily series from 1950 expanded into 2020: our expansion against libical's iterator.
#include "calendaroutlook/OutlookRecurrence.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

namespace {

constexpr const char* kDailySeries = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:bench\r\n"
                                     "DTSTART:19500101T090000\r\nDTEND:19500101T100000\r\nRRULE:FREQ=DAILY\r\n"
                                     "END:VEVENT\r\nEND:VCALENDAR\r\n";

// The series is walked afresh in each pass, since the expander is built and initialised inside the
// timed loop. FindFirstRecent already yields a countable occurrence, so the do-while counts before
// it asks for the next one. Both benchmarks should count 366, one for each day of the leap year
// 2020.
void BM_OutlookExpansion(benchmark::State& state)
{
    const auto item = OL9_AppointmentItem::FromBytes(kDailySeries);
    const OlDateTime from = OlDateTime::Make(2020, 1, 1);
    const OlDateTime to = OlDateTime::Make(2020, 12, 31, 23, 59, 59);
    for (auto _ : state) {
        COutlookRecurrence rec(item.get());
        rec.RecurrenceInit();
        COutlookOccurrence occ;
        int n = 0;
        if (rec.FindFirstRecent(occ, from))
            do {
                // The rule has neither COUNT nor UNTIL, so this test is what ends the loop.
                if (to.value <= rec.CurrentStart().value)
                    break;
                ++n;
            } while (rec.Next(occ));
        benchmark::DoNotOptimize(n);
    }
}

void BM_LibicalIterator(benchmark::State& state)
{
    struct icalrecurrencetype rule = icalrecurrencetype_from_string("FREQ=DAILY");
    const icaltimetype start = icaltime_from_string("19500101T090000");
    const icaltimetype from = icaltime_from_string("20200101T000000");
    const icaltimetype to = icaltime_from_string("20201231T235959");
    for (auto _ : state) {
        icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
        int n = 0;
        // The iterator starts at DTSTART, so it steps through the 25567 days from 1950 to the end
        // of 2019 before the first one is counted. The null time marks the end of a series.
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
            if (icaltime_compare(t, to) > 0)
                break;
            if (icaltime_compare(t, from) >= 0)
                ++n;
        }
        icalrecur_iterator_free(it);
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

BENCHMARK(BM_OutlookExpansion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibicalIterator)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
