// Agent socket requests and their JSON form.
#include "OmbryLibrary/agent/AgentSocketRequest.h"

#include <limits>

#include "OmbryLibrary/agent/AgentRecordJSON.h"

namespace OmbryLibrary {

using namespace AgentRecordJSON;

// The values are matched to the fields by position, so this list must follow their declaration
// order. payload and capability have the same type, and swapping them would still compile.
AgentSocketRequest AgentSocketRequest::make(std::string token, std::optional<std::string> pane,
                                            std::string method, std::optional<std::string> payload,
                                            std::optional<std::string> capability,
                                            std::optional<JSONValue::Object> arguments) {
    return {currentVersion,     std::move(token),      std::move(pane),     std::move(method),
            std::move(payload), std::move(capability), std::move(arguments)};
}

std::optional<AgentSocketRequest> AgentSocketRequest::read(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto version = object.find("v");
    if (version == object.end() || !version->is_number_integer()) return std::nullopt;
    // Refuses a version that does not fit std::int64_t, which the conversion below would otherwise
    // wrap to a negative number.
    if (version->is_number_unsigned() &&
        version->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    const auto token = requiredString(object, "token");
    const auto method = requiredString(object, "method");
    if (!token || !method) return std::nullopt;
    AgentSocketRequest request;
    // Any version that fits is kept as it came, so a request with "v" 7 reads successfully and the
    // caller can see which version was asked for.
    request.v = version->get<std::int64_t>();
    request.token = *token;
    request.method = *method;
    if (!readOptionalString(object, "pane", request.pane) ||
        !readOptionalString(object, "payload", request.payload) ||
        !readOptionalString(object, "capability", request.capability))
        return std::nullopt;
    // Missing and null arguments both leave the field absent.
    const auto arguments = object.find("arguments");
    if (arguments != object.end() && !arguments->is_null()) {
        // JSONValue also represents values that are not objects, so this check must come before
        // the conversion: the dereference of object() below relies on it.
        if (!arguments->is_object()) return std::nullopt;
        const auto read = JSONValue::read(*arguments);
        if (!read) return std::nullopt;
        request.arguments = *read->object();
    }
    return request;
}

Json AgentSocketRequest::json() const {
    Json object = {{"v", v}, {"token", token}, {"method", method}};
    writeOptionalString(object, "pane", pane);
    writeOptionalString(object, "payload", payload);
    writeOptionalString(object, "capability", capability);
    // Present but empty arguments still write their member, which keeps them distinct from absent
    // ones.
    if (arguments) object["arguments"] = JSONValue(*arguments).json();
    return object;
}

}  // namespace OmbryLibrary
