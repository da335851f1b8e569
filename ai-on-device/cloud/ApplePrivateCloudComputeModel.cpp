/*
 * Answers requests through the platform's server-side model, building a new session for each one.
 * The constructor decides once whether there is a platform model; later calls read that pointer,
 * and null means the entitlement is missing. generate and produceStream take the same path:
 * prepareSession checks the request and builds session and prompt, then an AppleResponseTurn is
 * run, with one interceptor shared by the tools and the turn. makePrivateCloudComputeModel refuses
 * systems that are too old and otherwise returns the model wrapped in redaction and the policy
 * check, not the bare one.
 */
#include "ai-on-device/cloud/ApplePrivateCloudComputeModel.h"

#include "ai-core/wrappers/AIPolicyCheckedModel.h"
#include "ai-core/wrappers/AIRedactingModel.h"
#include "ai-on-device/model/AppleOnDeviceModel.h"
#include "ai-on-device/response/AppleResponseCore.h"
#include "ai-on-device/response/ConversationSplit.h"
#include "ai-on-device/support/AppleModelSupport.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {

namespace {

using OmbryAsync::Awaitable;
using OmbryFoundationModels::PrivateCloudComputeLanguageModel;
using VarekAICore::AIAvailability;
using VarekAICore::AIError;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIModelResponse;
using VarekAICore::AIUnavailability;

// The system version from which the Private Cloud Compute model exists.
constexpr std::int32_t privateCloudComputeMajorVersion = 27;
// What the redaction in front of the model lets through at most.
constexpr std::int64_t maximumRedactedInputCharacters = 200'000;

std::shared_ptr<PrivateCloudComputeLanguageModel> platformModelFor(
    const ApplePrivateCloudComputeConfiguration& configuration,
    const ApplePrivateCloudComputeModel::PlatformModelFactory& makePlatformModel) {
    // Tested first, so that without the declaration the status function is not called. A status of
    // unknown passes both tests and the factory runs; declared but absent gives null.
    if (!configuration.entitlementDeclared) return nullptr;
    if (configuration.entitlementStatus()() == AIEntitlementStatus::absent) return nullptr;
    return makePlatformModel();
}

}  // namespace

ApplePrivateCloudComputeModel::ApplePrivateCloudComputeModel(
    ApplePrivateCloudComputeConfiguration configuration)
    : ApplePrivateCloudComputeModel(std::move(configuration), [] {
          return std::make_shared<PrivateCloudComputeLanguageModel>();
      }) {}

// Members are initialised in the order they are declared: the descriptor reads the parameter
// before it is moved from, and the platform model is chosen from configuration_, the member that
// received it. Reordering the declarations would read moved-from or unbuilt data. An exempt
// configuration gives the descriptor no policy version; a non-exempt one with version 3 gives it
// 3.
ApplePrivateCloudComputeModel::ApplePrivateCloudComputeModel(
    ApplePrivateCloudComputeConfiguration configuration,
    const PlatformModelFactory& makePlatformModel)
    : descriptor_(VarekAICore::AIProviderDescriptor::applePrivateCloudCompute(
          configuration.permittedDataClasses,
          configuration.consentExempt ? std::nullopt
                                      : std::optional(configuration.consentPolicyVersion))),
      configuration_(std::move(configuration)),
      platformModel_(platformModelFor(configuration_, makePlatformModel)) {}

Awaitable<AIAvailability> ApplePrivateCloudComputeModel::availability(icu::Locale locale) {
    if (!platformModel_)
        co_return AIAvailability::unavailable(AIUnavailability::entitlementMissing);
    const auto platform = platformModel_->availability();
    if (!platform.isAvailable())
        co_return AppleModelSupport::privateCloudComputeAvailability(platform);
    if (platformModel_->quotaUsage().isLimitReached)
        co_return AIAvailability::unavailable(AIUnavailability::quotaExhausted);
    if (!configuration_.localePolicy.resolvedLocale(locale))
        co_return AIAvailability::unavailable(AIUnavailability::unsupportedLocale);
    // Three outcomes are kept apart: empty when the question failed, false for a locale the
    // service refuses, true for one it serves. Empty ends as systemNotReady, so a passing failure
    // is not reported as an unsupported locale.
    std::optional<bool> supported;
    try {
        auto asking = platformModel_->supportsLocale(locale);
        supported = co_await std::move(asking);
    } catch (...) {
        // The platform's error is dropped: it only says the service cannot answer now.
    }
    if (!supported) co_return AIAvailability::unavailable(AIUnavailability::systemNotReady);
    if (!*supported) co_return AIAvailability::unavailable(AIUnavailability::unsupportedLocale);
    co_return AIAvailability::available();
}

Awaitable<std::optional<std::int64_t>> ApplePrivateCloudComputeModel::contextSize() {
    if (!platformModel_) co_return std::nullopt;
    std::optional<std::int64_t> size;
    try {
        auto reading = platformModel_->contextSize();
        size = co_await std::move(reading);
    } catch (...) {
        // A failed read tells no size.
    }
    // 0 and negative sizes count as no answer, so a caller that gets a value can rely on at least
    // 1.
    if (!size || *size < 1) co_return std::nullopt;
    co_return size;
}

