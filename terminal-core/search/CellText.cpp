// Per-target kernels turning cells into search text, compiled for the same targets as the
// stream's scans (SimdScan.cpp) and chosen at run time with them.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "search/CellText.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include "search/CellText.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D64 = hn::ScalableTag<uint64_t>;

// Bits that are zero exactly in a narrow text cell whose codepoint is below 0x80.
constexpr uint64_t notAsciiMask = Cell::contentTagMask | Cell::widthKindMask |
                                  (Cell::codepointMask & ~(uint64_t{0x7F} << Cell::codepointShift));

constexpr uint8_t textByte(uint8_t cp) noexcept {
    if (cp == 0 || cp == '\t') return ' ';
    return (cp >= 'A' && cp <= 'Z') ? static_cast<uint8_t>(cp | 0x20) : cp;
}

// The text bytes of one vector of ASCII cells.
HWY_INLINE void StoreTextBytes(hn::Vec<D64> v, uint8_t* HWY_RESTRICT out) {
    const D64 d;
    const hn::Rebind<uint8_t, D64> d8;
    auto cp = hn::ShiftRight<Cell::codepointShift>(v);
    const auto blank = hn::Or(hn::Eq(cp, hn::Zero(d)), hn::Eq(cp, hn::Set(d, uint64_t{'\t'})));
    cp = hn::IfThenElse(blank, hn::Set(d, uint64_t{' '}), cp);
    // Codepoints below 0x80 compare alike as signed lanes, which every target can compare.
    const hn::RebindToSigned<D64> di;
    const auto signedCp = hn::BitCast(di, cp);
    const auto upper = hn::And(hn::Gt(signedCp, hn::Set(di, int64_t{'A' - 1})),
                               hn::Lt(signedCp, hn::Set(di, int64_t{'Z' + 1})));
    cp = hn::IfThenElse(hn::RebindMask(d, upper), hn::Or(cp, hn::Set(d, uint64_t{0x20})), cp);
    hn::StoreU(hn::TruncateTo(d8, cp), d8, out);
}

size_t WriteAsciiCells(const Cell* HWY_RESTRICT cells, size_t n, uint8_t* HWY_RESTRICT out) {
    const auto* raw = reinterpret_cast<const uint64_t*>(cells);
    const D64 d;
    const size_t N = hn::Lanes(d);
    const auto mask = hn::Set(d, notAsciiMask);
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto v = hn::LoadU(d, raw + i);
        StoreTextBytes(v, out + i);
        const intptr_t stop = hn::FindFirstTrue(d, hn::Ne(hn::And(v, mask), hn::Zero(d)));
        if (stop >= 0) return i + static_cast<size_t>(stop);
    }
    for (; i < n; ++i) {
        if ((raw[i] & notAsciiMask) != 0) return i;
        out[i] = textByte(static_cast<uint8_t>(raw[i] >> Cell::codepointShift));
    }
    return n;
}

size_t WrittenCellsEnd(const Cell* HWY_RESTRICT cells, size_t n) {
    const auto* raw = reinterpret_cast<const uint64_t*>(cells);
    constexpr uint64_t written = Cell::contentTagMask | Cell::codepointMask | Cell::widthKindMask;
    const D64 d;
    const size_t N = hn::Lanes(d);
    const auto mask = hn::Set(d, written);
    size_t end = n;
    // Whole vectors of unwritten cells from the end; the last written cell is then found in the
    // vector that stopped the walk (or among the first cells).
    while (end >= N &&
           hn::AllTrue(d, hn::Eq(hn::And(hn::LoadU(d, raw + end - N), mask), hn::Zero(d)))) {
        end -= N;
    }
    while (end > 0 && (raw[end - 1] & written) == 0) --end;
    return end;
}

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(WriteAsciiCells);
HWY_EXPORT(WrittenCellsEnd);

size_t writeAsciiCells(const Cell* cells, size_t count, uint8_t* out) {
    return HWY_DYNAMIC_DISPATCH(WriteAsciiCells)(cells, count, out);
}

size_t writtenCellsEnd(const Cell* cells, size_t count) {
    return HWY_DYNAMIC_DISPATCH(WrittenCellsEnd)(cells, count);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
