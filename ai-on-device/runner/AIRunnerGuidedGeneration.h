// The runner's guided generation: a typed answer from the on-device model, under the runner's
// admission, deadline, single flight, checks and receipt. Only a runner whose model is exactly an
// AppleOnDeviceModel can answer; a model wrapped in another (consent, redaction) does not count.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "ai-core/errors/AIError.h"
#include "ai-core/runner/AIRunner.h"
#include "ai-on-device/model/AppleOnDeviceModel.h"
#include "platform/foundation_models/Generable.h"

namespace VarekAIFoundationModels {

namespace Detail {

template <OmbryFoundationModels::Generable T>
OmbryAsync::Awaitable<std::pair<VarekAICore::AIModelResponse, T>> guidedOperation(
    std::shared_ptr<AppleOnDeviceModel> model, VarekAICore::AIGenerationRequest request) {
    if (!model)
        throw VarekAICore::AIError::provider(
            VarekAICore::AIProviderErrorCategory::unsupportedCapability);
    auto generating = model->generate(std::move(request), OmbryFoundationModels::generating<T>);
    co_return co_await std::move(generating);
}

}  // namespace Detail

// Never fails: without an on-device model the result holds provider "unsupported-capability" and
// no model is called; every other failure becomes the result's error as well.
template <OmbryFoundationModels::Generable T>
OmbryAsync::Awaitable<VarekAICore::AIStructuredResult<T>> generate(
    VarekAICore::AIRunner& runner, VarekAICore::AIGenerationRequest request,
    OmbryFoundationModels::Generating<T>) {
    auto model = std::dynamic_pointer_cast<AppleOnDeviceModel>(runner.model());
    std::function<OmbryAsync::Awaitable<std::pair<VarekAICore::AIModelResponse, T>>()> operation =
        [model, request] { return Detail::guidedOperation<T>(model, request); };
    auto running = runner.generateGenerable<T>(std::move(request), std::move(operation));
    co_return co_await std::move(running);
}

}  // namespace VarekAIFoundationModels
