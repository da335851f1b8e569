// The text model that runs the local model on this computer's processor, through the local
// runtime. It answers the AI layer's text-model contract and continues raw text for inline
// completion. The model is loaded lazily, once, and kept for the life of the object; every
// operation runs on the object's own thread, one at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/ai/localmodel/LocalModelInstaller.h"
#include "OmbryLibrary/ai/localmodel/RawTextContinuing.h"
#include "ai-core/model/AITextModel.h"
#include "common/Locked.h"
#include "platform/local_runtime/LanguageModel.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace OmbryLibrary {

class MLXCommandModel final : public VarekAICore::AITextModel, public RawTextContinuing {
  public:
    static constexpr std::int64_t defaultMaximumTokens = 24;
    static constexpr std::int64_t lowestMaximumTokens = 1;
    static constexpr std::int64_t highestMaximumTokens = 512;
    static constexpr std::int64_t reportedContextSize = 32768;
    static constexpr std::size_t answerByteLimit = 8192;
    static constexpr const char* thinkingEndTag = "</think>";
    static constexpr const char* providerID = "ombry.mlx-qwen3";
    static constexpr const char* displayName = "Qwen2.5 0.5B on this computer (llama.cpp)";

    // Makes the runtime's model from a GGUF file; throws the runtime's failure.
    using Loader =
        std::function<std::shared_ptr<OmbryLocalLM::LanguageModel>(const std::filesystem::path&)>;

    // ownModelFile: a GGUF file of the person's own, used in place of the installed model.
    // loader: the llama.cpp runtime when not given (tests give a scripted model).
    explicit MLXCommandModel(LocalModelInstaller installer,
                             std::optional<std::filesystem::path> ownModelFile = std::nullopt,
                             Loader loader = {});
    ~MLXCommandModel() override;

    // The model file this object loads: the own file, or the installed model's GGUF file.
    std::filesystem::path modelFile() const;

    VarekAICore::AIProviderDescriptor descriptor() const override { return descriptor_; }
    bool streamsIncrementally() const override { return false; }
    OmbryAsync::Awaitable<VarekAICore::AIAvailability> availability(icu::Locale locale) override;
    OmbryAsync::Awaitable<std::optional<std::int64_t>> contextSize() override;
    OmbryAsync::Awaitable<VarekAICore::AIModelResponse> generate(
        VarekAICore::AIGenerationRequest request) override;
    OmbryAsync::Awaitable<void> closeConversation(std::optional<std::string>) override {
        co_return;
    }
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions,
                                        icu::Locale locale) override;

    OmbryAsync::Awaitable<std::string> continueRaw(std::string prompt, int maxTokens) override;

    // The request's maximum clamped to 1...512, 24 when absent.
    static int clampedMaximumTokens(std::optional<std::int64_t> requested);
    // What follows the first "</think>", trimmed; the text unchanged when there is no tag.
    static std::string removingThinking(const std::string& text);

  private:
    using Job =
        std::function<void(OmbryLocalLM::LanguageModel&, const std::atomic<bool>& cancelled)>;

    // Runs the job on the model's thread with the loaded model; a cancellation of the calling
    // task sets the flag the job watches.
    OmbryAsync::Awaitable<void> run(Job job);
    // On the model's thread: the loaded model, loading it first when needed.
    OmbryLocalLM::LanguageModel& loadedModel();
    bool isReady() const;

    VarekAICore::AIProviderDescriptor descriptor_;
    LocalModelInstaller installer_;
    std::optional<std::filesystem::path> ownModelFile_;
    Loader loader_;
    std::shared_ptr<OmbryLocalLM::LanguageModel> container_;  // touched only on queue_
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
};

}  // namespace OmbryLibrary
