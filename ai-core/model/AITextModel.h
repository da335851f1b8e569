#pragma once

#include <unicode/locid.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ai-core/errors/AIError.h"
#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/model/AIModelCapabilities.h"
#include "ai-core/model/AIModelResponse.h"
#include "ai-core/model/AIProviderDescriptor.h"
#include "ai-core/stream/AITextStream.h"
#include "platform/async/Async.h"

namespace VarekAICore {

// The interface of every text model. Models are shared (std::shared_ptr) and called from several
// tasks at once; an implementation that keeps mutable state guards it itself. Only generate fails
// directly (with AIError values); stream reports failures as the end of its stream.
class AITextModel : public std::enable_shared_from_this<AITextModel> {
  public:
    virtual ~AITextModel() = default;

    virtual AIProviderDescriptor descriptor() const = 0;
    // Default: the descriptor's provider and model, nothing else known.
    virtual AIModelCapabilities capabilities() const { return AIModelCapabilities(descriptor()); }
    // True when stream delivers the answer in pieces while it is produced.
    virtual bool streamsIncrementally() const = 0;
    // Whether the model can answer now, for requests in this locale. Never fails.
    virtual OmbryAsync::Awaitable<AIAvailability> availability(icu::Locale locale) = 0;
    // The context window in tokens; default absent. Never fails.
    virtual OmbryAsync::Awaitable<std::optional<std::int64_t>> contextSize();
    virtual OmbryAsync::Awaitable<AIModelResponse> generate(AIGenerationRequest request) = 0;
    // Default: generate in the stream's producer, then a "tool-calls" event when there are calls,
    // one "delta" with the whole text and one "completed".
    virtual AITextStream stream(AIGenerationRequest request);
    // Releases what the model keeps for a conversation; default nothing. Never fails.
    virtual OmbryAsync::Awaitable<void> closeConversation(
        std::optional<std::string> conversationID);
    // Prepares the model for a coming request; default nothing. Never fails.
    virtual OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions,
                                                icu::Locale locale);
    // Prepares for a request in a conversation; default: the unkeyed prewarm.
    virtual OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions,
                                                icu::Locale locale,
                                                std::optional<std::string> conversationID);

  protected:
    // The stream made from one generate call, as the default stream makes it.
    AITextStream streamFromGenerate(AIGenerationRequest request);
};

}  // namespace VarekAICore