ApplePrivateCloudComputeModel::PreparedSession ApplePrivateCloudComputeModel::prepareSession(
    const AIGenerationRequest& request, std::shared_ptr<ToolCallInterceptor> interceptor) const {
    // Refused before the platform model is looked at, so a request with images fails with
    // policyDenied whether or not the entitlement is there.
    if (!request.imageAttachments.empty()) throw AIError::policyDenied();
    if (!platformModel_) throw AIError::unavailable(AIUnavailability::entitlementMissing);
    AppleOnDeviceModel::validate(request);
    const auto localeInstruction = configuration_.localePolicy.localeInstruction(request.locale);
    if (!localeInstruction) throw AIError::unavailable(AIUnavailability::unsupportedLocale);
    const auto instructions =
        AppleModelSupport::composedInstructions(request.combinedInstructions(), localeInstruction);
    auto box = std::make_shared<ToolContextBox>(std::nullopt, std::move(interceptor));
    auto tools = AppleOnDeviceModel::bridgedTools(request, box);
    auto split = splitConversation(request.messages);
    // Must come before the session is made, since the transcript is built from the tools and the
    // next statement moves them away.
    auto transcript = AppleOnDeviceModel::transcript(instructions, tools, split.history);
    auto session = std::make_shared<OmbryFoundationModels::LanguageModelSession>(
        platformModel_->sessionModel(), std::move(tools), std::move(transcript));
    return {std::move(session), std::move(split.prompt)};
}

ReasoningOption ApplePrivateCloudComputeModel::reasoning() const {
    return ReasoningOption::requestedWith(configuration_.reasoning);
}

Awaitable<AIModelResponse> ApplePrivateCloudComputeModel::generate(AIGenerationRequest request) {
    auto interceptor = std::make_shared<ToolCallInterceptor>();
    auto prepared = prepareSession(request, interceptor);
    AppleResponseTurn turn{std::move(prepared.session), std::move(prepared.prompt), request,
                           std::move(interceptor), reasoning()};
    auto running = runResponse(std::move(turn));
    co_return co_await std::move(running);
}

VarekAICore::AITextStream ApplePrivateCloudComputeModel::stream(AIGenerationRequest request) {
    // Throws std::bad_weak_ptr unless a shared_ptr owns the model. The strong reference goes into
    // the closure and then into produceStream's parameter, so the model lives until the stream's
    // work ends, even if the caller lets go of it.
    auto model = std::static_pointer_cast<const ApplePrivateCloudComputeModel>(shared_from_this());
    return VarekAICore::AITextStream(
        VarekAICore::AITextStream::standardBufferedEvents,
        VarekAICore::AITextStream::standardTextBytes,
        [model, request](VarekAICore::AITextStreamContinuation continuation) {
            return produceStream(model, request, std::move(continuation));
        });
}

Awaitable<void> ApplePrivateCloudComputeModel::produceStream(
    std::shared_ptr<const ApplePrivateCloudComputeModel> model, AIGenerationRequest request,
    VarekAICore::AITextStreamContinuation continuation) {
    auto interceptor = std::make_shared<ToolCallInterceptor>();
    auto prepared = model->prepareSession(request, interceptor);
    AppleResponseTurn turn{std::move(prepared.session), std::move(prepared.prompt), request,
                           std::move(interceptor), model->reasoning()};
    // The continuation is passed on without a move because the completed event below still needs
    // it. If the run throws, that event is not sent and the error leaves the coroutine.
    auto running = runStreamedResponse(std::move(turn), continuation);
    auto response = co_await std::move(running);
    continuation.yield(VarekAICore::AITextStreamEvent::completed(std::move(response)));
}

AppleModelSupport::ModelResult AppleModelSupport::makePrivateCloudComputeModel(
    const ApplePrivateCloudComputeConfiguration& configuration,
    const VarekAICore::AIFeatureID& feature,
    std::shared_ptr<VarekAICore::AIConsentStore> consentStore,
    std::shared_ptr<const VarekAICore::AIRedacting> redactor) {
    // The error is returned as a value, not thrown: system 26 gives osTooOld here. A missing
    // entitlement is not refused at this point; the model is still made and its availability says
    // entitlementMissing.
    if (!OmbryFoundationModels::SystemVersion::isAtLeast(privateCloudComputeMajorVersion, 0, 0))
        return AIError::unavailable(AIUnavailability::osTooOld);
    auto base = std::make_shared<ApplePrivateCloudComputeModel>(configuration);
    // Consent and policy first, then redaction, then the servers.
    auto redacting = std::make_shared<VarekAICore::AIRedactingModel>(
        std::move(base), std::move(redactor), true,
        VarekAICore::AIReidentificationPolicy::outsideLinkTargets, maximumRedactedInputCharacters);
    return std::make_shared<VarekAICore::AIPolicyCheckedModel>(std::move(redacting), feature,
                                                               std::move(consentStore));
}

}  // namespace VarekAIFoundationModels
