// CRC-32C per SIMD target, chosen at run time with the core's other scans: the targets with
// SSE4.2 run the crc32 instruction (three lanes for long inputs), the others the sliced tables.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "snapshot/Crc32c.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include <cstring>

#include "snapshot/Crc32c.h"
#include "snapshot/Crc32cLanes.h"

#if HWY_ARCH_X86
#include <immintrin.h>
#endif

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::crc32c {
namespace HWY_NAMESPACE {

#if HWY_ARCH_X86 && (HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_AVX2)

HWY_INLINE uint64_t load64(const std::byte* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

HWY_INLINE uint32_t hardwareLane(uint32_t crc, const std::byte* p, size_t n) {
    uint64_t c = crc;
    for (; n >= 8; n -= 8, p += 8) {
        c = _mm_crc32_u64(c, load64(p));
    }
    auto c32 = static_cast<uint32_t>(c);
    for (; n != 0; --n, ++p) {
        c32 = _mm_crc32_u8(c32, static_cast<uint8_t>(*p));
    }
    return c32;
}

uint32_t Update(uint32_t running, const std::byte* HWY_RESTRICT p, size_t n) {
    if (n < Crc32c::threeLaneThreshold) {
        return hardwareLane(running, p, n);
    }
    // The instruction's latency is three cycles and its throughput one: three chains fill it.
    const Crc32cLanes lanes = Crc32cLanes::split(n);
    const std::byte* second = p + lanes.laneLength;
    const std::byte* third = p + 2 * lanes.laneLength;
    uint64_t a = running, b = 0, c = 0;
    for (size_t i = 0; i < lanes.laneLength; i += 8) {
        a = _mm_crc32_u64(a, load64(p + i));
        b = _mm_crc32_u64(b, load64(second + i));
        c = _mm_crc32_u64(c, load64(third + i));
    }
    const uint32_t last = hardwareLane(static_cast<uint32_t>(c), third + lanes.laneLength,
                                       lanes.rest);
    return lanes.join(static_cast<uint32_t>(a), static_cast<uint32_t>(b), last);
}

#else

uint32_t Update(uint32_t running, const std::byte* HWY_RESTRICT p, size_t n) {
    return Crc32c::updateTable(running, {p, n});
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::crc32c
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi {

namespace crc32c {
HWY_EXPORT(Update);
}  // namespace crc32c

uint32_t Crc32c::update(uint32_t running, std::span<const std::byte> bytes) noexcept {
    if (bytes.empty()) {
        return running;
    }
    return HWY_DYNAMIC_DISPATCH(crc32c::Update)(running, bytes.data(), bytes.size());
}

}  // namespace zaririrovi
#endif  // HWY_ONCE
