/*
 * Wraps a text model and lets a request reach it only after checks on its feature, its data
 * classes and the user's consent. Generating and streaming both wait for the same authorization
 * before they call the base model, and a refusal is thrown as an error. Prewarming is optional
 * work, so when its own, narrower conditions are not met it returns quietly.
 */
#include "ai-core/wrappers/AIPolicyCheckedModel.h"

#include <algorithm>

namespace VarekAICore {

using OmbryAsync::Awaitable;

namespace {

// std::includes needs both ranges sorted in the same order, which std::set provides; an empty
// subset is always covered.
bool covers(const std::set<AIDataClass>& set, const std::set<AIDataClass>& subset) {
    return std::includes(set.begin(), set.end(), subset.begin(), subset.end());
}

// Model and request are taken by value so that they live in the coroutine across its suspensions.
// The base stream is created only once authorization has passed.
Awaitable<void> relay(std::shared_ptr<const AIPolicyCheckedModel> model,
                      AIGenerationRequest request, AITextStreamContinuation out) {
    auto authorizing = model->authorize(request);
    co_await std::move(authorizing);
    AITextStream upstream = model->base()->stream(std::move(request));
    out.addDependency(upstream);
    AITextStream::Iterator iterator = upstream.makeIterator();
    for (;;) {
        auto reading = iterator.next();
        std::optional<AITextStreamEvent> event = co_await std::move(reading);
        if (!event) break;
        out.yield(std::move(*event));
        // Stops reading upstream as soon as the outgoing stream has recorded a failure.
        if (auto failure = out.recordedFailure()) throw *failure;
    }
}

}  // namespace

AIPolicyCheckedModel::AIPolicyCheckedModel(std::shared_ptr<AITextModel> base, AIFeatureID feature,
                                           std::shared_ptr<AIConsentStore> consentStore)
    : AIWrappingModel(std::move(base)),
      feature_(std::move(feature)),
      consentStore_(std::move(consentStore)) {}

// Cancellation keeps its own error, while any other failure of the store counts as missing
// consent, so a broken lookup ends in refusal.
Awaitable<std::optional<AIConsentRecord>> AIPolicyCheckedModel::lookUpConsent(
    AIProviderID provider) const {
    bool cancelled = false;
    try {
        auto looking = consentStore_->record(feature_, std::move(provider));
        co_return co_await std::move(looking);
    } catch (const OmbryAsync::CancellationError&) {
        cancelled = true;
    } catch (...) {
    }
    throw cancelled ? AIError::cancelled() : AIError::consentMissing();
}

Awaitable<void> AIPolicyCheckedModel::authorize(AIGenerationRequest request) const {
    request.validateImageAttachments();
    // One copy of the descriptor serves all the checks, including the consent check after the
    // suspension.
    const AIProviderDescriptor descriptor = base()->descriptor();
    if (request.feature != feature_) throw AIError::policyDenied();
    // Only the on-device tier may receive a request that does not declare its data classes.
    if (descriptor.tier.rawValue != "on-device" && !request.dataClassesDeclared())
        throw AIError::policyDenied();
    // The declaration must include what the messages themselves carry, or a request could declare
    // less than it sends.
    if (!covers(request.dataClasses(), request.messageDataClasses())) throw AIError::policyDenied();
    if (!covers(descriptor.permittedDataClasses, request.dataClasses()))
        throw AIError::policyDenied();
    if (!descriptor.consent.isRequired()) co_return;
    auto looking = lookUpConsent(descriptor.id);
    std::optional<AIConsentRecord> record = co_await std::move(looking);
    // A record that does not cover this feature, these classes and this provider counts the same
    // as none.
    if (!record || !record->permits(feature_, request.dataClasses(), descriptor))
        throw AIError::consentMissing();
}

Awaitable<AIModelResponse> AIPolicyCheckedModel::generate(AIGenerationRequest request) {
    // Passes a copy, since the request is still needed for the base call.
    auto authorizing = authorize(request);
    co_await std::move(authorizing);
    auto answering = base()->generate(std::move(request));
    co_return co_await std::move(answering);
}

AITextStream AIPolicyCheckedModel::stream(AIGenerationRequest request) {
    // The closure shares ownership, keeping this model alive while the stream uses it; the model
    // must therefore already be owned by a shared pointer. No check happens in this call itself:
    // relay authorizes when it runs.
    auto self = std::static_pointer_cast<const AIPolicyCheckedModel>(shared_from_this());
    return AITextStream(AITextStream::standardBufferedEvents, AITextStream::standardTextBytes,
                        [self, request](AITextStreamContinuation out) {
                            return relay(self, request, std::move(out));
                        });
}

Awaitable<void> AIPolicyCheckedModel::prewarm(std::optional<std::string> instructions,
                                              icu::Locale locale) {
    return prewarm(std::move(instructions), std::move(locale), std::nullopt);
}

Awaitable<void> AIPolicyCheckedModel::prewarm(std::optional<std::string> instructions,
                                              icu::Locale locale,
                                              std::optional<std::string> conversationID) {
    auto checking = OmbryAsync::isCancelled();
    if (co_await std::move(checking)) co_return;
    const AIProviderDescriptor descriptor = base()->descriptor();
    if (descriptor.tier.rawValue != "on-device") co_return;
    if (descriptor.consent.isRequired()) {
        std::optional<AIConsentRecord> record;
        try {
            auto looking = consentStore_->record(feature_, descriptor.id);
            record = co_await std::move(looking);
        } catch (...) {
            co_return;
        }
        // There is no request yet, so consent is checked against an empty set of data classes.
        if (!record || !record->permits(feature_, {}, descriptor)) co_return;
    }
    // The consent lookup may have suspended for a while, so cancellation is checked again before
    // the base does any work.
    auto checkingAgain = OmbryAsync::isCancelled();
    if (co_await std::move(checkingAgain)) co_return;
    auto preparing =
        base()->prewarm(std::move(instructions), std::move(locale), std::move(conversationID));
    co_await std::move(preparing);
}

}  // namespace VarekAICore
