// The on-device model's construction, description and turns: one-shot, streamed, closing and
// prewarming (preparation and the transcript live beside it).
#include "ai-on-device/model/AppleOnDeviceModel.h"

#include "ai-on-device/support/AppleModelSupport.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {

namespace {

using OmbryAsync::Awaitable;
using VarekAICore::AICapability;
using VarekAICore::AICapabilitySupport;
using VarekAICore::AIDataClass;
using VarekAICore::AIError;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIModelResponse;

// The system version from which the platform tells the context size.
constexpr std::int32_t contextSizeMajorVersion = 26;
constexpr std::int32_t contextSizeMinorVersion = 4;
// The system version from which responses carry their token usage.
constexpr std::int32_t usageMajorVersion = 27;

}  // namespace

// Copies its parts, so the Prepared stays usable. The list is positional and must follow the field
// order of CheckIn: conversation and key are both strings, and swapping them would still compile.
AppleSessionCache::CheckIn AppleOnDeviceModel::Prepared::checkIn() const {
    return {conversation, key, history, lastUser, session, tools, cacheable};
}

AppleResponseTurn AppleOnDeviceModel::Prepared::responseTurn(
    const AIGenerationRequest& request) const {
    // The on-device model never asks for reasoning.
    return {session, prompt, request, interceptor, ReasoningOption::notRequested()};
}

// An absent set means the default data classes; a set that is present but empty is kept empty.
AppleOnDeviceModel::AppleOnDeviceModel(
    std::shared_ptr<OmbryFoundationModels::SystemLanguageModel> model,
    VarekAICore::AILocalePolicy localePolicy,
    std::optional<std::set<AIDataClass>> permittedDataClasses, bool reusesSession)
    : descriptor_(VarekAICore::AIProviderDescriptor::appleOnDevice(
          permittedDataClasses ? std::move(*permittedDataClasses) : defaultPermittedDataClasses())),
      localePolicy_(std::move(localePolicy)),
      reusesSession_(reusesSession),
      model_(std::move(model)) {}

// Takes only the backend from the default model and makes a model of its own for the use case,
// then leaves the rest to the other constructor.
AppleOnDeviceModel::AppleOnDeviceModel(OmbryFoundationModels::SystemLanguageModel::UseCase useCase,
                                       VarekAICore::AILocalePolicy localePolicy,
                                       std::optional<std::set<AIDataClass>> permittedDataClasses,
                                       bool reusesSession)
    : AppleOnDeviceModel(
          std::make_shared<OmbryFoundationModels::SystemLanguageModel>(
              OmbryFoundationModels::SystemLanguageModel::defaultModel()->backend(), useCase),
          std::move(localePolicy), std::move(permittedDataClasses), reusesSession) {}

// Listed one by one, so a class added to AIDataClass later is not permitted by default until it is
// added here.
std::set<AIDataClass> AppleOnDeviceModel::defaultPermittedDataClasses() {
    return {AIDataClass::userText,
            AIDataClass::userContent,
            AIDataClass::personalIdentifiers,
            AIDataClass::health,
            AIDataClass::financial,
            AIDataClass::location,
            AIDataClass::personalCommunications,
            AIDataClass::untrustedExternalContent,
            AIDataClass::minorData};
}

// Requests without an id all share the default conversation, so two of them at once collide and
// the second fails with busy. Closing and prewarming use the same key.
std::string AppleOnDeviceModel::conversationKey(const std::optional<std::string>& conversationID) {
    return conversationID ? *conversationID : defaultConversation;
}

AppleModelSupport::ModelResult AppleModelSupport::makeOnDeviceModel(
    const AppleModelUseCase& useCase, const VarekAICore::AILocalePolicy& localePolicy) {
    if (!OmbryFoundationModels::SystemVersion::isAtLeast(onDeviceMajorVersion, 0, 0))
        return AIError::unavailable(VarekAICore::AIUnavailability::osTooOld);
    return std::make_shared<AppleOnDeviceModel>(useCase.platformUseCase(), localePolicy,
                                                std::nullopt, true);
}

VarekAICore::AIModelCapabilities AppleOnDeviceModel::capabilities() const {
    const auto yes = AICapabilitySupport::supported;
    const auto no = AICapabilitySupport::unsupported;
    // Fixed answers apart from session reuse, which follows the constructor's flag.
    return VarekAICore::AIModelCapabilities(
        descriptor_, protocolName, std::nullopt,
        {{AICapability::conversationClosure, yes},
         {AICapability::logicalHistory, yes},
         {AICapability::sessionReuse, reusesSession_ ? yes : no},
         {AICapability::toolCalls, yes},
         {AICapability::structuredOutput, yes},
         {AICapability::incrementalOutput, yes},
         {AICapability::reasoningEffort, no},
         {AICapability::providerContinuation, no},
         {AICapability::contextSize, yes},
         {AICapability::exactTokenCounting, no},
         {AICapability::renderedTokenInspection, no},
         {AICapability::branching, no},
         {AICapability::persistence, no},
         {AICapability::confirmedRemoteCancellation, no},
         {AICapability::memoryReservation, no}});
}

