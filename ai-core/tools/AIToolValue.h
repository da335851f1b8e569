#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace VarekAICore {

// A JSON value as tool arguments, schemas and structured answers carry it.
// Equality: same case and equal payload; numbers compare as doubles (0 equals -0, NaN equals
// nothing), objects as maps. Equal values always give identical jsonText.
class AIToolValue final {
  public:
    using Array = std::vector<AIToolValue>;
    using Object = std::map<std::string, AIToolValue>;
    struct Null {
        bool operator==(const Null&) const = default;
    };

    AIToolValue() : value_(Null{}) {}
    static AIToolValue string(std::string text) {
        return AIToolValue(Storage(std::in_place_index<0>, std::move(text)));
    }
    static AIToolValue number(double value) {
        return AIToolValue(Storage(std::in_place_index<1>, value));
    }
    static AIToolValue boolean(bool value) {
        return AIToolValue(Storage(std::in_place_index<2>, value));
    }
    static AIToolValue null() { return AIToolValue(); }
    static AIToolValue array(Array elements) {
        return AIToolValue(Storage(std::in_place_index<4>, std::move(elements)));
    }
    static AIToolValue object(Object members) {
        return AIToolValue(Storage(std::in_place_index<5>, std::move(members)));
    }

    bool isString() const { return value_.index() == 0; }
    bool isNumber() const { return value_.index() == 1; }
    bool isBool() const { return value_.index() == 2; }
    bool isNull() const { return value_.index() == 3; }
    bool isArray() const { return value_.index() == 4; }
    bool isObject() const { return value_.index() == 5; }

    const std::string* stringValue() const { return std::get_if<0>(&value_); }
    std::optional<double> numberValue() const;
    std::optional<bool> boolValue() const;
    const Array* arrayValue() const { return std::get_if<4>(&value_); }
    const Object* objectValue() const { return std::get_if<5>(&value_); }

    friend bool operator==(const AIToolValue& a, const AIToolValue& b);

    // Agrees with equality: -0 hashes as 0, objects independently of member order.
    std::size_t hashValue() const;

    // Compact JSON with object keys sorted and "/" unescaped, non-ASCII as UTF-8 (invalid
    // sequences replaced by U+FFFD); integral numbers without a fraction part, negative zero as 0;
    // "null" for the whole value when it holds a number that is not finite.
    std::string jsonText() const;

    // Reads one JSON value (a top-level scalar is allowed). Fails with AIError invalid-output for
    // text that is not JSON, nested deeper than maximumParseDepth or longer than
    // maximumParseBytes; nothing proportional to the text's claimed sizes is allocated first.
    static AIToolValue parseJSON(std::string_view text);
    // Reads a model's answer: trimmed, and once more without a surrounding ``` fence (and a
    // leading "json" tag) when the bare text is not JSON.
    static AIToolValue parseModelJSON(std::string_view text);

    static constexpr std::size_t maximumParseDepth = 512;
    static constexpr std::size_t maximumParseBytes = 16'777'216;

  private:
    using Storage = std::variant<std::string, double, bool, Null, Array, Object>;
    explicit AIToolValue(Storage value) : value_(std::move(value)) {}
    Storage value_;
};

}  // namespace VarekAICore
