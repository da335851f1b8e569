// The record of a session's conversation: instructions, prompts, answers, the tool calls a model
// made and the tools' outputs, in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OmbryFoundationModels {

struct TranscriptToolCall {
    std::string id;
    std::string toolName;
    std::string argumentsJSON;  // one JSON object
    bool operator==(const TranscriptToolCall&) const = default;
};

// A tool as an instructions entry lists it for the model.
struct TranscriptToolDefinition {
    std::string name;
    std::string description;
    bool operator==(const TranscriptToolDefinition&) const = default;
};

struct TranscriptEntry {
    enum class Kind { instructions, prompt, response, toolCalls, toolOutput };
    Kind kind = Kind::prompt;
    std::string text;                           // all but toolCalls
    std::vector<TranscriptToolCall> toolCalls;  // toolCalls only
    std::string toolCallID;                     // toolOutput only
    std::string toolName;                       // toolOutput only
    // Identifiers a caller gives the entry and its text segment; empty when it gives none. An
    // instructions entry without a segment holds no instructions text.
    std::string id;
    std::optional<std::string> segmentID;
    std::vector<TranscriptToolDefinition> toolDefinitions;  // instructions only
    bool operator==(const TranscriptEntry&) const = default;

    static TranscriptEntry of(Kind kind, std::string text) {
        return {kind, std::move(text), {}, {}, {}, {}, {}, {}};
    }
    static TranscriptEntry toolOutput(std::string toolCallID, std::string toolName,
                                      std::string text) {
        TranscriptEntry entry = of(Kind::toolOutput, std::move(text));
        entry.toolCallID = std::move(toolCallID);
        entry.toolName = std::move(toolName);
        return entry;
    }
};

struct Transcript {
    std::vector<TranscriptEntry> entries;
    bool operator==(const Transcript&) const = default;
};

// Tokens a response used.
struct TokenUsage {
    struct Input {
        std::int64_t totalTokenCount = 0;
        std::int64_t cachedTokenCount = 0;
        bool operator==(const Input&) const = default;
    };
    struct Output {
        std::int64_t totalTokenCount = 0;
        std::int64_t reasoningTokenCount = 0;
        bool operator==(const Output&) const = default;
    };
    Input input;
    Output output;
    bool operator==(const TokenUsage&) const = default;
};

}  // namespace OmbryFoundationModels
