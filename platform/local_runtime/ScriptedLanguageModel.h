// A LanguageModel that answers from a script, for the logic tests of the model's users: text is
// tokenized byte by byte, and each scripted answer is a list of pieces that come out one token
// each. It honours the token maximum, stop strings, the per-token callback and cancellation as
// the real runtime does, and records every prompt and parameter set it was given.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/local_runtime/LanguageModel.h"

namespace OmbryLocalLM {

class ScriptedLanguageModel final : public LanguageModel {
  public:
    // The end-of-generation piece: ends an answer without being part of it.
    static constexpr std::string_view endOfText = "<|im_end|>";
    static constexpr std::int64_t scriptedContextSize = 32768;

    struct Call {
        std::string prompt;
        GenerationParameters parameters;
    };

    // Answers are used in order; when none is left an answer is empty.
    void addAnswer(std::vector<std::string> pieces);
    void setHasChatTemplate(bool has) { hasChatTemplate_ = has; }
    std::vector<Call> calls() const;

    std::vector<Token> tokenize(std::string_view text, bool addSpecial,
                                bool parseSpecial = false) const override;
    std::string detokenize(std::span<const Token> tokens, bool skipSpecial) const override;
    std::optional<Token> tokenID(std::string_view text) const override;
    std::string tokenText(Token token) const override;
    // "<|im_start|>role\ncontent<|im_end|>\n" per message, then "<|im_start|>assistant\n",
    // then "<think>\n\n</think>\n\n" when thinking is off.
    std::string renderChat(std::span<const ChatMessage> messages,
                           bool enableThinking) const override;
    Generation generate(std::span<const Token> prompt, const GenerationParameters& parameters,
                        const TokenCallback& onToken = {},
                        const CancellationCheck& cancelled = {}) override;
    std::int64_t contextSize() const override { return scriptedContextSize; }

  private:
    static constexpr Token firstPieceToken = 1 << 20;

    mutable std::mutex mutex_;
    std::deque<std::vector<std::string>> answers_;
    std::vector<std::string> pieces_;  // the text of token firstPieceToken + index
    std::vector<Call> calls_;
    bool hasChatTemplate_ = true;
};

}  // namespace OmbryLocalLM
