/*
 * Runs a session's turns one at a time on the model's backend and keeps their transcript. Both
 * respond() forms and streamResponse() lead to run(), which claims responding_, sends the history
 * with the prompt, awaits the reply and then records the turn. mutex_ guards transcript_, so
 * transcript() can be called while a turn is running.
 */
#include "platform/foundation_models/LanguageModelSession.h"

namespace OmbryFoundationModels {

namespace {

// Clears the responding flag when the turn ends, however it ends.
struct RespondingTurn {
    std::atomic<bool>& flag;
    ~RespondingTurn() { flag.store(false); }
};

}  // namespace

LanguageModelSession::LanguageModelSession(std::shared_ptr<SystemLanguageModel> model,
                                           std::vector<std::shared_ptr<Tool>> tools,
                                           std::optional<std::string> instructions)
    : model_(std::move(model)), tools_(std::move(tools)), instructions_(std::move(instructions)) {
    // Placed first, where the constructor below looks for instructions.
    if (instructions_)
        transcript_.entries.push_back(
            TranscriptEntry::of(TranscriptEntry::Kind::instructions, *instructions_));
}

LanguageModelSession::LanguageModelSession(std::shared_ptr<SystemLanguageModel> model,
                                           std::vector<std::shared_ptr<Tool>> tools,
                                           Transcript transcript)
    : model_(std::move(model)), tools_(std::move(tools)), transcript_(std::move(transcript)) {
    const auto& entries = transcript_.entries;
    // Without a segmentID the first entry stays in the transcript, but instructions_ is left
    // unset.
    if (!entries.empty() && entries.front().kind == TranscriptEntry::Kind::instructions &&
        entries.front().segmentID)
        instructions_ = entries.front().text;
}

void LanguageModelSession::prewarm(std::optional<std::string> promptPrefix) {
    model_->backend()->prewarm(instructions_, promptPrefix);
}

Transcript LanguageModelSession::transcript() const {
    const std::lock_guard lock(mutex_);
    return transcript_;
}

OmbryAsync::Awaitable<LanguageModelSession::Response> LanguageModelSession::respond(
    std::string prompt, GenerationOptions options) {
    return run(std::move(prompt), std::nullopt, std::move(options));
}

OmbryAsync::Awaitable<LanguageModelSession::Response> LanguageModelSession::respond(
    std::string prompt, GenerationSchema schema, GenerationOptions options) {
    return run(std::move(prompt), std::move(schema), std::move(options));
}

OmbryAsync::Awaitable<LanguageModelSession::Response> LanguageModelSession::streamResponse(
    std::string prompt, GenerationOptions options, SnapshotHandler onSnapshot) {
    return run(std::move(prompt), std::nullopt, std::move(options), std::move(onSnapshot));
}

OmbryAsync::Awaitable<LanguageModelSession::Response> LanguageModelSession::run(
    std::string prompt, std::optional<GenerationSchema> schema, GenerationOptions options,
    SnapshotHandler onSnapshot) {
    // The exchange tests and sets in one step, so only one of two simultaneous calls goes on. The
    // guard comes after it, so that a refused call does not clear the running turn's flag.
    if (responding_.exchange(true)) throw GenerationError(GenerationErrorCase::concurrentRequests);
    const RespondingTurn turn{responding_};
    const bool structured = schema.has_value();
    // The history is a copy taken before this prompt is added. The prompt is copied too, as it is
    // needed again after the reply.
    LanguageModelRequest request{
        instructions_,        tools_, transcript(), prompt, std::move(schema), std::move(options),
        std::move(onSnapshot)};
    auto answering = model_->backend()->respond(std::move(request));
    auto reply = co_await std::move(answering);
    Response response{reply.content, std::nullopt, reply.usage, reply.entries};
    // Throws if the answer does not parse. Like a backend failure, this comes before the
    // transcript is touched, so a failed turn leaves no entries.
    if (structured) response.generated.emplace(reply.content);
    // Taken after the await, so the mutex is not held while the coroutine is suspended. It is
    // released before the turn guard clears the flag, so the next turn sees these entries.
    const std::lock_guard lock(mutex_);
    transcript_.entries.push_back(TranscriptEntry::of(TranscriptEntry::Kind::prompt, prompt));
    transcript_.entries.insert(transcript_.entries.end(), reply.entries.begin(),
                               reply.entries.end());
    co_return response;
}

}  // namespace OmbryFoundationModels
