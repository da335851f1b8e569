// Per-target cell scans, compiled for the same targets as the stream's scans (SimdScan.cpp) and
// chosen at run time with them.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "page/CellScan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include "page/CellScan.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D64 = hn::ScalableTag<uint64_t>;

// The leading cells whose `mask` bits equal the first cell's style id (the other bits of `mask`
// zero) and, when `plainText`, whose content tag is not that of a grapheme cell.
template <bool plainText>
HWY_INLINE size_t LeadingRun(const uint64_t* HWY_RESTRICT raw, size_t n, uint64_t mask) {
    if (n == 0) return 0;
    const uint64_t expected = raw[0] & Cell::styleIdMask;
    constexpr uint64_t grapheme = uint64_t(ContentTag::textWithGrapheme);
    const D64 d;
    const size_t N = hn::Lanes(d);
    const auto vMask = hn::Set(d, mask);
    const auto vExpected = hn::Set(d, expected);
    const auto vTag = hn::Set(d, Cell::contentTagMask);
    const auto vGrapheme = hn::Set(d, grapheme);
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto v = hn::LoadU(d, raw + i);
        auto fine = hn::Eq(hn::And(v, vMask), vExpected);
        if constexpr (plainText) fine = hn::AndNot(hn::Eq(hn::And(v, vTag), vGrapheme), fine);
        if (!hn::AllTrue(d, fine)) {
            return i + static_cast<size_t>(hn::FindFirstTrue(d, hn::Not(fine)));
        }
    }
    for (; i < n; ++i) {
        if ((raw[i] & mask) != expected) return i;
        if (plainText && (raw[i] & Cell::contentTagMask) == grapheme) return i;
    }
    return n;
}

size_t UniformOverwritableRun(const Cell* HWY_RESTRICT cells, size_t n) {
    // The style id must match; the width kind and hyperlink flag must be zero.
    return LeadingRun<true>(reinterpret_cast<const uint64_t*>(cells), n,
                            Cell::styleIdMask | Cell::widthKindMask | Cell::hasHyperlinkMask);
}

size_t SameStyleRun(const Cell* HWY_RESTRICT cells, size_t n) {
    return LeadingRun<false>(reinterpret_cast<const uint64_t*>(cells), n, Cell::styleIdMask);
}

HWY_INLINE size_t FirstStyledCell(const Cell* HWY_RESTRICT cells, size_t n) {
    const auto* raw = reinterpret_cast<const uint64_t*>(cells);
    const D64 d;
    const size_t N = hn::Lanes(d);
    const auto style = hn::Set(d, Cell::styleIdMask);
    size_t i = 0;
    // Blank stretches four vectors at a time; the vector holding the cell is found after.
    for (; i + 4 * N <= n; i += 4 * N) {
        const auto any = hn::Or(hn::Or(hn::LoadU(d, raw + i), hn::LoadU(d, raw + i + N)),
                                hn::Or(hn::LoadU(d, raw + i + 2 * N), hn::LoadU(d, raw + i + 3 * N)));
        if (!hn::AllFalse(d, hn::Ne(hn::And(any, style), hn::Zero(d)))) break;
    }
    for (; i + N <= n; i += N) {
        const auto styled = hn::Ne(hn::And(hn::LoadU(d, raw + i), style), hn::Zero(d));
        const intptr_t pos = hn::FindFirstTrue(d, styled);
        if (pos >= 0) return i + static_cast<size_t>(pos);
    }
    for (; i < n; ++i) {
        if ((raw[i] & Cell::styleIdMask) != 0) return i;
    }
    return n;
}

size_t FindStyledCell(const Cell* HWY_RESTRICT cells, size_t n) { return FirstStyledCell(cells, n); }

size_t FindStyleRun(const Cell* HWY_RESTRICT cells, size_t n, size_t* HWY_RESTRICT end) {
    const size_t start = FirstStyledCell(cells, n);
    *end = start + LeadingRun<false>(reinterpret_cast<const uint64_t*>(cells + start), n - start,
                                     Cell::styleIdMask);
    return start;
}

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(UniformOverwritableRun);
HWY_EXPORT(SameStyleRun);
HWY_EXPORT(FindStyledCell);
HWY_EXPORT(FindStyleRun);

size_t uniformOverwritableRun(const Cell* cells, size_t count) {
    return HWY_DYNAMIC_DISPATCH(UniformOverwritableRun)(cells, count);
}

size_t sameStyleRun(const Cell* cells, size_t count) {
    return HWY_DYNAMIC_DISPATCH(SameStyleRun)(cells, count);
}

size_t findStyledCell(const Cell* cells, size_t count) {
    return HWY_DYNAMIC_DISPATCH(FindStyledCell)(cells, count);
}

size_t findStyleRun(const Cell* cells, size_t count, size_t* end) {
    return HWY_DYNAMIC_DISPATCH(FindStyleRun)(cells, count, end);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
