// A conversation with a model: instructions and tools fixed at creation, a transcript that grows
// with each turn, and one response at a time (a second while one runs fails with
// GenerationError concurrentRequests).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/Async.h"
#include "platform/foundation_models/Generable.h"
#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace OmbryFoundationModels {

class LanguageModelSession final {
  public:
    struct Response {
        std::string content;
        std::optional<GeneratedContent> generated;  // under a schema
        TokenUsage usage;
        std::vector<TranscriptEntry> transcriptEntries;  // this turn's
    };

    // A typed answer: the decoded value and the content it was decoded from.
    template <Generable T>
    struct GenerableResponse {
        T content;
        GeneratedContent rawContent;
        TokenUsage usage;
    };

    LanguageModelSession(std::shared_ptr<SystemLanguageModel> model,
                         std::vector<std::shared_ptr<Tool>> tools,
                         std::optional<std::string> instructions);
    // A session that continues a conversation: the transcript's leading instructions entry, when
    // it has a text segment, gives the instructions; the rest is history the model has seen.
    LanguageModelSession(std::shared_ptr<SystemLanguageModel> model,
                         std::vector<std::shared_ptr<Tool>> tools, Transcript transcript);

    // Throws what the backend throws; under a schema, GeneratedContentParsingError when the
    // answer is not JSON.
    OmbryAsync::Awaitable<Response> respond(std::string prompt, GenerationOptions options = {});
    OmbryAsync::Awaitable<Response> respond(std::string prompt, GenerationSchema schema,
                                            GenerationOptions options = {});

    // The answer under T's schema, decoded into T; throws what respond throws, and
    // GenerationError decodingFailure when T's decoder refuses the content.
    template <Generable T>
    OmbryAsync::Awaitable<GenerableResponse<T>> respond(std::string prompt, Generating<T>,
                                                        GenerationOptions options = {});

    // Lets the model load what the session needs before the first prompt; returns at once.
    void prewarm(std::optional<std::string> promptPrefix = std::nullopt);

    // The answer as cumulative snapshots, each passed to onSnapshot as it comes; then the whole
    // response as respond gives it.
    using SnapshotHandler = std::function<void(std::string_view snapshot, const TokenUsage& usage)>;
    OmbryAsync::Awaitable<Response> streamResponse(std::string prompt, GenerationOptions options,
                                                   SnapshotHandler onSnapshot);

    bool isResponding() const { return responding_.load(); }
    Transcript transcript() const;
    const std::shared_ptr<SystemLanguageModel>& model() const { return model_; }

  private:
    OmbryAsync::Awaitable<Response> run(std::string prompt, std::optional<GenerationSchema> schema,
                                        GenerationOptions options, SnapshotHandler onSnapshot = {});

    std::shared_ptr<SystemLanguageModel> model_;
    std::vector<std::shared_ptr<Tool>> tools_;
    std::optional<std::string> instructions_;
    mutable std::mutex mutex_;
    Transcript transcript_;  // guarded by mutex_
    std::atomic<bool> responding_{false};
};

template <Generable T>
OmbryAsync::Awaitable<LanguageModelSession::GenerableResponse<T>> LanguageModelSession::respond(
    std::string prompt, Generating<T>, GenerationOptions options) {
    auto responding = respond(std::move(prompt), T::generationSchema(), std::move(options));
    auto response = co_await std::move(responding);
    std::optional<T> value;
    try {
        value.emplace(T::decode(*response.generated));
    } catch (...) {
        throw GenerationError(GenerationErrorCase::decodingFailure);
    }
    co_return GenerableResponse<T>{std::move(*value), std::move(*response.generated),
                                   response.usage};
}

}  // namespace OmbryFoundationModels
