// Per-target kernels, compiled once for each enabled SIMD target and chosen at run time.
// The three targets: AVX2 (32-byte vectors), SSE4 (16-byte vectors) and the baseline that runs
// everywhere (16-byte emulated vectors, or single lanes where the compiler cannot build those).
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "SimdScan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include "SimdScan.h"
#include "Utf8Decoder.h"

HWY_BEFORE_NAMESPACE();
namespace zaririrovi::simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D8 = hn::ScalableTag<uint8_t>;
using D32 = hn::ScalableTag<uint32_t>;
using DI8 = hn::ScalableTag<int8_t>;

struct IsEscOrHigh {
    template <class V>
    HWY_INLINE auto operator()(D8 d, V v) const {
        return hn::Or(hn::Eq(v, hn::Set(d, 0x1B)),
                      hn::RebindMask(d, hn::Lt(hn::BitCast(DI8(), v), hn::Zero(DI8()))));
    }
    static bool scalar(uint8_t b) { return b == 0x1B || b >= 0x80; }
};

struct IsEsc {
    template <class V>
    HWY_INLINE auto operator()(D8 d, V v) const {
        return hn::Eq(v, hn::Set(d, 0x1B));
    }
    static bool scalar(uint8_t b) { return b == 0x1B; }
};

struct IsBelowSpace {
    template <class V>
    HWY_INLINE auto operator()(D8 d, V v) const {
        return hn::Eq(hn::Min(v, hn::Set(d, 0x1F)), v);
    }
    static bool scalar(uint8_t b) { return b < 0x20; }
};

struct IsControlOrDel {
    template <class V>
    HWY_INLINE auto operator()(D8 d, V v) const {
        return hn::Or(hn::Eq(hn::Min(v, hn::Set(d, 0x1F)), v), hn::Eq(v, hn::Set(d, 0x7F)));
    }
    static bool scalar(uint8_t b) { return b < 0x20 || b == 0x7F; }
};

struct IsApcEnd {
    template <class V>
    HWY_INLINE auto operator()(D8 d, V v) const {
        auto cancel = hn::Or(hn::Eq(v, hn::Set(d, 0x18)), hn::Eq(v, hn::Set(d, 0x1A)));
        auto high = hn::RebindMask(d, hn::Lt(hn::BitCast(DI8(), v), hn::Zero(DI8())));
        return hn::Or(hn::Or(cancel, hn::Eq(v, hn::Set(d, 0x1B))), high);
    }
    static bool scalar(uint8_t b) { return b == 0x18 || b == 0x1A || b == 0x1B || b >= 0x80; }
};

// First index whose byte satisfies `Pred`, or `length`.
template <class Pred>
HWY_INLINE size_t FindIf(const uint8_t* HWY_RESTRICT p, size_t length) {
    const D8 d;
    const Pred pred;
    const size_t N = hn::Lanes(d);
    size_t i = 0;
    for (; i + N <= length; i += N) {
        intptr_t pos = hn::FindFirstTrue(d, pred(d, hn::LoadU(d, p + i)));
        if (pos >= 0) return i + static_cast<size_t>(pos);
    }
    if (i == length) return length;
    if (length >= N) {
        // One overlapping vector over the tail; the bytes before `i` are known not to match.
        intptr_t pos = hn::FindFirstTrue(d, pred(d, hn::LoadU(d, p + length - N)));
        return pos >= 0 ? length - N + static_cast<size_t>(pos) : length;
    }
    for (; i < length; ++i) {
        if (Pred::scalar(p[i])) return i;
    }
    return length;
}

size_t FindEscapeOrNonAscii(const uint8_t* p, size_t n) { return FindIf<IsEscOrHigh>(p, n); }
size_t FindEscape(const uint8_t* p, size_t n) { return FindIf<IsEsc>(p, n); }
size_t FindAsciiRunEnd(const uint8_t* p, size_t n) { return FindIf<IsControlOrDel>(p, n); }
size_t FindBelowSpace(const uint8_t* p, size_t n) { return FindIf<IsBelowSpace>(p, n); }
size_t FindApcRunEnd(const uint8_t* p, size_t n) { return FindIf<IsApcEnd>(p, n); }

size_t FindControlCodepoint(const uint32_t* HWY_RESTRICT cps, size_t count) {
    const D32 d;
    const size_t N = hn::Lanes(d);
    const auto keep = hn::Set(d, ~uint32_t{0x9F});
    const auto del = hn::Set(d, 0x7F);
    size_t i = 0;
    for (; i + N <= count; i += N) {
        const auto v = hn::LoadU(d, cps + i);
        const auto control = hn::Or(hn::Eq(hn::And(v, keep), hn::Zero(d)), hn::Eq(v, del));
        intptr_t pos = hn::FindFirstTrue(d, control);
        if (pos >= 0) return i + static_cast<size_t>(pos);
    }
    for (; i < count; ++i) {
        if ((cps[i] & ~uint32_t{0x9F}) == 0 || cps[i] == 0x7F) return i;
    }
    return count;
}

