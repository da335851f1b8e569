// Scripted models for the pane's AI actions, handed to the panes through the pane effects it is
// given: which backends are available, every request recorded on the main thread when it is
// made, and answers given at once or held until the test settles them. Takes its models out of
// the effects and restores the settings it touched when it goes.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ai/LocalAIModels.h"
#include "app/profile/AppDefaults.h"
#include "app/session/PaneEffects.h"
#include "platform/async/OneShot.h"

namespace Ombry::Testing {

struct ScriptedLocalAI {
    using Backend = OmbryLibrary::CommandModelBackend;
    using Explanation = OmbryLibrary::ErrorExplanation;

    struct Request {
        std::string kind;  // "explain", "text" or "fix"
        std::string prompt;
        std::string instructions;
    };

    PaneEffects& effects;
    LocalAIModels models;
    bool systemAvailable = true;
    bool localReady = false;
    std::vector<Request> requests;
    // The explanations' answers in order; a request beyond them waits on its own held answer.
    std::deque<std::optional<Explanation>> explanations;
    std::vector<std::shared_ptr<OmbryAsync::OneShot<std::optional<Explanation>>>> held;
    std::deque<std::optional<std::string>> texts;
    std::deque<std::optional<std::pair<std::string, std::string>>> fixes;

    explicit ScriptedLocalAI(PaneEffects& handedTo) : effects(handedTo) {
        AppDefaults::shared().set("prediction.localModel", true);
        effects.aiModels = [this] { return &models; };
        models.systemModelAvailable = [this] { return systemAvailable; };
        models.localModelReady = [this] { return localReady; };
        models.explanation = [this](std::string prompt, Backend) {
            requests.push_back({"explain", prompt, {}});
            auto shot = OmbryAsync::OneShot<std::optional<Explanation>>::make();
            if (!explanations.empty()) {
                shot->resolve(std::move(explanations.front()));
                explanations.pop_front();
            } else {
                held.push_back(shot);
            }
            return awaiting(shot);
        };
        models.text = [this](Backend, std::string, std::string instructions, std::string prompt,
                             std::int64_t) {
            requests.push_back({"text", prompt, instructions});
            auto shot = OmbryAsync::OneShot<std::optional<std::string>>::make();
            shot->resolve(texts.empty() ? std::optional<std::string>(
                                              "reply " + std::to_string(requests.size()))
                                        : texts.front());
            if (!texts.empty()) texts.pop_front();
            return awaiting(shot);
        };
        models.systemFix = [this](std::string prompt, std::string) {
            requests.push_back({"fix", prompt, {}});
            auto shot =
                OmbryAsync::OneShot<std::optional<std::pair<std::string, std::string>>>::make();
            shot->resolve(fixes.empty() ? std::nullopt : fixes.front());
            if (!fixes.empty()) fixes.pop_front();
            return awaiting(shot);
        };
    }
    ~ScriptedLocalAI() {
        for (auto& shot : held) shot->resolve(std::nullopt);
        effects.aiModels = nullptr;
        AppDefaults::shared().remove("prediction.localModel");
        AppDefaults::shared().remove("secureKeyboardEntry");
    }
    ScriptedLocalAI(const ScriptedLocalAI&) = delete;
    ScriptedLocalAI& operator=(const ScriptedLocalAI&) = delete;

    // Settles the oldest held explanation.
    void answerHeld(std::optional<Explanation> answer) {
        held.front()->resolve(std::move(answer));
        held.erase(held.begin());
    }

    template <typename T>
    static OmbryAsync::Awaitable<T> awaiting(std::shared_ptr<OmbryAsync::OneShot<T>> shot) {
        auto waiting = shot->value();
        co_return co_await std::move(waiting);
    }
};

}  // namespace Ombry::Testing
