// The broker's one response line: the shared text of a read, one of the broker's error
// sentences, or the note that a proposal was queued for review. Absent fields are left out of
// the JSON, never written as null.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct TerminalMCPResponse {
    std::optional<std::string> text;
    std::optional<std::string> error;
    std::optional<bool> queued;

    bool operator==(const TerminalMCPResponse&) const = default;

    // The three shapes the broker and its handlers use.
    static TerminalMCPResponse withText(std::string text) { return {std::move(text), {}, {}}; }
    static TerminalMCPResponse withError(std::string error) { return {{}, std::move(error), {}}; }
    static TerminalMCPResponse queuedForReview() { return {{}, {}, true}; }

    // The compact JSON object; none when a string is not valid UTF-8.
    std::optional<std::string> json() const;
    // A response from its JSON object (each member may be absent); none for anything else.
    static std::optional<TerminalMCPResponse> decode(std::string_view json);
};

}  // namespace OmbryLibrary
