/*
 * Converts between JSON text and AIToolValue trees, and gives the values equality and a hash that
 * agrees with it. Reading goes from the text through the nlohmann SAX events into ValueBuilder,
 * which assembles the tree on its own stack, so no nlohmann document is built in between. Writing
 * walks the tree recursively and gives up on the first number that JSON cannot express. The hash
 * and the number and flag accessors address the variant by index, so the order of the alternatives
 * in Storage must stay in step with them.
 */
#include "ai-core/tools/AIToolValue.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/errors/AIError.h"

namespace VarekAICore {

std::optional<double> AIToolValue::numberValue() const {
    if (auto number = std::get_if<1>(&value_)) return *number;
    return std::nullopt;
}

std::optional<bool> AIToolValue::boolValue() const {
    if (auto flag = std::get_if<2>(&value_)) return *flag;
    return std::nullopt;
}

bool operator==(const AIToolValue& a, const AIToolValue& b) {
    // Must come before the visit: std::get<T> on b throws when b holds another alternative.
    if (a.value_.index() != b.value_.index()) return false;
    return std::visit(
        [&](const auto& left) -> bool {
            using T = std::decay_t<decltype(left)>;
            return left == std::get<T>(b.value_);
        },
        a.value_);
}

// The seed starts as the variant index, so false and the number 0 begin from different seeds.
// Mixing depends on order, as array equality does: [1,2] and [2,1] follow different paths.
std::size_t AIToolValue::hashValue() const {
    auto mix = [](std::size_t seed, std::size_t value) {
        return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    };
    std::size_t seed = value_.index();
    switch (value_.index()) {
        case 0:
            return mix(seed, std::hash<std::string>()(std::get<0>(value_)));
        case 1: {
            double number = std::get<1>(value_);
            if (number == 0) number = 0;  // -0 hashes as 0
            return mix(seed, std::hash<double>()(number));
        }
        case 2:
            return mix(seed, std::get<2>(value_) ? 1 : 0);
        case 3:
            return seed;
        case 4:
            for (const auto& element : std::get<4>(value_)) seed = mix(seed, element.hashValue());
            return seed;
        default: {
            // std::map keeps keys sorted, so the walk is the same whatever the insertion order.
            for (const auto& [key, member] : std::get<5>(value_))
                seed = mix(mix(seed, std::hash<std::string>()(key)), member.hashValue());
            return seed;
        }
    }
}

namespace {

// Expects a finite number; writeValue has filtered out NaN and the infinities before calling.
void writeNumber(std::string& out, double number) {
    char buffer[64];
    if (number == 0) {
        out += '0';  // negative zero equals zero, so it is written the same
        return;
    }
    // Below 2^53 in magnitude a whole double converts to long long without loss, so 3.0 is written
    // as 3. The bound also keeps the cast within the range of long long.
    if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        out.append(buffer, result.ptr);
        return;
    }
    // Without a format argument to_chars gives the shortest text that reads back as the same
    // double, such as 0.1, whatever the locale.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

// Recurses once per nesting level. On false, out keeps the part already written, so the caller has
// to discard it.
bool writeValue(std::string& out, const AIToolValue& value) {
    if (auto text = value.stringValue()) {
        appendJSONString(out, *text);
    } else if (auto number = value.numberValue()) {
        if (!std::isfinite(*number)) return false;
        writeNumber(out, *number);
    } else if (auto flag = value.boolValue()) {
        out += *flag ? "true" : "false";
    } else if (auto elements = value.arrayValue()) {
        out += '[';
        bool first = true;
        for (const auto& element : *elements) {
            if (!first) out += ',';
            first = false;
            if (!writeValue(out, element)) return false;
        }
        out += ']';
    } else if (auto members = value.objectValue()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : *members) {
            if (!first) out += ',';
            first = false;
            appendJSONString(out, key);
            out += ':';
            if (!writeValue(out, member)) return false;
        }
        out += '}';
    } else {
        out += "null";
    }
    return true;
}

// Builds values straight from the parser's events, with an explicit stack and a depth limit.
class ValueBuilder final : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool null() override { return add(AIToolValue::null()); }
    bool boolean(bool value) override { return add(AIToolValue::boolean(value)); }
    bool number_integer(number_integer_t value) override {
        // Numbers have a single representation, double, so an integer beyond 2^53 may be rounded:
        // 9007199254740993 becomes 9007199254740992.
        return add(AIToolValue::number(double(value)));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return add(AIToolValue::number(double(value)));
    }
    bool number_float(number_float_t value, const string_t&) override {
        return add(AIToolValue::number(value));
    }
    bool string(string_t& value) override { return add(AIToolValue::string(std::move(value))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& value) override {
        // Held until the value that follows arrives: add stores a scalar under it, while open puts
        // it aside for a container.
        pendingKey_ = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    // Returning false ends the parse, and sax_parse then reports false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    // Stays empty until the outermost value is complete.
    std::optional<AIToolValue> result;

  private:
    struct Open {
        bool isObject;
        AIToolValue::Array elements;
        AIToolValue::Object members;
        std::string key;  // the key this container will be stored under in its parent
    };

    bool add(AIToolValue value) {
        // With no container open, this is the top-level value.
        if (stack_.empty()) {
            result = std::move(value);
            return true;
        }
        auto& top = stack_.back();
        // A repeated key overwrites the earlier member: {"a":1,"a":2} yields a single "a" holding
        // 2.
        if (top.isObject)
            top.members.insert_or_assign(std::move(pendingKey_), std::move(value));
        else
            top.elements.push_back(std::move(value));
        return true;
    }

    bool open(bool isObject) {
        // The 512th nested container still opens; the 513th returns false and so stops the parse.
        if (stack_.size() >= AIToolValue::maximumParseDepth) return false;
        // The key is saved here because keys inside the new container will overwrite pendingKey_.
        // For a container within an array the saved text has no meaning, and add ignores it.
        stack_.push_back(Open{isObject, {}, {}, std::move(pendingKey_)});
        return true;
    }

    bool close() {
        Open top = std::move(stack_.back());
        stack_.pop_back();
        // Puts back the key this container belongs under. In {"a":{"b":1}} the inner "b" has
        // replaced "a", and closing the inner object restores "a". The pop has to come first, so
        // that add finds the parent on top of the stack.
        pendingKey_ = std::move(top.key);
        return add(top.isObject ? AIToolValue::object(std::move(top.members))
                                : AIToolValue::array(std::move(top.elements)));
    }

    std::vector<Open> stack_;
    std::string pendingKey_;
};

}  // namespace

std::string AIToolValue::jsonText() const {
    std::string out;
    // Drops the partial text: [1,NaN] gives "null", not "[1,".
    if (!writeValue(out, *this)) return "null";
    return out;
}

AIToolValue AIToolValue::parseJSON(std::string_view text) {
    if (text.size() > maximumParseBytes) throw AIError::invalidOutput();
    ValueBuilder builder;
    bool parsed = false;
    // Library exceptions end in the same invalid-output error as a rejected text, so callers
    // handle one kind of failure.
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception&) {
        parsed = false;
    }
    if (!parsed || !builder.result) throw AIError::invalidOutput();
    return std::move(*builder.result);
}

// The bare text is tried first, so an answer that is already JSON is never altered. A failure of
// the second attempt reaches the caller.
AIToolValue AIToolValue::parseModelJSON(std::string_view text) {
    std::string_view trimmed = trimWhitespaceAndNewlines(text);
    try {
        return parseJSON(trimmed);
    } catch (const AIError&) {
    }
    constexpr std::string_view fence = "```";
    // Six characters are the least that hold two separate fences; in a shorter run of backticks
    // the opening and closing fence would overlap and the size below would underflow.
    if (trimmed.size() > 5 && trimmed.starts_with(fence) && trimmed.ends_with(fence)) {
        std::string_view inner = trimmed.substr(3, trimmed.size() - 6);
        // Only the exact lowercase tag is removed. "```json {} ```" leaves " {} ", which is
        // trimmed to "{}" and parsed.
        if (inner.starts_with("json")) inner.remove_prefix(4);
        return parseJSON(trimWhitespaceAndNewlines(inner));
    }
    throw AIError::invalidOutput();
}

}  // namespace VarekAICore
