// Per-target kernels of the bulk ASCII print path, compiled for the same targets as the
// stream's scans (SimdScan.cpp) and chosen at run time with them.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "terminal/print/AsciiCells.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include "terminal/print/AsciiCells.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Leading bytes of at least 0x10: a vector of bytes at a time.
HWY_INLINE size_t CountCellBytes(const uint8_t* HWY_RESTRICT p, size_t n) {
    const hn::ScalableTag<uint8_t> d;
    const size_t N = hn::Lanes(d);
    const auto limit = hn::Set(d, 0x0F);
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto v = hn::LoadU(d, p + i);
        const intptr_t pos = hn::FindFirstTrue(d, hn::Eq(hn::Min(v, limit), v));
        if (pos >= 0) return i + static_cast<size_t>(pos);
    }
    if (i == n) return n;
    if (n >= N) {
        // One overlapping vector over the tail; the bytes before `i` are known to pass.
        const auto v = hn::LoadU(d, p + n - N);
        const intptr_t pos = hn::FindFirstTrue(d, hn::Eq(hn::Min(v, limit), v));
        return pos >= 0 ? n - N + static_cast<size_t>(pos) : n;
    }
    while (i < n && p[i] >= 0x10) ++i;
    return i;
}

using D64 = hn::ScalableTag<uint64_t>;

// One vector of cells: each byte zero-extended into its cell's codepoint bits.
HWY_INLINE void WidenCells(const uint8_t* HWY_RESTRICT p, hn::Vec<D64> fixed,
                           uint64_t* HWY_RESTRICT out) {
    const D64 d64;
    const hn::Rebind<uint32_t, D64> d32;
    const hn::Rebind<uint8_t, D64> d8;
    const auto cps = hn::PromoteTo(d64, hn::PromoteTo(d32, hn::LoadU(d8, p)));
    hn::StoreU(hn::Or(hn::ShiftLeft<Cell::codepointShift>(cps), fixed), d64, out);
}

size_t WriteAsciiCells(const uint8_t* HWY_RESTRICT p, size_t n, uint64_t word,
                       Cell* HWY_RESTRICT cells) {
    n = CountCellBytes(p, n);
    const D64 d64;
    const size_t N = hn::Lanes(d64);
    auto* out = reinterpret_cast<uint64_t*>(cells);
    const auto fixed = hn::Set(d64, word);
    size_t i = 0;
    for (; i + 4 * N <= n; i += 4 * N) {
        WidenCells(p + i, fixed, out + i);
        WidenCells(p + i + N, fixed, out + i + N);
        WidenCells(p + i + 2 * N, fixed, out + i + 2 * N);
        WidenCells(p + i + 3 * N, fixed, out + i + 3 * N);
    }
    for (; i + N <= n; i += N) WidenCells(p + i, fixed, out + i);
    for (; i < n; ++i) out[i] = word | (uint64_t{p[i]} << Cell::codepointShift);
    return n;
}

// The cells whose bits in `mask` equal `expected` and are not grapheme cells, over a vector.
HWY_INLINE hn::Mask<D64> Overwritable(hn::Vec<D64> v, hn::Vec<D64> mask, hn::Vec<D64> expected) {
    const D64 d64;
    const auto grapheme = hn::Set(d64, uint64_t(ContentTag::textWithGrapheme));
    return hn::AndNot(hn::Eq(hn::And(v, hn::Set(d64, Cell::contentTagMask)), grapheme),
                      hn::Eq(hn::And(v, mask), expected));
}

// The bytes a cell may take: from 0x10 up, or with `printableOnly` 0x20-0x7E only.
template <bool printableOnly>
HWY_INLINE hn::Mask<D64> CellBytes(hn::Vec<D64> cps) {
    const D64 d64;
    if constexpr (printableOnly) {
        const hn::RebindToSigned<D64> di;
        const auto v = hn::BitCast(di, cps);
        return hn::RebindMask(d64, hn::And(hn::Gt(v, hn::Set(di, 0x1F)), hn::Lt(v, hn::Set(di, 0x7F))));
    } else {
        return hn::Ne(hn::And(cps, hn::Set(d64, 0xF0)), hn::Zero(d64));
    }
}

