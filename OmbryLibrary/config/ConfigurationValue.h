// One typed setting value of the settings file, and the text with which it is written into TOML.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace OmbryLibrary {

struct ConfigurationValue {
    enum class Kind { boolean, number, integer, choice };

    // The alternatives in the order of Kind. Equal only with the same kind and equal payloads
    // (a NaN never equals anything; a number never equals an integer).
    std::variant<bool, double, std::int64_t, std::string> payload;

    static ConfigurationValue boolean(bool value) { return {value}; }
    static ConfigurationValue number(double value) { return {value}; }
    static ConfigurationValue integer(std::int64_t value) { return {value}; }
    static ConfigurationValue choice(std::string word) { return {std::move(word)}; }

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    // "true"/"false"; the shortest round-trip decimal with ".0" when integral; the digits; the
    // word in double quotes, unescaped.
    std::string tomlText() const;

    bool operator==(const ConfigurationValue&) const = default;
};

}  // namespace OmbryLibrary
