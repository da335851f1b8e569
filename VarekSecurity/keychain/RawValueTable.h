#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace VarekSecurity {

// The raw texts of an enumeration whose cases are numbered from 0 in declaration order.
template <typename Enum, std::size_t count>
struct RawValueTable {
    std::array<std::string_view, count> texts;

    std::string_view text(Enum value) const { return texts[static_cast<std::size_t>(value)]; }

    // The case whose text is exactly the given one (letter case counts).
    std::optional<Enum> find(std::string_view text) const {
        for (std::size_t index = 0; index < count; ++index) {
            if (texts[index] == text) return static_cast<Enum>(index);
        }
        return std::nullopt;
    }
};

}  // namespace VarekSecurity
