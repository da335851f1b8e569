#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ai-core/base/UUID.h"
#include "ai-core/tools/AIToolCall.h"
#include "ai-core/tools/AIToolExecution.h"

namespace VarekAICore {

// An action awaiting a person's confirmation; identified by id. Equality covers every field
// (the two expiry times as doubles).
struct AIActionProposal {
    UUID id;
    AITurnID turn;
    // The model's call as it came.
    AIToolCall call;
    // The tool's declared effect when the proposal was made.
    AIToolEffect effect;
    // The tool's declared data classes without "no-user-data".
    std::set<AIDataClass> dataClasses;
    // The person-facing preview.
    std::string preview;
    // When the proposal lapses by the wall clock, in seconds since 1970-01-01 00:00:00 UTC; only
    // carried (and authenticated).
    double expiresAt = 0;
    // When it lapses on the uptime clock, in seconds; this decides expiry.
    double expiresAtUptime = 0;

    bool operator==(const AIActionProposal&) const = default;
};

// Proof that a person confirmed a proposal: the HMAC-SHA-256 tag over it.
struct AIConfirmationReceipt {
    UUID proposalID;
    std::vector<std::uint8_t> tag;

    bool operator==(const AIConfirmationReceipt&) const = default;
};

}  // namespace VarekAICore