// Widens ASCII bytes into code points.
HWY_INLINE void WidenAscii(const uint8_t* HWY_RESTRICT p, size_t n, uint32_t* HWY_RESTRICT out) {
    const D32 d32;
    const hn::Rebind<uint8_t, D32> d8;
    const size_t N = hn::Lanes(d32);
    size_t i = 0;
    for (; i + N <= n; i += N) hn::StoreU(hn::PromoteTo(d32, hn::LoadU(d8, p + i)), d32, out + i);
    for (; i < n; ++i) out[i] = p[i];
}

// Widens the first n bytes (at most one byte vector) of ASCII into code points, a quarter vector
// at a time: entries up to the next quarter boundary are written too (the caller overwrites them
// or owns the room).
HWY_INLINE void WidenQuarters(const uint8_t* HWY_RESTRICT p, size_t n, uint32_t* HWY_RESTRICT out) {
    const D32 d32;
    const hn::Rebind<uint8_t, D32> dq;
    const size_t quarter = hn::Lanes(d32);
    for (size_t i = 0; i < n; i += quarter) {
        hn::StoreU(hn::PromoteTo(d32, hn::LoadU(dq, p + i)), d32, out + i);
    }
}

// Mixed text alternates short ASCII stretches with a few multi-byte characters: each stretch is
// widened with vectors, each cluster of non-ASCII characters decoded one character at a time.
size_t ConvertUtf8(const uint8_t* HWY_RESTRICT p, size_t n, uint32_t* HWY_RESTRICT out) {
    const D8 d;
    const size_t N = hn::Lanes(d);
    size_t i = 0;
    size_t o = 0;
    // Each code point takes at least one byte, so o <= i and a vector's worth of entries from o
    // stays inside `out` while a vector of input remains.
    while (i + N <= n) {
        const auto v = hn::LoadU(d, p + i);
        const auto nonAscii = hn::RebindMask(d, hn::Lt(hn::BitCast(DI8(), v), hn::Zero(DI8())));
        const intptr_t first = hn::FindFirstTrue(d, nonAscii);
        if (first < 0) {
            WidenQuarters(p + i, N, out + o);
            i += N;
            o += N;
            continue;
        }
        const size_t ascii = static_cast<size_t>(first);
        if (ascii > 0) {
            WidenQuarters(p + i, ascii, out + o);
            i += ascii;
            o += ascii;
        }
        do {
            char32_t c;
            i += utf8::decodeOne(p + i, n - i, c);
            out[o++] = static_cast<uint32_t>(c);
        } while (i < n && p[i] >= 0x80);
    }
    while (i < n) {
        char32_t c;
        i += utf8::decodeOne(p + i, n - i, c);
        out[o++] = static_cast<uint32_t>(c);
    }
    return o;
}

size_t DecodeUntilEscape(const uint8_t* HWY_RESTRICT p, size_t n, uint32_t* HWY_RESTRICT out,
                         size_t* count, bool* ascii) {
    const size_t first = FindIf<IsEscOrHigh>(p, n);
    if (first == n || p[first] == 0x1B) {
        *ascii = true;
        *count = first;
        return first;
    }
    *ascii = false;
    WidenAscii(p, first, out);
    size_t end = first + FindIf<IsEsc>(p + first, n - first);
    if (end == n) end = n - utf8::incompleteTail(p, n);
    *count = first + ConvertUtf8(p + first, end - first, out + first);
    return end;
}

int64_t DispatchedTarget() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace zaririrovi::simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zaririrovi::simd {

HWY_EXPORT(FindEscapeOrNonAscii);
HWY_EXPORT(FindEscape);
HWY_EXPORT(FindAsciiRunEnd);
HWY_EXPORT(FindBelowSpace);
HWY_EXPORT(FindApcRunEnd);
HWY_EXPORT(FindControlCodepoint);
HWY_EXPORT(ConvertUtf8);
HWY_EXPORT(DecodeUntilEscape);
HWY_EXPORT(DispatchedTarget);

size_t findEscapeOrNonAscii(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindEscapeOrNonAscii)(bytes, length);
}
size_t findEscape(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindEscape)(bytes, length);
}
size_t findAsciiRunEnd(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindAsciiRunEnd)(bytes, length);
}
size_t findBelowSpace(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindBelowSpace)(bytes, length);
}
size_t findApcRunEnd(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindApcRunEnd)(bytes, length);
}
size_t findControlCodepoint(const uint32_t* codepoints, size_t count) {
    return HWY_DYNAMIC_DISPATCH(FindControlCodepoint)(codepoints, count);
}
size_t convertUtf8(const uint8_t* bytes, size_t length, uint32_t* out) {
    return HWY_DYNAMIC_DISPATCH(ConvertUtf8)(bytes, length, out);
}
size_t decodeUntilEscape(const uint8_t* bytes, size_t length, uint32_t* out, size_t* count,
                         bool* ascii) {
    return HWY_DYNAMIC_DISPATCH(DecodeUntilEscape)(bytes, length, out, count, ascii);
}
int64_t dispatchedTarget() { return HWY_DYNAMIC_DISPATCH(DispatchedTarget)(); }

}  // namespace zaririrovi::simd
#endif  // HWY_ONCE
