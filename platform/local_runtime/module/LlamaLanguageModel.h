// LanguageModel on the llama.cpp runtime (CPU). Invariant: cached_ holds exactly the tokens whose
// state the context's memory keeps, in order, so the next prompt evaluates only what differs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/local_runtime/LanguageModel.h"
#include "platform/local_runtime/module/LlamaWeights.h"

struct llama_context;

namespace OmbryLocalLM {

class LlamaLanguageModel final : public LanguageModel {
  public:
    static constexpr std::uint32_t defaultContextTokens = 4096;
    static constexpr std::uint32_t promptBatchTokens = 512;  // cancellation is seen between batches
    static constexpr int defaultThreads = 4;
    static constexpr int maximumGeneratedTokens = 4096;

    struct Options {
        std::uint32_t contextTokens = defaultContextTokens;
        int threads = defaultThreads;
    };

    // Throws what LlamaWeights::open throws, and LocalLMFailure(contextFailed).
    LlamaLanguageModel(std::shared_ptr<LlamaWeights> weights, Options options);
    static std::unique_ptr<LlamaLanguageModel> open(const std::filesystem::path& file,
                                                    Options options);
    ~LlamaLanguageModel() override;
    LlamaLanguageModel(const LlamaLanguageModel&) = delete;
    LlamaLanguageModel& operator=(const LlamaLanguageModel&) = delete;

    std::vector<Token> tokenize(std::string_view text, bool addSpecial,
                                bool parseSpecial = false) const override;
    std::string detokenize(std::span<const Token> tokens, bool skipSpecial) const override;
    std::optional<Token> tokenID(std::string_view text) const override;
    std::string tokenText(Token token) const override;
    std::string renderChat(std::span<const ChatMessage> messages,
                           bool enableThinking) const override;
    Generation generate(std::span<const Token> prompt, const GenerationParameters& parameters,
                        const TokenCallback& onToken = {},
                        const CancellationCheck& cancelled = {}) override;
    std::int64_t contextSize() const override;

    const std::shared_ptr<LlamaWeights>& weights() const { return weights_; }

  private:
    // Evaluates tokens at the end of cached_; false when cancelled between batches.
    bool evaluate(std::span<const Token> tokens, const CancellationCheck& cancelled);

    std::shared_ptr<LlamaWeights> weights_;
    llama_context* context_ = nullptr;
    std::vector<Token> cached_;
};

}  // namespace OmbryLocalLM
