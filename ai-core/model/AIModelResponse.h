#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ai-core/base/StringRecord.h"
#include "ai-core/model/AIMessage.h"
#include "ai-core/tools/AIToolCall.h"

namespace VarekAICore {

// Token counts a model reports; an absent count was not reported.
struct AITokenUsage {
    std::optional<std::int64_t> inputTokens;
    std::optional<std::int64_t> outputTokens;
    std::optional<std::int64_t> cachedInputTokens;
    std::optional<std::int64_t> reasoningTokens;
    bool operator==(const AITokenUsage&) const = default;
};

// Why a model stopped; any text is a finish reason.
struct AIFinishReason : StringRecord<AIFinishReason> {
    using StringRecord::StringRecord;
    static const AIFinishReason stop, length, toolCalls, contentFilter;
};

inline const AIFinishReason AIFinishReason::stop{"stop"};
inline const AIFinishReason AIFinishReason::length{"length"};
inline const AIFinishReason AIFinishReason::toolCalls{"tool-calls"};
inline const AIFinishReason AIFinishReason::contentFilter{"content-filter"};

// A model's answer.
struct AIModelResponse {
    std::string text;
    std::optional<AITokenUsage> usage;
    std::optional<std::string> modelVersion;
    std::vector<AIToolCall> toolCalls;
    std::optional<AIFinishReason> finishReason;
    // For every tool call the model ran in its own session: the assistant message with the call,
    // then the tool message with its result, in the order the calls ran.
    std::vector<AIMessage> inSessionToolMessages;
    std::optional<bool> sessionWasReused;

    bool operator==(const AIModelResponse&) const = default;
    // A finish reason of exactly "length": the answer was cut off.
    bool isTruncated() const { return finishReason && finishReason->rawValue == "length"; }
};

// JSON of the token usage: the four counts as integers, absent ones left out; on reading each
// may be missing or null and unknown keys are ignored.
void to_json(nlohmann::ordered_json& json, const AITokenUsage& usage);
void from_json(const nlohmann::json& json, AITokenUsage& usage);

}  // namespace VarekAICore
