#pragma once

#include <map>
#include <memory>
#include <optional>

#include "ai-core/consent/AIConsentStore.h"
#include "ai-core/model/AITextModel.h"
#include "ai-core/runtime/AILocked.h"

namespace VarekAICore {

// Which registered provider's model serves which feature. It hands out the routed model wrapped
// in a new policy-checked model for that feature and the router's consent store; it never
// chooses among providers and checks neither consent nor availability. Registrations and routes
// are not compared with each other. Operations run one at a time; a model handed out keeps the
// provider model it was made with.
class AIRouter final {
  public:
    explicit AIRouter(std::shared_ptr<AIConsentStore> consentStore);

    // Keeps the model under its descriptor's provider, replacing an earlier one.
    void registerModel(std::shared_ptr<AITextModel> model);
    void setRoute(AIFeatureID feature, AIProviderID provider);
    // Nothing happens when the feature has no route.
    void removeRoute(const AIFeatureID& feature);
    std::optional<AIProviderID> provider(const AIFeatureID& feature) const;
    // A new policy-checked model of the routed provider; fails with AIError "unavailable"
    // ("not-configured") when the feature has no route or its provider is not registered.
    std::shared_ptr<AITextModel> model(const AIFeatureID& feature) const;

    const std::shared_ptr<AIConsentStore>& consentStore() const { return consentStore_; }

  private:
    struct Tables {
        std::map<AIProviderID, std::shared_ptr<AITextModel>> providers;
        std::map<AIFeatureID, AIProviderID> routes;
    };
    mutable AILocked<Tables> tables_;
    const std::shared_ptr<AIConsentStore> consentStore_;
};

}  // namespace VarekAICore
