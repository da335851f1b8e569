/*
 * Answers prompts with a model that is loaded and run on one serial queue. availability() is the
 * entry point for loading: it may queue a load and returns at once, and respond() and tokenCount()
 * refuse to go on until it reports the model as available. respond() then loops: it renders the
 * conversation as chat messages, generates on the queue through run(), and either returns the text
 * or calls the tools named in it and goes round again. The load state and context size are shared
 * between callers and the queue under mutex_, while model_ is used by queued jobs without that
 * lock.
 */
#include "platform/foundation_models/LocalLanguageModelBackend.h"

#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/async/Offloaded.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/ProcessorSupport.h"
#include "platform/local_runtime/loader/LocalRuntimeModule.h"

namespace OmbryFoundationModels {

namespace {

using Reason = ModelAvailability::UnavailableReason;
using Kind = DynamicGenerationSchema::Kind;

constexpr const char* whiteSpace = " \t\n\r\v\f";

// Text of nothing but white space gives an empty string; without the early return, substr would be
// asked to start at npos and throw. For " hi \n", first is 1 and the last kept position is 2, so
// the length is 2 - 1 + 1 = 2.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(whiteSpace) - first + 1));
}

// The schema in JSON Schema words, as the tool-call form describes parameters.
nlohmann::json jsonSchema(const DynamicGenerationSchema& schema) {
    nlohmann::json out = nlohmann::json::object();
    if (schema.description()) out["description"] = *schema.description();
    switch (schema.kind()) {
        case Kind::object: {
            out["type"] = "object";
            out["properties"] = nlohmann::json::object();
            auto required = nlohmann::json::array();
            for (const auto& property : schema.properties()) {
                auto member = jsonSchema(*property.schema);
                // Set after the recursive call, so a property's own description replaces the one
                // its schema carries.
                if (property.description) member["description"] = *property.description;
                out["properties"][property.name] = std::move(member);
                if (!property.isOptional) required.push_back(property.name);
            }
            // Written even when empty, so an object whose properties are all optional still states
            // "required": [].
            out["required"] = std::move(required);
            break;
        }
        case Kind::anyOf:
            out["type"] = "string";
            out["enum"] = schema.choices();
            break;
        case Kind::array:
            out["type"] = "array";
            // An array schema must have an items schema, since it is dereferenced without a check.
            out["items"] = jsonSchema(*schema.items());
            if (schema.minimumElements()) out["minItems"] = *schema.minimumElements();
            if (schema.maximumElements()) out["maxItems"] = *schema.maximumElements();
            break;
        case Kind::value: {
            // Indexed by the numeric value of the schema's value type, so the order of these names
            // must follow the order of that enum.
            static constexpr const char* names[] = {"string", "integer", "number", "boolean"};
            out["type"] = names[static_cast<int>(schema.valueType())];
            break;
        }
    }
    return out;
}

// Writes the value on one line with UTF-8 left unescaped. Model and tool text may hold broken
// UTF-8; the replace handler substitutes those bytes, where the default handler would throw.
std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The error_code overload makes a failed lookup count as "not readable" instead of throwing. A
// directory is refused even when it can be read.
bool isReadableFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), R_OK) == 0;
}

std::shared_ptr<OmbryLocalLM::LanguageModel> loadWithRuntime(const std::filesystem::path& file) {
    return OmbryLocalLM::LocalRuntimeModule::openModel(file);
}

// The runtime module is not built yet (or is another build's): a later load may find it.
bool isRuntimeMissing(const OmbryLocalLM::LocalLMFailure& failure) {
    using Case = OmbryLocalLM::LocalLMFailureCase;
    return failure.failureCase() == Case::runtimeNotBuilt ||
           failure.failureCase() == Case::runtimeMismatch;
}

