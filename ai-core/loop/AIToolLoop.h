#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/base/StringRecord.h"
#include "ai-core/gate/AIToolGate.h"
#include "ai-core/loop/AIToolLoopResult.h"
#include "ai-core/runner/AIRunner.h"
#include "platform/async/Async.h"

namespace VarekAICore {

// Runs a request through the runner in rounds, handing every tool call of an answer to the gate
// and writing each outcome back as a "tool" message, until the model answers without tool
// calls, a call waits for a person, the model fails or the round limit is reached. Never fails:
// every failure ends as the final result's fallback. Starts no task and holds no lock.
namespace AIToolLoop {

// The contents of the tool messages the loop writes; exact texts.
inline constexpr std::string_view pendingText = "Pending the person's confirmation; not executed.";
inline constexpr std::string_view toolFailedText =
    "Tool execution failed; effects may already have occurred. The outcome is unconfirmed. Do not "
    "retry automatically.";
inline constexpr std::string_view declinedText = "The person declined; not executed.";
inline constexpr std::string_view unconfirmedText =
    "The tool outcome is unconfirmed; effects may have occurred. Do not retry automatically.";
// "Tool call refused (" + code + ")."
std::string refusalText(std::string_view code);

// The working state of one loop.
struct LoopState {
    AIGenerationRequest request;
    std::shared_ptr<AIToolGate> gate;
    AITurnID turn;
    std::vector<AIExecutionReceipt> receipts;
};

// A round limit below 1 counts as 1.
OmbryAsync::Awaitable<AIToolLoopResult> run(AIGenerationRequest request,
                                            std::shared_ptr<AIRunner> runner,
                                            std::shared_ptr<AIToolGate> gate,
                                            std::int64_t maxRounds);

// Shared with a streaming loop: the prologue (start taken first, a new gate turn, the gate's
// definitions and tool execution put in the request).
OmbryAsync::Awaitable<LoopState> begin(AIGenerationRequest request,
                                       std::shared_ptr<AIToolGate> gate);
// Writes the answer's assistant message, then each call's outcome in order; gives a result when
// calls wait for a person. A refusal of one call never stops the others.
OmbryAsync::Awaitable<std::optional<AIToolLoopResult>> toolStep(AIModelResponse answer,
                                                                AIGenerationResult result,
                                                                LoopState& state);
// The receipt of the loop as a whole, its round receipts' ids in order.
AIExecutionReceipt loopReceipt(const LoopState& state, const AIRunner& runner,
                               const AIExecutionStart& start, AIExecutionOutcome outcome,
                               bool streamed);

// How a streaming loop checks the answer. Only the exact "after-completion" selects releasing
// text as it arrives and validating the whole answer once at the end; every other value holds
// text back until a whole sentence has passed the validators.
struct StreamValidation : StringRecord<StreamValidation> {
    using StringRecord::StringRecord;
    static const StreamValidation perSentence, afterCompletion;
    bool isAfterCompletion() const { return rawValue == "after-completion"; }
};
inline const StreamValidation StreamValidation::perSentence{"per-sentence"};
inline const StreamValidation StreamValidation::afterCompletion{"after-completion"};

// The streaming loop: returns at once; the stream carries the released "delta" text, the model's
// "tool-calls" events as they come, and one "completed" event whose response text is all the
// released text of every round (joined without separator), or fails with an AIError.
// onReceipt gets the loop receipt once, before the stream ends; onLoopResult gets the result only
// when the loop stops for proposals awaiting a person, after onReceipt.
// With "after-completion", released text is provisional: it is validated only once the model
// has finished, so a consumer must drop what it has shown when the stream fails instead of
// completing. With "per-sentence", every released piece has passed the validators.
AITextStream stream(AIGenerationRequest request, std::shared_ptr<AIRunner> runner,
                    std::shared_ptr<AIToolGate> gate, std::int64_t maxRounds,
                    StreamValidation validation,
                    std::function<void(const AIExecutionReceipt&)> onReceipt = {},
                    std::function<void(const AIToolLoopResult&)> onLoopResult = {});

// Text received but not yet part of a complete sentence, with the byte offset of its last
// character (where segmentation resumes, so each piece of text is segmented about once).
struct PendingText {
    std::string text;
    std::size_t resumeAt = 0;
};

// Appends the text to the pending text and cuts off every complete sentence, in order: one ends
// right after a line feed character, or after ".", "!", "?", "…" or ";" followed by a whitespace
// character, which belongs to it. A terminator at the very end ends nothing yet.
std::vector<std::string> completeSentences(std::string_view text, PendingText& pending);

// Replaces the last "tool" message answering callID, or appends the message when none does.
std::vector<AIMessage> upsertToolMessage(AIMessage message, const std::string& callID,
                                         std::vector<AIMessage> messages);

}  // namespace AIToolLoop

}  // namespace VarekAICore
