// Reading, writing and comparing dynamically typed JSON values.
#include "OmbryLibrary/agent/JSONValue.h"

#include "OmbryLibrary/agent/StrictJSONObject.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// Equal bytes settle the answer at once, so composition is worked out only when the bytes differ.
// For example, "é" stored as U+00E9 and as "e" followed by U+0301 differ in bytes but compose to
// the same text, so they count as equal.
bool canonicallyEqual(const std::string& left, const std::string& right) {
    return left == right ||
           VarekAICore::canonicalComposition(left) == VarekAICore::canonicalComposition(right);
}

// An object's members keyed by the canonical composition of their keys.
std::map<std::string, const JSONValue*> canonicalMembers(const JSONValue::Object& object) {
    // The values are pointers into the object passed in, so the map must not outlive that object
    // or any change to its members.
    std::map<std::string, const JSONValue*> members;
    // When two keys compose to the same text, emplace keeps the first one met and ignores the
    // second, which leaves the map smaller than the object.
    for (const auto& [key, value] : object)
        members.emplace(VarekAICore::canonicalComposition(key), &value);
    return members;
}

bool objectsEqual(const JSONValue::Object& left, const JSONValue::Object& right) {
    if (left.size() != right.size()) return false;
    const auto leftMembers = canonicalMembers(left);
    const auto rightMembers = canonicalMembers(right);
    // Composed counts can differ although the raw sizes agree: an object holding "é" in both
    // spellings has 2 members but 1 composed key, while one holding "é" and "a" keeps 2. With
    // equal counts here, finding every left key on the right proves the key sets match, so no
    // reverse pass is needed.
    if (leftMembers.size() != rightMembers.size()) return false;
    for (const auto& [key, value] : leftMembers) {
        const auto found = rightMembers.find(key);
        if (found == rightMembers.end() || !(*value == *found->second)) return false;
    }
    return true;
}

}  // namespace

std::optional<JSONValue> JSONValue::read(const Json& value) {
    if (value.is_null()) return JSONValue(Null{});
    if (value.is_boolean()) return JSONValue(value.get<bool>());
    // This covers the library's signed, unsigned and floating kinds alike, so 3 and 3.0 read as
    // the same value.
    if (value.is_number()) return JSONValue(value.get<double>());
    if (value.is_string()) return JSONValue(value.get<std::string>());
    if (value.is_array()) {
        Array elements;
        elements.reserve(value.size());
        for (const Json& element : value) {
            auto read = JSONValue::read(element);
            // One unreadable element fails the whole array. Skipping it would shift the positions
            // of the elements after it.
            if (!read) return std::nullopt;
            elements.push_back(std::move(*read));
        }
        return JSONValue(std::move(elements));
    }
    if (value.is_object()) {
        Object members;
        for (const auto& [key, member] : value.items()) {
            auto read = JSONValue::read(member);
            if (!read) return std::nullopt;
            members.emplace(key, std::move(*read));
        }
        return JSONValue(std::move(members));
    }
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::parse(std::string_view text) {
    const auto document = StrictJSONObject::readDocument(text);
    if (!document) return std::nullopt;
    // A document that is JSON null gives a filled optional holding the null case, so callers must
    // test the optional itself to detect failure.
    return read(*document);
}

Json JSONValue::json() const {
    return std::visit(
        [](const auto& payload) -> Json {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, Null>) {
                return nullptr;
            } else if constexpr (std::is_same_v<Payload, Object>) {
                // Starting from an explicit object keeps an empty one as {}. A default Json is
                // null and would stay null if the loop added nothing. The array branch starts the
                // same way for the same reason.
                Json object = Json::object();
                for (const auto& [key, member] : payload) object[key] = member.json();
                return object;
            } else if constexpr (std::is_same_v<Payload, Array>) {
                Json array = Json::array();
                for (const JSONValue& element : payload) array.push_back(element.json());
                return array;
            } else {
                // Strings, doubles and Booleans convert directly. A number that was read from the
                // integer 3 goes back as a floating 3.0.
                return payload;
            }
        },
        storage_);
}

std::optional<std::string> JSONValue::text() const {
    return StrictJSONObject::writeCompact(json());
}

const JSONValue* JSONValue::member(std::string_view key) const {
    const Object* members = object();
    if (!members) return nullptr;
    // The lookup compares key bytes, unlike operator==, so a key in decomposed spelling does not
    // find a member stored in composed spelling.
    const auto found = members->find(std::string(key));
    return found == members->end() ? nullptr : &found->second;
}

bool operator==(const JSONValue& left, const JSONValue& right) {
    // Matching indexes are what make the dereferences of the right side below valid: once the left
    // getter gives a pointer, the right one does too.
    if (left.storage_.index() != right.storage_.index()) return false;
    if (const auto* text = left.string()) return canonicallyEqual(*text, *right.string());
    if (const auto* number = left.number()) return *number == *right.number();
    if (const auto* truth = left.boolean()) return *truth == *right.boolean();
    if (const auto* members = left.object()) return objectsEqual(*members, *right.object());
    if (const auto* elements = left.array()) return *elements == *right.array();
    return true;  // both null
}

}  // namespace OmbryLibrary
