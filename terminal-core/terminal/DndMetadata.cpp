/*
 * Reads key=value pairs from left to right in a single pass and gives up at the first one that
 * breaks the rules, so a caller never sees half-read metadata. A repeated key keeps its last
 * value, and empty text yields the defaults with hasType false.
 */
#include "terminal/DndMetadata.h"

namespace zaririrovi {
namespace {

// Ten digits are enough for 4294967295 and keep the 64-bit sum in readNumber from overflowing;
// leading zeros count towards them.
constexpr size_t maxDigits = 10;
constexpr std::string_view messageTypes = "AEMPRaekmopqr";

// 1 to 10 digits from `pos` to the next ':' or the end; none for anything else or 2^32 and up.
std::optional<uint32_t> readNumber(std::string_view text, size_t& pos) noexcept {
    uint64_t value = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (++digits > maxDigits) return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
        ++pos;
    }
    if (digits == 0 || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<DndMetadata> parseDndMetadata(std::string_view text) noexcept {
    DndMetadata m;
    size_t pos = 0;
    while (pos < text.size()) {
        // A key needs its '=' right after it, so a lone letter at the end fails here before
        // text[pos + 1] is read out of bounds.
        if (pos + 1 >= text.size() || text[pos + 1] != '=') return std::nullopt;
        const char key = text[pos];
        pos += 2;
        switch (key) {
            case 'X':
            case 'Y':
            case 'x':
            case 'y': {
                const bool negative = pos < text.size() && text[pos] == '-';
                if (negative) ++pos;
                auto value = readNumber(text, pos);
                if (!value) return std::nullopt;
                // Negation is done modulo 2^32: x=-5 gives 0xFFFFFFFB, which converts to -5.
                // Values from 2^31 up wrap as well, so x=4294967295 also reads as -1.
                const uint32_t bits = negative ? 0u - *value : *value;
                const auto signedValue = static_cast<int32_t>(bits);
                (key == 'X' ? m.X : key == 'Y' ? m.Y : key == 'x' ? m.x : m.y) = signedValue;
                break;
            }
            case 'i':
            case 'o':
            case 'm': {
                auto value = readNumber(text, pos);
                if (!value) return std::nullopt;
                if (key == 'i') m.i = *value;
                if (key == 'o') m.o = *value;
                if (key == 'm') m.more = *value != 0;
                break;
            }
            case 't':
                if (pos >= text.size() || messageTypes.find(text[pos]) == std::string_view::npos) {
                    return std::nullopt;
                }
                // Just one letter is taken; in "t=ab" the 'b' then fails the ':' check below.
                m.t = text[pos++];
                m.hasType = true;
                break;
            default:
                return std::nullopt;
        }
        if (pos == text.size()) break;
        if (text[pos] != ':') return std::nullopt;
        ++pos;  // a final ':' ends the metadata
    }
    return m;
}

}  // namespace zaririrovi
