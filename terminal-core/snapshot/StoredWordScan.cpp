// Per-target scans of stored cell words, compiled for the same targets as the stream's scans
// (SimdScan.cpp) and chosen at run time with them.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
// The path has to lead back to this same source, because foreach_target.h includes it again for
// each further target, each time with another HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "snapshot/StoredWordScan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "page/Cell.h"
#include "snapshot/StoredWordScan.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Goes through memcpy because the words may start at any address; a 4-byte word is zero-extended
// by the return type.
template <typename T>
HWY_INLINE uint64_t WordAt(const std::byte* p, size_t i) {
    T v;
    std::memcpy(&v, p + sizeof(T) * i, sizeof v);
    return v;
}

template <typename T>
HWY_INLINE const T* AsLanes(const std::byte* p) {
    // Only ever read through unaligned vector loads.
    return reinterpret_cast<const T*>(p);
}

// Where style ids are gathered: 32-bit lanes, whose maximum is one instruction (one 64-bit lane
// on the scalar target, which has no narrower view of it).
#if HWY_TARGET == HWY_SCALAR
template <typename T>
using IdLanes = hn::ScalableTag<T>;
#else
template <typename T>
using IdLanes = hn::Repartition<uint32_t, hn::ScalableTag<T>>;
#endif

// Accumulates lane by lane over whole vectors, folds the lanes into one summary, then adds the
// last n % N words one at a time, so nothing past word n - 1 is read.
template <typename T>
HWY_INLINE StoredWordSummary Summarise(const std::byte* HWY_RESTRICT p, size_t n,
                                       uint64_t carryAddend) {
    const hn::ScalableTag<T> d;
    const IdLanes<T> d32;
    const size_t N = hn::Lanes(d);
    const auto codepoints = hn::Set(d, static_cast<T>(Cell::codepointMask));
    const auto addend = hn::Set(d, static_cast<T>(carryAddend));
    // With 4-byte words the cast keeps only bits 26-31 of the mask, so such words can hold style
    // ids 0 to 63.
    const auto styles = hn::Set(d, static_cast<T>(Cell::styleIdMask));
    auto any = hn::Zero(d), carries = hn::Zero(d), adjacent = hn::Zero(d);
    auto high = hn::Zero(d32);
    size_t i = 0;
    for (; i + N <= n; i += N) {
        const auto v = hn::LoadU(d, AsLanes<T>(p) + i);
        any = hn::Or(any, v);
        // With the addend the row copy passes, (0x200000 - 0xD800) << 2, code point 0xD800 sums to
        // 0x800000, which is bit 23, while 0xD7FF gives 0x7FFFFC and leaves it clear. Masking
        // first keeps the other fields of the word out of the sum.
        carries = hn::Or(carries, hn::Add(hn::And(v, codepoints), addend));
        // Bit k survives only where bits k and k + 1 of the same word are both set, so a two-bit
        // field holding 3 shows up in its lower bit. This has to be done per word: the OR of a 1
        // and a 2 would look like a 3.
        adjacent = hn::Or(adjacent, hn::And(v, hn::ShiftRight<1>(v)));
        const auto id = hn::ShiftRight<Cell::styleIdShift>(hn::And(v, styles));
        // An id has at most 16 bits, so in a 64-bit word the upper 32-bit lane is 0 and cannot win
        // the maximum.
        high = hn::Max(high, hn::BitCast(d32, id));
    }
    HWY_ALIGN T lanes[3][hn::MaxLanes(d)];
    HWY_ALIGN hn::TFromD<IdLanes<T>> ids[hn::MaxLanes(d32)];
    hn::Store(any, d, lanes[0]);
    hn::Store(carries, d, lanes[1]);
    hn::Store(adjacent, d, lanes[2]);
    hn::Store(high, d32, ids);
    StoredWordSummary out;
    for (size_t k = 0; k < N; ++k) {
        out.any |= lanes[0][k];
        out.carries |= lanes[1][k];
        out.adjacentBits |= lanes[2][k];
    }
    for (size_t k = 0; k < hn::Lanes(d32); ++k) {
        out.highestStyleId = std::max<uint64_t>(out.highestStyleId, ids[k]);
    }
    for (; i < n; ++i) {
        const uint64_t w = WordAt<T>(p, i);
        out.any |= w;
        out.carries |= (w & Cell::codepointMask) + carryAddend;
        out.adjacentBits |= w & (w >> 1);
        out.highestStyleId =
            std::max(out.highestStyleId, (w & Cell::styleIdMask) >> Cell::styleIdShift);
    }
    // A u32 word's carry stays within its lane: the sum is below 2^24.
    return out;
}

