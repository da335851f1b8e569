/*
 * Runs a GGUF model through llama.cpp: text is tokenized, a chat is rendered with the model's own
 * template, and generate evaluates the prompt and samples an answer token by token. The central
 * shared state is the context's memory together with cached_, the list of tokens that memory
 * holds. The two must change together, because generate compares a new prompt with cached_ to
 * decide how much evaluation it can skip. Nothing here locks, so generate calls on one object must
 * not overlap.
 */
#include "platform/local_runtime/module/LlamaLanguageModel.h"

#include <llama.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <thread>

#include "common/ThreadSanitizer.h"
#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/StopStrings.h"

namespace OmbryLocalLM {

namespace {

constexpr std::string_view emptyThinkingBlock = "<think>\n\n</think>\n\n";

struct SamplerDeleter {
    // Freeing the chain also frees the samplers added to it, so those are not wrapped in owners of
    // their own.
    void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};
using Sampler = std::unique_ptr<llama_sampler, SamplerDeleter>;

Sampler makeSampler(const llama_vocab* vocabulary, const GenerationParameters& parameters) {
    Sampler chain(llama_sampler_chain_init(llama_sampler_chain_default_params()));
    // The grammar comes first so that the samplers after it choose among the tokens it permits;
    // placed after the choice it could no longer steer it.
    if (parameters.grammar) {
        auto* grammar = llama_sampler_init_grammar(vocabulary, parameters.grammar->c_str(), "root");
        if (grammar == nullptr) throw LocalLMFailure(LocalLMFailureCase::invalidGrammar);
        llama_sampler_chain_add(chain.get(), grammar);
    }
    // Zero or a negative temperature means the likeliest token is taken, and topP and seed have no
    // effect.
    if (parameters.temperature <= 0) {
        llama_sampler_chain_add(chain.get(), llama_sampler_init_greedy());
    } else {
        // Top-p cuts the distribution before temperature reshapes it, and the 1 keeps at least one
        // candidate however small topP is. The seeded draw must come last, since it makes the
        // choice.
        llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(parameters.topP, 1));
        llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(parameters.temperature));
        llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(parameters.seed));
    }
    return chain;
}

int checkedLength(std::size_t size) {
    // Half the int range leaves room for small additions after the check: tokenize passes a buffer
    // size of text length plus 2, which still fits an int.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
        throw LocalLMFailure(LocalLMFailureCase::promptTooLong);
    }
    return static_cast<int>(size);
}

// The runtime is built without the thread sanitizer, and its worker threads hand work to each
// other through atomics of their own that the sanitizer cannot see: under it the runtime computes
// on the calling thread alone, so every thread that crosses into it is one of ours, checked.
// Otherwise no more threads than the machine has cores: the workers wait for each other by
// spinning, and one of them without a core holds up the rest.
int runtimeThreads([[maybe_unused]] int wanted) {
#ifdef OMBRY_THREAD_SANITIZER
    return 1;
#else
    // hardware_concurrency may report 0 when the count is unknown; raising it to 1 keeps the
    // clamp's bounds in order. On 8 cores a wish for 16 gives 8, and a wish for 0 gives 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(wanted, 1, cores);
#endif
}

}  // namespace

LlamaLanguageModel::LlamaLanguageModel(std::shared_ptr<LlamaWeights> weights, Options options)
    : weights_(std::move(weights)) {
    auto parameters = llama_context_default_params();
    parameters.n_ctx = options.contextTokens;
    // evaluate cuts its input by this same constant, so no slice is larger than the batch the
    // context is set up for. Changing one without the other would let llama_decode receive too
    // much.
    parameters.n_batch = promptBatchTokens;
    parameters.n_ubatch = promptBatchTokens;
    parameters.n_threads = runtimeThreads(options.threads);
    parameters.n_threads_batch = runtimeThreads(options.threads);
    parameters.no_perf = true;
    context_ = llama_init_from_model(weights_->model(), parameters);
    if (context_ == nullptr) throw LocalLMFailure(LocalLMFailureCase::contextFailed);
}

