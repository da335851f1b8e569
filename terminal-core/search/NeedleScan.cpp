// Per-target needle scans, compiled for the same targets as the stream's scans (SimdScan.cpp)
// and chosen at run time with them.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "search/NeedleScan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include <cstring>

#include "search/NeedleScan.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A vector of positions is compared with the needle's first, second and last bytes at once;
// only the positions where all agree are compared in full.
size_t FindNeedle(const uint8_t* HWY_RESTRICT text, size_t size, const uint8_t* HWY_RESTRICT needle,
                  size_t length) {
    if (length > size) return size;
    const size_t last = size - length;  // the last position a match can start at
    if (length == 1) {
        const void* found = std::memchr(text, needle[0], size);
        return found == nullptr ? size
                                : static_cast<size_t>(static_cast<const uint8_t*>(found) - text);
    }
    const hn::ScalableTag<uint8_t> d;
    const size_t N = hn::Lanes(d);
    // The second byte too (the last one again for a needle of two): fewer positions to compare
    // in full for about the cost of one more load.
    const auto first = hn::Set(d, needle[0]);
    const auto second = hn::Set(d, needle[1]);
    const auto tail = hn::Set(d, needle[length - 1]);
    size_t p = 0;
    for (; p + N <= last + 1; p += N) {
        const auto both = hn::And(hn::And(hn::Eq(hn::LoadU(d, text + p), first),
                                          hn::Eq(hn::LoadU(d, text + p + 1), second)),
                                  hn::Eq(hn::LoadU(d, text + p + length - 1), tail));
        if (hn::AllFalse(d, both)) continue;
        uint8_t bits[HWY_MAX_BYTES / 8] = {};
        hn::StoreMaskBits(d, both, bits);
        for (size_t i = 0; i < N; ++i) {
            if ((bits[i / 8] >> (i % 8) & 1) != 0 &&
                std::memcmp(text + p + i + 1, needle + 1, length - 2) == 0) {
                return p + i;
            }
        }
    }
    for (; p <= last; ++p) {
        if (text[p] == needle[0] && std::memcmp(text + p + 1, needle + 1, length - 1) == 0)
            return p;
    }
    return size;
}

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(FindNeedle);

size_t findNeedle(const uint8_t* text, size_t textSize, const uint8_t* needle, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindNeedle)(text, textSize, needle, length);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
