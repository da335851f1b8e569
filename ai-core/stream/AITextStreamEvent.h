#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai-core/base/StringRecord.h"
#include "ai-core/model/AIModelResponse.h"
#include "ai-core/tools/AIToolCall.h"

namespace VarekAICore {

// One event of a text stream: a piece of text, a batch of tool calls or the final response.
// Every test of a kind compares raw values; other kinds pass through streams unchanged.
struct AITextStreamEvent {
    struct Kind : StringRecord<Kind> {
        using StringRecord::StringRecord;
        static const Kind delta, toolCalls, completed;
    };

    Kind kind;
    std::optional<std::string> text;
    std::vector<AIToolCall> calls;
    std::optional<AIModelResponse> response;

    bool operator==(const AITextStreamEvent&) const = default;

    static AITextStreamEvent delta(std::string text) {
        return {Kind::delta, std::move(text), {}, std::nullopt};
    }
    static AITextStreamEvent toolCalls(std::vector<AIToolCall> calls) {
        return {Kind::toolCalls, std::nullopt, std::move(calls), std::nullopt};
    }
    static AITextStreamEvent completed(std::optional<AIModelResponse> response) {
        return {Kind::completed, std::nullopt, {}, std::move(response)};
    }

    std::optional<std::string> deltaText() const {
        return kind == Kind::delta ? text : std::nullopt;
    }
    std::optional<std::vector<AIToolCall>> toolCallsPayload() const {
        return kind == Kind::toolCalls ? std::optional(calls) : std::nullopt;
    }
    const AIModelResponse* completedResponse() const {
        return kind == Kind::completed && response ? &*response : nullptr;
    }
};

inline const AITextStreamEvent::Kind AITextStreamEvent::Kind::delta{"delta"};
inline const AITextStreamEvent::Kind AITextStreamEvent::Kind::toolCalls{"tool-calls"};
inline const AITextStreamEvent::Kind AITextStreamEvent::Kind::completed{"completed"};

}  // namespace VarekAICore