// A width other than 4 is read as 8, here and in the other two entries.
StoredWordSummary SummariseStoredWords(const std::byte* HWY_RESTRICT p, size_t n, size_t width,
                                       uint64_t carryAddend) {
    return width == 4 ? Summarise<uint32_t>(p, n, carryAddend)
                      : Summarise<uint64_t>(p, n, carryAddend);
}

// Compares each word's style bits with those of the word after it. Styles 3, 3, 7, 7 give 0b1010:
// runs end at words 1 and 3.
template <typename T>
HWY_INLINE uint64_t RunEnds(const std::byte* HWY_RESTRICT p, size_t n) {
    const hn::ScalableTag<T> d;
    const size_t N = hn::Lanes(d);
    const auto styles = hn::Set(d, static_cast<T>(Cell::styleIdMask));
    uint64_t ends = uint64_t{1} << (n - 1);
    size_t i = 0;
    // The test is strict because the second load reaches word i + N. With n = 8 and N = 4 only i =
    // 0 runs here, and words 4 to 6 are left to the scalar loop.
    for (; i + N < n; i += N) {
        const auto here = hn::And(hn::LoadU(d, AsLanes<T>(p) + i), styles);
        const auto next = hn::And(hn::LoadU(d, AsLanes<T>(p) + i + 1), styles);
        uint8_t bits[8] = {};
        hn::StoreMaskBits(d, hn::Ne(here, next), bits);
        uint64_t mask = 0;
        std::memcpy(&mask, bits, (N + 7) / 8);
        // Moves this step's N bits to their place in the row: with N = 4 and i = 4, a change after
        // word 5 is bit 1 of the mask and bit 5 of the result.
        ends |= (mask & ((uint64_t{1} << N) - 1)) << i;
    }
    for (; i + 1 < n; ++i) {
        const uint64_t here = WordAt<T>(p, i) & Cell::styleIdMask;
        const uint64_t next = WordAt<T>(p, i + 1) & Cell::styleIdMask;
        ends |= uint64_t{here != next} << i;
    }
    return ends;
}

uint64_t StoredStyleRunEnds(const std::byte* HWY_RESTRICT p, size_t n, size_t width) {
    return width == 4 ? RunEnds<uint32_t>(p, n) : RunEnds<uint64_t>(p, n);
}

void WidenStoredWords(const std::byte* HWY_RESTRICT p, size_t n, size_t width, uint64_t keep,
                      uint64_t* HWY_RESTRICT out) {
    const hn::ScalableTag<uint64_t> d64;
    const size_t N = hn::Lanes(d64);
    const auto mask = hn::Set(d64, keep);
    size_t i = 0;
    if (width == 4) {
        // As many 32-bit lanes as d64 has 64-bit ones, so each load takes N words of 4 bytes and
        // widening them fills exactly one output vector.
        const hn::Rebind<uint32_t, decltype(d64)> d32;
        for (; i + N <= n; i += N) {
            const auto words = hn::PromoteTo(d64, hn::LoadU(d32, AsLanes<uint32_t>(p) + i));
            hn::StoreU(hn::And(words, mask), d64, out + i);
        }
        for (; i < n; ++i) out[i] = WordAt<uint32_t>(p, i) & keep;
        return;
    }
    for (; i + N <= n; i += N) {
        hn::StoreU(hn::And(hn::LoadU(d64, AsLanes<uint64_t>(p) + i), mask), d64, out + i);
    }
    for (; i < n; ++i) out[i] = WordAt<uint64_t>(p, i) & keep;
}

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

// The exported tables and the wrappers below sit under HWY_ONCE, since a definition repeated in
// every target's pass would clash.
HWY_EXPORT(SummariseStoredWords);
HWY_EXPORT(StoredStyleRunEnds);
HWY_EXPORT(WidenStoredWords);

StoredWordSummary summariseStoredWords(const std::byte* bytes, size_t count, size_t width,
                                       uint64_t carryAddend) {
    return HWY_DYNAMIC_DISPATCH(SummariseStoredWords)(bytes, count, width, carryAddend);
}

uint64_t storedStyleRunEnds(const std::byte* bytes, size_t count, size_t width) {
    return HWY_DYNAMIC_DISPATCH(StoredStyleRunEnds)(bytes, count, width);
}

void widenStoredWords(const std::byte* bytes, size_t count, size_t width, uint64_t keep,
                      uint64_t* cells) {
    HWY_DYNAMIC_DISPATCH(WidenStoredWords)(bytes, count, width, keep, cells);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
