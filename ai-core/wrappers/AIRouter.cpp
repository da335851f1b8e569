/*
 * Keeps models by provider and providers by feature under one lock, and joins the two tables only
 * when a model is asked for. Registration and routing can therefore come in either order, and a
 * change to either affects the next lookup.
 */
#include "ai-core/wrappers/AIRouter.h"

#include "ai-core/wrappers/AIPolicyCheckedModel.h"

namespace VarekAICore {

AIRouter::AIRouter(std::shared_ptr<AIConsentStore> consentStore)
    : consentStore_(std::move(consentStore)) {}

void AIRouter::registerModel(std::shared_ptr<AITextModel> model) {
    // Read before the lock is taken, so the model's own code does not run while other callers
    // wait.
    AIProviderID provider = model->descriptor().id;
    tables_.withLock([&](Tables& tables) {
        tables.providers.insert_or_assign(std::move(provider), std::move(model));
    });
}

void AIRouter::setRoute(AIFeatureID feature, AIProviderID provider) {
    tables_.withLock([&](Tables& tables) {
        tables.routes.insert_or_assign(std::move(feature), std::move(provider));
    });
}

void AIRouter::removeRoute(const AIFeatureID& feature) {
    tables_.withLock([&](Tables& tables) { tables.routes.erase(feature); });
}

std::optional<AIProviderID> AIRouter::provider(const AIFeatureID& feature) const {
    return tables_.withLock([&](const Tables& tables) -> std::optional<AIProviderID> {
        auto found = tables.routes.find(feature);
        if (found == tables.routes.end()) return std::nullopt;
        return found->second;
    });
}

std::shared_ptr<AITextModel> AIRouter::model(const AIFeatureID& feature) const {
    std::shared_ptr<AITextModel> routed =
        tables_.withLock([&](const Tables& tables) -> std::shared_ptr<AITextModel> {
            auto route = tables.routes.find(feature);
            if (route == tables.routes.end()) return nullptr;
            auto registered = tables.providers.find(route->second);
            if (registered == tables.providers.end()) return nullptr;
            return registered->second;
        });
    // By now the lock is released. The copied shared_ptr keeps the model alive even if another
    // registration replaces it meanwhile.
    if (!routed) throw AIError::unavailable(AIUnavailability::notConfigured);
    return std::make_shared<AIPolicyCheckedModel>(std::move(routed), feature, consentStore_);
}

}  // namespace VarekAICore
