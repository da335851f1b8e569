// The backend on the local runtime: the model file (installed, or the person's own) is loaded
// once in the background on the backend's own thread, where every generation then runs, one at
// a time. Tools are described in the instructions in the model family's tool-call form, and the
// <tool_call> blocks of an answer are parsed and given to the session's tools; their outputs go
// back to the model for the next round. A response schema becomes the answer's grammar.
// Availability: "device not eligible" when the processor lacks what the runtime needs; "model not
// ready" while no file is present, the file is loading or it failed to load; else available. A
// load that failed because the runtime module is not built yet is tried again by the next
// availability check, so the model comes up once the runtime's build ends.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation_models/LanguageModelBackend.h"
#include "platform/local_runtime/LanguageModel.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace OmbryFoundationModels {

class LocalLanguageModelBackend final
    : public LanguageModelBackend,
      public std::enable_shared_from_this<LocalLanguageModelBackend> {
  public:
    static constexpr std::int64_t defaultMaximumResponseTokens = 512;
    static constexpr std::int64_t highestMaximumResponseTokens = 4096;
    // Rounds of tool calls in one response; one more answer follows the last.
    static constexpr int maximumToolRounds = 4;
    static constexpr std::size_t maximumToolCallsPerRound = 8;
    static constexpr const char* toolCallOpen = "<tool_call>";
    static constexpr const char* toolCallClose = "</tool_call>";

    // The model file to use now; nothing while there is none.
    using ModelFile = std::function<std::optional<std::filesystem::path>()>;
    // Makes the runtime's model from a file; the llama.cpp runtime when not given.
    using Loader =
        std::function<std::shared_ptr<OmbryLocalLM::LanguageModel>(const std::filesystem::path&)>;

    static std::shared_ptr<LocalLanguageModelBackend> make(ModelFile modelFile, Loader loader = {});
    ~LocalLanguageModelBackend() override;

    // Starts loading when the file is present and nothing is loaded or loading.
    ModelAvailability availability() override;
    bool supportsLanguage(std::string_view languageCode) const override;
    std::optional<std::int64_t> contextSize() const override;
    OmbryAsync::Awaitable<LanguageModelReply> respond(LanguageModelRequest request) override;
    OmbryAsync::Awaitable<std::int64_t> tokenCount(std::string text) override;
    // Starts loading the model file when it is not loaded yet.
    void prewarm(const std::optional<std::string>& instructions,
                 const std::optional<std::string>& promptPrefix) override;

    // The tool-call form of the instructions: the tools' descriptions and how to call them.
    static std::string toolInstructions(const std::vector<std::shared_ptr<Tool>>& tools);

  private:
    // runtimeMissing: the runtime module was not there (still being built); loaded again when
    // asked.
    enum class LoadState { none, loading, loaded, failed, runtimeMissing };
    using Job =
        std::function<void(OmbryLocalLM::LanguageModel&, const std::atomic<bool>& cancelled)>;

    LocalLanguageModelBackend(ModelFile modelFile, Loader loader);
    void startLoading(const std::filesystem::path& file);
    // Runs the job on the model's thread; cancelling the awaiting task sets the job's flag.
    OmbryAsync::Awaitable<void> run(Job job);

    ModelFile modelFile_;
    Loader loader_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
    mutable std::mutex mutex_;
    LoadState state_ = LoadState::none;                   // guarded by mutex_
    std::optional<std::filesystem::path> loadedFile_;     // guarded by mutex_
    std::optional<std::int64_t> contextSize_;             // guarded by mutex_
    std::shared_ptr<OmbryLocalLM::LanguageModel> model_;  // touched only on queue_
};

}  // namespace OmbryFoundationModels
