// Per-target kernels, compiled once for each enabled SIMD target and chosen at run time.
// The three targets: AVX2 (32-byte vectors), SSE4 (16-byte vectors) and the baseline that runs
// everywhere (16-byte emulated vectors, or single lanes where the compiler cannot build those).
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "parser/SimdScan.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Re-included for each target.
#include <hwy/highway.h>

#include <array>
#include <bit>
#include <cstring>

#include "parser/SimdScan.h"
#include "unicode/Utf8Decoder.h"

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

// Lanes outside 0x20-0x7E: moved down by 0x20 (wrapping), the printable bytes are below 0x5F.
struct IsNotPrintable {
    template <class V>
    HWY_INLINE auto operator()(D8 d, V v) const {
        const auto shifted = hn::Sub(v, hn::Set(d, 0x20));
        return hn::Eq(hn::Max(shifted, hn::Set(d, 0x5F)), shifted);
    }
    static bool scalar(uint8_t b) { return b < 0x20 || b >= 0x7F; }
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
size_t FindPrintableRunEnd(const uint8_t* p, size_t n) { return FindIf<IsNotPrintable>(p, n); }
size_t FindBelowSpace(const uint8_t* p, size_t n) { return FindIf<IsBelowSpace>(p, n); }
size_t FindApcRunEnd(const uint8_t* p, size_t n) { return FindIf<IsApcEnd>(p, n); }

size_t FindControlCodepoints(const uint32_t* HWY_RESTRICT cps, size_t count,
                             uint16_t* HWY_RESTRICT positions) {
    const D32 d;
    const size_t N = hn::Lanes(d);
    const auto keep = hn::Set(d, ~uint32_t{0x9F});
    const auto del = hn::Set(d, 0x7F);
    size_t found = 0;
    size_t i = 0;
    for (; i + N <= count; i += N) {
        const auto v = hn::LoadU(d, cps + i);
        const auto control = hn::Or(hn::Eq(hn::And(v, keep), hn::Zero(d)), hn::Eq(v, del));
        if (hn::AllFalse(d, control)) continue;
        uint8_t bytes[8] = {};
        hn::StoreMaskBits(d, control, bytes);
        for (unsigned bits = bytes[0]; bits != 0; bits &= bits - 1) {
            positions[found++] = static_cast<uint16_t>(i + static_cast<size_t>(std::countr_zero(bits)));
        }
    }
    for (; i < count; ++i) {
        if ((cps[i] & ~uint32_t{0x9F}) == 0 || cps[i] == 0x7F) positions[found++] = static_cast<uint16_t>(i);
    }
    return found;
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

// For each mask of up to 8 lanes, the indices of its set lanes in order (then zeros): moves
// the selected lanes of a vector to its front. Highway's own compress builds its table on
// the stack at each call.
constexpr std::array<std::array<uint8_t, 8>, 256> compressIndices = [] {
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (size_t mask = 0; mask < 256; ++mask) {
        size_t n = 0;
        for (uint8_t lane = 0; lane < 8; ++lane) {
            if ((mask >> lane) & 1) table[mask][n++] = lane;
        }
    }
    return table;
}();

// The lanes of a byte mask as bits (bit k for lane k).
template <class M>
HWY_INLINE uint64_t MaskBits(D8 d, M mask) {
    uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, mask, bytes);
    uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

// Tables indexed by the high nibble of a byte (0-7 ASCII, 8-B continuation, C-D, E and F leads
// of 2-, 3- and 4-byte sequences), repeated for each 16-byte block of a vector.
// The bits of the byte that carry code point bits.
alignas(16) constexpr uint8_t payloadMasks[16] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                                                  0x3F, 0x3F, 0x3F, 0x3F, 0x1F, 0x1F, 0x0F, 0x07};
// How far a sequence starting with the byte is shifted right out of the four bytes' payload
// packed as 6-bit groups (ASCII and continuation bytes keep their own byte only).
alignas(16) constexpr uint8_t packedShifts[16] = {18, 18, 18, 18, 18, 18, 18, 18,
                                                  18, 18, 18, 18, 12, 12, 6,  0};
// The smallest code point of the sequence's length as 0x10000 >> entry (shorter forms are
// overlong): 0, 0x80, 0x800, 0x10000.
alignas(16) constexpr uint8_t minimumShifts[16] = {17, 17, 17, 17, 17, 17, 17, 17,
                                                   17, 17, 17, 17, 9,  9,  5,  0};
// Spreads bytes so that 32-bit lane k holds bytes k..k+3 (block two: lanes 4-7 of a 16-byte
// block loaded into both blocks).
alignas(32) constexpr uint8_t spreadIndices[32] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6,
                                                   4, 5, 6, 7, 5, 6, 7, 8, 6, 7, 8, 9, 7, 8, 9, 10};

