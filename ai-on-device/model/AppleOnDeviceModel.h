// The text model on the system's on-device language model. Every turn (one-shot, streamed or
// guided) runs as the one operation of its conversation; with session reuse on, the session of a
// finished turn waits in the cache for the conversation's next turn, and a prewarmed session for
// its first. Copies of the shared pointer act as one model: one cache, one lifetime.
// Invariants: the model, cache and lifetime never change after construction; the cache is only
// touched under its own lock and never across a suspension; lock order lifetime, then cache.
#pragma once

#include <unicode/locid.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "ai-core/locale/AILocalePolicy.h"
#include "ai-core/model/AITextModel.h"
#include "ai-on-device/errors/AppleErrorMapping.h"
#include "ai-on-device/lifetime/AppleConversationLifetime.h"
#include "ai-on-device/lifetime/AppleSessionCache.h"
#include "ai-on-device/response/AppleResponseCore.h"
#include "ai-on-device/tools/ToolCallInterceptor.h"
#include "ai-on-device/tools/ToolContextBox.h"
#include "platform/foundation_models/Generable.h"
#include "platform/foundation_models/LanguageModelSession.h"
#include "platform/foundation_models/SystemLanguageModel.h"
#include "platform/foundation_models/Transcript.h"

namespace VarekAIFoundationModels {

class AppleOnDeviceModel final : public VarekAICore::AITextModel {
  public:
    static constexpr const char* protocolName = "apple-foundation-models";
    // The conversation of requests without a conversation id.
    static constexpr const char* defaultConversation = "default";
    // The context size reported on systems that cannot tell it (before 26.4).
    static constexpr std::int64_t fixedContextSize = 4096;
    // Between the instructions and the tool signature in a session key.
    static constexpr char sessionKeySeparator = '\x03';

    // One turn, prepared: the session to run and what the cache needs to keep it afterwards.
    struct Prepared {
        std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session;
        std::string prompt;
        std::string key;
        std::string conversation;
        std::vector<VarekAICore::AIMessage> history;  // what the session has seen
        bool cacheable = false;
        bool reused = false;  // the session came from the cache
        std::shared_ptr<ToolCallInterceptor> interceptor;
        std::shared_ptr<ToolContextBox> tools;
        VarekAICore::AIMessage lastUser;  // appended to the stored history at check-in

        AppleSessionCache::CheckIn checkIn() const;
        AppleResponseTurn responseTurn(const VarekAICore::AIGenerationRequest& request) const;
    };

    // Over the given system model. Without data classes, the nine defaults.
    AppleOnDeviceModel(std::shared_ptr<OmbryFoundationModels::SystemLanguageModel> model,
                       VarekAICore::AILocalePolicy localePolicy,
                       std::optional<std::set<VarekAICore::AIDataClass>> permittedDataClasses,
                       bool reusesSession);
    // Over the system model of the use case, on the default backend.
    AppleOnDeviceModel(OmbryFoundationModels::SystemLanguageModel::UseCase useCase,
                       VarekAICore::AILocalePolicy localePolicy,
                       std::optional<std::set<VarekAICore::AIDataClass>> permittedDataClasses,
                       bool reusesSession);

    static std::set<VarekAICore::AIDataClass> defaultPermittedDataClasses();
    // The id, or "default" when there is none.
    static std::string conversationKey(const std::optional<std::string>& conversationID);

