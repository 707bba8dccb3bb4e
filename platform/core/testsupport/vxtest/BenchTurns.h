#pragma once
// Benchmarks that time our code against a raw baseline in turns, within each iteration, so that
// both sides meet the same machine load. Header only: benchmarks include it directly.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace vxtest {

inline double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The file's bytes with nothing but open, fstat, read and close: no zero-fill, no stdio.
// Returns how many bytes were read.
inline size_t PlainRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    size_t got = 0;
    if (fstat(fd, &st) == 0) {
        const size_t size = size_t(st.st_size);
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
        while (got < size) {
            const ssize_t n = ::read(fd, bytes.get() + got, size - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        benchmark::DoNotOptimize(bytes.get());
    }
    ::close(fd);
    return got;
}

// CPU and wall time of each side (ours, the raw baseline, the bare read), summed over the
// iterations, and reported per iteration and as ratios.
class TurnTimer {
public:
    template <typename F>
    static void Time(F&& work, double& cpu, double& wall)
    {
        const double c0 = ThreadCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        work();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += ThreadCpuSeconds() - c0;
    }
    double oursCpu = 0, oursWall = 0, rawCpu = 0, rawWall = 0, readCpu = 0, readWall = 0;

    void Report(benchmark::State& state) const
    {
        const double n = double(state.iterations());
        state.counters["ours_cpu_ms"] = oursCpu / n * 1000.0;
        state.counters["raw_cpu_ms"] = rawCpu / n * 1000.0;
        state.counters["x_raw_cpu"] = rawCpu > 0 ? oursCpu / rawCpu : 0;
        state.counters["x_raw_wall"] = rawWall > 0 ? oursWall / rawWall : 0;
        if (readCpu > 0) {
            state.counters["read2_cpu_ms"] = readCpu / n * 1000.0;
            state.counters["x_read2_cpu"] = oursCpu / readCpu;
            state.counters["x_read2_wall"] = readWall > 0 ? oursWall / readWall : 0;
        }
    }
};

} // namespace vxtest
