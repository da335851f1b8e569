// The streaming tool loop: model rounds through the runner's stream, the answer released as it
// arrives or sentence by sentence after validation, tool calls through the gate between rounds.
#include <unicode/uchar.h>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/loop/AIToolLoop.h"

namespace VarekAICore::AIToolLoop {

using OmbryAsync::Awaitable;

namespace {

// Expects one whole grapheme: a "." carrying a combining mark is a different string and ends
// nothing.
bool isTerminator(std::string_view character) {
    return character == "." || character == "!" || character == "?" || character == ";" ||
           character == "\u2026";
}

// Blank: only space separators, line feed to carriage return and next line.
bool isBlank(std::string_view piece) {
    bool blank = true;
    forEachScalar(piece, [&](char32_t scalar) {
        // A tab, U+0009, is outside this range and the separator categories, so a piece holding
        // one is validated. An empty piece counts as blank.
        bool space = (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 ||
                     (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_Z_MASK) != 0;
        if (!space) blank = false;
    });
    return blank;
}

// The state of one stream's producer.
struct StreamRun {
    explicit StreamRun(AIGenerationRequest made) : request(std::move(made)) {}

    AIGenerationRequest request;
    std::shared_ptr<AIRunner> runner;
    std::shared_ptr<AIToolGate> gate;
    std::int64_t roundLimit;
    bool afterCompletion;
    std::function<void(const AIExecutionReceipt&)> onReceipt;
    std::function<void(const AIToolLoopResult&)> onLoopResult;

    AIExecutionStart start{};
    // Empty until begin has returned; finalReceipt copes with a run that fails before that.
    std::optional<LoopState> state;
    AIValidatorChain validators;
    // Text of all rounds so far; it is not reset between rounds, because validation and the final
    // response cover the whole of it.
    std::string emittedText;
    // Ids of the rounds started, whereas the state's receipts cover only rounds that completed.
    std::vector<UUID> roundReceiptIDs;
    PendingText pending;
    // Whether the loop receipt went out: exactly one per run.
    bool reported = false;
};

using ReceiptSlot = AILocked<std::optional<AIExecutionReceipt>>;

// Validates the emitted text followed by the piece against the turn's evidence read afresh. The
// piece is appended in place and taken off again, so the answer is never copied.
Awaitable<std::optional<AIValidationFailure>> validateEmitted(StreamRun& run,
                                                              std::string_view piece) {
    auto reading = run.gate->ledger()->evidence(run.state->turn);
    AITurnEvidence evidence = co_await std::move(reading);
    // With 10 bytes emitted and a piece of 4, the validators see 14 bytes and the text then
    // shrinks back to 10. The piece is a view, so its owner must outlive the await above; release
    // keeps the string in its own frame.
    const std::size_t emitted = run.emittedText.size();
    run.emittedText.append(piece);
    std::optional<AIValidationFailure> failure = run.validators.validate(run.emittedText, evidence);
    run.emittedText.resize(emitted);
    co_return failure;
}

// Releases a sentence or a round's remainder, validated unless it is blank.
Awaitable<void> release(StreamRun& run, const AITextStreamContinuation& out, std::string piece) {
    if (piece.empty()) co_return;
    if (!isBlank(piece)) {
        auto validating = validateEmitted(run, piece);
        if (auto failure = co_await std::move(validating)) throw AIError::outputRejected(*failure);
    }
    // Reached only once the piece has passed or is blank, so a rejected sentence enters neither
    // the emitted text nor the stream.
    run.emittedText += piece;
    out.yield(AITextStreamEvent::delta(std::move(piece)));
}

Awaitable<void> throwWhenCancelled() {
    bool cancelled = co_await OmbryAsync::isCancelled();
    if (cancelled) throw AIError::cancelled();
}

// With roundReceiptIDs true the receipt lists every started round, otherwise only those in the
// state's receipts: a run failing in its third round lists three ids instead of two. Before begin
// has returned, a local state built from the request supplies the feature.
AIExecutionReceipt finalReceipt(const StreamRun& run, AIExecutionOutcome outcome,
                                bool roundReceiptIDs) {
    LoopState fallback{run.request, run.gate, {}, {}};
    const LoopState& state = run.state ? *run.state : fallback;
    AIExecutionReceipt receipt =
        loopReceipt(state, *run.runner, run.start, std::move(outcome), true);
    if (roundReceiptIDs) receipt.modelRoundReceiptIDs = run.roundReceiptIDs;
    return receipt;
}

// Hands the loop receipt to the runner's delivery and then to onReceipt, once per run.
Awaitable<void> report(std::shared_ptr<StreamRun> run, AIExecutionReceipt receipt) {
    if (run->reported) co_return;
    // Set before the first suspension, so a second report arriving during the hand-off returns at
    // once. It also makes the failure path send nothing when an error follows a report.
    run->reported = true;
    try {
        auto handing = run->runner->handOff(receipt);
        co_await std::move(handing);
    } catch (const OmbryAsync::CancellationError&) {
        // A cancelled run stops waiting for the delivery; the delivery itself goes on.
    }
    if (run->onReceipt) run->onReceipt(receipt);
}

Awaitable<void> reportFailure(std::shared_ptr<StreamRun> run, AIError error) {
    auto reporting = report(run, finalReceipt(*run, AIExecutionOutcome::from(error), true));
    co_await std::move(reporting);
}

// Runs the rounds; returns when the stream has completed, fails with the error that ends it.
Awaitable<void> runRounds(std::shared_ptr<StreamRun> run, AITextStreamContinuation out) {
    // The request is copied, as finalReceipt still reads run->request if begin fails.
    auto beginning = begin(run->request, run->gate);
    run->state.emplace(co_await std::move(beginning));
    LoopState& state = *run->state;
    std::vector<AIExecutionReceipt> roundReceipts;
    for (std::int64_t round = 0;; ++round) {
        auto checking = throwWhenCancelled();
        co_await std::move(checking);
        std::optional<AIModelResponse> last;
        run->pending = {};
        UUID id = UUID::random();
        // Noted before the round's stream opens, so a round that fails is still listed in the
        // receipt.
        run->roundReceiptIDs.push_back(id);
        // The callback shares ownership of the slot, so storing a receipt stays valid even after
        // this coroutine has ended.
        auto slot = std::make_shared<ReceiptSlot>();
        AITextStream roundStream =
            run->runner->stream(state.request, id, [slot](const AIExecutionReceipt& receipt) {
                slot->withLock([&](auto& value) { value = receipt; });
            });
        out.addDependency(roundStream);
        {
            AITextStream::Iterator iterator = roundStream.makeIterator();
            for (;;) {
                auto reading = iterator.next();
                std::optional<AITextStreamEvent> event = co_await std::move(reading);
                if (!event) break;
                if (event->kind == AITextStreamEvent::Kind::toolCalls) {
                    out.yield(AITextStreamEvent::toolCalls(std::move(event->calls)));
                } else if (event->kind == AITextStreamEvent::Kind::delta) {
                    if (!event->text || event->text->empty()) continue;
                    if (run->afterCompletion) {
                        // Appended before the move on the next line, which may leave the event's
                        // text empty. Nothing is validated here, and run->pending stays unused in
                        // this mode.
                        run->emittedText += *event->text;
                        out.yield(AITextStreamEvent::delta(std::move(*event->text)));
                        continue;
                    }
                    std::vector<std::string> sentences =
                        completeSentences(*event->text, run->pending);
                    // Released one at a time, each validated together with all text before it; a
                    // rejected sentence throws and keeps the later ones back.
                    for (std::size_t at = 0; at < sentences.size(); ++at) {
                        auto releasing = release(*run, out, std::move(sentences[at]));
                        co_await std::move(releasing);
                    }
                } else if (event->kind == AITextStreamEvent::Kind::completed && event->response) {
                    // Reading goes on until the stream ends, and a later completed event would
                    // replace this response.
                    last = std::move(event->response);
                }
            }
        }
        // Comes before the test for a missing response, so a cancelled round that ended early is
        // reported as cancelled and not as an invalid response.
        auto checkingEnd = throwWhenCancelled();
        co_await std::move(checkingEnd);
        auto receipt = slot->withLock([](auto& value) { return value; });
        if (!last || !receipt) throw AIError::provider(AIProviderErrorCategory::invalidResponse);
        roundReceipts.push_back(*receipt);
        state.receipts = roundReceipts;
        if (!run->afterCompletion) {
            // The round's last words may lack a terminator followed by whitespace, so they are
            // released here, before any tool call is handled. The reset also returns resumeAt to
            // 0, which moving the text alone would not do.
            std::string remainder = std::move(run->pending.text);
            run->pending = {};
            auto releasing = release(*run, out, std::move(remainder));
            co_await std::move(releasing);
        }
        auto& messages = state.request.messages;
        messages.insert(messages.end(), last->inSessionToolMessages.begin(),
                        last->inSessionToolMessages.end());

        if (last->toolCalls.empty()) {
            // An empty piece validates exactly what has been emitted. With "after-completion" this
            // is the first validation of the text; otherwise it repeats the check on the whole,
            // now including a blank ending that release let through.
            auto validating = validateEmitted(*run, "");
            if (auto failure = co_await std::move(validating))
                throw AIError::outputRejected(*failure);
            AIModelResponse final = *last;
            // The model's last response holds one round's text; replacing it makes the completed
            // text equal to the joined deltas.
            final.text = run->emittedText;
            auto reporting = report(run, finalReceipt(*run, AIExecutionOutcome::generated(), true));
            co_await std::move(reporting);
            out.yield(AITextStreamEvent::completed(std::move(final)));
            co_return;
        }

        AIGenerationResult roundResult{*last, *receipt};
        auto stepping = toolStep(*last, roundResult, state);
        std::optional<AIToolLoopResult> waiting = co_await std::move(stepping);
        auto checkingStep = throwWhenCancelled();
        co_await std::move(checkingStep);
        if (!waiting) {
            // round starts at 0: with a limit of 2, round 0 continues since 1 < 2, and round 1
            // throws since 2 is not below 2. The error reaches produce, which reports it.
            if (round + 1 < run->roundLimit) continue;
            throw AIError::toolRoundsExceeded();
        }

        // One reading decides outcome, output and proposals together, so a cancellation arriving
        // between them cannot make them disagree.
        bool cancelled = co_await OmbryAsync::isCancelled();
        AIExecutionOutcome outcome =
            cancelled ? AIExecutionOutcome::from(AIError::cancelled()) : receipt->outcome;
        AIExecutionReceipt loopReceipt = finalReceipt(*run, std::move(outcome), false);
        std::vector<AIExecutionReceipt> receipts = roundReceipts;
        receipts.push_back(loopReceipt);
        AIToolLoopResult result{
            AIGenerationResult{cancelled
                                   ? decltype(AIGenerationResult::output)(AIError::cancelled())
                                   : decltype(AIGenerationResult::output)(*last),
                               loopReceipt},
            cancelled ? std::vector<AIActionProposal>{} : std::move(waiting->proposals),
            state.request.messages, state.turn, std::move(receipts)};
        // The order is onReceipt, onLoopResult, then the completed event, so a consumer that sees
        // the completed event finds both callbacks already made.
        auto reporting = report(run, loopReceipt);
        co_await std::move(reporting);
        if (run->onLoopResult) run->onLoopResult(result);
        AIModelResponse final = *last;
        final.text = run->emittedText;
        out.yield(AITextStreamEvent::completed(std::move(final)));
        co_return;
    }
}

Awaitable<void> produce(std::shared_ptr<StreamRun> run, AITextStreamContinuation out) {
    std::exception_ptr failure;
    try {
        auto running = runRounds(run, out);
        co_await std::move(running);
        co_return;
    } catch (...) {
        // C++ forbids co_await inside a handler, so the exception is kept and the report is
        // awaited after the catch.
        failure = std::current_exception();
    }
    AIError error = AIError::normalizing(failure);
    // Does nothing when runRounds had already reported before it threw; the error still ends the
    // stream.
    auto reporting = reportFailure(run, error);
    co_await std::move(reporting);
    throw error;
}

}  // namespace

AITextStream stream(AIGenerationRequest request, std::shared_ptr<AIRunner> runner,
                    std::shared_ptr<AIToolGate> gate, std::int64_t maxRounds,
                    StreamValidation validation,
                    std::function<void(const AIExecutionReceipt&)> onReceipt,
                    std::function<void(const AIToolLoopResult&)> onLoopResult) {
    // The producer and the failure hook share this one run, and with it the reported flag that
    // keeps them from sending two receipts.
    auto run = std::make_shared<StreamRun>(std::move(request));
    // Read before runner is moved into the run on the next line.
    run->validators.validators = runner->configuration().validators;
    run->runner = std::move(runner);
    // Taken here and not in the producer, so latency includes the time before the producer begins.
    run->start = run->runner->takeStart();
    run->gate = std::move(gate);
    run->roundLimit = maxRounds < 1 ? 1 : maxRounds;
    run->afterCompletion = validation.isAfterCompletion();
    run->onReceipt = std::move(onReceipt);
    run->onLoopResult = std::move(onLoopResult);
    // The failure hook reports a run whose producer was cancelled before it began.
    return AITextStream(
        AITextStream::standardBufferedEvents, AITextStream::standardTextBytes,
        [run](AITextStreamContinuation out) { return produce(run, std::move(out)); },
        [run](AIError error) { return reportFailure(run, std::move(error)); });
}

std::vector<std::string> completeSentences(std::string_view text, PendingText& pending) {
    // Without a terminator or line feed in the new text, and none ending the pending text, no
    // sentence can end: skip segmentation (resumeAt stays on a character start further back).
    constexpr std::string_view endingBytes = ".!?;\n\xE2\xA6\r";
    // These bytes can also occur inside other characters; such a match only costs a segmentation,
    // as the loop below compares whole characters.
    bool mayEnd =
        text.find_first_of(endingBytes) != std::string_view::npos ||
        (!pending.text.empty() && endingBytes.find(pending.text.back()) != std::string_view::npos);
    if (!mayEnd) {
        pending.text.append(text);
        return {};
    }
    pending.text.append(text);
    const std::string_view all = pending.text;
    const std::size_t resume = std::min(pending.resumeAt, all.size());
    const std::vector<std::size_t> bounds = graphemeBoundaries(all.substr(resume));
    // Boundaries are relative to resume and number one more than the characters, so character k
    // lies between bounds[k] and bounds[k + 1].
    auto character = [&](std::size_t k) {
        return all.substr(resume + bounds[k], bounds[k + 1] - bounds[k]);
    };
    std::vector<std::string> sentences;
    std::size_t sentenceStart = 0;
    const std::size_t count = bounds.size() - 1;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t end = std::string_view::npos;
        // For "Hi. Yo" the "." at k = 2 is followed by a space, so end is 4 and the sentence is
        // "Hi. ", leaving "Yo" pending.
        if (character(k) == "\n") {
            end = resume + bounds[k + 1];
        } else if (isTerminator(character(k)) && k + 1 < count &&
                   startsWithWhitespace(character(k + 1))) {
            end = resume + bounds[k + 2];
            // Skips the whitespace just taken; otherwise the line feed in "Hi.\n" would end a
            // second, empty sentence.
            ++k;
        }
        if (end == std::string_view::npos) continue;
        sentences.emplace_back(all.substr(sentenceStart, end - sentenceStart));
        sentenceStart = end;
    }
    // Resuming at the last character lets a later chunk complete it: after "Hi." the offset is 2,
    // so an arriving " Yo" is segmented together with the ".".
    const std::size_t lastCharacter = count > 0 ? resume + bounds[count - 1] : resume;
    // Invalidates the view all, so the sentences had to be copied out beforehand.
    pending.text.erase(0, sentenceStart);
    // The maximum keeps the unsigned subtraction from wrapping when the last character was
    // consumed: for "Hi. " the last character is at 3 and the cut at 4, giving 0.
    pending.resumeAt = std::max(lastCharacter, sentenceStart) - sentenceStart;
    return sentences;
}

}  // namespace VarekAICore::AIToolLoop
