#pragma once

#include <memory>

#include "ai-core/consent/AIConsentStore.h"
#include "ai-core/wrappers/AIWrappingModel.h"

namespace VarekAICore {

// A text model that lets a request reach its base only when it is for the one feature it serves,
// its data classes are declared (or the provider runs on the device) and cover its messages'
// classes, the provider permits every declared class, and, where the provider requires consent,
// the store holds a record that permits the request. Prewarming reaches only on-device providers
// that need no consent or hold a permitting record. Caches nothing: every check reads the base's
// descriptor and the store afresh. Immutable; any number of calls at once.
class AIPolicyCheckedModel final : public AIWrappingModel {
  public:
    AIPolicyCheckedModel(std::shared_ptr<AITextModel> base, AIFeatureID feature,
                         std::shared_ptr<AIConsentStore> consentStore);

    const AIFeatureID& feature() const { return feature_; }
    const std::shared_ptr<AIConsentStore>& consentStore() const { return consentStore_; }

    // Returns when the request may go to the base; fails with an AIError of kind "policy-denied",
    // "consent-missing" or "cancelled" (a cancelled store lookup), never another type.
    OmbryAsync::Awaitable<void> authorize(AIGenerationRequest request) const;

    OmbryAsync::Awaitable<AIModelResponse> generate(AIGenerationRequest request) override;
    // Authorises in the stream's producer, then relays the base's stream unchanged; a refused
    // request ends the stream before any event and the base's stream is never made.
    AITextStream stream(AIGenerationRequest request) override;
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions,
                                        icu::Locale locale) override;
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions, icu::Locale locale,
                                        std::optional<std::string> conversationID) override;

  private:
    // The record of the feature and provider; "cancelled" or "consent-missing" when the lookup
    // fails.
    OmbryAsync::Awaitable<std::optional<AIConsentRecord>> lookUpConsent(
        AIProviderID provider) const;

    AIFeatureID feature_;
    std::shared_ptr<AIConsentStore> consentStore_;
};

}  // namespace VarekAICore
