// A phone-book server for the tests: answers the four methods from a fixture file.
//
// Fixture: records separated by a line "--"; in a record, lines "Field: value" (a field given
// twice holds two values). "@Field n" (or "@records n") makes the server report n as that
// field's value count (or the record count) instead of the largest count found.
#include "mailtools/PhoneBookDriver.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using mailtools::PbFrame;
using mailtools::PbValue;

namespace {

using Record = std::multimap<std::string, std::string>;
// LoadFixture fills both globals and the Answer functions read them. A new load replaces the
// records, but overrides stay until the process ends.
std::vector<Record> g_records;
std::map<std::string, long> g_overrides;

bool LoadFixture(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    // The first record exists before any "--" line, so back() is valid from the start; an empty
    // file therefore counts as one record.
    g_records.assign(1, {});
    std::string line;
    while (std::getline(in, line)) {
        if (line == "--") {
            g_records.emplace_back();
        } else if (!line.empty() && line[0] == '@') {
            const size_t sp = line.find(' ');
            // For "@TelNo -3" the space is at 6, so the key is the 5 characters "TelNo" and the
            // value is -3.
            g_overrides[line.substr(1, sp - 1)] = std::stol(line.substr(sp + 1));
        } else if (const size_t colon = line.find(": "); colon != std::string::npos) {
            // A multimap keeps equal keys in insertion order, which gives repeated fields their
            // index in FieldText. "SeqNo: " stores an empty value.
            g_records.back().emplace(line.substr(0, colon), line.substr(colon + 2));
        }
    }
    return true;
}

// The count is for the whole file: if one record has two TelNo lines and another one, the answer
// is 2, and FieldText returns empty text for the gap.
long FieldCount(const std::string& field)
{
    if (auto it = g_overrides.find(field); it != g_overrides.end())
        return it->second;
    long n = 0;
    for (const Record& r : g_records)
        n = std::max(n, long(r.count(field)));
    return n;
}

std::string FieldText(long rec, long k, const std::string& field)
{
    if (rec < 0 || rec >= long(g_records.size()) || k < 0)
        return {};
    auto [b, e] = g_records[size_t(rec)].equal_range(field);
    for (long i = 0; b != e; ++b, ++i)
        if (i == k)
            return b->second;
    return {};
}

// Dispatches on the request's code. A value the request lacks reads as empty text or 0. The
// reply's code is 0 for a known method and 1 otherwise; a fixture that won't open is still code 0,
// with the value 0.
PbFrame Answer(const PbFrame& q)
{
    auto text = [&](size_t i) { return i < q.values.size() ? q.values[i].text : std::string(); };
    auto number = [&](size_t i) { return i < q.values.size() ? long(q.values[i].number) : 0L; };
    switch (q.code) {
    case 0: return {0, {PbValue::Text(mailtools::kPbProgId)}};
    case 1: return {0, {PbValue::Long(LoadFixture(text(0)) ? 1 : 0)}};
    case 2: {
        auto it = g_overrides.find("records");
        return {0, {PbValue::Long(int32_t(it != g_overrides.end() ? it->second : long(g_records.size())))}};
    }
    case 3: return {0, {PbValue::Long(int32_t(FieldCount(text(0))))}};
    case 4: return {0, {PbValue::Text(FieldText(number(0), number(1), text(2)))}};
    default: return {1, {}};
    }
}

} // namespace

int main()
{
    std::string pending;
    char buf[4096];
    for (;;) {
        PbFrame q;
        size_t used = 0;
        // Parsing comes before reading, so requests that arrived together are all answered before
        // read can block.
        const mailtools::PbParse r = mailtools::ParsePbFrame(pending, q, &used);
        if (r == mailtools::PbParse::Bad)
            return 2;
        if (r == mailtools::PbParse::Complete) {
            // Only the parsed frame is removed; the bytes after it may begin the next request.
            pending.erase(0, used);
            const std::string out = mailtools::EncodePbFrame(Answer(q));
            if (write(1, out.data(), out.size()) != ssize_t(out.size()))
                return 3;
            continue;
        }
        const ssize_t n = read(0, buf, sizeof buf);
        // The client closing its end is the normal way out.
        if (n <= 0)
            return 0;
        pending.append(buf, size_t(n));
    }
}
