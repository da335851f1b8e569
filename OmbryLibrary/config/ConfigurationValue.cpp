#include "OmbryLibrary/config/ConfigurationValue.h"

#include <charconv>

namespace OmbryLibrary {

namespace {

std::string numberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".ein") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string ConfigurationValue::tomlText() const {
    switch (kind()) {
        case Kind::boolean: return std::get<bool>(payload) ? "true" : "false";
        case Kind::number: return numberText(std::get<double>(payload));
        case Kind::integer: return std::to_string(std::get<std::int64_t>(payload));
        case Kind::choice: return "\"" + std::get<std::string>(payload) + "\"";
    }
    return {};
}

}  // namespace OmbryLibrary
