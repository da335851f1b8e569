// Per-target kernels splitting cell words (and other 8-byte words) into byte planes and back,
// compiled for the same targets as the stream's scans (SimdScan.cpp) and chosen at run time
// with them.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "page-list/CellPlanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include <bit>
#include <cstring>

#include "page-list/CellPlanes.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// 16 cells at a time in 128-bit vectors: within each vector (two cells) the bytes are paired by
// position, then an 8 x 8 transpose of 16-bit lanes in three rounds of interleaves puts each
// byte position in a vector of its own. The transpose is its own inverse.
using D8 = hn::Full128<uint8_t>;
using V8 = hn::Vec<D8>;

HWY_INLINE void Transpose8x8Pairs(V8 v[8]) {
    const hn::Full128<uint16_t> d16;
    const hn::Full128<uint32_t> d32;
    const hn::Full128<uint64_t> d64;
    const D8 d8;
    hn::Vec<decltype(d16)> t[8];
    for (int i = 0; i < 4; ++i) {
        const auto a = hn::BitCast(d16, v[2 * i]);
        const auto b = hn::BitCast(d16, v[2 * i + 1]);
        t[2 * i] = hn::InterleaveLower(d16, a, b);
        t[2 * i + 1] = hn::InterleaveUpper(d16, a, b);
    }
    hn::Vec<decltype(d32)> u[8];
    for (int h = 0; h < 2; ++h) {
        const int base = 4 * h;
        const auto t0 = hn::BitCast(d32, t[base]), t1 = hn::BitCast(d32, t[base + 1]);
        const auto t2 = hn::BitCast(d32, t[base + 2]), t3 = hn::BitCast(d32, t[base + 3]);
        u[base] = hn::InterleaveLower(d32, t0, t2);
        u[base + 1] = hn::InterleaveUpper(d32, t0, t2);
        u[base + 2] = hn::InterleaveLower(d32, t1, t3);
        u[base + 3] = hn::InterleaveUpper(d32, t1, t3);
    }
    for (int k = 0; k < 4; ++k) {
        const auto lo = hn::BitCast(d64, u[k]);
        const auto hi = hn::BitCast(d64, u[k + 4]);
        v[2 * k] = hn::BitCast(d8, hn::InterleaveLower(d64, lo, hi));
        v[2 * k + 1] = hn::BitCast(d8, hn::InterleaveUpper(d64, lo, hi));
    }
}

// Two 8-byte words as one vector: contiguous ones with one load, words `stride` bytes apart with
// two (never reading past either word).
template <bool contiguous>
HWY_INLINE hn::Vec<hn::Full128<uint64_t>> LoadWordPair(const uint8_t* first, size_t stride) {
    const hn::Full128<uint64_t> d64;
    if constexpr (contiguous) {
        return hn::BitCast(d64, hn::LoadU(D8(), first));
    } else {
        const hn::Full64<uint64_t> half;
        return hn::Combine(d64, hn::LoadU(half, reinterpret_cast<const uint64_t*>(first + stride)),
                           hn::LoadU(half, reinterpret_cast<const uint64_t*>(first)));
    }
}

template <bool contiguous>
HWY_INLINE void StoreWordPair(hn::Vec<hn::Full128<uint64_t>> words, uint8_t* first,
                              size_t stride) {
    if constexpr (contiguous) {
        hn::StoreU(hn::BitCast(D8(), words), D8(), first);
    } else {
        const hn::Full64<uint64_t> half;
        hn::StoreU(hn::LowerHalf(half, words), half, reinterpret_cast<uint64_t*>(first));
        hn::StoreU(hn::UpperHalf(half, words), half, reinterpret_cast<uint64_t*>(first + stride));
    }
}

#endif

