// The model requests of the pane's AI actions (Explain Error, Summarize Output, Fix Last
// Command) and the facts that choose a backend for them, as one replaceable set: the composition
// root holds the application's (the system model runner and the shared local model) and hands
// them to the panes through their effects; tests hand scripted models. A request never fails:
// any failure is an absent answer. Main thread for the facts and the calls (the local model is
// asked at the call); the requests run on a task.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "OmbryLibrary/ai/CommandModelBackend.h"
#include "OmbryLibrary/ai/CommandModelTask.h"
#include "OmbryLibrary/ai/ErrorExplanation.h"
#include "platform/async/Async.h"

namespace OmbryLibrary {
class LocalModelController;
}

namespace Ombry {

struct LocalAIModels {
    using Explanation = OmbryLibrary::ErrorExplanation;
    using Backend = OmbryLibrary::CommandModelBackend;

    // The system model can serve the current locale ("fr" and "en").
    std::function<bool()> systemModelAvailable;
    // The local model controller, refreshed, is ready.
    std::function<bool()> localModelReady;
    // Why the person's own model file cannot be used, as the Local Prediction Model panel says
    // it; none when no file is named or it can be used (or when not set).
    std::function<std::optional<std::string>()> ownFileProblem;
    std::function<OmbryAsync::Awaitable<std::optional<Explanation>>(std::string prompt,
                                                                    Backend backend)>
        explanation;
    // A plain-text reply: the system model's trimmed text, or the local model's generation.
    std::function<OmbryAsync::Awaitable<std::optional<std::string>>(
        Backend backend, std::string feature, std::string instructions, std::string prompt,
        std::int64_t maxTokens)>
        text;
    // Fix Last Command's structured request to the system model: command and reason.
    std::function<OmbryAsync::Awaitable<std::optional<std::pair<std::string, std::string>>>(
        std::string prompt, std::string failedCommand)>
        systemFix;

    // The system model and the given local model controller.
    static LocalAIModels over(std::shared_ptr<OmbryLibrary::LocalModelController> local);

    // The backend for the task under the setting and the two availability facts; none when the
    // setting is off or no fitting model is there.
    std::optional<Backend> backend(OmbryLibrary::CommandModelTask task) const;
};

// The user default "prediction.localModel"; false when missing or not a Boolean.
bool localModelSettingEnabled();

}  // namespace Ombry
