// Agent socket responses and their JSON form.
#include "OmbryLibrary/agent/AgentSocketResponse.h"

#include "OmbryLibrary/agent/AgentRecordJSON.h"

namespace OmbryLibrary {

using namespace AgentRecordJSON;

// Fills the fields by position: ok, output, error, result. Only the error is set beside the false
// ok.
AgentSocketResponse AgentSocketResponse::failure(std::string error) {
    return {false, std::nullopt, std::move(error), std::nullopt};
}

std::optional<AgentSocketResponse> AgentSocketResponse::read(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto ok = object.find("ok");
    // Only a JSON Boolean will do; 1 or "true" rejects the response.
    if (ok == object.end() || !ok->is_boolean()) return std::nullopt;
    AgentSocketResponse response;
    response.ok = ok->get<bool>();
    // The members are not checked against each other, so a response with ok true and an error
    // reads as it stands.
    if (!readOptionalString(object, "output", response.output) ||
        !readOptionalString(object, "error", response.error))
        return std::nullopt;
    const auto result = object.find("result");
    if (result != object.end() && !result->is_null()) {
        response.result = JSONValue::read(*result);
        // A result that is there but cannot be converted fails the whole response, so it is never
        // mistaken for an absent one.
        if (!response.result) return std::nullopt;
    }
    return response;
}

Json AgentSocketResponse::json() const {
    Json object = {{"ok", ok}};
    writeOptionalString(object, "output", output);
    writeOptionalString(object, "error", error);
    if (result) object["result"] = result->json();
    return object;
}

}  // namespace OmbryLibrary
