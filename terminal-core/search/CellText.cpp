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

#include <algorithm>
#include <bit>
#include <cstring>

#include "search/CellText.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D64 = hn::ScalableTag<uint64_t>;

// Bits that are zero exactly in a narrow text cell whose codepoint is below 0x80.
constexpr uint64_t notAsciiMask = Cell::contentTagMask | Cell::widthKindMask |
                                  (Cell::codepointMask & ~(uint64_t{0x7F} << Cell::codepointShift));

constexpr uint8_t textByte(uint8_t byte) noexcept {
    if (byte == 0 || byte == '\t') return ' ';
    return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte | 0x20) : byte;
}

// One vector of bytes mapped as textByte does. Bytes from 0x80 on are negative as signed lanes,
// so they never fall among the letters.
template <class D>
HWY_INLINE void MapVector(D d, uint8_t* HWY_RESTRICT at) {
    const hn::RebindToSigned<D> di;
    auto v = hn::LoadU(d, at);
    const auto blank = hn::Or(hn::Eq(v, hn::Zero(d)), hn::Eq(v, hn::Set(d, uint8_t{'\t'})));
    v = hn::IfThenElse(blank, hn::Set(d, uint8_t{' '}), v);
    const auto s = hn::BitCast(di, v);
    const auto upper =
        hn::And(hn::Gt(s, hn::Set(di, int8_t{'A' - 1})), hn::Lt(s, hn::Set(di, int8_t{'Z' + 1})));
    v = hn::Or(v, hn::IfThenElseZero(hn::RebindMask(d, upper), hn::Set(d, uint8_t{0x20})));
    hn::StoreU(v, d, at);
}

// Mapping a byte twice gives what mapping it once gives, so the last vector may overlap.
void MapTextBytes(uint8_t* HWY_RESTRICT bytes, size_t n) {
    const hn::ScalableTag<uint8_t> d;
    const size_t N = hn::Lanes(d);
    if (n >= N) {
        for (size_t i = 0; i + N <= n; i += N) MapVector(d, bytes + i);
        if (n % N != 0) MapVector(d, bytes + n - N);
        return;
    }
    const hn::CappedTag<uint8_t, 16> d16;
    const size_t N16 = hn::Lanes(d16);
    if (N16 < N && n >= N16) {
        MapVector(d16, bytes);
        MapVector(d16, bytes + n - N16);
        return;
    }
    for (size_t i = 0; i < n; ++i) bytes[i] = textByte(bytes[i]);
}

size_t WriteCodepointBytes(const Cell* HWY_RESTRICT cells, size_t n, uint8_t* HWY_RESTRICT out) {
    const auto* raw = reinterpret_cast<const uint64_t*>(cells);
    const D64 d;
    const hn::Rebind<uint8_t, D64> d8;
    const size_t N = hn::Lanes(d);
    const auto mask = hn::Set(d, notAsciiMask);
    // An ASCII codepoint is the low byte of its cell shifted down to the codepoint bits. Two
    // vectors of cells are checked together, then one; the last few one at a time.
    const auto store = [&](hn::Vec<D64> v, size_t at) {
        hn::StoreU(hn::TruncateTo(d8, hn::ShiftRight<Cell::codepointShift>(v)), d8, out + at);
    };
    size_t i = 0;
    for (; i + 2 * N <= n; i += 2 * N) {
        const auto v0 = hn::LoadU(d, raw + i);
        const auto v1 = hn::LoadU(d, raw + i + N);
        if (!hn::AllTrue(d, hn::Eq(hn::And(hn::Or(v0, v1), mask), hn::Zero(d)))) break;
        store(v0, i);
        store(v1, i + N);
    }
    for (; i + N <= n; i += N) {
        const auto v = hn::LoadU(d, raw + i);
        store(v, i);
        const intptr_t stop = hn::FindFirstTrue(d, hn::Ne(hn::And(v, mask), hn::Zero(d)));
        if (stop >= 0) return i + static_cast<size_t>(stop);
    }
    for (; i < n && (raw[i] & notAsciiMask) == 0; ++i) {
        out[i] = static_cast<uint8_t>(raw[i] >> Cell::codepointShift);
    }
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
    const auto unwritten = [&](size_t from, hn::Vec<D64> more) {
        return hn::AllTrue(
            d, hn::Eq(hn::And(hn::Or(hn::LoadU(d, raw + from), more), mask), hn::Zero(d)));
    };
    while (end >= 2 * N && unwritten(end - 2 * N, hn::LoadU(d, raw + end - N))) end -= 2 * N;
    while (end >= N && unwritten(end - N, hn::Zero(d))) end -= N;
    while (end > 0 && (raw[end - 1] & written) == 0) --end;
    return end;
}

