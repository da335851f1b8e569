// A backend that answers from a script, for the tests of the model layer's users. Each response
// takes the next scripted turn: it first makes the turn's tool calls through the request's tools
// (one after another, or all at once when the turn says so), then fails with the turn's error or
// answers with its text, or with the last of its snapshots (each snapshot holds the whole answer
// so far, as a cumulative stream delivers it; a streamed response is handed each of them, before
// the turn's error when it has one). A turn may hold the response open until the test
// releases it, so isResponding and cancellation can be seen. Every request is recorded.
#pragma once

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/OneShot.h"
#include "platform/foundation_models/LanguageModelBackend.h"

namespace OmbryFoundationModels {

class ScriptedLanguageModelBackend final : public LanguageModelBackend {
  public:
    struct ToolInvocation {
        std::string toolName;
        std::string argumentsJSON;
    };
    struct Turn {
        std::string text;
        std::vector<std::string> snapshots;  // cumulative; the last is the answer when present
        std::vector<ToolInvocation> toolCalls;
        bool concurrentToolCalls = false;
        std::exception_ptr failure;
        std::shared_ptr<OmbryAsync::OneShot<bool>> hold;  // the answer waits until it is settled
        TokenUsage usage;
        // The hold outlasts a cancellation: the answer comes only once the hold is settled.
        bool holdIgnoresCancellation = false;
    };

    void addTurn(Turn turn);
    void addAnswer(std::string text) {
        addTurn(Turn{std::move(text), {}, {}, false, {}, {}, {}, false});
    }
    void addFailure(std::exception_ptr failure) {
        addTurn(Turn{{}, {}, {}, false, std::move(failure), {}, {}, false});
    }
    void setAvailability(ModelAvailability availability);
    void setSupportedLanguages(std::vector<std::string> codes);
    std::vector<LanguageModelRequest> requests() const;
    // Languages asked of supportsLanguage, in order.
    std::vector<std::string> languageQueries() const;

    ModelAvailability availability() override;
    bool supportsLanguage(std::string_view languageCode) const override;
    std::optional<std::int64_t> contextSize() const override;
    void setContextSize(std::optional<std::int64_t> size);
    OmbryAsync::Awaitable<LanguageModelReply> respond(LanguageModelRequest request) override;
    // Records the instructions of each prewarmed session.
    void prewarm(const std::optional<std::string>& instructions,
                 const std::optional<std::string>& promptPrefix) override;
    std::vector<std::optional<std::string>> prewarmedInstructions() const;
    // One token per four bytes, rounded up.
    OmbryAsync::Awaitable<std::int64_t> tokenCount(std::string text) override;

    static constexpr std::int64_t scriptedContextSize = 4096;

  private:
    mutable std::mutex mutex_;
    std::deque<Turn> turns_;
    std::vector<LanguageModelRequest> requests_;
    ModelAvailability availability_;
    std::vector<std::string> languages_{"en", "fr"};
    mutable std::vector<std::string> languageQueries_;
    std::vector<std::optional<std::string>> prewarmed_;
    std::optional<std::int64_t> contextSize_ = scriptedContextSize;
};

}  // namespace OmbryFoundationModels
