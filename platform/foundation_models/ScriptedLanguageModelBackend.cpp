/*
 * Plays back queued turns as model replies and keeps a record of what it was asked. Callers fill
 * the script through the setters; respond then takes one turn per request and works through it in
 * a fixed order: look up the tools, run them, wait on the hold, hand out snapshots, then throw or
 * reply. The script and the records share one mutex, which respond holds only while it stores the
 * request and takes its turn. A turn therefore has to be queued before the request that is meant
 * to use it.
 */
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"

#include <algorithm>

#include "platform/async/Task.h"

namespace OmbryFoundationModels {

namespace {

// Parsing happens inside the try, so malformed arguments surface as a ToolCallError just as a
// failure of the tool itself does. The parameters are taken by value so that the coroutine frame
// owns them across the await.
OmbryAsync::Awaitable<std::string> invoke(std::shared_ptr<Tool> tool, std::string argumentsJSON) {
    try {
        GeneratedContent arguments(argumentsJSON);
        auto calling = tool->call(std::move(arguments));
        co_return co_await std::move(calling);
    } catch (const OmbryAsync::CancellationError&) {
        // Cancellation passes through unwrapped; wrapped, it would look like a tool that failed.
        throw;
    } catch (...) {
        throw ToolCallError(tool->name(), std::current_exception());
    }
}

}  // namespace

void ScriptedLanguageModelBackend::addTurn(Turn turn) {
    const std::lock_guard lock(mutex_);
    turns_.push_back(std::move(turn));
}

void ScriptedLanguageModelBackend::setAvailability(ModelAvailability availability) {
    const std::lock_guard lock(mutex_);
    availability_ = availability;
}

void ScriptedLanguageModelBackend::setSupportedLanguages(std::vector<std::string> codes) {
    const std::lock_guard lock(mutex_);
    languages_ = std::move(codes);
}

std::optional<std::int64_t> ScriptedLanguageModelBackend::contextSize() const {
    const std::lock_guard lock(mutex_);
    return contextSize_;
}

void ScriptedLanguageModelBackend::setContextSize(std::optional<std::int64_t> size) {
    const std::lock_guard lock(mutex_);
    contextSize_ = size;
}

std::vector<LanguageModelRequest> ScriptedLanguageModelBackend::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> ScriptedLanguageModelBackend::languageQueries() const {
    const std::lock_guard lock(mutex_);
    return languageQueries_;
}

ModelAvailability ScriptedLanguageModelBackend::availability() {
    const std::lock_guard lock(mutex_);
    return availability_;
}

bool ScriptedLanguageModelBackend::supportsLanguage(std::string_view languageCode) const {
    const std::lock_guard lock(mutex_);
    // The query is recorded whatever the answer is. The match is on the whole code, so with "en"
    // in the list "en" is found and "en-US" is not.
    languageQueries_.emplace_back(languageCode);
    return std::find(languages_.begin(), languages_.end(), languageCode) != languages_.end();
}

OmbryAsync::Awaitable<LanguageModelReply> ScriptedLanguageModelBackend::respond(
    LanguageModelRequest request) {
    // With an empty script this default turn is used as it is: no tool calls, no failure, and a
    // reply with empty text.
    Turn turn;
    {
        // The lock ends with this block, before the first co_await. Held across a suspension, it
        // would block the setters and other requests until the turn ended.
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (!turns_.empty()) {
            turn = std::move(turns_.front());
            turns_.pop_front();
        }
    }
    LanguageModelReply reply;
    std::vector<std::pair<std::shared_ptr<Tool>, std::string>> calls;
    // Every name is looked up before a tool runs, so an unknown name in the last call fails the
    // response with no call made.
    for (const auto& invocation : turn.toolCalls) {
        const auto tool =
            std::find_if(request.tools.begin(), request.tools.end(),
                         [&](const auto& each) { return each->name() == invocation.toolName; });
        if (tool == request.tools.end())
            throw GenerationError(GenerationErrorCase::decodingFailure);
        calls.emplace_back(*tool, invocation.argumentsJSON);
    }
    if (turn.concurrentToolCalls) {
        std::vector<std::shared_ptr<OmbryAsync::OneShot<std::string>>> outcomes;
        std::vector<OmbryAsync::Task> tasks;
        for (const auto& [tool, arguments] : calls) {
            auto outcome = OmbryAsync::OneShot<std::string>::make();
            outcomes.push_back(outcome);
            // The lambda captures nothing and takes its values as parameters: the closure is gone
            // after this statement, while parameters live on in the coroutine frame.
            tasks.push_back(OmbryAsync::Task::spawn(
                [](std::shared_ptr<Tool> tool, std::string arguments,
                   std::shared_ptr<OmbryAsync::OneShot<std::string>> outcome)
                    -> OmbryAsync::Awaitable<void> {
                    // Each path settles the outcome, cancellation included; an unsettled one would
                    // leave the loop below waiting.
                    try {
                        auto calling = invoke(tool, arguments);
                        outcome->resolve(co_await std::move(calling));
                    } catch (...) {
                        outcome->fail(std::current_exception());
                    }
                }(tool, arguments, outcome)));
        }
        // Outcomes are awaited in script order, so when several calls fail, the earliest in the
        // script is the one reported.
        for (const auto& outcome : outcomes) {
            auto waiting = outcome->value();
            co_await std::move(waiting);
        }
    } else {
        // One call ends before the next starts, and a failure keeps the later ones from running.
        for (const auto& [tool, arguments] : calls) {
            auto calling = invoke(tool, arguments);
            co_await std::move(calling);
        }
    }
    if (turn.hold) {
        auto waiting = turn.hold->value(turn.holdIgnoresCancellation
                                            ? OmbryAsync::Notification::OnCancel::keepWaiting
                                            : OmbryAsync::Notification::OnCancel::stopWaiting);
        co_await std::move(waiting);
    }
    if (request.onSnapshot) {
        for (const auto& snapshot : turn.snapshots) {
            // Checked before each snapshot, so a request cancelled partway gets no further ones.
            co_await OmbryAsync::checkCancellation();
            request.onSnapshot(snapshot, turn.usage);
        }
    }
    if (turn.failure) std::rethrow_exception(turn.failure);
    reply.content = turn.snapshots.empty() ? turn.text : turn.snapshots.back();
    reply.usage = turn.usage;
    reply.entries.push_back(TranscriptEntry::of(TranscriptEntry::Kind::response, reply.content));
    co_return reply;
}

void ScriptedLanguageModelBackend::prewarm(const std::optional<std::string>& instructions,
                                           const std::optional<std::string>&) {
    const std::lock_guard lock(mutex_);
    prewarmed_.push_back(instructions);
}

std::vector<std::optional<std::string>> ScriptedLanguageModelBackend::prewarmedInstructions()
    const {
    const std::lock_guard lock(mutex_);
    return prewarmed_;
}

OmbryAsync::Awaitable<std::int64_t> ScriptedLanguageModelBackend::tokenCount(std::string text) {
    // Adding 3 rounds the division up: 0 bytes give 0, 4 give 1 and 5 give 2.
    co_return static_cast<std::int64_t>((text.size() + 3) / 4);
}

}  // namespace OmbryFoundationModels
