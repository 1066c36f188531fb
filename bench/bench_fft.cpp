// Times one forward real transform of 16384 points with ffft::FFTReal<double> and with FFTW's
// real-to-complex plan, then prints our time over FFTW's.

#include "LibCagniard/ffft/FFTReal.h"
#include "bench/BenchRun.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr int length = 16384;

// The fixed seed of 1 means every benchmark and every run transforms the same input.
std::vector<double> signal()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(length);
    for (double &v : x)
        v = dist(rng);
    return x;
}

// The transform object is built once, outside the timed loop, so only the transform itself is
// timed. DoNotOptimize and ClobberMemory stop the compiler from removing a transform whose output
// is otherwise unused.
void BM_FFTReal(benchmark::State &state)
{
    const std::vector<double> x = signal();
    std::vector<double> f(length);
    ffft::FFTReal<double> fft(length);
    for (auto _ : state) {
        fft.transform(f.data(), x.data());
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
}
// Nine repetitions give MedianReporter a median to keep; a run once uses one repetition.
BENCHMARK(BM_FFTReal)->Repetitions(bench::sized(9, 1))->DisplayAggregatesOnly(true);

// What each spectrum pays: a fresh transform object, then the transform.
void BM_FFTRealWithConstruction(benchmark::State &state)
{
    const std::vector<double> x = signal();
    std::vector<double> f(length);
    for (auto _ : state) {
        ffft::FFTReal<double> fft(length);
        fft.transform(f.data(), x.data());
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
}
// Without Repetitions this benchmark leaves no median, so reporter.at gives 0 for it.
BENCHMARK(BM_FFTRealWithConstruction);

void BM_FFTW(benchmark::State &state)
{
    double *in = fftw_alloc_real(length);
    fftw_complex *out = fftw_alloc_complex(length / 2 + 1);
    // FFTW_MEASURE may overwrite the input array while planning, so the signal is copied in only
    // after the plan is made.
    fftw_plan plan = fftw_plan_dft_r2c_1d(length, in, out, FFTW_MEASURE);
    const std::vector<double> x = signal();
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state) {
        // The output holds length / 2 + 1 complex values.
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FFTW)->Repetitions(bench::sized(9, 1))->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    MedianReporter reporter;
    const bool ran = bench::runAll(argc, argv, reporter);
    const double ours = reporter.at("BM_FFTReal");
    const double fftw = reporter.at("BM_FFTW");
    // The ratio is printed only when both medians exist. A filtered-out benchmark leaves 0, so its
    // ratio is skipped. Medians are in seconds, and the factor 1e6 prints microseconds.
    if (ours > 0 && fftw > 0)
        std::printf("FFTReal / FFTW r2c, %d points (median CPU time): %.2f (%.2f us against %.2f us)\n", length,
                    ours / fftw, ours * 1e6, fftw * 1e6);
    // The exit status is 1 when a benchmark failed or the command line had an unknown argument.
    return ran ? 0 : 1;
}
