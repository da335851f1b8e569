// The writing form of the SSH JSON files: two-space indentation, one member or element per line,
// " : " between key and value, keys sorted (nlohmann's objects keep them sorted), "/" escaped
// as "\/". Empty arrays and objects are written as [] and {}.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace OmbryLibrary {

std::string prettyJSON(const nlohmann::json& value);

}  // namespace OmbryLibrary
