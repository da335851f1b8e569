// Strict reading of the editor socket's JSON records: a key of the wrong type fails the record,
// a missing required key fails it, a missing or null optional key is absent.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/json/OptionalMember.h"

namespace OmbryLibrary::EditJSON {

// The deepest nesting accepted in a record; the records themselves are flat.
constexpr int maximumDepth = 32;

struct Mismatch {};

// The parsed object, or none when the text is not JSON, nests deeper than maximumDepth or is
// not an object.
std::optional<nlohmann::json> parseObject(std::string_view text);

template <typename Value>
bool holds(const nlohmann::json& value) {
    if constexpr (std::is_same_v<Value, std::string>)
        return value.is_string();
    else if constexpr (std::is_same_v<Value, bool>)
        return value.is_boolean();
    else {
        static_assert(std::is_same_v<Value, std::int64_t>);
        if (value.is_number_integer() && !value.is_number_unsigned()) return true;
        // An unsigned number fits only up to the signed maximum.
        return value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX);
    }
}

template <typename Value>
std::optional<Value> readOptional(const nlohmann::json& object, const char* key) {
    const nlohmann::json* member = JSONMembers::member(object, key);
    if (!member) return std::nullopt;
    if (!holds<Value>(*member)) throw Mismatch();
    return member->get<Value>();
}

template <typename Value>
Value readRequired(const nlohmann::json& object, const char* key) {
    auto value = readOptional<Value>(object, key);
    if (!value) throw Mismatch();
    return *value;
}

}  // namespace OmbryLibrary::EditJSON
