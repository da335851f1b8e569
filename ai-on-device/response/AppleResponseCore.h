// Runs one prepared turn on a platform session: a single answer, or a stream of deltas computed
// from the platform's cumulative snapshots. Tool calls that the session's bridged tools handed
// back end the turn with finish reason "tool-calls"; every failure leaves as an AIError.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/model/AIModelResponse.h"
#include "ai-core/stream/AITextStream.h"
#include "ai-on-device/response/ReasoningOption.h"
#include "ai-on-device/tools/ToolCallInterceptor.h"
#include "platform/async/Async.h"
#include "platform/foundation_models/LanguageModelSession.h"

namespace VarekAIFoundationModels {

struct AppleResponseTurn {
    std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session;
    std::string prompt;
    // Read for its response format, temperature and maximum of response tokens only.
    VarekAICore::AIGenerationRequest request;
    std::shared_ptr<ToolCallInterceptor> interceptor;
    ReasoningOption reasoning;
};

// One answer; under a response format, the answer's JSON text.
OmbryAsync::Awaitable<VarekAICore::AIModelResponse> runResponse(AppleResponseTurn turn);

// Yields "delta" and "tool-calls" events and returns the final response; never yields
// "completed" (the calling model does). A structured answer is not streamed: it comes as one
// delta. After a snapshot that does not continue the text sent so far, no more deltas come and
// the final text is the last snapshot's.
OmbryAsync::Awaitable<VarekAICore::AIModelResponse> runStreamedResponse(
    AppleResponseTurn turn, VarekAICore::AITextStreamContinuation continuation);

// The response of this turn's intercepted tool calls, with the partial text and usage; otherwise
// throws the error as an AIError (cancelled when the task is cancelled, whatever the error).
OmbryAsync::Awaitable<VarekAICore::AIModelResponse> handleResponseError(
    std::exception_ptr failure, ToolCallInterceptor& interceptor, std::string partialText,
    std::optional<VarekAICore::AITokenUsage> partialUsage);

}  // namespace VarekAIFoundationModels
