/*
 * Turns requests into jobs for a single serial queue, where the model is loaded on first use and
 * then reused. Chat requests and raw continuation both go through run, which obtains the model
 * from loadedModel before calling the job. Chat renders messages through the model's template and
 * strips any thinking part from the answer, while raw continuation feeds the prompt as it stands
 * and keeps one line. Availability looks only at the processor and the file, so a model reported
 * available can still fail to load.
 */
#include "OmbryLibrary/ai/localmodel/MLXCommandModel.h"

#include <unistd.h>

#include <algorithm>

#include "platform/async/Offloaded.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/local_runtime/ProcessorSupport.h"
#include "platform/local_runtime/loader/LocalRuntimeModule.h"

namespace OmbryLibrary {

namespace {

using VarekAICore::AIError;
using VarekAICore::AIUnavailability;

constexpr const char* asciiWhiteSpace = " \t\n\r\v\f";
// Raw continuation also ends at these texts when the model writes them as plain text.
const std::vector<std::string> rawStopStrings{"<|im_end|>", "<|endoftext|>"};

std::shared_ptr<OmbryLocalLM::LanguageModel> loadWithRuntime(const std::filesystem::path& file) {
    return OmbryLocalLM::LocalRuntimeModule::openModel(file);
}

VarekAICore::AIProviderDescriptor makeDescriptor() {
    return VarekAICore::AIProviderDescriptor::validated(
        *VarekAICore::AIProviderID::validating(MLXCommandModel::providerID),
        MLXCommandModel::displayName, VarekAICore::AITier::onDevice,
        {VarekAICore::AIDataClass::userText}, VarekAICore::AIConsentRequirement::notRequired(),
        std::nullopt, false);
}

}  // namespace

// An empty loader falls back to the runtime's own, so loader_ is always callable. Nothing is
// loaded here.
MLXCommandModel::MLXCommandModel(LocalModelInstaller installer,
                                 std::optional<std::filesystem::path> ownModelFile, Loader loader)
    : descriptor_(makeDescriptor()),
      installer_(std::move(installer)),
      ownModelFile_(std::move(ownModelFile)),
      loader_(loader ? std::move(loader) : Loader(loadWithRuntime)),
      queue_(OmbryDispatch::SerialQueue::create("ombry.local-model")) {}

MLXCommandModel::~MLXCommandModel() {
    // The loaded model is freed on its own thread, after any job still queued.
    queue_->sync([this] { container_.reset(); });
}

std::filesystem::path MLXCommandModel::modelFile() const {
    return ownModelFile_ ? *ownModelFile_ : installer_.modelFile();
}

bool MLXCommandModel::isReady() const {
    if (!ownModelFile_) return installer_.isInstalled();
    // The person's path is outside input: a missing, foreign or unreadable file only makes the
    // model unavailable.
    std::error_code error;
    return std::filesystem::is_regular_file(*ownModelFile_, error) &&
           ::access(ownModelFile_->c_str(), R_OK) == 0;
}

// Clamping happens in 64 bits, before the narrowing to int, so a huge request cannot wrap: 0 gives
// 1 and 1000 gives 512.
int MLXCommandModel::clampedMaximumTokens(std::optional<std::int64_t> requested) {
    if (!requested) return static_cast<int>(defaultMaximumTokens);
    return static_cast<int>(std::clamp(*requested, lowestMaximumTokens, highestMaximumTokens));
}

// For "<think>a</think>\n yes \n" the result is "yes". Only white space after the tag gives an
// empty string, and text without the tag keeps its outer white space.
std::string MLXCommandModel::removingThinking(const std::string& text) {
    const auto tag = text.find(thinkingEndTag);
    if (tag == std::string::npos) return text;
    auto rest = text.substr(tag + std::string_view(thinkingEndTag).size());
    const auto first = rest.find_first_not_of(asciiWhiteSpace);
    if (first == std::string::npos) return {};
    const auto last = rest.find_last_not_of(asciiWhiteSpace);
    return rest.substr(first, last - first + 1);
}

// The processor is checked first, so an unsupported machine is reported as such even when the
// model file is missing too.
OmbryAsync::Awaitable<VarekAICore::AIAvailability> MLXCommandModel::availability(icu::Locale) {
    if (!OmbryLocalLM::processorSupportsRuntime()) {
        co_return VarekAICore::AIAvailability::unavailable(AIUnavailability::platformUnsupported);
    }
    if (!isReady())
        co_return VarekAICore::AIAvailability::unavailable(AIUnavailability::modelNotReady);
    co_return VarekAICore::AIAvailability::available();
}

OmbryAsync::Awaitable<std::optional<std::int64_t>> MLXCommandModel::contextSize() {
    co_return reportedContextSize;
}

OmbryLocalLM::LanguageModel& MLXCommandModel::loadedModel() {
    if (container_) return *container_;
    if (!isReady()) throw AIError::unavailable(AIUnavailability::modelNotReady);
    if (!OmbryLocalLM::processorSupportsRuntime()) {
        throw AIError::unavailable(AIUnavailability::platformUnsupported);
    }
    // If the loader throws, container_ stays empty and the next job tries again. Once it is set,
    // the checks above are skipped, so later changes to the file do not matter to this object.
    container_ = loader_(modelFile());
    return *container_;
}

OmbryAsync::Awaitable<void> MLXCommandModel::run(Job job) {
    // The first lambda holds its own reference to the queue, but the job uses this directly, so
    // the object must outlive it; the destructor's sync on the same queue waits for jobs queued
    // earlier. An exception from loading keeps the job from being called at all.
    return OmbryAsync::offloaded(
        [queue = queue_](std::function<void()> work) { queue->async(std::move(work)); },
        [this, job = std::move(job)](const std::atomic<bool>& cancelled) {
            job(loadedModel(), cancelled);
        });
}

OmbryAsync::Awaitable<VarekAICore::AIModelResponse> MLXCommandModel::generate(
    VarekAICore::AIGenerationRequest request) {
    if (co_await OmbryAsync::isCancelled()) throw AIError(AIError::cancelled());
    std::vector<OmbryLocalLM::ChatMessage> messages;
    if (request.instructions) messages.push_back({"system", *request.instructions});
    std::string prompt;
    bool first = true;
    // Only user messages reach the model, merged into one turn: "a" and "b" become "a\n\nb". The
    // flag, rather than a test for an empty prompt, keeps the separator after an empty first
    // message.
    for (const auto& message : request.messages) {
        if (message.role != VarekAICore::AIMessage::Role::user) continue;
        if (!first) prompt += "\n\n";
        prompt += message.content;
        first = false;
    }
    messages.push_back({"user", prompt});
    OmbryLocalLM::GenerationParameters parameters;
    parameters.maximumTokens = clampedMaximumTokens(request.maximumResponseTokens);
    parameters.temperature = static_cast<float>(request.temperature.value_or(0));
    parameters.topP = 1;

    std::string answer;
    // Capturing locals by reference works because they live in this coroutine's frame, which stays
    // suspended until the job has ended.
    Job chat = [&](OmbryLocalLM::LanguageModel& model, const std::atomic<bool>& cancelled) {
        const auto rendered = model.renderChat(messages, false);
        const auto tokens = model.tokenize(rendered, true, true);
        std::string text;
        const auto generation = model.generate(
            tokens, parameters,
            [&](std::span<const OmbryLocalLM::Token> generated) {
                // The whole output is decoded again on each call, since one character may be split
                // over several tokens. This text only measures length: 8192 bytes go on, 8193
                // stop.
                text = model.detokenize(generated, true);
                return text.size() > answerByteLimit ? OmbryLocalLM::TokenDecision::stop
                                                     : OmbryLocalLM::TokenDecision::proceed;
            },
            [&] { return cancelled.load(); });
        // Cancellation becomes an error here, so a half-written answer is never returned as a
        // finished one.
        if (generation.reason == OmbryLocalLM::StopReason::cancelled)
            throw AIError(AIError::cancelled());
        answer = generation.text;
    };
    auto running = run(std::move(chat));
    co_await std::move(running);

    VarekAICore::AIModelResponse response;
    response.text = removingThinking(answer);
    response.modelVersion = installer_.spec().revision;
    response.finishReason = VarekAICore::AIFinishReason::stop;
    co_return response;
}

OmbryAsync::Awaitable<void> MLXCommandModel::prewarm(std::optional<std::string>, icu::Locale) {
    try {
        // The job is empty because run loads the model before calling it; that load is the whole
        // effect.
        auto loading = run([](OmbryLocalLM::LanguageModel&, const std::atomic<bool>&) {});
        co_await std::move(loading);
    } catch (...) {
        // A model that cannot load now is reported when a request needs it.
    }
}

OmbryAsync::Awaitable<std::string> MLXCommandModel::continueRaw(std::string prompt, int maxTokens) {
    std::string kept;
    Job continuation = [&](OmbryLocalLM::LanguageModel& model, const std::atomic<bool>& cancelled) {
        const auto tokens = model.tokenize(prompt, false, false);
        OmbryLocalLM::GenerationParameters parameters;
        // A limit of 0 or less still asks for one token.
        parameters.maximumTokens = std::max(1, maxTokens);
        parameters.temperature = 0;
        parameters.topP = 1;
        parameters.stopStrings = rawStopStrings;
        model.generate(
            tokens, parameters,
            [&](std::span<const OmbryLocalLM::Token> generated) {
                kept = model.detokenize(generated, true);
                // Stopping at the first newline saves work, as nothing after it is returned. The
                // text is replaced, not appended to, on each call.
                if (kept.find('\n') != std::string::npos ||
                    generated.size() >= static_cast<std::size_t>(parameters.maximumTokens)) {
                    return OmbryLocalLM::TokenDecision::stop;
                }
                return cancelled.load() ? OmbryLocalLM::TokenDecision::stop
                                        : OmbryLocalLM::TokenDecision::proceed;
            },
            [&] { return cancelled.load(); });
    };
    auto running = run(std::move(continuation));
    co_await std::move(running);
    // "foo\nbar" gives "foo". Without a newline find returns npos and the whole text is kept; a
    // leading newline gives an empty string.
    co_return kept.substr(0, kept.find('\n'));
}

}  // namespace OmbryLibrary
