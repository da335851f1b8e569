// The case of a string-backed enumeration whose raw value is exactly the given text.
#pragma once

#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

namespace OmbryCommon {

// Nothing for any other text, letter case included; rawValueOf names each case's raw value.
template <typename Cases, typename RawValueOf>
auto caseWithRawValue(const Cases& cases, std::string_view raw, RawValueOf&& rawValueOf)
    -> std::optional<std::remove_cvref_t<decltype(*std::begin(cases))>> {
    for (const auto& each : cases)
        if (std::string_view(rawValueOf(each)) == raw) return each;
    return std::nullopt;
}

}  // namespace OmbryCommon