// Decodes the sequences that begin in a window of one byte vector, where p[0] up to p[N + 11]
// may be read. Every sequence that starts before the first lead byte at or past N - 4 is
// taken, so none runs past the window. Returns the bytes taken, or 0 (writing entries at
// out[o..] but not counting them) when the window holds anything ill-formed: the caller then
// decodes it one sequence at a time, with the replacements that needs.
HWY_INLINE size_t DecodeWindow(const uint8_t* HWY_RESTRICT p, uint32_t* HWY_RESTRICT out,
                               size_t& o) {
#if HWY_TARGET == HWY_SCALAR
    // Single lanes: the caller decodes one sequence at a time.
    (void)p;
    (void)out;
    (void)o;
    return 0;
#else
    const D8 d;
    const size_t N = hn::Lanes(d);
    const auto v = hn::LoadU(d, p);
    auto atLeast = [&](uint8_t bound) { return hn::Eq(hn::Max(v, hn::Set(d, bound)), v); };
    const uint64_t all = N == 64 ? ~uint64_t{0} : (uint64_t{1} << N) - 1;
    const uint64_t cont = MaskBits(d, hn::Eq(hn::And(v, hn::Set(d, 0xC0)), hn::Set(d, 0x80)));
    const uint64_t lead2 = MaskBits(d, atLeast(0xC0));
    const uint64_t lead3 = MaskBits(d, atLeast(0xE0));
    const uint64_t lead4 = MaskBits(d, atLeast(0xF0));
    const uint64_t neverValid = MaskBits(d, atLeast(0xF8));
    // A valid sequence has at most three continuation bytes, so a sequence start lies among
    // the last four lanes.
    const size_t limit = N - 4;
    const uint64_t startsAfter = (~cont & all) >> limit;
    if (startsAfter == 0) return 0;
    const size_t end = limit + static_cast<size_t>(hwy::Num0BitsBelowLS1Bit_Nonzero64(startsAfter));
    const uint64_t upToEnd = (uint64_t{2} << end) - 1;
    const uint64_t before = upToEnd >> 1;
    // Every lead byte claims the continuation bytes its length needs and nothing else may be a
    // continuation byte (the byte at `end` is none, so no sequence crosses it).
    const uint64_t claimed = (lead2 << 1) | (lead3 << 2) | (lead4 << 3);
    if (((claimed ^ cont) & upToEnd) != 0 || (neverValid & before) != 0) return 0;
    const uint64_t starts = ~cont & before;

    // Each 32-bit lane decodes the sequence that would start at its byte; the starts are then
    // moved to the front. The lengths and checks come from the lead byte's nibble.
    const D32 d32;
    const hn::RebindToSigned<D32> di32;
    const hn::Repartition<uint16_t, D8> d16;
    const hn::Rebind<uint8_t, D32> dq;
    const size_t quarter = hn::Lanes(d32);
    const uint64_t quarterLanes = (uint64_t{1} << quarter) - 1;
    const auto spread = hn::LoadU(d, spreadIndices);
    const auto masks = hn::LoadDup128(d, payloadMasks);
    const auto shifts = hn::LoadDup128(d, packedShifts);
    const auto minimums = hn::LoadDup128(d, minimumShifts);
    const auto lowByte = hn::Set(d32, 0xFF);
    const auto trailing = hn::BitCast(d, hn::Set(d32, 0x3F3F3FFF));
    uint64_t badStarts = 0;
    size_t written = o;
    for (size_t j = 0; j < end; j += quarter) {
        const auto bytes = hn::TableLookupBytes(hn::LoadDup128(d, p + j), spread);
        const auto nibble = hn::And(hn::ShiftRight<4>(bytes), hn::Set(d, 0x0F));
        // Only the lead keeps the bits its nibble gives; the bytes after it keep six (bits of
        // an ASCII byte there would reach the lead's).
        const auto payload = hn::BitCast(
            d16, hn::And(bytes, hn::And(hn::TableLookupBytes(masks, nibble), trailing)));
        // Pairs of bytes into 12-bit groups, then the pairs into one value.
        const auto pairs = hn::BitCast(
            d32, hn::Or(hn::ShiftLeft<6>(hn::And(payload, hn::Set(d16, 0xFF))),
                        hn::ShiftRight<8>(payload)));
        const auto packed = hn::Or(hn::ShiftLeft<12>(hn::And(pairs, hn::Set(d32, 0xFFFF))),
                                   hn::ShiftRight<16>(pairs));
        const auto shift = hn::And(hn::BitCast(d32, hn::TableLookupBytes(shifts, nibble)), lowByte);
        const auto cp = packed >> shift;
        // Overlong forms, code points past U+10FFFF and surrogates.
        const auto minimumShift =
            hn::And(hn::BitCast(d32, hn::TableLookupBytes(minimums, nibble)), lowByte);
        const auto minimum = hn::Set(d32, 0x10000) >> minimumShift;
        // Both sides stay below 2^25: compared as signed lanes, which x86 has natively.
        const auto signedCp = hn::BitCast(di32, cp);
        const auto bad = hn::Or(
            hn::RebindMask(d32, hn::Or(hn::Lt(signedCp, hn::BitCast(di32, minimum)),
                                       hn::Gt(signedCp, hn::Set(di32, 0x10FFFF)))),
            hn::Eq(hn::And(cp, hn::Set(d32, 0xFFFFF800)), hn::Set(d32, 0xD800)));
        const uint64_t startBits = (starts >> j) & quarterLanes;
        uint8_t badBits[8] = {};
        hn::StoreMaskBits(d32, bad, badBits);
        badStarts |= badBits[0] & startBits;
        const auto picked = hn::PromoteTo(d32, hn::LoadU(dq, compressIndices[startBits].data()));
        hn::StoreU(hn::TableLookupLanes(cp, hn::IndicesFromVec(d32, picked)), d32, out + written);
        written += static_cast<size_t>(std::popcount(startBits));
    }
    if (badStarts != 0) return 0;
    o = written;
    return end;
#endif
}

// Mixed text alternates short ASCII stretches with multi-byte characters: windows of ASCII are
// widened with vectors, other well-formed windows decoded with vectors whole, and anything
// ill-formed one character at a time.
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
        if (N >= 16 && i + N + 12 <= n) {
            const size_t taken = DecodeWindow(p + i, out, o);
            if (taken != 0) {
                i += taken;
                continue;
            }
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
HWY_EXPORT(FindPrintableRunEnd);
HWY_EXPORT(FindBelowSpace);
HWY_EXPORT(FindApcRunEnd);
HWY_EXPORT(FindControlCodepoints);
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
size_t findPrintableRunEnd(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindPrintableRunEnd)(bytes, length);
}
size_t findBelowSpace(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindBelowSpace)(bytes, length);
}
size_t findApcRunEnd(const uint8_t* bytes, size_t length) {
    return HWY_DYNAMIC_DISPATCH(FindApcRunEnd)(bytes, length);
}
size_t findControlCodepoints(const uint32_t* codepoints, size_t count, uint16_t* positions) {
    return HWY_DYNAMIC_DISPATCH(FindControlCodepoints)(codepoints, count, positions);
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
