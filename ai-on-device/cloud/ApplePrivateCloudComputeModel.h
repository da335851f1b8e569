// The text model on the platform's server-side model. It keeps nothing between requests: every
// request builds a new session from its whole conversation, so it has no session cache, no
// conversation lifetime and nothing to prewarm or close. Without the entitlement (always, on this
// system) it has no platform model and reports "entitlement-missing". Immutable; any number of
// requests at once.
#pragma once

#include <unicode/locid.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai-core/model/AITextModel.h"
#include "ai-on-device/cloud/ApplePrivateCloudComputeConfiguration.h"
#include "ai-on-device/response/ReasoningOption.h"
#include "ai-on-device/tools/ToolCallInterceptor.h"
#include "platform/foundation_models/LanguageModelSession.h"
#include "platform/foundation_models/PrivateCloudComputeLanguageModel.h"

namespace VarekAIFoundationModels {

class ApplePrivateCloudComputeModel final : public VarekAICore::AITextModel {
  public:
    using PlatformModelFactory =
        std::function<std::shared_ptr<OmbryFoundationModels::PrivateCloudComputeLanguageModel>()>;

    struct PreparedSession {
        std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session;
        std::string prompt;
    };

    // The platform model exists only when the entitlement is declared and its status (read once,
    // here) is not absent.
    explicit ApplePrivateCloudComputeModel(ApplePrivateCloudComputeConfiguration configuration);
    // The same, with the platform model made by the factory; for tests, since this system
    // reaches no servers.
    ApplePrivateCloudComputeModel(ApplePrivateCloudComputeConfiguration configuration,
                                  const PlatformModelFactory& makePlatformModel);

    const ApplePrivateCloudComputeConfiguration& configuration() const { return configuration_; }
    bool hasPlatformModel() const { return platformModel_ != nullptr; }

    VarekAICore::AIProviderDescriptor descriptor() const override { return descriptor_; }
    bool streamsIncrementally() const override { return true; }
    // Never fails: entitlement, platform availability, quota, locale policy, then the platform's
    // locale answer decide, in this order.
    OmbryAsync::Awaitable<VarekAICore::AIAvailability> availability(icu::Locale locale) override;
    // Absent without a platform model, when the platform cannot tell, or for a size below 1.
    OmbryAsync::Awaitable<std::optional<std::int64_t>> contextSize() override;
    OmbryAsync::Awaitable<VarekAICore::AIModelResponse> generate(
        VarekAICore::AIGenerationRequest request) override;
    VarekAICore::AITextStream stream(VarekAICore::AIGenerationRequest request) override;

    // A new session replaying the request's conversation, and the prompt. Fails with AIError:
    // images, no platform model, the request's checks, the locale, the tools, the transcript.
    PreparedSession prepareSession(const VarekAICore::AIGenerationRequest& request,
                                   std::shared_ptr<ToolCallInterceptor> interceptor) const;

  private:
    static OmbryAsync::Awaitable<void> produceStream(
        std::shared_ptr<const ApplePrivateCloudComputeModel> model,
        VarekAICore::AIGenerationRequest request,
        VarekAICore::AITextStreamContinuation continuation);
    ReasoningOption reasoning() const;

    VarekAICore::AIProviderDescriptor descriptor_;
    ApplePrivateCloudComputeConfiguration configuration_;
    std::shared_ptr<OmbryFoundationModels::PrivateCloudComputeLanguageModel> platformModel_;
};

}  // namespace VarekAIFoundationModels