Awaitable<VarekAICore::AIAvailability> AppleOnDeviceModel::availability(icu::Locale locale) {
    co_return AppleModelSupport::onDeviceAvailability(*model_, locale, localePolicy_);
}

Awaitable<std::optional<std::int64_t>> AppleOnDeviceModel::contextSize() {
    // System 26.3 gets the fixed size without asking the model; 26.4 and 27.0 ask it. Either
    // result still has to be 1 or more to be returned.
    const bool platformTells = OmbryFoundationModels::SystemVersion::isAtLeast(
        contextSizeMajorVersion, contextSizeMinorVersion);
    const std::optional<std::int64_t> size =
        platformTells ? model_->contextSize() : std::optional<std::int64_t>(fixedContextSize);
    if (!size || *size < 1) co_return std::nullopt;
    co_return size;
}

Awaitable<AIModelResponse> AppleOnDeviceModel::generate(AIGenerationRequest request) {
    const auto conversation = conversationKey(request.conversationID);
    // The closure holds the model and its own copy of the request, because the lifetime runs it in
    // a separate task that must not depend on the caller's objects. Only the closure is made here;
    // prepare runs once the conversation is registered.
    AppleConversationLifetime::Operation<AIModelResponse> operation = [model = self(), request] {
        return oneShotTurn(model, request);
    };
    auto running = lifetime_->run<AIModelResponse>(conversation, std::move(operation));
    co_return co_await std::move(running);
}

Awaitable<AIModelResponse> AppleOnDeviceModel::oneShotTurn(
    std::shared_ptr<const AppleOnDeviceModel> model, AIGenerationRequest request) {
    // Runs inside the conversation's one slot, so no other generate, stream or prewarm of the same
    // conversation can take or store its session meanwhile.
    const auto prepared = model->prepare(request);
    auto running = runResponse(prepared.responseTurn(request));
    auto response = co_await std::move(running);
    // Must precede the return: it fills in sessionWasReused and throws when the turn was
    // cancelled, in which case the answer is dropped.
    auto finishing = model->finishTurn(prepared, response);
    co_await std::move(finishing);
    co_return response;
}

VarekAICore::AITextStream AppleOnDeviceModel::stream(AIGenerationRequest request) {
    return VarekAICore::AITextStream(
        VarekAICore::AITextStream::standardBufferedEvents,
        VarekAICore::AITextStream::standardTextBytes,
        [model = self(), request](VarekAICore::AITextStreamContinuation continuation) {
            return produceStream(model, request, std::move(continuation));
        });
}

Awaitable<void> AppleOnDeviceModel::produceStream(
    std::shared_ptr<const AppleOnDeviceModel> model, AIGenerationRequest request,
    VarekAICore::AITextStreamContinuation continuation) {
    const auto conversation = conversationKey(request.conversationID);
    // The lifetime's run hands over a value of its type parameter, so an operation without a
    // result returns std::monostate. The continuation is captured by copy, since std::function
    // needs a copyable closure.
    AppleConversationLifetime::Operation<std::monostate> operation =
        [model, request, continuation] { return streamedTurn(model, request, continuation); };
    auto running = model->lifetime_->run<std::monostate>(conversation, std::move(operation));
    co_await std::move(running);
}

Awaitable<std::monostate> AppleOnDeviceModel::streamedTurn(
    std::shared_ptr<const AppleOnDeviceModel> model, AIGenerationRequest request,
    VarekAICore::AITextStreamContinuation continuation) {
    const auto prepared = model->prepare(request);
    auto running = runStreamedResponse(prepared.responseTurn(request), continuation);
    auto response = co_await std::move(running);
    auto finishing = model->finishTurn(prepared, response);
    co_await std::move(finishing);
    // Sent last, after the check-in, so the event carries sessionWasReused and a turn found
    // cancelled in finishTurn fails instead of reporting completion.
    continuation.yield(VarekAICore::AITextStreamEvent::completed(std::move(response)));
    co_return std::monostate{};
}