    VarekAICore::AIProviderDescriptor descriptor() const override { return descriptor_; }
    VarekAICore::AIModelCapabilities capabilities() const override;
    bool streamsIncrementally() const override { return true; }
    OmbryAsync::Awaitable<VarekAICore::AIAvailability> availability(icu::Locale locale) override;
    OmbryAsync::Awaitable<std::optional<std::int64_t>> contextSize() override;
    // Fails with AIError, or with OmbryAsync::CancellationError when the caller is cancelled
    // before the turn starts.
    OmbryAsync::Awaitable<VarekAICore::AIModelResponse> generate(
        VarekAICore::AIGenerationRequest request) override;
    VarekAICore::AITextStream stream(VarekAICore::AIGenerationRequest request) override;
    // Drops the conversation's cached session, cancels its turn in flight and waits for that
    // turn to end: a turn that ignores cancellation keeps the close waiting until it ends.
    OmbryAsync::Awaitable<void> closeConversation(
        std::optional<std::string> conversationID) override;
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions,
                                        icu::Locale locale) override;
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions, icu::Locale locale,
                                        std::optional<std::string> conversationID) override;

    // Guided generation: the answer as a value of T, with its response. The request's tools and
    // response format are ignored. Fails like generate.
    template <OmbryFoundationModels::Generable T>
    OmbryAsync::Awaitable<std::pair<VarekAICore::AIModelResponse, T>> generate(
        VarekAICore::AIGenerationRequest request, OmbryFoundationModels::Generating<T> answerType);

    // Session preparation: checks the request, then takes the conversation's cached session or
    // builds one. Fails with AIError; a failure leaves the cache as it was.
    Prepared prepare(const VarekAICore::AIGenerationRequest& request) const;
    // Messages, then temperature (0 to 2), then the maximum of response tokens (above 0).
    static void validate(const VarekAICore::AIGenerationRequest& request);
    // Known roles; tool messages with a call id and a tool name that are not blank.
    static void validateMessages(const std::vector<VarekAICore::AIMessage>& messages);
    static std::vector<std::shared_ptr<OmbryFoundationModels::Tool>> bridgedTools(
        const VarekAICore::AIGenerationRequest& request, std::shared_ptr<ToolContextBox> context);
    // The instructions entry (when there are instructions or tools), then the messages replayed.
    static OmbryFoundationModels::Transcript transcript(
        const std::optional<std::string>& instructions,
        const std::vector<std::shared_ptr<OmbryFoundationModels::Tool>>& tools,
        const std::vector<VarekAICore::AIMessage>& messages);
    // The instructions (empty when absent), U+0003, then the tools' signature.
    static std::string sessionKey(const std::optional<std::string>& instructions,
                                  const std::vector<VarekAICore::AIToolDefinition>& tools);

    bool reusesSession() const { return reusesSession_; }
    const VarekAICore::AILocalePolicy& localePolicy() const { return localePolicy_; }
    AppleSessionCache& cache() const { return *cache_; }
    const AppleConversationLifetime& lifetime() const { return *lifetime_; }

  private:
    std::shared_ptr<const AppleOnDeviceModel> self() const {
        return std::static_pointer_cast<const AppleOnDeviceModel>(shared_from_this());
    }
    static OmbryAsync::Awaitable<VarekAICore::AIModelResponse> oneShotTurn(
        std::shared_ptr<const AppleOnDeviceModel> model, VarekAICore::AIGenerationRequest request);
    static OmbryAsync::Awaitable<std::monostate> streamedTurn(
        std::shared_ptr<const AppleOnDeviceModel> model, VarekAICore::AIGenerationRequest request,
        VarekAICore::AITextStreamContinuation continuation);
    static OmbryAsync::Awaitable<void> produceStream(
        std::shared_ptr<const AppleOnDeviceModel> model, VarekAICore::AIGenerationRequest request,
        VarekAICore::AITextStreamContinuation continuation);
    template <OmbryFoundationModels::Generable T>
    static OmbryAsync::Awaitable<std::pair<VarekAICore::AIModelResponse, T>> guidedTurn(
        std::shared_ptr<const AppleOnDeviceModel> model, VarekAICore::AIGenerationRequest request);
    static OmbryAsync::Awaitable<std::monostate> prewarmTurn(
        std::shared_ptr<const AppleOnDeviceModel> model, std::optional<std::string> instructions,
        icu::Locale locale, std::string conversation);
    // After a successful platform call: fails with AIError cancelled when the task is cancelled
    // (nothing stored); otherwise marks the reuse and checks the session in.
    OmbryAsync::Awaitable<void> finishTurn(const Prepared& prepared,
                                           VarekAICore::AIModelResponse& response) const;
    // The request of a guided turn: no tools, no response format.
    static VarekAICore::AIGenerationRequest guidedRequest(VarekAICore::AIGenerationRequest request);
    static OmbryFoundationModels::GenerationOptions guidedOptions(
        const VarekAICore::AIGenerationRequest& request);
    static VarekAICore::AIModelResponse guidedResponse(
        const OmbryFoundationModels::GeneratedContent& content,
        const OmbryFoundationModels::TokenUsage& usage);

    VarekAICore::AIProviderDescriptor descriptor_;
    VarekAICore::AILocalePolicy localePolicy_;
    bool reusesSession_;
    std::shared_ptr<OmbryFoundationModels::SystemLanguageModel> model_;
    std::shared_ptr<AppleSessionCache> cache_ = std::make_shared<AppleSessionCache>();
    std::shared_ptr<AppleConversationLifetime> lifetime_ =
        std::make_shared<AppleConversationLifetime>();
};

template <OmbryFoundationModels::Generable T>
OmbryAsync::Awaitable<std::pair<VarekAICore::AIModelResponse, T>> AppleOnDeviceModel::generate(
    VarekAICore::AIGenerationRequest request, OmbryFoundationModels::Generating<T>) {
    using Answer = std::pair<VarekAICore::AIModelResponse, T>;
    const auto conversation = conversationKey(request.conversationID);
    AppleConversationLifetime::Operation<Answer> operation = [model = self(), request] {
        return guidedTurn<T>(model, request);
    };
    auto running = lifetime_->run<Answer>(conversation, std::move(operation));
    co_return co_await std::move(running);
}

template <OmbryFoundationModels::Generable T>
OmbryAsync::Awaitable<std::pair<VarekAICore::AIModelResponse, T>> AppleOnDeviceModel::guidedTurn(
    std::shared_ptr<const AppleOnDeviceModel> model, VarekAICore::AIGenerationRequest request) {
    const auto guided = guidedRequest(std::move(request));
    const auto prepared = model->prepare(guided);
    std::optional<OmbryFoundationModels::LanguageModelSession::GenerableResponse<T>> answer;
    try {
        auto responding = prepared.session->respond(
            prepared.prompt, OmbryFoundationModels::generating<T>, guidedOptions(guided));
        answer.emplace(co_await std::move(responding));
    } catch (...) {
        throw AppleErrorMapping::map(std::current_exception());
    }
    auto response = guidedResponse(answer->rawContent, answer->usage);
    auto finishing = model->finishTurn(prepared, response);
    co_await std::move(finishing);
    co_return std::pair<VarekAICore::AIModelResponse, T>(std::move(response),
                                                         std::move(answer->content));
}

}  // namespace VarekAIFoundationModels
