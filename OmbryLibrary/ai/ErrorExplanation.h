// The validated answer of Explain Error: cause and fix trimmed, and a proposed next command kept
// only when it is one short line without control characters and without a sign of malware.
//
// Invariants: risk is present exactly when command is; a kept command is trimmed, not empty, at
// most maxCommandCharacters characters, holds no line break and no C0, DEL or C1 control
// character (a proposal reaches the shell's line editor), and the paste-risk rules find none of
// the kinds that rank before privileges in it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/safety/RiskAssessment.h"

namespace OmbryLibrary {

struct ErrorExplanation {
    static constexpr std::size_t maxCommandCharacters = 500;

    std::string cause;
    std::string fix;
    std::optional<std::string> command;
    std::optional<RiskAssessment> risk;

    ErrorExplanation(std::string_view cause, std::string_view fix,
                     std::optional<std::string_view> command);

    // Whether a proposed command (already trimmed) may be offered for insertion.
    static bool acceptsCommand(std::string_view command);

    friend bool operator==(const ErrorExplanation&, const ErrorExplanation&) = default;
};

}  // namespace OmbryLibrary
