/*
 * Writes the present fields of a response as one JSON object and reads them back, returning
 * nothing for invalid UTF-8, malformed JSON or a member of the wrong type.
 */
#include "OmbryLibrary/agent/TerminalMCPResponse.h"

#include <nlohmann/json.hpp>

#include "OmbryLibrary/json/OptionalMember.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// A mistyped member throws instead of counting as absent, so decode refuses the whole object.
template <typename Value>
std::optional<Value> optionalMember(const Json& object, const char* key) {
    const Json* found = JSONMembers::member(object, key);
    if (!found) return std::nullopt;
    if constexpr (std::is_same_v<Value, bool>) {
        if (!found->is_boolean()) throw JSONMembers::WrongType{};
    } else {
        if (!found->is_string()) throw JSONMembers::WrongType{};
    }
    return found->get<Value>();
}

}  // namespace

std::optional<std::string> TerminalMCPResponse::json() const {
    Json object = Json::object();
    if (text) object["text"] = *text;
    if (error) object["error"] = *error;
    if (queued) object["queued"] = *queued;
    try {
        return object.dump();
    } catch (const Json::type_error&) {
        return std::nullopt;  // invalid UTF-8
    }
}

std::optional<TerminalMCPResponse> TerminalMCPResponse::decode(std::string_view json) {
    // With exceptions off, a syntax error gives a discarded value, which the is_object test
    // rejects along with arrays, strings and numbers.
    const Json object = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) return std::nullopt;
    try {
        // Other members are ignored, and an empty object decodes to a response with no field set.
        return TerminalMCPResponse{optionalMember<std::string>(object, "text"),
                                   optionalMember<std::string>(object, "error"),
                                   optionalMember<bool>(object, "queued")};
    } catch (const JSONMembers::WrongType&) {
        return std::nullopt;
    }
}

}  // namespace OmbryLibrary
