// Two benchmarks for the benchmark main's own test: one that measures, one that reports an error.
#include <benchmark/benchmark.h>

namespace {

void BM_Measures(benchmark::State& state) {
    int sum = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sum += 1);
}
BENCHMARK(BM_Measures)->Iterations(3);

void BM_ReportsAnError(benchmark::State& state) {
    state.SkipWithError("the probe's error on purpose");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_ReportsAnError);

}  // namespace