// Turns the transcript into the roles the chat form knows. Earlier tool calls are written back as
// assistant text in the same markup parseToolCalls reads, and tool outputs become user messages.
std::vector<OmbryLocalLM::ChatMessage> chatMessages(const std::optional<std::string>& system,
                                                    const std::vector<TranscriptEntry>& entries) {
    std::vector<OmbryLocalLM::ChatMessage> messages;
    if (system) messages.push_back({"system", *system});
    for (const auto& entry : entries) {
        switch (entry.kind) {
            case TranscriptEntry::Kind::instructions:
                // Skipped because the instructions already come in through the system argument;
                // adding them here would state them twice.
                break;
            case TranscriptEntry::Kind::prompt:
                messages.push_back({"user", entry.text});
                break;
            case TranscriptEntry::Kind::response:
                messages.push_back({"assistant", entry.text});
                break;
            case TranscriptEntry::Kind::toolCalls: {
                std::string text;
                for (const auto& call : entry.toolCalls) {
                    // The arguments are stored as JSON text and parsed here so that they nest as a
                    // value; inserted as they are, they would become a quoted string.
                    nlohmann::json block{{"name", call.toolName},
                                         {"arguments", nlohmann::json::parse(call.argumentsJSON)}};
                    text += std::string(text.empty() ? "" : "\n") +
                            LocalLanguageModelBackend::toolCallOpen + "\n" + dumped(block) + "\n" +
                            LocalLanguageModelBackend::toolCallClose;
                }
                messages.push_back({"assistant", text});
                break;
            }
            case TranscriptEntry::Kind::toolOutput:
                messages.push_back(
                    {"user", "<tool_response>\n" + entry.text + "\n</tool_response>"});
                break;
        }
    }
    return messages;
}

struct ParsedCall {
    std::shared_ptr<Tool> tool;
    nlohmann::json arguments;
};

// The <tool_call> blocks of an answer. A block that is not a JSON object naming a session tool
// with object arguments fails the response: the model's output cannot be used.
std::vector<ParsedCall> parseToolCalls(std::string_view text,
                                       const std::vector<std::shared_ptr<Tool>>& tools) {
    std::vector<ParsedCall> calls;
    const std::string_view open = LocalLanguageModelBackend::toolCallOpen;
    const std::string_view close = LocalLanguageModelBackend::toolCallClose;
    // Text outside the blocks is ignored, and an answer without an opening tag gives an empty
    // list, which respond() takes as the final answer.
    for (auto start = text.find(open); start != std::string_view::npos;
         start = text.find(open, start)) {
        const auto bodyStart = start + open.size();
        const auto end = text.find(close, bodyStart);
        // An opening tag without its closing tag, as when generation stops at the token limit in
        // the middle of a call, fails the whole answer.
        if (end == std::string_view::npos)
            throw GenerationError(GenerationErrorCase::decodingFailure);
        // Checked before the block is added: eight calls pass, and a ninth block fails the answer
        // together with the eight already read.
        if (calls.size() == LocalLanguageModelBackend::maximumToolCallsPerRound)
            throw GenerationError(GenerationErrorCase::decodingFailure);
        const auto body = text.substr(bodyStart, end - bodyStart);
        // With exceptions turned off, bad JSON comes back as a discarded value, so it ends in the
        // same decodingFailure as a block without a string name.
        auto block = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
        if (block.is_discarded() || !block.is_object() || !block.contains("name") ||
            !block["name"].is_string())
            throw GenerationError(GenerationErrorCase::decodingFailure);
        const auto name = block["name"].get<std::string>();
        // Names must match exactly; if two tools share a name, the first one in the list is
        // called.
        const auto tool = std::find_if(tools.begin(), tools.end(),
                                       [&](const auto& each) { return each->name() == name; });
        if (tool == tools.end()) throw GenerationError(GenerationErrorCase::decodingFailure);
        // A call without arguments is accepted and gets an empty object, which suits tools that
        // take no parameters.
        auto arguments =
            block.contains("arguments") ? block["arguments"] : nlohmann::json::object();
        calls.push_back({*tool, std::move(arguments)});
        // Continues after the closing tag, so nothing inside a block that was read is searched
        // again.
        start = end + close.size();
    }
    return calls;
}

}  // namespace

