#pragma once

#include <memory>

#include "ai-core/model/AITextModel.h"

namespace VarekAICore {

// The shape every wrapping model shares: it holds a base model and forwards what sends no text
// (descriptor, capabilities, streaming mode, availability, context size, closing a conversation)
// unchanged; a subclass checks or rewrites what reaches the base (generate, stream, prewarm).
// Wrappers stack in any order, since each is itself a text model.
class AIWrappingModel : public AITextModel {
  public:
    explicit AIWrappingModel(std::shared_ptr<AITextModel> base) : base_(std::move(base)) {}

    const std::shared_ptr<AITextModel>& base() const { return base_; }

    AIProviderDescriptor descriptor() const override { return base_->descriptor(); }
    AIModelCapabilities capabilities() const override { return base_->capabilities(); }
    bool streamsIncrementally() const override { return base_->streamsIncrementally(); }
    OmbryAsync::Awaitable<AIAvailability> availability(icu::Locale locale) override {
        return base_->availability(std::move(locale));
    }
    OmbryAsync::Awaitable<std::optional<std::int64_t>> contextSize() override {
        return base_->contextSize();
    }
    OmbryAsync::Awaitable<void> closeConversation(
        std::optional<std::string> conversationID) override {
        return base_->closeConversation(std::move(conversationID));
    }

  private:
    std::shared_ptr<AITextModel> base_;
};

}  // namespace VarekAICore
