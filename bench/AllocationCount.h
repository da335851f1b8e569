#pragma once

#include <cstdint>

namespace OmbryBench {

// Heap allocations made by the benchmark program so far (every malloc call, operator new
// included); benchmarks read it before and after a workload.
std::uint64_t mallocCallCount();

}  // namespace OmbryBench
