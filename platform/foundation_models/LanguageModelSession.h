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

    LanguageModelSession(std::shared_ptr<SystemLanguageModel> model,
                         std::vector<std::shared_ptr<Tool>> tools,
                         std::optional<std::string> instructions);

    // Throws what the backend throws; under a schema, GeneratedContentParsingError when the
    // answer is not JSON.
    OmbryAsync::Awaitable<Response> respond(std::string prompt, GenerationOptions options = {});
    OmbryAsync::Awaitable<Response> respond(std::string prompt, GenerationSchema schema,
                                            GenerationOptions options = {});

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

}  // namespace OmbryFoundationModels
