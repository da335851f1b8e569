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

// Codepoint bytes become text bytes: no codepoint and tab read as a space, 'A'-'Z' fold.
// Mapping a byte twice gives what mapping it once gives, so the last vector may overlap.
HWY_INLINE void MapTextBytes(uint8_t* HWY_RESTRICT bytes, size_t n) {
    const hn::ScalableTag<uint8_t> d;
    const hn::RebindToSigned<decltype(d)> di;
    const size_t N = hn::Lanes(d);
    const auto map = [&](size_t at) {
        auto v = hn::LoadU(d, bytes + at);
        const auto blank = hn::Or(hn::Eq(v, hn::Zero(d)), hn::Eq(v, hn::Set(d, uint8_t{'\t'})));
        v = hn::IfThenElse(blank, hn::Set(d, uint8_t{' '}), v);
        // Every byte here is below 0x80, so the letters compare alike as signed lanes.
        const auto s = hn::BitCast(di, v);
        const auto upper = hn::And(hn::Gt(s, hn::Set(di, int8_t{'A' - 1})),
                                   hn::Lt(s, hn::Set(di, int8_t{'Z' + 1})));
        v = hn::Or(v, hn::IfThenElseZero(hn::RebindMask(d, upper), hn::Set(d, uint8_t{0x20})));
        hn::StoreU(v, d, bytes + at);
    };
    if (n < N) {
        for (size_t i = 0; i < n; ++i) bytes[i] = textByte(bytes[i]);
        return;
    }
    for (size_t i = 0; i + N <= n; i += N) map(i);
    if (n % N != 0) map(n - N);
}

size_t WriteSearchText(const Cell* HWY_RESTRICT cells, size_t n, uint8_t* HWY_RESTRICT out) {
    const auto* raw = reinterpret_cast<const uint64_t*>(cells);
    const D64 d;
    const hn::Rebind<uint8_t, D64> d8;
    const size_t N = hn::Lanes(d);
    const auto mask = hn::Set(d, notAsciiMask);
    // Two vectors of cells are checked together; an ASCII codepoint is the low byte of the
    // cell shifted down to its codepoint bits.
    size_t i = 0;
    for (; i + 2 * N <= n; i += 2 * N) {
        const auto v0 = hn::LoadU(d, raw + i);
        const auto v1 = hn::LoadU(d, raw + i + N);
        if (!hn::AllTrue(d, hn::Eq(hn::And(hn::Or(v0, v1), mask), hn::Zero(d)))) break;
        hn::StoreU(hn::TruncateTo(d8, hn::ShiftRight<Cell::codepointShift>(v0)), d8, out + i);
        hn::StoreU(hn::TruncateTo(d8, hn::ShiftRight<Cell::codepointShift>(v1)), d8, out + i + N);
    }
    for (; i < n && (raw[i] & notAsciiMask) == 0; ++i) {
        out[i] = static_cast<uint8_t>(raw[i] >> Cell::codepointShift);
    }
    MapTextBytes(out, i);
    return i;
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

HWY_EXPORT(WriteSearchText);
HWY_EXPORT(WrittenCellsEnd);

size_t writeSearchText(const Cell* cells, size_t count, uint8_t* out) {
    return HWY_DYNAMIC_DISPATCH(WriteSearchText)(cells, count, out);
}

size_t writtenCellsEnd(const Cell* cells, size_t count) {
    return HWY_DYNAMIC_DISPATCH(WrittenCellsEnd)(cells, count);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
