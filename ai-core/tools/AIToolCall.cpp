/*
 * Converts tool values and tool calls to and from JSON and defines the named effects. The values
 * go through one recursive pair, encode and decode, which count nesting from 0 at the outermost
 * value and throw AIDecodingError once it passes the limit. The conversions for a call add the id
 * and name around that pair.
 */
#include "ai-core/tools/AIToolCall.h"

#include <cmath>

#include "ai-core/base/AIDecodingError.h"

namespace VarekAICore {

const AIToolEffect AIToolEffect::readOnly{"read-only"};
const AIToolEffect AIToolEffect::write{"write"};
const AIToolEffect AIToolEffect::destructive{"destructive"};
const AIToolEffect AIToolEffect::externalSend{"external-send"};
const AIToolEffect AIToolEffect::financial{"financial"};

const std::vector<AIToolEffect>& AIToolEffect::all() {
    static const std::vector<AIToolEffect> effects{readOnly, write, destructive, externalSend,
                                                   financial};
    return effects;
}

namespace {

nlohmann::json encode(const AIToolValue& value, std::size_t depth) {
    if (depth > AIToolValue::maximumParseDepth)
        throw AIDecodingError(AIDecodingError::Kind::dataCorrupted, "value nested too deeply");
    if (auto text = value.stringValue()) return *text;
    if (auto number = value.numberValue()) {
        // nlohmann::json would write NaN or infinity as null, so such a number is refused here and
        // not lost silently.
        if (!std::isfinite(*number))
            throw AIDecodingError(AIDecodingError::Kind::dataCorrupted, "number is not finite");
        return *number;
    }
    // Tests whether a flag is present, not its value, so false is written as false and does not
    // fall through to null.
    if (auto flag = value.boolValue()) return *flag;
    if (auto elements = value.arrayValue()) {
        // Starting from array() keeps an empty list as []; a default json would be null.
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : *elements) out.push_back(encode(element, depth + 1));
        return out;
    }
    if (auto members = value.objectValue()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, member] : *members) out[key] = encode(member, depth + 1);
        return out;
    }
    return nullptr;
}

AIToolValue decode(const nlohmann::json& json, std::size_t depth) {
    if (depth > AIToolValue::maximumParseDepth)
        throw AIDecodingError(AIDecodingError::Kind::dataCorrupted, "value nested too deeply");
    if (json.is_null()) return AIToolValue::null();
    if (json.is_boolean()) return AIToolValue::boolean(json.get<bool>());
    // Integers become doubles too, so those beyond 2^53 may be rounded: 9007199254740993 is read
    // as 9007199254740992.
    if (json.is_number()) return AIToolValue::number(json.get<double>());
    if (json.is_string()) return AIToolValue::string(json.get<std::string>());
    if (json.is_array()) {
        AIToolValue::Array elements;
        elements.reserve(json.size());
        for (const auto& element : json) elements.push_back(decode(element, depth + 1));
        return AIToolValue::array(std::move(elements));
    }
    if (json.is_object()) {
        AIToolValue::Object members;
        for (const auto& [key, member] : json.items())
            members.emplace(key, decode(member, depth + 1));
        return AIToolValue::object(std::move(members));
    }
    throw AIDecodingError(AIDecodingError::Kind::typeMismatch, "Expected to decode a JSON value.");
}

}  // namespace

void to_json(nlohmann::json& json, const AIToolValue& value) {
    json = encode(value, 0);
}

void from_json(const nlohmann::json& json, AIToolValue& value) {
    // Decoding finishes before the assignment, so value is unchanged when it throws.
    value = decode(json, 0);
}

void to_json(nlohmann::ordered_json& json, const AIToolCall& call) {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the text.
    json = nlohmann::ordered_json::object();
    json["id"] = call.id;
    json["name"] = call.name;
    json["arguments"] = encode(AIToolValue::object(call.arguments), 0);
}

void from_json(const nlohmann::ordered_json& ordered, AIToolCall& call) {
    from_json(nlohmann::json(ordered), call);
}

void from_json(const nlohmann::json& json, AIToolCall& call) {
    JSONRead::object(json, "AIToolCall");
    call.id = JSONRead::string(JSONRead::required(json, "id"));
    call.name = JSONRead::string(JSONRead::required(json, "name"));
    const auto& arguments = JSONRead::object(JSONRead::required(json, "arguments"), "Dictionary");
    AIToolValue decoded = decode(arguments, 0);
    // Decoding a JSON object gives an object value, so there is something to dereference even when
    // the object is empty.
    call.arguments = *decoded.objectValue();
}

}  // namespace VarekAICore