// The constructor is private, which keeps std::make_shared from reaching it. Ownership by a
// shared_ptr is required, because startLoading() relies on weak_from_this().
std::shared_ptr<LocalLanguageModelBackend> LocalLanguageModelBackend::make(ModelFile modelFile,
                                                                           Loader loader) {
    return std::shared_ptr<LocalLanguageModelBackend>(
        new LocalLanguageModelBackend(std::move(modelFile), std::move(loader)));
}

LocalLanguageModelBackend::LocalLanguageModelBackend(ModelFile modelFile, Loader loader)
    : modelFile_(std::move(modelFile)),
      loader_(loader ? std::move(loader) : Loader(loadWithRuntime)),
      queue_(OmbryDispatch::SerialQueue::create("ombry.system-model")) {}

LocalLanguageModelBackend::~LocalLanguageModelBackend() {
    // The model is freed on its own thread, after any job still queued.
    queue_->sync([this] { model_.reset(); });
}

// The caller must hold mutex_. The state becomes loading before the job is queued, so another
// availability check for the same file does not queue a second load.
void LocalLanguageModelBackend::startLoading(const std::filesystem::path& file) {
    state_ = LoadState::loading;
    loadedFile_ = file;
    std::weak_ptr<LocalLanguageModelBackend> weak = weak_from_this();
    // The job holds only a weak reference while it waits, so a queued load does not keep the
    // backend alive and does nothing once the backend is gone.
    queue_->async([weak, file] {
        const auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<OmbryLocalLM::LanguageModel> model;
        auto failed = LoadState::failed;
        try {
            // The loader runs without mutex_, so availability() and contextSize() can answer
            // during a long load.
            model = self->loader_(file);
        } catch (const OmbryLocalLM::LocalLMFailure& failure) {
            if (isRuntimeMissing(failure)) failed = LoadState::runtimeMissing;
        } catch (...) {
        }
        // State and context size change under one lock, so readers see them together. A loader
        // that returns null counts as a failure, like one that throws. The context size has to be
        // read before the model is moved into model_.
        const std::lock_guard lock(self->mutex_);
        self->state_ = model ? LoadState::loaded : failed;
        self->contextSize_ = model ? std::optional(model->contextSize()) : std::nullopt;
        self->model_ = std::move(model);
    });
}

ModelAvailability LocalLanguageModelBackend::availability() {
    if (!OmbryLocalLM::processorSupportsRuntime())
        return ModelAvailability::unavailable(Reason::deviceNotEligible);
    // The callback is called before the lock is taken, so its code does not run while mutex_ is
    // held.
    const auto file = modelFile_ ? modelFile_() : std::nullopt;
    const std::lock_guard lock(mutex_);
    if (!file || !isReadableFile(*file))
        return ModelAvailability::unavailable(Reason::modelNotReady);
    // A file that failed stays failed until the setting names another one; a runtime that was
    // not there yet is looked for again.
    if (state_ == LoadState::none || state_ == LoadState::runtimeMissing || loadedFile_ != *file)
        startLoading(*file);
    // A load started just above has set the state to loading, so that call still answers
    // modelNotReady; a later check answers available once the queued job has finished well.
    if (state_ == LoadState::loaded) return ModelAvailability::available();
    return ModelAvailability::unavailable(Reason::modelNotReady);
}

bool LocalLanguageModelBackend::supportsLanguage(std::string_view languageCode) const {
    // Only these exact codes match; a longer tag such as "en-US" gives false.
    return languageCode == "en" || languageCode == "fr";
}

std::optional<std::int64_t> LocalLanguageModelBackend::contextSize() const {
    const std::lock_guard lock(mutex_);
    return contextSize_;
}

// The queue is captured by value, so the submitting function holds its own reference to it. model_
// is checked inside the job, not before queueing: a job waiting behind a load sees that load's
// result, and fails with assetsUnavailable if it left no model.
OmbryAsync::Awaitable<void> LocalLanguageModelBackend::run(Job job) {
    return OmbryAsync::offloaded(
        [queue = queue_](std::function<void()> work) { queue->async(std::move(work)); },
        [this, job = std::move(job)](const std::atomic<bool>& cancelled) {
            if (!model_) throw GenerationError(GenerationErrorCase::assetsUnavailable);
            job(*model_, cancelled);
        });
}

