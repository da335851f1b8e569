/*
 * Counts tokens by passing text to a shared system model, which the constructor here builds for a
 * use case on the backend of the default model.
 */
#include "ai-on-device/model/AppleOnDeviceTokenCounter.h"

namespace VarekAIFoundationModels {

AppleOnDeviceTokenCounter::AppleOnDeviceTokenCounter(
    OmbryFoundationModels::SystemLanguageModel::UseCase useCase)
    : model_(std::make_shared<OmbryFoundationModels::SystemLanguageModel>(
          OmbryFoundationModels::SystemLanguageModel::defaultModel()->backend(), useCase)) {}

OmbryAsync::Awaitable<std::int64_t> AppleOnDeviceTokenCounter::count(std::string text) {
    if (text.empty()) co_return 0;
    auto counting = model_->tokenCount(std::move(text));
    co_return co_await std::move(counting);
}

}  // namespace VarekAIFoundationModels
