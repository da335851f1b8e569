/*
 * Converts a read request to and from its one-member object, leaving the JSON itself to
 * StrictJSONObject.
 */
#include "OmbryLibrary/agent/TerminalMCPRequest.h"

#include "OmbryLibrary/agent/StrictJSONObject.h"

namespace OmbryLibrary {

std::optional<std::string> TerminalMCPRequest::json() const {
    return StrictJSONObject::write({{"token", token}});
}

std::optional<TerminalMCPRequest> TerminalMCPRequest::decode(std::string_view json) {
    auto members = StrictJSONObject::read(json);
    // The name is tested too, because one member of another name would make at() throw.
    if (!members || members->size() != 1 || !members->contains("token")) return std::nullopt;
    return TerminalMCPRequest{std::move(members->at("token"))};
}

}  // namespace OmbryLibrary
