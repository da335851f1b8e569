// The text a hook prints to answer a permission request with allow or deny: compact, keys
// sorted at every level, "/" written as "\/".
#pragma once

#include <string>
#include <string_view>

namespace OmbryLibrary {

struct ClaudeHookDecision {
    // The empty string when the message cannot be written (invalid UTF-8).
    static std::string permissionRequestJSON(bool allow, std::string_view message);
};

}  // namespace OmbryLibrary
