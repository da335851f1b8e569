// What carries out a session's work: the local runtime or, in tests, a script.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/Async.h"
#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationOptions.h"
#include "platform/foundation_models/GenerationSchema.h"
#include "platform/foundation_models/LanguageModelErrors.h"
#include "platform/foundation_models/ModelAvailability.h"
#include "platform/foundation_models/Tool.h"
#include "platform/foundation_models/Transcript.h"

namespace OmbryFoundationModels {

struct LanguageModelRequest {
    std::optional<std::string> instructions;
    std::vector<std::shared_ptr<Tool>> tools;
    Transcript history;  // earlier turns of the session
    std::string prompt;
    std::optional<GenerationSchema> schema;
    GenerationOptions options;
    // Streaming only: called with each cumulative snapshot of the answer text (the whole answer
    // so far) and the usage so far, before the reply completes.
    std::function<void(std::string_view snapshot, const TokenUsage& usage)> onSnapshot;
};

struct LanguageModelReply {
    std::string content;  // the answer; JSON text under a schema
    TokenUsage usage;
    std::vector<TranscriptEntry> entries;  // this turn's tool calls, outputs and answer
};

class LanguageModelBackend {
  public:
    virtual ~LanguageModelBackend() = default;
    virtual ModelAvailability availability() = 0;
    // The language code of a locale ("en", "fr").
    virtual bool supportsLanguage(std::string_view languageCode) const = 0;
    virtual std::optional<std::int64_t> contextSize() const = 0;
    // Throws the layer's errors (LanguageModelErrors.h), OmbryAsync::CancellationError, or what a
    // tool threw wrapped in ToolCallError.
    virtual OmbryAsync::Awaitable<LanguageModelReply> respond(LanguageModelRequest request) = 0;
    virtual OmbryAsync::Awaitable<std::int64_t> tokenCount(std::string text) = 0;
    // Starts loading what a session with these instructions needs; returns at once, never fails.
    virtual void prewarm(const std::optional<std::string>& /*instructions*/,
                         const std::optional<std::string>& /*promptPrefix*/) {}
};

}  // namespace OmbryFoundationModels
