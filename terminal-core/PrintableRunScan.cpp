// Per-target printable-run scan, compiled for the same targets as the stream's other scans
// (SimdScan.cpp) and chosen at run time with them.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "PrintableRunScan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include "PrintableRunScan.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D8 = hn::ScalableTag<uint8_t>;

// Lanes outside 0x20-0x7E: moved down by 0x20 (wrapping), the printable bytes are below 0x5F.
HWY_INLINE hn::Mask<D8> NotPrintable(D8 d, hn::Vec<D8> v) {
    const auto shifted = hn::Sub(v, hn::Set(d, 0x20));
    return hn::Eq(hn::Max(shifted, hn::Set(d, 0x5F)), shifted);
}

size_t FindPrintableRunEnd(const uint8_t* HWY_RESTRICT p, size_t n) {
    const D8 d;
    const size_t N = hn::Lanes(d);
    size_t i = 0;
    for (; i + 2 * N <= n; i += 2 * N) {
        const auto a = NotPrintable(d, hn::LoadU(d, p + i));
        const auto b = NotPrintable(d, hn::LoadU(d, p + i + N));
        if (!hn::AllFalse(d, hn::Or(a, b))) {
            const intptr_t pos = hn::FindFirstTrue(d, a);
            return pos >= 0 ? i + static_cast<size_t>(pos)
                            : i + N + static_cast<size_t>(hn::FindFirstTrue(d, b));
        }
    }
    for (; i + N <= n; i += N) {
        const intptr_t pos = hn::FindFirstTrue(d, NotPrintable(d, hn::LoadU(d, p + i)));
        if (pos >= 0) return i + static_cast<size_t>(pos);
    }
    if (i == n) return n;
    if (n >= N) {
        // One overlapping vector over the tail; the bytes before `i` are known to be printable.
        const intptr_t pos = hn::FindFirstTrue(d, NotPrintable(d, hn::LoadU(d, p + n - N)));
        return pos >= 0 ? n - N + static_cast<size_t>(pos) : n;
    }
    while (i < n && p[i] >= 0x20 && p[i] < 0x7F) ++i;
    return i;
}

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(FindPrintableRunEnd);

size_t findPrintableRunEnd(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindPrintableRunEnd)(bytes, length);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
