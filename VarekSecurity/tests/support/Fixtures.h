#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "VarekSecurity/tests/support/Hex.h"

namespace VarekSecurity::Testing {

// The cases of a committed fixture file (tests/fixtures/<name>), made by the fixture generator
// from independent implementations.
inline nlohmann::json fixtureCases(const std::string& name) {
    std::ifstream stream(std::string(VAREK_FIXTURES_DIR) + "/" + name);
    if (!stream) throw std::runtime_error("missing fixture " + name);
    return nlohmann::json::parse(stream).at("cases");
}

// A hexadecimal field of a fixture case, as bytes.
inline std::vector<std::uint8_t> field(const nlohmann::json& fixtureCase, const char* name) {
    return fromHex(fixtureCase.at(name).get<std::string>());
}

}  // namespace VarekSecurity::Testing
