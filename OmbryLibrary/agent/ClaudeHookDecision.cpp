// Writing the permission answer.
#include "OmbryLibrary/agent/ClaudeHookDecision.h"

#include "OmbryLibrary/agent/StrictJSONObject.h"

namespace OmbryLibrary {

std::string ClaudeHookDecision::permissionRequestJSON(bool allow, std::string_view message) {
    // nlohmann's objects keep their keys sorted, as the answer requires.
    const nlohmann::json answer = {
        {"hookSpecificOutput",
         {{"decision", {{"behavior", allow ? "allow" : "deny"}, {"message", std::string(message)}}},
          {"hookEventName", "PermissionRequest"}}}};
    return StrictJSONObject::writeCompact(answer, StrictJSONObject::SlashEscape::escape)
        .value_or("");
}

}  // namespace OmbryLibrary
