#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

// Decimal numbers as tmux writes them: ASCII digits only, no sign or spaces, leading zeros
// allowed, refused when the value does not fit the type.
namespace TermPTY::TmuxNumber {

using ByteView = std::span<const std::uint8_t>;

inline bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Reads the digits that start at position (at least one), moving position past them.
template <std::unsigned_integral Value>
std::optional<Value> readDigits(ByteView text, std::size_t& position) {
    const std::size_t start = position;
    Value value = 0;
    while (position < text.size() && isDigit(text[position])) {
        const Value digit = text[position] - '0';
        if (value > (std::numeric_limits<Value>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
        ++position;
    }
    if (position == start) return std::nullopt;
    return value;
}

// The whole of text is one number.
template <std::unsigned_integral Value>
std::optional<Value> parse(ByteView text) {
    std::size_t position = 0;
    auto value = readDigits<Value>(text, position);
    if (!value || position != text.size()) return std::nullopt;
    return value;
}

// An optional "-" and digits, fitting a signed 64-bit integer.
inline std::optional<std::int64_t> parseSigned64(ByteView text) {
    const bool negative = !text.empty() && text[0] == '-';
    auto magnitude = parse<std::uint64_t>(negative ? text.subspan(1) : text);
    if (!magnitude) return std::nullopt;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (*magnitude > largest) return std::nullopt;
        return static_cast<std::int64_t>(*magnitude);
    }
    if (*magnitude > largest + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - *magnitude);
}

// A tmux object id: the prefix byte ("$", "@" or "%") and a 32-bit number.
inline std::optional<std::uint32_t> parseObjectID(ByteView text, std::uint8_t prefix) {
    if (text.empty() || text[0] != prefix) return std::nullopt;
    return parse<std::uint32_t>(text.subspan(1));
}

}  // namespace TermPTY::TmuxNumber
