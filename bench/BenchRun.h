#ifndef BENCH_BENCHRUN_H
#define BENCH_BENCHRUN_H

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// With AMT_BENCH_ONCE=1 every benchmark runs once, one iteration at its smallest size: that shows
// it still works without timing anything (the tests run the benchmarks so). Counts and sizes are
// chosen with sized() when the benchmarks are registered.
namespace bench {

inline bool once()
{
    static const bool set = [] {
        const char *value = std::getenv("AMT_BENCH_ONCE");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return set;
}

// The figure of a timed run, or the small one of a run once.
template <typename T>
T sized(T timed, T small)
{
    return once() ? small : timed;
}

// Runs the benchmarks the command line selects, reporting to the reporter; false when one of them
// failed or the command line has an argument nobody knows. A run once starts from the shortest
// minimum time (an explicit --benchmark_min_time wins).
inline bool runAll(int argc, char **argv, MedianReporter &reporter)
{
    // Line by line: a log that a pipe fills keeps every finished line, whatever happens later.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::vector<char *> args(argv, argv + argc);
    char shortest[] = "--benchmark_min_time=0";
    if (once())
        args.insert(args.begin() + std::min<std::size_t>(1, args.size()), shortest);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failures() == 0;
}

} // namespace bench

#endif // BENCH_BENCHRUN_H
