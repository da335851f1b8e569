#pragma once

#include <string_view>

namespace zaririrovi {

// The SIMD variants of the plain-text scans. By default the best one the processor supports is
// chosen once, on first use; tests and benchmarks may force one.
enum class SimdVariant {
    wide32,    // 32-byte vectors (AVX2)
    wide16,    // 16-byte vectors (SSE4)
    baseline,  // the fallback that runs everywhere
};

inline constexpr SimdVariant allSimdVariants[] = {SimdVariant::wide32, SimdVariant::wide16,
                                                 SimdVariant::baseline};

std::string_view simdVariantName(SimdVariant variant);
bool simdVariantSupported(SimdVariant variant);
// The variant the scans run now.
SimdVariant activeSimdVariant();
// Makes every later scan run `variant`; false (and nothing changes) when the processor lacks it.
// Process-wide: for tests and benchmarks, not for use while streams run on other threads.
bool forceSimdVariant(SimdVariant variant);
// Returns to the automatic choice.
void resetSimdVariant();

}  // namespace zaririrovi
