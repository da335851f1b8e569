// The case of a string-backed enumeration whose raw value is exactly the given text.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace OmbryLibrary {

// Nothing for any other text, letter case included; rawValue(Enum) names each case's raw value.
template <typename Enum, std::size_t count>
std::optional<Enum> caseWithRawValue(const std::array<Enum, count>& cases, std::string_view raw) {
    for (const Enum each : cases)
        if (rawValue(each) == raw) return each;
    return std::nullopt;
}

}  // namespace OmbryLibrary
