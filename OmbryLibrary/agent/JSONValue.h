// A dynamically typed JSON value: the open-ended members of the agent records (a hook's tool
// input, an agent socket request's arguments and result) pass through reading and writing with
// their structure intact.
//
// Invariants: every number is a 64-bit float (an integer beyond 2^53 becomes the nearest one);
// an object holds each key once and keeps no member order; inside an object or array JSON null
// is the null case. Copies are independent.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace OmbryLibrary {

class JSONValue {
  public:
    using Object = std::map<std::string, JSONValue>;
    using Array = std::vector<JSONValue>;
    struct Null {
        friend bool operator==(Null, Null) = default;
    };

    JSONValue() : storage_(Null{}) {}
    JSONValue(std::string text) : storage_(std::move(text)) {}
    JSONValue(const char* text) : storage_(std::string(text)) {}
    JSONValue(double number) : storage_(number) {}
    JSONValue(bool truth) : storage_(truth) {}
    JSONValue(Object object) : storage_(std::move(object)) {}
    JSONValue(Array array) : storage_(std::move(array)) {}
    JSONValue(Null) : storage_(Null{}) {}

    // One parsed value, tried in a fixed order: null, Boolean, number, string, array, object.
    // None only for what JSON text cannot hold (binary values, a discarded value).
    static std::optional<JSONValue> read(const nlohmann::json& value);
    // The one value the text holds, through the strict layer (no member named twice, bounded
    // nesting); none when the text is anything else.
    static std::optional<JSONValue> parse(std::string_view text);

    nlohmann::json json() const;
    // Compact JSON text; none when a number is not finite or a string is not valid UTF-8.
    std::optional<std::string> text() const;

    bool isNull() const { return std::holds_alternative<Null>(storage_); }
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const double* number() const { return std::get_if<double>(&storage_); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const Object* object() const { return std::get_if<Object>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }

    // The member under the key when this is an object holding it (a JSON null member is the null
    // value); nothing for an object without the key and for every other case.
    const JSONValue* member(std::string_view key) const;

    // Same case and equal payloads: strings by canonical equivalence, numbers as floats (NaN
    // equals nothing, 0 equals -0), objects by key set whatever the order.
    friend bool operator==(const JSONValue& left, const JSONValue& right);

  private:
    std::variant<std::string, double, bool, Object, Array, Null> storage_;
};

}  // namespace OmbryLibrary
