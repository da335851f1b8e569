#include "osc/OscUtf8.h"

#include <cstdint>
#include <cstring>

#include "unicode/Utf8Decoder.h"

namespace zaririrovi {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Decodes one well-formed sequence at `p`; returns its length (0 when malformed) and the code
// point.
std::size_t decodeOne(const unsigned char* p, std::size_t left, char32_t& codePoint) {
    const std::size_t need = p[0] < 0x80 ? 1 : utf8::sequenceLength(p[0]);
    if (need == 0 || (need > 1 && utf8::maximalSubpart(p, left) < need)) {
        return 0;
    }
    return utf8::decodeOne(p, left, codePoint);
}

// Walks the bytes, skipping ASCII eight bytes at a time; calls `visit` for every code point
// and stops with false at the first malformed sequence or when `visit` refuses.
template <typename Visit>
bool walkUtf8(std::string_view bytes, Visit&& visit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & kHighBits) == 0) {
                for (std::size_t k = 0; k < 8; ++k) {
                    if (!visit(static_cast<char32_t>(p[i + k]))) return false;
                }
                i += 8;
                continue;
            }
        }
        char32_t codePoint;
        const std::size_t length = decodeOne(p + i, size - i, codePoint);
        if (length == 0 || !visit(codePoint)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string_view> validateUtf8(std::string_view bytes) {
    if (!walkUtf8(bytes, [](char32_t) { return true; })) {
        return std::nullopt;
    }
    return bytes;
}

bool isEscapeCodeSafeUtf8(std::string_view bytes) {
    return walkUtf8(bytes, [](char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); });
}

std::string_view truncateUtf8(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) {
        return bytes;
    }
    std::size_t cut = limit;
    // Find the lead byte of the character that the cut falls after; drop it when its sequence
    // runs past the cut.
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[cut - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) {
            cut -= back;
        }
        break;
    }
    return bytes.substr(0, cut);
}

}  // namespace zaririrovi
