#include "common/Locked.h"

#include <benchmark/benchmark.h>

// Cost of one uncontended lock, body call and unlock.
static void BM_LockedUncontendedIncrement(benchmark::State& state) {
    OmbryCommon::Locked<long> box(0);
    for (auto _ : state) box.withLock([](long& value) { ++value; });
    benchmark::DoNotOptimize(box.withLock([](long& value) { return value; }));
}
BENCHMARK(BM_LockedUncontendedIncrement);