std::unique_ptr<LlamaLanguageModel> LlamaLanguageModel::open(const std::filesystem::path& file,
                                                             Options options) {
    return std::make_unique<LlamaLanguageModel>(LlamaWeights::open(file), options);
}

LlamaLanguageModel::~LlamaLanguageModel() {
    // Runs before the members are destroyed, so weights_ still keeps the model alive while the
    // context that uses it is freed.
    llama_free(context_);
}

std::vector<Token> LlamaLanguageModel::tokenize(std::string_view text, bool addSpecial,
                                                bool parseSpecial) const {
    const auto length = checkedLength(text.size());
    // A first guess that usually avoids a second pass: one token per byte, plus two for added
    // special tokens.
    std::vector<Token> tokens(text.size() + 2);
    auto count = llama_tokenize(weights_->vocabulary(), text.data(), length, tokens.data(),
                                static_cast<int>(tokens.size()), addSpecial, parseSpecial);
    if (count < 0) {
        // A negative count is the needed size negated, so -12 asks for room for 12 tokens. The
        // minimum value instead reports an overflow and has no positive counterpart, so it must be
        // caught before the negation below.
        if (count == std::numeric_limits<std::int32_t>::min()) {
            throw LocalLMFailure(LocalLMFailureCase::promptTooLong);
        }
        tokens.resize(static_cast<std::size_t>(-count));
        count = llama_tokenize(weights_->vocabulary(), text.data(), length, tokens.data(),
                               static_cast<int>(tokens.size()), addSpecial, parseSpecial);
        if (count < 0) throw LocalLMFailure(LocalLMFailureCase::promptTooLong);
    }
    tokens.resize(static_cast<std::size_t>(count));
    return tokens;
}