Awaitable<void> AppleOnDeviceModel::finishTurn(const Prepared& prepared,
                                               AIModelResponse& response) const {
    // Checked before the session is cached: close cancels the task, and a turn seen as cancelled
    // does not put its session back. A cancellation arriving after this check can still let the
    // session in, which close removes with its second onClose.
    auto cancelling = OmbryAsync::isCancelled();
    if (co_await std::move(cancelling)) throw AIError::cancelled();
    response.sessionWasReused = prepared.reused;
    // The cache may still keep nothing, for a turn that is not cacheable or whose response hands
    // tool calls back.
    cache_->checkIn(prepared.checkIn(), response);
}

Awaitable<void> AppleOnDeviceModel::closeConversation(std::optional<std::string> conversationID) {
    auto conversation = conversationKey(conversationID);
    // The callback holds the cache and the name by value, not this model. It runs twice under the
    // lifetime's lock and takes the cache's lock inside it; code holding the cache's lock must
    // therefore not call the lifetime, or the two could deadlock.
    auto closing = lifetime_->close(
        conversation, [cache = cache_, conversation] { cache->remove(conversation); });
    co_await std::move(closing);
}

Awaitable<void> AppleOnDeviceModel::prewarm(std::optional<std::string> instructions,
                                            icu::Locale locale) {
    auto warming = prewarm(std::move(instructions), std::move(locale), std::nullopt);
    co_await std::move(warming);
}

Awaitable<void> AppleOnDeviceModel::prewarm(std::optional<std::string> instructions,
                                            icu::Locale locale,
                                            std::optional<std::string> conversationID) {
    const auto conversation = conversationKey(conversationID);
    AppleConversationLifetime::Operation<std::monostate> operation = [model = self(), instructions,
                                                                      locale, conversation] {
        return prewarmTurn(model, instructions, locale, conversation);
    };
    try {
        auto running = lifetime_->run<std::monostate>(conversation, std::move(operation));
        co_await std::move(running);
    } catch (...) {
        // Prewarming never fails: a busy conversation or a cancellation just warms nothing.
    }
}

Awaitable<std::monostate> AppleOnDeviceModel::prewarmTurn(
    std::shared_ptr<const AppleOnDeviceModel> model, std::optional<std::string> instructions,
    icu::Locale locale, std::string conversation) {
    if (!model->reusesSession_) co_return std::monostate{};
    auto cancelling = OmbryAsync::isCancelled();
    if (co_await std::move(cancelling)) co_return std::monostate{};
    const auto localeInstruction = model->localePolicy_.localeInstruction(locale);
    // An existing session is left alone even if its key differs, so prewarming with new
    // instructions does not replace it. A locale outside the policy warms nothing.
    if (!localeInstruction || model->cache_->contains(conversation)) co_return std::monostate{};
    const auto composed = AppleModelSupport::composedInstructions(instructions, localeInstruction);
    auto session = std::make_shared<OmbryFoundationModels::LanguageModelSession>(
        model->model_, std::vector<std::shared_ptr<OmbryFoundationModels::Tool>>{}, composed);
    // Called before the cache can hand the session to a turn.
    session->prewarm();
    // The key comes from the same composed text the session was given. With its empty history the
    // entry fits only a turn that has no earlier messages; one with a previous exchange fails the
    // history comparison in take. insertIfAbsent looks for an entry again under the cache's lock.
    model->cache_->insertIfAbsent(conversation, sessionKey(composed, {}), std::move(session));
    co_return std::monostate{};
}

// Works on its own copy, so the caller's request keeps its tools and format.
AIGenerationRequest AppleOnDeviceModel::guidedRequest(AIGenerationRequest request) {
    request.tools.clear();
    request.responseFormat.reset();
    return request;
}

OmbryFoundationModels::GenerationOptions AppleOnDeviceModel::guidedOptions(
    const AIGenerationRequest& request) {
    // Only the temperature and the token limit come from the request; other options keep their
    // defaults.
    OmbryFoundationModels::GenerationOptions options;
    options.temperature = request.temperature;
    options.maximumResponseTokens = request.maximumResponseTokens;
    return options;
}

AIModelResponse AppleOnDeviceModel::guidedResponse(
    const OmbryFoundationModels::GeneratedContent& content,
    const OmbryFoundationModels::TokenUsage& usage) {
    AIModelResponse response;
    // The content's JSON form becomes the text, so whoever reads the text must expect JSON.
    response.text = content.jsonString();
    // Below system 27 the usage argument is ignored and the response keeps its default usage.
    if (OmbryFoundationModels::SystemVersion::isAtLeast(usageMajorVersion))
        response.usage = AppleModelSupport::tokenUsage(usage);
    response.finishReason = VarekAICore::AIFinishReason::stop;
    return response;
}

}  // namespace VarekAIFoundationModels
