// A loaded local language model, as the application uses it: tokenizing, chat rendering through
// the model's own template, and generation with stops, grammars and cancellation. One object is
// one conversation state (its context and cached prefix); it is used by one caller at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLocalLM {

using Token = std::int32_t;

struct ChatMessage {
    std::string role;  // "system", "user" or "assistant"
    std::string content;
};

// What the per-token callback answers.
enum class TokenDecision { proceed, stop };

// Why a generation ended.
enum class StopReason {
    maximumTokens,  // the token maximum was reached
    endOfText,      // the model produced an end-of-generation token (not part of the result)
    stopString,     // a stop string appeared (it and what follows are not part of the text)
    callback,       // the per-token callback answered stop
    cancelled,      // the cancellation check answered true
};

struct GenerationParameters {
    int maximumTokens = 24;
    // 0 is greedy (the most likely token every time); above 0 samples with top-p.
    float temperature = 0;
    float topP = 1;
    std::uint32_t seed = 0;
    std::vector<std::string> stopStrings;
    // A GBNF grammar (root rule "root") the output must follow; absent: free text.
    std::optional<std::string> grammar;
};

struct Generation {
    std::vector<Token> tokens;  // generated tokens, an end-of-generation token left out
    std::string text;           // their text without special tokens, cut before a stop string
    StopReason reason = StopReason::maximumTokens;
    std::int64_t promptTokens = 0;
    std::int64_t reusedPromptTokens = 0;  // prompt tokens whose state was kept from the last call
};

// Called after every generated token with all tokens generated so far.
using TokenCallback = std::function<TokenDecision(std::span<const Token> generated)>;
// Asked before every token and between prompt batches; true ends the generation.
using CancellationCheck = std::function<bool()>;

class LanguageModel {
  public:
    virtual ~LanguageModel() = default;

    // addSpecial adds the model's beginning-of-sequence token where it uses one; parseSpecial
    // reads control-token texts ("<|im_end|>") as those tokens rather than as plain text.
    virtual std::vector<Token> tokenize(std::string_view text, bool addSpecial,
                                        bool parseSpecial = false) const = 0;
    virtual std::string detokenize(std::span<const Token> tokens, bool skipSpecial) const = 0;
    virtual std::optional<Token> tokenID(std::string_view text) const = 0;
    virtual std::string tokenText(Token token) const = 0;

    // The conversation rendered by the model's chat template, ending with the assistant's turn
    // opening. enableThinking false adds the empty thinking block that switches reasoning off.
    // Throws LocalLMFailure(missingChatTemplate) when the file has no template.
    virtual std::string renderChat(std::span<const ChatMessage> messages,
                                   bool enableThinking) const = 0;

    // Evaluates the prompt (reusing the state of the longest prefix shared with the previous
    // call) and generates. Throws LocalLMFailure (promptTooLong, invalidGrammar, decodeFailed).
    virtual Generation generate(std::span<const Token> prompt,
                                const GenerationParameters& parameters,
                                const TokenCallback& onToken = {},
                                const CancellationCheck& cancelled = {}) = 0;

    // Tokens the context holds.
    virtual std::int64_t contextSize() const = 0;
};

}  // namespace OmbryLocalLM
