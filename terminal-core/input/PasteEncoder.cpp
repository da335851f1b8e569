#include "input/PasteEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zaririrovi {
namespace {

// What each byte below 0x80 becomes; bytes from 0x80 stay. NUL, ETX-ENQ, BS, SI, DC1-DC3,
// NAK-ETB, SUB-FS and DEL (ESC among them, so the end marker cannot come from the text)
// become spaces; the line feed is mapped separately.
constexpr std::array<uint8_t, 128> makeTable() {
    std::array<uint8_t, 128> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
    for (uint8_t b : {0x00, 0x03, 0x04, 0x05, 0x08, 0x0F, 0x11, 0x12, 0x13, 0x15, 0x16, 0x17,
                      0x1A, 0x1B, 0x1C, 0x7F})
        table[b] = 0x20;
    return table;
}
constexpr std::array<uint8_t, 128> byteMap = makeTable();

inline void fixByte(uint8_t& b, bool bracketed) noexcept {
    if (b >= 0x80) return;
    if (b == '\n') {
        if (!bracketed) b = '\r';
        return;
    }
    b = byteMap[b];
}

bool containsEndMarker(std::string_view text) noexcept {
    if (text.size() > 51) {
        return std::search(text.begin(), text.end(),
                           std::boyer_moore_horspool_searcher(bracketedPasteEnd.begin(),
                                                              bracketedPasteEnd.end())) != text.end();
    }
    return text.find(bracketedPasteEnd) != std::string_view::npos;
}

}  // namespace

bool pasteIsSafe(std::string_view text, bool bracketed) noexcept {
    if (!bracketed && text.find_first_of("\r\n") != std::string_view::npos) return false;
    return !containsEndMarker(text);
}

void sanitizePasteBytes(uint8_t* bytes, size_t length, bool bracketed) noexcept {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: only blocks holding a byte below 0x20 or DEL need a look.
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below), v);
        const __m128i hit = _mm_or_si128(control, _mm_cmpeq_epi8(v, del));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask != 0) {
            fixByte(bytes[i + static_cast<size_t>(__builtin_ctz(mask))], bracketed);
            mask &= mask - 1;
        }
    }
#endif
    for (; i < length; ++i) fixByte(bytes[i], bracketed);
}

void encodePaste(std::string_view text, bool bracketed, const ReplySink& sink) noexcept {
    // One buffer, written out whenever it fills and once at the end; the markers go through it.
    std::array<uint8_t, pasteChunkBytes> buffer;
    size_t used = 0;
    const auto flush = [&] {
        if (used != 0) sink(std::string_view(reinterpret_cast<const char*>(buffer.data()), used));
        used = 0;
    };
    const auto put = [&](std::string_view bytes) {
        if (buffer.size() - used < bytes.size()) flush();
        std::memcpy(buffer.data() + used, bytes.data(), bytes.size());
        used += bytes.size();
    };
    if (bracketed) put(bracketedPasteStart);
    for (size_t at = 0; at < text.size();) {
        if (used == buffer.size()) flush();
        const size_t n = std::min(buffer.size() - used, text.size() - at);
        std::memcpy(buffer.data() + used, text.data() + at, n);
        sanitizePasteBytes(buffer.data() + used, n, bracketed);
        used += n;
        at += n;
    }
    if (bracketed) put(bracketedPasteEnd);
    flush();
}

}  // namespace zaririrovi
