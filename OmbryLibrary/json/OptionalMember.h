// Reading optional members of decoded JSON: a missing key and null both count as absent, and a
// present key of the wrong type is WrongType, which fails the whole document.
#pragma once

#include <nlohmann/json.hpp>

namespace OmbryLibrary::JSONMembers {

struct WrongType {};

inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

}  // namespace OmbryLibrary::JSONMembers
