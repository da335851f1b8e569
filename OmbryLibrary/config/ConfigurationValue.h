// One typed setting value of the settings file, and the text with which it is written into TOML.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace OmbryLibrary {

struct ConfigurationValue {
    enum class Kind { boolean, number, integer, choice, text };

    // Free text (a file path, say), kept apart from a choice's word.
    struct Text {
        std::string value;
        bool operator==(const Text&) const = default;
    };

    // The alternatives in the order of Kind. Equal only with the same kind and equal payloads
    // (a NaN never equals anything; a number never equals an integer).
    std::variant<bool, double, std::int64_t, std::string, Text> payload;

    static ConfigurationValue boolean(bool value) { return {value}; }
    static ConfigurationValue number(double value) { return {value}; }
    static ConfigurationValue integer(std::int64_t value) { return {value}; }
    static ConfigurationValue choice(std::string word) { return {std::move(word)}; }
    static ConfigurationValue text(std::string value) { return {Text{std::move(value)}}; }

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    // "true"/"false"; the shortest round-trip decimal with ".0" when integral; the digits; the
    // word in double quotes, unescaped; the text as a TOML basic string with its escapes.
    std::string tomlText() const;

    // The text of a TOML string literal: a basic string ("..." with its escapes) or a literal
    // string ('...'), alone on the text; nothing when it is not one or is not valid UTF-8.
    static std::optional<std::string> readTOMLString(std::string_view literal);

    bool operator==(const ConfigurationValue&) const = default;
};

}  // namespace OmbryLibrary