std::string LlamaLanguageModel::detokenize(std::span<const Token> tokens, bool skipSpecial) const {
    const auto* vocabulary = weights_->vocabulary();
    const auto vocabularySize = llama_vocab_n_tokens(vocabulary);
    std::vector<Token> valid;
    valid.reserve(tokens.size());
    for (auto token : tokens) {
        // Tokens outside the vocabulary are dropped, because the library looks them up by index.
        if (token >= 0 && token < vocabularySize) valid.push_back(token);
    }
    // Guesses 8 bytes a token plus 16, so 10 tokens get 96 bytes. If that is too small, the
    // negated result gives the exact size for one more try.
    std::string text(valid.size() * 8 + 16, '\0');
    const auto count = checkedLength(valid.size());
    auto written = llama_detokenize(vocabulary, valid.data(), count, text.data(),
                                    checkedLength(text.size()), false, !skipSpecial);
    if (written < 0) {
        text.resize(static_cast<std::size_t>(-written));
        written = llama_detokenize(vocabulary, valid.data(), count, text.data(),
                                   checkedLength(text.size()), false, !skipSpecial);
        // A second failure yields empty text instead of an exception.
        if (written < 0) written = 0;
    }
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::optional<Token> LlamaLanguageModel::tokenID(std::string_view text) const {
    // Special tokens are parsed so that the text of a control token can match as one token. Text
    // that splits into several tokens, or into none, has no single ID.
    const auto tokens = tokenize(text, false, true);
    if (tokens.size() != 1) return std::nullopt;
    return tokens.front();
}

std::string LlamaLanguageModel::tokenText(Token token) const {
    const std::array<Token, 1> single{token};
    return detokenize(single, false);
}

std::string LlamaLanguageModel::renderChat(std::span<const ChatMessage> messages,
                                           bool enableThinking) const {
    const char* chatTemplate = llama_model_chat_template(weights_->model(), nullptr);
    if (chatTemplate == nullptr) throw LocalLMFailure(LocalLMFailureCase::missingChatTemplate);
    std::vector<llama_chat_message> chat;
    std::size_t characters = 0;
    for (const auto& message : messages) {
        // The entries borrow pointers into messages, which therefore must stay unchanged until the
        // template has been applied.
        chat.push_back({message.role.c_str(), message.content.c_str()});
        characters += message.role.size() + message.content.size();
    }
    std::string text(2 * characters + 256, '\0');
    auto length = llama_chat_apply_template(chatTemplate, chat.data(), chat.size(), true,
                                            text.data(), checkedLength(text.size()));
    // The return value is the full length needed, even when the buffer was too short. With 100
    // characters of input the buffer has 456 bytes; a result of 600 leads to a resize and a second
    // rendering.
    if (length > static_cast<int>(text.size())) {
        text.resize(static_cast<std::size_t>(length));
        length = llama_chat_apply_template(chatTemplate, chat.data(), chat.size(), true,
                                           text.data(), checkedLength(text.size()));
    }
    // A negative length means the library does not support this template, so there is no text to
    // use.
    if (length < 0) throw LocalLMFailure(LocalLMFailureCase::chatRenderFailed);
    text.resize(static_cast<std::size_t>(length));
    // Templates of the thinking family switch reasoning off with an empty thinking block.
    const std::string_view templateText(chatTemplate);
    // llama_chat_apply_template takes no thinking switch, so the template's source is searched for
    // signs of one; other models get no block they would not understand.
    if (!enableThinking && (templateText.find("enable_thinking") != std::string_view::npos ||
                            templateText.find("<think>") != std::string_view::npos)) {
        text += emptyThinkingBlock;
    }
    return text;
}

// Feeds tokens to the context in slices and appends each to cached_ once it has been decoded. When
// cancelled between slices it returns false, and the slices already done remain in both memory and
// cached_, so a later call with the same prefix can reuse them.
bool LlamaLanguageModel::evaluate(std::span<const Token> tokens,
                                  const CancellationCheck& cancelled) {
    while (!tokens.empty()) {
        if (cancelled && cancelled()) return false;
        const auto count = std::min<std::size_t>(tokens.size(), promptBatchTokens);
        // The library's batch takes a pointer to mutable tokens, while the span is read-only,
        // hence the copy. It must outlive the decode call, as the batch only points to it.
        std::vector<Token> batchTokens(tokens.begin(),
                                       tokens.begin() + static_cast<std::ptrdiff_t>(count));
        // Such a batch continues at the next free position of sequence 0 and yields logits for its
        // last token alone, which is what generate samples from.
        auto batch = llama_batch_get_one(batchTokens.data(), static_cast<std::int32_t>(count));
        if (llama_decode(context_, batch) != 0) {
            // The memory may hold part of the batch: forget everything rather than guess.
            llama_memory_clear(llama_get_memory(context_), true);
            cached_.clear();
            throw LocalLMFailure(LocalLMFailureCase::decodeFailed);
        }
        cached_.insert(cached_.end(), batchTokens.begin(), batchTokens.end());
        tokens = tokens.subspan(count);
    }
    return true;
}

Generation LlamaLanguageModel::generate(std::span<const Token> prompt,
                                        const GenerationParameters& parameters,
                                        const TokenCallback& onToken,
                                        const CancellationCheck& cancelled) {
    Generation result;
    result.promptTokens = static_cast<std::int64_t>(prompt.size());
    // An empty prompt has no logits to sample from, and prompt.size() - 1 below would wrap around.
    if (prompt.empty()) throw LocalLMFailure(LocalLMFailureCase::promptTooLong, "empty prompt");
    const auto maximum = std::clamp(parameters.maximumTokens, 1, maximumGeneratedTokens);
    // Room for the longest possible answer is claimed up front: with a context of 4096 and a
    // maximum of 512, a prompt of 3584 tokens passes and one of 3585 is refused.
    if (prompt.size() + static_cast<std::size_t>(maximum) > llama_n_ctx(context_)) {
        throw LocalLMFailure(LocalLMFailureCase::promptTooLong);
    }
    // Made before the memory is touched, so an invalid grammar throws with the cached prefix
    // intact.
    auto sampler = makeSampler(weights_->vocabulary(), parameters);

    // Keep the longest shared prefix, but always evaluate at least the last prompt token: its
    // logits choose the first answer token.
    std::size_t shared = 0;
    while (shared < cached_.size() && shared < prompt.size() && cached_[shared] == prompt[shared]) {
        ++shared;
    }
    // Repeating a fully cached prompt of 10 tokens gives shared = 9, so the tenth is evaluated
    // again.
    shared = std::min(shared, prompt.size() - 1);
    // Removes everything from position shared to the end. Some kinds of model memory cannot drop
    // just a tail; then all of it is cleared and the whole prompt is evaluated.
    if (!llama_memory_seq_rm(llama_get_memory(context_), 0, static_cast<llama_pos>(shared), -1)) {
        llama_memory_clear(llama_get_memory(context_), true);
        shared = 0;
    }
    cached_.resize(shared);
    result.reusedPromptTokens = static_cast<std::int64_t>(shared);
    if (!evaluate(prompt.subspan(shared), cancelled)) {
        result.reason = StopReason::cancelled;
        return result;
    }

    const auto* vocabulary = weights_->vocabulary();
    const bool watchStops = !parameters.stopStrings.empty();
    for (int produced = 0;; ++produced) {
        // Checked before sampling, so an answer that fills the maximum ends here without finding
        // out whether the model would have stopped by itself.
        if (produced == maximum) {
            result.reason = StopReason::maximumTokens;
            break;
        }
        if (cancelled && cancelled()) {
            result.reason = StopReason::cancelled;
            break;
        }
        // Index -1 selects the logits of the last evaluated token. The call also tells the chain
        // which token was chosen, which moves the grammar forward, so the token must not be
        // accepted a second time.
        const auto token = llama_sampler_sample(sampler.get(), context_, -1);
        if (llama_vocab_is_eog(vocabulary, token)) {
            result.reason = StopReason::endOfText;
            break;
        }
        result.tokens.push_back(token);
        if (watchStops) {
            // The whole answer is rendered again for each token because a stop string can span
            // several: "</" followed by "s>" completes "</s>".
            const auto plain = detokenize(result.tokens, true);
            if (const auto at = firstStopPosition(plain, parameters.stopStrings);
                at != std::string::npos) {
                // Only the text is cut at the stop; the tokens keep the one that completed it.
                result.text = plain.substr(0, at);
                result.reason = StopReason::stopString;
                return result;
            }
            // A stop string that is a control token shows only when special tokens are rendered.
            if (firstStopPosition(detokenize(result.tokens, false), parameters.stopStrings) !=
                std::string::npos) {
                // The token that completed the match is taken out of the answer, and the text is
                // then rebuilt from the rest.
                result.tokens.pop_back();
                result.reason = StopReason::stopString;
                break;
            }
        }
        if (onToken && onToken(result.tokens) == TokenDecision::stop) {
            result.reason = StopReason::callback;
            break;
        }
        // The final permitted token is not evaluated, since nothing will be sampled after it; it
        // is therefore missing from cached_ too.
        if (produced + 1 < maximum) {
            const std::array<Token, 1> next{token};
            // No cancellation check is passed, so the result is always true and can be ignored;
            // the loop asks before the next sample. A decode failure still throws and discards the
            // partial answer.
            evaluate(next, {});
        }
    }
    result.text = detokenize(result.tokens, true);
    return result;
}

std::int64_t LlamaLanguageModel::contextSize() const {
    // Reports the size the context really has, the same value generate checks against, not the
    // requested option.
    return llama_n_ctx(context_);
}

}  // namespace OmbryLocalLM
