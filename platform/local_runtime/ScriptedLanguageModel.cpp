/*
 * Plays back scripted answers through the LanguageModel interface. Token values below 256 stand
 * for single bytes, and values from firstPieceToken up index pieces_, so detokenize can turn both
 * prompts and answers back into text. Each generate call records its prompt, takes the front
 * answer from the queue and emits its pieces until a stop condition holds. The mutex guards the
 * queue, the pieces and the recorded calls, but is not held while callbacks run.
 */
#include "platform/local_runtime/ScriptedLanguageModel.h"

#include <algorithm>
#include <array>

#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/StopStrings.h"

namespace OmbryLocalLM {

void ScriptedLanguageModel::addAnswer(std::vector<std::string> pieces) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(pieces));
}

std::vector<ScriptedLanguageModel::Call> ScriptedLanguageModel::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<Token> ScriptedLanguageModel::tokenize(std::string_view text, bool, bool) const {
    std::vector<Token> tokens;
    // Reading bytes as unsigned keeps tokens in 0 to 255: byte 0xE2 becomes 226, not a negative
    // value that detokenize would drop.
    for (unsigned char byte : text) tokens.push_back(byte);
    return tokens;
}

std::string ScriptedLanguageModel::detokenize(std::span<const Token> tokens,
                                              bool skipSpecial) const {
    // The mutex is not recursive, so a caller in this class must not hold it already; generate
    // calls this outside its own locked block.
    std::lock_guard lock(mutex_);
    std::string text;
    for (auto token : tokens) {
        if (token >= 0 && token < 256) {
            text += static_cast<char>(token);
        } else if (token >= firstPieceToken &&
                   static_cast<std::size_t>(token - firstPieceToken) < pieces_.size()) {
            const auto& piece = pieces_[static_cast<std::size_t>(token - firstPieceToken)];
            if (!(skipSpecial && piece == endOfText)) text += piece;
        }
    }
    return text;
}

std::optional<Token> ScriptedLanguageModel::tokenID(std::string_view text) const {
    if (text.size() == 1) return static_cast<unsigned char>(text.front());
    return std::nullopt;
}

std::string ScriptedLanguageModel::tokenText(Token token) const {
    const std::array<Token, 1> single{token};
    return detokenize(single, false);
}

std::string ScriptedLanguageModel::renderChat(std::span<const ChatMessage> messages,
                                              bool enableThinking) const {
    if (!hasChatTemplate_) throw LocalLMFailure(LocalLMFailureCase::missingChatTemplate);
    std::string text;
    for (const auto& message : messages) {
        text += "<|im_start|>" + message.role + "\n" + message.content + "<|im_end|>\n";
    }
    text += "<|im_start|>assistant\n";
    if (!enableThinking) text += "<think>\n\n</think>\n\n";
    return text;
}

Generation ScriptedLanguageModel::generate(std::span<const Token> prompt,
                                           const GenerationParameters& parameters,
                                           const TokenCallback& onToken,
                                           const CancellationCheck& cancelled) {
    std::vector<std::string> answer;
    Generation result;
    result.promptTokens = static_cast<std::int64_t>(prompt.size());
    const auto promptText = detokenize(prompt, false);
    std::vector<Token> answerTokens;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({promptText, parameters});
        if (!answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        for (const auto& piece : answer) {
            // Numbers continue over all answers: with 3 pieces stored, the next becomes
            // firstPieceToken + 3. Nothing is removed from pieces_, so tokens of earlier answers
            // stay readable.
            answerTokens.push_back(firstPieceToken + static_cast<Token>(pieces_.size()));
            pieces_.push_back(piece);
        }
    }
    const auto maximum = std::max(1, parameters.maximumTokens);
    result.reason = StopReason::endOfText;
    for (std::size_t index = 0;; ++index) {
        // Tested before the end of the answer, so two pieces with a maximum of 2 report
        // maximumTokens, not endOfText.
        if (result.tokens.size() == static_cast<std::size_t>(maximum)) {
            result.reason = StopReason::maximumTokens;
            break;
        }
        if (cancelled && cancelled()) {
            result.reason = StopReason::cancelled;
            break;
        }
        if (index == answer.size() || answer[index] == endOfText) break;
        result.tokens.push_back(answerTokens[index]);
        const auto text = detokenize(result.tokens, true);
        if (const auto at = firstStopPosition(text, parameters.stopStrings);
            at != std::string::npos) {
            // The text is cut but the tokens are not: pieces "Hel" and "lo\nX" with stop "\n" give
            // "Hello" and both tokens. The callback does not see the token that completed the
            // stop.
            result.text = text.substr(0, at);
            result.reason = StopReason::stopString;
            return result;
        }
        if (onToken && onToken(result.tokens) == TokenDecision::stop) {
            result.reason = StopReason::callback;
            break;
        }
    }
    result.text = detokenize(result.tokens, true);
    return result;
}

}  // namespace OmbryLocalLM
