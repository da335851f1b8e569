// The record form of a read request: the JSON object with the single member "token".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct TerminalMCPRequest {
    std::string token;

    bool operator==(const TerminalMCPRequest&) const = default;

    // The compact JSON object; none when the token is not valid UTF-8.
    std::optional<std::string> json() const;
    // The request of an object whose only member is the string "token"; none otherwise.
    static std::optional<TerminalMCPRequest> decode(std::string_view json);
};

}  // namespace OmbryLibrary
