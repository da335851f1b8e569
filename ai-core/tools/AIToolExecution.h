#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai-core/identifiers/AIIdentifiers.h"

namespace VarekAICore {

class AIToolGate;

// One turn of a tool-using conversation; numbered process-wide from 1 (AITurnCounter).
struct AITurnID {
    std::uint64_t value = 0;
    bool operator==(const AITurnID&) const = default;
    auto operator<=>(const AITurnID&) const = default;
    // "turn-" and the number.
    std::string description() const { return "turn-" + std::to_string(value); }
};

// The texts and citation identifiers the read-only tools of one turn returned, which output
// validators check answers against.
struct AITurnEvidence {
    std::vector<std::string> texts;
    std::set<std::string> citationIDs;
    bool operator==(const AITurnEvidence&) const = default;
};

// The context through which a model backend runs, inside its own session, the tool calls it
// makes: each goes through this gate, for this turn, under these permitted data classes.
struct AIToolExecution {
    std::shared_ptr<AIToolGate> gate;
    AITurnID turn;
    std::set<AIDataClass> permittedDataClasses;
};

}  // namespace VarekAICore

template <>
struct std::hash<VarekAICore::AITurnID> {
    std::size_t operator()(const VarekAICore::AITurnID& turn) const noexcept {
        return std::hash<std::uint64_t>()(turn.value);
    }
};
