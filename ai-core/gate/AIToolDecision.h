#pragma once

#include <variant>

#include "ai-core/gate/AIActionProposal.h"

namespace VarekAICore {

// The gate's answer to one tool call: a read-only tool ran (the call and its output), or the
// call waits for a person's confirmation (the proposal) and has not run.
class AIToolDecision final {
  public:
    struct Executed {
        AIToolCall call;
        AIToolOutput output;
        bool operator==(const Executed&) const = default;
    };

    static AIToolDecision executed(AIToolCall call, AIToolOutput output) {
        return AIToolDecision(Executed{std::move(call), std::move(output)});
    }
    static AIToolDecision proposed(AIActionProposal proposal) {
        return AIToolDecision(std::move(proposal));
    }

    const Executed* execution() const { return std::get_if<Executed>(&value_); }
    const AIActionProposal* proposal() const { return std::get_if<AIActionProposal>(&value_); }
    bool operator==(const AIToolDecision&) const = default;

  private:
    explicit AIToolDecision(std::variant<Executed, AIActionProposal> value)
        : value_(std::move(value)) {}
    std::variant<Executed, AIActionProposal> value_;
};

}  // namespace VarekAICore