std::string LocalLanguageModelBackend::toolInstructions(
    const std::vector<std::shared_ptr<Tool>>& tools) {
    std::string text =
        "# Tools\n\nYou may call one or more functions to assist with the user query.\n\nYou are "
        "provided with function signatures within <tools></tools> XML tags:\n<tools>";
    for (const auto& tool : tools) {
        // The name given here is the one the model must repeat, since parseToolCalls looks the
        // tool up by it. Each signature takes one line, as dumped() escapes line breaks inside
        // strings.
        const nlohmann::json signature{{"type", "function"},
                                       {"function",
                                        {{"name", tool->name()},
                                         {"description", tool->description()},
                                         {"parameters", jsonSchema(tool->parameters().root())}}}};
        text += "\n" + dumped(signature);
    }
    // The tags spelled out in this text must stay equal to toolCallOpen and toolCallClose, or the
    // model would be told a form that the parser does not find.
    return text +
           "\n</tools>\n\nFor each function call, return a json object with function name and "
           "arguments within <tool_call></tool_call> XML tags:\n<tool_call>\n{\"name\": "
           "<function-name>, \"arguments\": <args-json-object>}\n</tool_call>";
}

OmbryAsync::Awaitable<LanguageModelReply> LocalLanguageModelBackend::respond(
    LanguageModelRequest request) {
    // Does not wait for a load: a request made while the model is still loading fails, though the
    // check itself may have started the loading.
    if (!availability().isAvailable())
        throw GenerationError(GenerationErrorCase::assetsUnavailable);
    std::optional<std::string> system = request.instructions;
    if (!request.tools.empty()) {
        const auto tools = toolInstructions(request.tools);
        // Absent or empty instructions leave the tool text alone, without leading blank lines.
        system = system && !system->empty() ? *system + "\n\n" + tools : tools;
    }
    OmbryLocalLM::GenerationParameters parameters;
    // Clamped as a 64-bit value before narrowing to int. No limit given becomes 512, 0 becomes 1
    // and 10000 becomes 4096.
    parameters.maximumTokens = static_cast<int>(std::clamp<std::int64_t>(
        request.options.maximumResponseTokens.value_or(defaultMaximumResponseTokens), 1,
        highestMaximumResponseTokens));
    // An explicit sampling choice wins over the temperature. With no choice, a temperature of 0.7
    // samples at 0.7, and no temperature gives 0; random sampling without a temperature uses 1.
    const bool sampled = request.options.sampling
                             ? *request.options.sampling == GenerationOptions::Sampling::random
                             : request.options.temperature.value_or(0) > 0;
    parameters.temperature =
        sampled ? static_cast<float>(request.options.temperature.value_or(1)) : 0.0f;

    LanguageModelReply reply;
    // A working copy that gains the prompt and each tool round. reply.entries collects the calls,
    // outputs and final response but not the prompt.
    std::vector<TranscriptEntry> conversation = request.history.entries;
    conversation.push_back(TranscriptEntry::of(TranscriptEntry::Kind::prompt, request.prompt));
    // The loop has no bound of its own. It ends because mayCallTools is false at round 4: rounds 0
    // to 3 may call tools, and the fifth generation is taken as the answer whatever it holds.
    for (int round = 0;; ++round) {
        const bool toolsCalled = round > 0;
        // A schema's grammar takes precedence. The tool-call grammar constrains the first round
        // only; kept after that, it would also bind the answer that follows the tool outputs.
        if (request.schema)
            parameters.grammar = request.schema->grammar();
        else
            parameters.grammar = toolsCalled ? std::nullopt : request.options.toolCallGrammar;
        const auto messages = chatMessages(system, conversation);
        OmbryLocalLM::Generation generation;
        // Capturing by reference works because the coroutine is suspended while the job runs,
        // which keeps these locals in its frame.
        Job answer = [&](OmbryLocalLM::LanguageModel& model, const std::atomic<bool>& cancelled) {
            const auto tokens = model.tokenize(model.renderChat(messages, false), true, true);
            generation = model.generate(tokens, parameters, {}, [&] { return cancelled.load(); });
        };
        auto running = run(std::move(answer));
        co_await std::move(running);
        // Thrown before the text is read, so a partial answer is neither parsed for tool calls nor
        // returned.
        if (generation.reason == OmbryLocalLM::StopReason::cancelled)
            throw OmbryAsync::CancellationError();
        // Usage adds up over the rounds: prompts of 100 and 150 tokens are reported as 250,
        // although the second repeats the first's conversation.
        reply.usage.input.totalTokenCount += generation.promptTokens;
        reply.usage.input.cachedTokenCount += generation.reusedPromptTokens;
        reply.usage.output.totalTokenCount += static_cast<std::int64_t>(generation.tokens.size());

        // Under a schema the answer is not searched for calls, so the first round is also the
        // last.
        const bool mayCallTools =
            !request.tools.empty() && !request.schema && round < maximumToolRounds;
        const auto calls = mayCallTools ? parseToolCalls(generation.text, request.tools)
                                        : std::vector<ParsedCall>{};
        if (calls.empty()) {
            // Text under a schema is kept exactly as generated; free text loses its surrounding
            // white space.
            reply.content = request.schema ? generation.text : trimmed(generation.text);
            // The runtime answers whole: a stream gets the answer as its one snapshot.
            if (request.onSnapshot) request.onSnapshot(reply.content, reply.usage);
            reply.entries.push_back(
                TranscriptEntry::of(TranscriptEntry::Kind::response, reply.content));
            co_return reply;
        }
        TranscriptEntry callEntry = TranscriptEntry::of(TranscriptEntry::Kind::toolCalls, {});
        // Ids count from 1 by round and position, so the second call of the first round is
        // "call-1-2".
        for (std::size_t index = 0; index < calls.size(); ++index)
            callEntry.toolCalls.push_back(
                {"call-" + std::to_string(round + 1) + "-" + std::to_string(index + 1),
                 calls[index].tool->name(), dumped(calls[index].arguments)});
        // The calls go in before their outputs, so the next round's messages show the request and
        // then its results.
        conversation.push_back(callEntry);
        reply.entries.push_back(callEntry);
        // Tools run one after another in the order the model wrote them; a failure ends the
        // response and later calls are not made.
        for (std::size_t index = 0; index < calls.size(); ++index) {
            const auto& call = calls[index];
            std::string output;
            try {
                // Built inside the try block, so arguments that GeneratedContent refuses are
                // reported as a ToolCallError too.
                GeneratedContent arguments(callEntry.toolCalls[index].argumentsJSON);
                auto calling = call.tool->call(std::move(arguments));
                output = co_await std::move(calling);
            } catch (const OmbryAsync::CancellationError&) {
                // Passed on unwrapped, so the caller can tell a cancelled task from a failing
                // tool.
                throw;
            } catch (...) {
                throw ToolCallError(call.tool->name(), std::current_exception());
            }
            TranscriptEntry outputEntry = TranscriptEntry::toolOutput(callEntry.toolCalls[index].id,
                                                                      call.tool->name(), output);
            // Copied here first because the next line moves the entry away.
            conversation.push_back(outputEntry);
            reply.entries.push_back(std::move(outputEntry));
        }
    }
}

void LocalLanguageModelBackend::prewarm(const std::optional<std::string>&,
                                        const std::optional<std::string>&) {
    // Asking for the availability is what starts the loading.
    static_cast<void>(availability());
}

// Counting shares the queue with generation, so it waits for jobs queued earlier, and it fails
// like respond() when no model is loaded.
OmbryAsync::Awaitable<std::int64_t> LocalLanguageModelBackend::tokenCount(std::string text) {
    if (!availability().isAvailable())
        throw GenerationError(GenerationErrorCase::assetsUnavailable);
    std::int64_t count = 0;
    Job counting = [&](OmbryLocalLM::LanguageModel& model, const std::atomic<bool>&) {
        count = static_cast<std::int64_t>(model.tokenize(text, false).size());
    };
    auto running = run(std::move(counting));
    co_await std::move(running);
    co_return count;
}

}  // namespace OmbryFoundationModels
