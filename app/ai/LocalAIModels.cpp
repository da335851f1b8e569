// The application's models behind the pane's AI actions, and the backend choice.
#include "app/ai/LocalAIModels.h"

#include <unicode/locid.h>

#include "OmbryLibrary/ai/CommandModelRouter.h"
#include "OmbryLibrary/ai/ExplainModel.h"
#include "OmbryLibrary/ai/FixCommandModel.h"
#include "OmbryLibrary/ai/LocalModelController.h"
#include "ai-core/locale/AILocalePolicy.h"
#include "ai-on-device/support/AppleModelSupport.h"
#include "app/profile/AppDefaults.h"

namespace Ombry {
namespace {

using Backend = OmbryLibrary::CommandModelBackend;

using Local = std::shared_ptr<OmbryLibrary::LocalModelController>;

// Both are called on the controller's owning thread and ask the local model there, at the call:
// only the request runs on the task that awaits them.
OmbryAsync::Awaitable<std::optional<OmbryLibrary::ErrorExplanation>> explanationOn(
    const Local& local, std::string prompt, Backend backend) {
    // The backend is passed on and the choice left to the callee, unlike textOn, which picks the
    // path itself.
    return OmbryLibrary::ExplainModel::explanation(
        std::move(prompt), backend, OmbryLibrary::ExplainModel::sharedRunner(), *local);
}

OmbryAsync::Awaitable<std::optional<std::string>> textOn(const Local& local, Backend backend,
                                                         std::string feature,
                                                         std::string instructions,
                                                         std::string prompt,
                                                         std::int64_t maxTokens) {
    // Only the local model receives maxTokens; the system model's call has no such argument. The
    // two also take the strings in a different order, with feature last here and first in
    // generate, which the compiler would not catch if they were swapped.
    if (backend == Backend::foundationModels)
        return OmbryLibrary::ExplainModel::systemModelText(
            std::move(instructions), std::move(prompt), std::move(feature),
            OmbryLibrary::ExplainModel::sharedRunner());
    return local->generate(std::move(feature), std::move(instructions), std::move(prompt),
                           maxTokens);
}

}  // namespace

// The closures that use the controller share its ownership, so it lives as long as any copy of the
// returned models. The system model's two closures do not need it.
LocalAIModels LocalAIModels::over(std::shared_ptr<OmbryLibrary::LocalModelController> local) {
    LocalAIModels models;
    models.systemModelAvailable = [] {
        const VarekAICore::AILocalePolicy policy({"fr", "en"});
        // The default locale is read at each call, so a change while the application runs counts
        // from the next question on.
        return VarekAIFoundationModels::AppleModelSupport::availability(icu::Locale::getDefault(),
                                                                        policy)
            .isAvailable();
    };
    models.localModelReady = [local] {
        // Refreshes the state instead of relying on an earlier one, and any state other than ready
        // counts as unavailable.
        return local->refreshState().kind == OmbryLibrary::LocalModelController::State::Case::ready;
    };
    models.ownFileProblem = [local] { return local->ownFileProblem(); };
    models.explanation = [local](std::string prompt, Backend backend) {
        return explanationOn(local, std::move(prompt), backend);
    };
    models.text = [local](Backend backend, std::string feature, std::string instructions,
                          std::string prompt, std::int64_t maxTokens) {
        return textOn(local, backend, std::move(feature), std::move(instructions),
                      std::move(prompt), maxTokens);
    };
    models.systemFix = [](std::string prompt, std::string failedCommand) {
        return OmbryLibrary::FixCommandModel::fix(std::move(prompt), std::move(failedCommand));
    };
    return models;
}

// Gathers the setting and both availabilities afresh on every call, then lets the router decide.
// An empty function counts as unavailable. Both models are asked even when the setting is off, so
// the call costs a state refresh each time.
std::optional<Backend> LocalAIModels::backend(OmbryLibrary::CommandModelTask task) const {
    OmbryLibrary::CommandModelRouter router;
    router.enabled = localModelSettingEnabled();
    router.mlxAvailable = localModelReady && localModelReady();
    router.foundationModelsAvailable = systemModelAvailable && systemModelAvailable();
    return router.backend(task);
}

bool localModelSettingEnabled() {
    // A missing value means off, so the local model is used only after it has been turned on,
    // while the hover explanation is on by default.
    return AppDefaults::shared().boolean("prediction.localModel").value_or(false);
}

}  // namespace Ombry
