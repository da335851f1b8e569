// Exact token counts from the on-device model; an empty text counts 0 without asking it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ai-core/budget/AITokenBudget.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace VarekAIFoundationModels {

class AppleOnDeviceTokenCounter final : public VarekAICore::AITokenCounter {
  public:
    // The system model of the use case, on the default backend.
    explicit AppleOnDeviceTokenCounter(OmbryFoundationModels::SystemLanguageModel::UseCase useCase);
    explicit AppleOnDeviceTokenCounter(
        std::shared_ptr<OmbryFoundationModels::SystemLanguageModel> model)
        : model_(std::move(model)) {}

    // The platform's count unchanged; its failure passes through unchanged.
    OmbryAsync::Awaitable<std::int64_t> count(std::string text) override;

  private:
    std::shared_ptr<OmbryFoundationModels::SystemLanguageModel> model_;
};

}  // namespace VarekAIFoundationModels
