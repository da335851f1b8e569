// A runner over the system model with a scripted backend, for the AI features' request tests.
#pragma once

#include <chrono>
#include <memory>

#include "ai-core/runner/AIRunner.h"
#include "ai-on-device/model/AppleOnDeviceModel.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"

namespace OmbryLibrary::Testing {

struct ScriptedSystemModel {
    std::shared_ptr<OmbryFoundationModels::ScriptedLanguageModelBackend> backend =
        std::make_shared<OmbryFoundationModels::ScriptedLanguageModelBackend>();
    // Reads backend, so backend must stay declared above it: members are initialised in
    // declaration order. Both members share that one backend, so a test scripts replies through
    // backend and sees them through runner. The configuration gives ten seconds as its first value
    // and leaves the optional ones empty.
    std::shared_ptr<VarekAICore::AIRunner> runner = VarekAICore::AIRunner::make(
        std::make_shared<VarekAIFoundationModels::AppleOnDeviceModel>(
            std::make_shared<OmbryFoundationModels::SystemLanguageModel>(backend),
            VarekAICore::AILocalePolicy({"en", "fr"}), std::nullopt, false),
        VarekAICore::AIRunnerConfiguration{
            std::chrono::seconds(10), std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}});
};

}  // namespace OmbryLibrary::Testing
