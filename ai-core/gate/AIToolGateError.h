/*
 * Gives the gate's failures one exception type whose identity is its text code. Equality and the
 * hash both read that code, so two errors made separately from the same text match each other and
 * the named constants. The description is built at construction, which lets what() return text
 * without allocating.
 */
#pragma once

#include <string>

#include "common/CaseFailure.h"

namespace VarekAICore {

// The one error the tool gate throws: a code, compared by its text. Any text makes an error.
class AIToolGateError final : public OmbryCommon::CaseFailure<std::string> {
  public:
    // Reads the code back through failureCase() because rawValue has already been moved from.
    // "stale-turn" gives "AIToolGateError(stale-turn)".
    explicit AIToolGateError(std::string rawValue)
        : CaseFailure(std::move(rawValue)),
          description_("AIToolGateError(" + failureCase() + ")") {}

    std::string rawValue() const { return failureCase(); }
    // "AIToolGateError(" + the code + ")".
    const std::string& description() const { return description_; }
    // The pointer is valid only while this error lives and is not assigned to.
    const char* what() const noexcept override { return description_.c_str(); }
    friend bool operator==(const AIToolGateError& a, const AIToolGateError& b) {
        return a.failureCase() == b.failureCase();
    }

    static const AIToolGateError unknownTool, invalidArguments, staleTurn, callBudgetExceeded,
        unknownProposal, invalidReceipt, proposalExpired, toolFailed, policyChanged, cancelled,
        dataClassNotPermitted, previewRequired;

  private:
    // The sentence, made once from the code.
    std::string description_;
};

// Defined outside the class because a static member of the class's own type needs that type
// complete; inline lets every including source share one object.
inline const AIToolGateError AIToolGateError::unknownTool{"unknown-tool"};
inline const AIToolGateError AIToolGateError::invalidArguments{"invalid-arguments"};
inline const AIToolGateError AIToolGateError::staleTurn{"stale-turn"};
inline const AIToolGateError AIToolGateError::callBudgetExceeded{"call-budget-exceeded"};
inline const AIToolGateError AIToolGateError::unknownProposal{"unknown-proposal"};
inline const AIToolGateError AIToolGateError::invalidReceipt{"invalid-receipt"};
inline const AIToolGateError AIToolGateError::proposalExpired{"proposal-expired"};
inline const AIToolGateError AIToolGateError::toolFailed{"tool-failed"};
inline const AIToolGateError AIToolGateError::policyChanged{"policy-changed"};
inline const AIToolGateError AIToolGateError::cancelled{"cancelled"};
inline const AIToolGateError AIToolGateError::dataClassNotPermitted{"data-class-not-permitted"};
inline const AIToolGateError AIToolGateError::previewRequired{"preview-required"};

}  // namespace VarekAICore

template <>
struct std::hash<VarekAICore::AIToolGateError> {
    std::size_t operator()(const VarekAICore::AIToolGateError& error) const noexcept {
        return std::hash<std::string>()(error.rawValue());
    }
};