template <bool printableOnly>
constexpr bool CellByte(uint8_t b) {
    return printableOnly ? b >= 0x20 && b < 0x7F : b >= 0x10;
}

template <bool printableOnly>
HWY_INLINE size_t OverwriteCells(const uint8_t* HWY_RESTRICT p, size_t n, uint64_t word,
                                 Cell* HWY_RESTRICT cells) {
    if (n == 0) return 0;
    auto* raw = reinterpret_cast<uint64_t*>(cells);
    constexpr uint64_t kMask = Cell::styleIdMask | Cell::widthKindMask | Cell::hasHyperlinkMask;
    const uint64_t expected = raw[0] & Cell::styleIdMask;
    const D64 d64;
    const hn::Rebind<uint32_t, D64> d32;
    const hn::Rebind<uint8_t, D64> d8;
    const size_t N = hn::Lanes(d64);
    const auto mask = hn::Set(d64, kMask);
    const auto want = hn::Set(d64, expected);
    const auto fixed = hn::Set(d64, word);
    auto plain = [&](size_t i) {
        return (raw[i] & kMask) == expected &&
               (raw[i] & Cell::contentTagMask) != uint64_t(ContentTag::textWithGrapheme) &&
               CellByte<printableOnly>(p[i]);
    };
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto cps = hn::PromoteTo(d64, hn::PromoteTo(d32, hn::LoadU(d8, p + i)));
        const auto fine = hn::And(Overwritable(hn::LoadU(d64, raw + i), mask, want),
                                  CellBytes<printableOnly>(cps));
        if (!hn::AllTrue(d64, fine)) break;
        hn::StoreU(hn::Or(hn::ShiftLeft<Cell::codepointShift>(cps), fixed), d64, raw + i);
    }
    if (i + N > n && n >= N) {
        // The last cells in one overlapping vector instead of a loop of unpredictable length:
        // the lanes before `i`, written already, count as fine and are stored again unchanged.
        const size_t start = n - N;
        const auto cps = hn::PromoteTo(d64, hn::PromoteTo(d32, hn::LoadU(d8, p + start)));
        const auto fine = hn::Or(hn::FirstN(d64, i - start),
                                 hn::And(Overwritable(hn::LoadU(d64, raw + start), mask, want),
                                         CellBytes<printableOnly>(cps)));
        if (hn::AllTrue(d64, fine)) {
            hn::StoreU(hn::Or(hn::ShiftLeft<Cell::codepointShift>(cps), fixed), d64, raw + start);
            return n;
        }
    }
    for (; i < n && plain(i); ++i) raw[i] = word | (uint64_t{p[i]} << Cell::codepointShift);
    return i;
}

size_t OverwriteAsciiCells(const uint8_t* HWY_RESTRICT p, size_t n, uint64_t word,
                           Cell* HWY_RESTRICT cells) {
    return OverwriteCells<false>(p, n, word, cells);
}

size_t OverwritePrintableCells(const uint8_t* HWY_RESTRICT p, size_t n, uint64_t word,
                               Cell* HWY_RESTRICT cells) {
    return OverwriteCells<true>(p, n, word, cells);
}

size_t CountCellBytesEntry(const uint8_t* HWY_RESTRICT p, size_t n) { return CountCellBytes(p, n); }

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(WriteAsciiCells);
HWY_EXPORT(CountCellBytesEntry);
HWY_EXPORT(OverwriteAsciiCells);
HWY_EXPORT(OverwritePrintableCells);

size_t writeAsciiCells(const uint8_t* bytes, size_t length, uint64_t word, Cell* out) {
    return HWY_DYNAMIC_DISPATCH(WriteAsciiCells)(bytes, length, word, out);
}

size_t overwriteAsciiCells(const uint8_t* bytes, size_t length, uint64_t word, Cell* cells) {
    return HWY_DYNAMIC_DISPATCH(OverwriteAsciiCells)(bytes, length, word, cells);
}

size_t overwritePrintableCells(const uint8_t* bytes, size_t length, uint64_t word, Cell* cells) {
    return HWY_DYNAMIC_DISPATCH(OverwritePrintableCells)(bytes, length, word, cells);
}

size_t countCellBytes(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(CountCellBytesEntry)(bytes, length);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
