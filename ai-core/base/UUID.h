#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VarekAICore {

// A UUID: random ones come from libuuid; the text form is the canonical upper-case one.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    static UUID random();
    // Reads the canonical text in either case; nothing for anything else.
    static std::optional<UUID> parse(std::string_view text);
    std::string text() const;

    bool operator==(const UUID&) const = default;
    auto operator<=>(const UUID&) const = default;
};

}  // namespace VarekAICore
