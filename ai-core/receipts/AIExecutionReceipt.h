#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ai-core/base/UUID.h"
#include "ai-core/errors/AIError.h"
#include "ai-core/identifiers/AIIdentifiers.h"
#include "ai-core/model/AIModelResponse.h"
#include "platform/async/Clock.h"

namespace VarekAICore {

// How a run ended: "generated", or the code of the AIError that ended it.
struct AIExecutionOutcome {
    std::string code;

    static AIExecutionOutcome generated() { return {"generated"}; }
    // The error's kind, or the kind, "." and its first detail (unavailability, provider category,
    // validator code).
    static AIExecutionOutcome from(const AIError& error) { return {error.code()}; }

    bool succeeded() const { return code == "generated"; }
    const std::string& description() const { return code; }
    bool operator==(const AIExecutionOutcome&) const = default;
};

// Taken once when a run begins: the wall-clock date and the continuous-clock instant every
// elapsed time of the run is measured from.
struct AIExecutionStart {
    std::chrono::system_clock::time_point date;
    OmbryAsync::Instant instant;
};

// Whole milliseconds of a span, rounded to the nearest with halves away from zero.
std::int64_t roundedMilliseconds(OmbryAsync::Duration span);

// The record of one run. It never holds prompt text, messages or model output.
struct AIExecutionReceipt {
    UUID id;
    AIFeatureID feature;
    AIProviderID provider;
    AITier tier;
    std::optional<std::string> modelVersion;
    std::chrono::system_clock::time_point startedAt;
    std::int64_t latencyMilliseconds = 0;
    std::optional<bool> latencyIsMonotonic;
    std::optional<bool> sessionWasReused;
    std::optional<std::int64_t> firstDeltaMilliseconds;
    std::optional<AITokenUsage> usage;
    AIExecutionOutcome outcome;
    bool streamed = false;
    std::optional<std::vector<UUID>> modelRoundReceiptIDs;

    bool operator==(const AIExecutionReceipt&) const = default;
    bool succeeded() const { return outcome.succeeded(); }
};

// JSON: the fourteen keys in field order, absent optional fields left out. Reading requires "id",
// "feature", "provider", "tier", "startedAt", "latencyMilliseconds", "outcome" and "streamed",
// takes the optional keys missing or null, and ignores unknown keys.
void to_json(nlohmann::ordered_json& json, const AIExecutionReceipt& receipt);
void from_json(const nlohmann::json& json, AIExecutionReceipt& receipt);

}  // namespace VarekAICore
