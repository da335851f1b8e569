// The runtime's tiny generated model, loaded, for the tests that run a real model.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "platform/foundation_models/LocalLanguageModelBackend.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace VarekAIFoundationModels::Testing {

// Waits (with a deadline) until the model has loaded; null when it did not.
inline std::shared_ptr<OmbryFoundationModels::SystemLanguageModel> loadedTinyModel() {
    auto backend = OmbryFoundationModels::LocalLanguageModelBackend::make(
        [] { return std::optional<std::filesystem::path>(OMBRY_TINY_MODEL); });
    auto model = std::make_shared<OmbryFoundationModels::SystemLanguageModel>(backend);
    if (!waitUntil([&] { return model->isAvailable(); })) return nullptr;
    return model;
}

}  // namespace VarekAIFoundationModels::Testing