// The masks of notAsciiMask and of a written cell per plane (planes 0, 1, 2, 5, 7 of cell
// words rotated right by 2: codepoint bits 0-7, 8-15, 16-20; width kind; content tag).
constexpr uint8_t notAsciiPlane[5] = {0x80, 0xFF, 0x1F, 0x03, 0xC0};
constexpr uint8_t writtenPlane[5] = {0xFF, 0xFF, 0x1F, 0x03, 0xC0};

template <class D>
HWY_INLINE hn::Vec<D> MaskedPlanes(D d, const uint8_t* const planes[5], size_t at,
                                   const uint8_t masks[5]) {
    auto v = hn::And(hn::LoadU(d, planes[0] + at), hn::Set(d, masks[0]));
    for (int k = 1; k < 5; ++k) {
        v = hn::Or(v, hn::And(hn::LoadU(d, planes[k] + at), hn::Set(d, masks[k])));
    }
    return v;
}

uint8_t MaskedPlaneByte(const uint8_t* const planes[5], size_t at, const uint8_t masks[5]) {
    uint8_t v = 0;
    for (int k = 0; k < 5; ++k) v = static_cast<uint8_t>(v | (planes[k][at] & masks[k]));
    return v;
}

// Whole vectors only: the planes have room to read past the count.
size_t PlaneRowScan(const uint8_t* const planes[5], size_t n, uint8_t* HWY_RESTRICT bits) {
    const hn::ScalableTag<uint8_t> d;
    const size_t N = hn::Lanes(d);
    size_t end = 0;
    if (N < 8) {
        std::memset(bits, 0, n / 8 + 1);
        for (size_t i = 0; i < n; ++i) {
            if (MaskedPlaneByte(planes, i, notAsciiPlane) != 0) bits[i / 8] |= uint8_t(1u << i % 8);
            if (MaskedPlaneByte(planes, i, writtenPlane) != 0) end = i + 1;
        }
        return end;
    }
    for (size_t i = 0; i < n; i += N) {
        auto notAscii = hn::And(hn::LoadU(d, planes[0] + i), hn::Set(d, notAsciiPlane[0]));
        auto written = hn::LoadU(d, planes[0] + i);
        for (int k = 1; k < 5; ++k) {
            const auto plane = hn::LoadU(d, planes[k] + i);
            notAscii = hn::Or(notAscii, hn::And(plane, hn::Set(d, notAsciiPlane[k])));
            written = hn::Or(written, hn::And(plane, hn::Set(d, writtenPlane[k])));
        }
        hn::StoreMaskBits(d, hn::Ne(notAscii, hn::Zero(d)), bits + i / 8);
        // FirstN of 8-bit lanes takes counts below 128 only.
        const auto any = hn::And(hn::Ne(written, hn::Zero(d)), hn::FirstN(d, std::min(N, n - i)));
        if (hn::AllFalse(d, any)) continue;
        uint64_t lanes = 0;
        hn::StoreMaskBits(d, any, reinterpret_cast<uint8_t*>(&lanes));
        end = i + 64 - static_cast<size_t>(std::countl_zero(lanes));
    }
    return end;
}

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(WriteCodepointBytes);
HWY_EXPORT(MapTextBytes);
HWY_EXPORT(WrittenCellsEnd);
HWY_EXPORT(PlaneRowScan);

size_t writeCodepointBytes(const Cell* cells, size_t count, uint8_t* out) {
    return HWY_DYNAMIC_DISPATCH(WriteCodepointBytes)(cells, count, out);
}

void mapTextBytes(uint8_t* bytes, size_t count) {
    HWY_DYNAMIC_DISPATCH(MapTextBytes)(bytes, count);
}

size_t writtenCellsEnd(const Cell* cells, size_t count) {
    return HWY_DYNAMIC_DISPATCH(WrittenCellsEnd)(cells, count);
}

size_t planeRowScan(const uint8_t* const planes[5], size_t count, uint8_t* notAsciiBits) {
    return HWY_DYNAMIC_DISPATCH(PlaneRowScan)(planes, count, notAsciiBits);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