// Word i lies at words + i * stride (stride 8 when contiguous); it is rotated right by
// `rotation` bits before its bytes go to the planes.
template <unsigned rotation, bool contiguous>
HWY_INLINE void SplitPlanes(const uint8_t* HWY_RESTRICT words, size_t n, size_t stride,
                            uint8_t* const planes[8]) {
    size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const D8 d;
    alignas(16) static constexpr uint8_t pairBytes[16] = {0, 8, 1, 9,  2, 10, 3, 11,
                                                          4, 12, 5, 13, 6, 14, 7, 15};
    const auto pair = hn::Load(d, pairBytes);
    for (; i + 16 <= n; i += 16) {
        V8 v[8];
        for (size_t j = 0; j < 8; ++j) {
            auto pairOfWords = LoadWordPair<contiguous>(words + (i + 2 * j) * stride, stride);
            if constexpr (rotation != 0) pairOfWords = hn::RotateRight<rotation>(pairOfWords);
            v[j] = hn::TableLookupBytes(hn::BitCast(d, pairOfWords), pair);
        }
        Transpose8x8Pairs(v);
        for (int k = 0; k < 8; ++k) hn::StoreU(v[k], d, planes[k] + i);
    }
#endif
    for (; i < n; ++i) {
        uint64_t word;
        std::memcpy(&word, words + i * stride, 8);
        word = std::rotr(word, rotation);
        for (int k = 0; k < 8; ++k) planes[k][i] = static_cast<uint8_t>(word >> (8 * k));
    }
}

template <unsigned rotation, bool contiguous>
HWY_INLINE void JoinPlanes(const uint8_t* const planes[8], size_t n, size_t stride,
                           uint8_t* HWY_RESTRICT words) {
    size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const D8 d;
    const hn::Full128<uint64_t> d64;
    alignas(16) static constexpr uint8_t unpairBytes[16] = {0, 2, 4,  6,  8,  10, 12, 14,
                                                            1, 3, 5,  7,  9,  11, 13, 15};
    const auto unpair = hn::Load(d, unpairBytes);
    for (; i + 16 <= n; i += 16) {
        V8 v[8];
        for (int k = 0; k < 8; ++k) v[k] = hn::LoadU(d, planes[k] + i);
        Transpose8x8Pairs(v);
        for (size_t j = 0; j < 8; ++j) {
            auto pairOfWords = hn::BitCast(d64, hn::TableLookupBytes(v[j], unpair));
            if constexpr (rotation != 0) pairOfWords = hn::RotateRight<64 - rotation>(pairOfWords);
            StoreWordPair<contiguous>(pairOfWords, words + (i + 2 * j) * stride, stride);
        }
    }
#endif
    for (; i < n; ++i) {
        uint64_t word = 0;
        for (int k = 0; k < 8; ++k) word |= uint64_t{planes[k][i]} << (8 * k);
        word = std::rotl(word, rotation);
        std::memcpy(words + i * stride, &word, 8);
    }
}

void SplitCellPlanes(const uint8_t* HWY_RESTRICT cells, size_t n, uint8_t* const planes[8]) {
    SplitPlanes<cellPlaneRotation, true>(cells, n, 8, planes);
}

void JoinCellPlanes(const uint8_t* const planes[8], size_t n, uint8_t* HWY_RESTRICT cells) {
    JoinPlanes<cellPlaneRotation, true>(planes, n, 8, cells);
}

void SplitWordPlanes(const uint8_t* HWY_RESTRICT words, size_t n, size_t stride,
                     uint8_t* const planes[8]) {
    SplitPlanes<0, false>(words, n, stride, planes);
}

void JoinWordPlanes(const uint8_t* const planes[8], size_t n, size_t stride,
                    uint8_t* HWY_RESTRICT words) {
    JoinPlanes<0, false>(planes, n, stride, words);
}

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(SplitCellPlanes);
HWY_EXPORT(JoinCellPlanes);
HWY_EXPORT(SplitWordPlanes);
HWY_EXPORT(JoinWordPlanes);

void splitCellPlanes(const uint8_t* cells, size_t count, uint8_t* const planes[8]) {
    HWY_DYNAMIC_DISPATCH(SplitCellPlanes)(cells, count, planes);
}

void joinCellPlanes(const uint8_t* const planes[8], size_t count, uint8_t* cells) {
    HWY_DYNAMIC_DISPATCH(JoinCellPlanes)(planes, count, cells);
}

void splitWordPlanes(const uint8_t* words, size_t count, size_t stride, uint8_t* const planes[8]) {
    HWY_DYNAMIC_DISPATCH(SplitWordPlanes)(words, count, stride, planes);
}

void joinWordPlanes(const uint8_t* const planes[8], size_t count, size_t stride, uint8_t* words) {
    HWY_DYNAMIC_DISPATCH(JoinWordPlanes)(planes, count, stride, words);
}

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
