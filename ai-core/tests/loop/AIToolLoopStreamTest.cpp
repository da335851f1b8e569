/*
 * Drives the streaming tool loop with a scripted model, two fake tools and a virtual clock, then
 * compares the released events, the failure code and the delivered receipts. A test sets the
 * validators and a script, and run() starts the loop, drains the stream while moving the clock,
 * and returns what came out. The receipt and result callbacks store what they get in the fixture.
 * Those records and the round counter outlast a run, so a test that runs again resets the ones it
 * checks. The first two tests need no loop and check sentence splitting and the choice of
 * validation mode.
 */
#include "ai-core/loop/AIToolLoop.h"
#include "ai-core/tests/support/AIFakeTool.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "ai-core/validation/AILengthValidator.h"
#include "ai-core/validation/AINumericGroundingValidator.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;
using Event = AITextStreamEvent;

namespace {

// Rejects any text that contains the word.
struct Refusing final : AIOutputValidator {
    explicit Refusing(std::string word) : word(std::move(word)) {}
    std::string word;
    // The count is behind a pointer so that the const validate() can still raise it.
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    AIValidationResult validate(const std::string& text, const AITurnEvidence&) const override {
        ++*runs;
        if (text.find(word) != std::string::npos) return AIValidationFailure{"refused", {}};
        return std::nullopt;
    }
};

AIModelResponse calling(std::vector<AIToolCall> calls, std::string text) {
    AIModelResponse answer = response(std::move(text), AIFinishReason::toolCalls);
    answer.toolCalls = std::move(calls);
    return answer;
}

class AIToolLoopStreamTest : public AsyncTest {
  protected:
    OmbryAsync::VirtualClock clock;
    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    std::shared_ptr<AIReceiptLog> log = std::make_shared<AIReceiptLog>(100);
    std::shared_ptr<FakeTool> reader = std::make_shared<FakeTool>("read", AIToolEffect::readOnly);
    std::shared_ptr<FakeTool> writer =
        std::make_shared<FakeTool>("write_file", AIToolEffect::write);
    // The gate gets the same tool objects that the fixture holds, so a test can set a tool's
    // output and read its execution count directly.
    std::shared_ptr<AIToolGate> gate =
        AIToolGate::make({writer, reader}, std::make_shared<AIConfirmationAuthority>());
    std::vector<std::shared_ptr<AIOutputValidator>> validators;
    std::vector<std::string> callbacks;
    std::vector<AIExecutionReceipt> loopReceipts;
    std::optional<AIToolLoopResult> loopResult;
    // Index of the next script entry, raised each time the model is asked for a stream, so it also
    // tells how many rounds were opened.
    int rounds = 0;

    // Each model round streams the next script entry (the last one repeats).
    void script(std::vector<std::vector<Event>> perRound) {
        model->incremental = true;
        model->onStream = [this, perRound](AIGenerationRequest) {
            // With two entries, rounds 0, 1 and 2 pick entries 0, 1 and 1. The script needs at
            // least one entry, since there would be nothing to index otherwise.
            auto events = perRound[std::min<std::size_t>(rounds, perRound.size() - 1)];
            ++rounds;
            return AITextStream(yielding(events));
        };
    }
    AITextStream start(AIToolLoop::StreamValidation validation, std::int64_t maxRounds = 4) {
        // The validators are read here, so a test must set them before it starts the stream.
        AIRunnerConfiguration configuration{10s,          std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, validators};
        // The wall clock is fixed at the epoch, so nothing in a receipt depends on when the test
        // runs.
        auto runner = AIRunner::make(
            model, configuration, log, [] { return std::chrono::system_clock::time_point(); },
            clock);
        // Both callbacks capture the fixture, and the names they push record the order in which
        // they were called.
        return AIToolLoop::stream(
            promptRequest(), runner, gate, maxRounds, validation,
            [this](const AIExecutionReceipt& receipt) {
                callbacks.push_back("receipt");
                loopReceipts.push_back(receipt);
            },
            [this](const AIToolLoopResult& result) {
                callbacks.push_back("result");
                loopResult = result;
            });
    }
    Drained run(AIToolLoop::StreamValidation validation, std::int64_t maxRounds = 4) {
        AITextStream stream = start(validation, maxRounds);
        // Draining runs as a task beside the loop below, because virtual time moves only when the
        // test advances it. The step limit turns a hang into a failed expectation. This local
        // hides the fixture's tool of the same name.
        auto reader = loop.start(drain(stream));
        // Receipt deliveries that meet each other retry on the clock.
        for (int step = 0; step < 1'000 && !reader.isDone(); ++step) {
            clock.advance(5ms);
            loop.settle();
        }
        EXPECT_TRUE(reader.isDone());
        // The end of the events need not be the end of the producer, so that is awaited too before
        // a test reads the callback records.
        settle(stream);
        return reader.take();
    }
    void settle(const AITextStream& stream) {
        auto finishing = loop.start(stream.waitUntilFinished());
        for (int step = 0; step < 1'000 && !finishing.isDone(); ++step) {
            clock.advance(5ms);
            loop.settle();
        }
        EXPECT_TRUE(finishing.isDone());
    }
    // Flattens each event to "kind:text", so one comparison covers both order and content. An
    // event without text, such as the tool calls, becomes "tool-calls:".
    static std::vector<std::string> texts(const Drained& drained) {
        std::vector<std::string> out;
        for (const auto& event : drained.events)
            out.push_back(event.kind.rawValue + ":" + event.text.value_or(""));
        return out;
    }
    // Expects exactly one loop receipt, so a test that runs the loop again must clear loopReceipts
    // first. The empty check avoids calling back() on an empty vector after that expectation has
    // failed.
    std::string outcome() const {
        EXPECT_EQ(loopReceipts.size(), 1u);
        return loopReceipts.empty() ? "" : loopReceipts.back().outcome.code;
    }
};

const AIToolLoop::StreamValidation perSentence = AIToolLoop::StreamValidation::perSentence;
const AIToolLoop::StreamValidation afterCompletion = AIToolLoop::StreamValidation::afterCompletion;

}  // namespace

TEST(AIToolLoopSentencesTest, CompleteSentences) {
    // A sentence is released when an end mark is followed by whitespace, or at a bare newline.
    // "Done." therefore waits for more text, and 3.14 is not split. Only one whitespace character
    // goes along, so a second space starts the next text. CRLF counts as one after an end mark but
    // releases nothing by itself; split over two deltas, "end.\r" goes out first and the newline
    // follows alone.
    struct Case {
        std::vector<std::string> deltas;
        std::vector<std::string> sentences;
        std::string pending;
    } cases[] = {
        {{"Hello world. How"}, {"Hello world. "}, "How"},
        {{"Pi is 3.14 today"}, {}, "Pi is 3.14 today"},
        {{"Done."}, {}, "Done."},
        {{"Done.", " Next"}, {"Done. "}, "Next"},
        {{"Wait\u2026  more"}, {"Wait\u2026 "}, " more"},
        {{"(Really!) Yes. No"}, {"(Really!) Yes. "}, "No"},
        {{"a;\tb"}, {"a;\t"}, "b"},
        {{"line\nnext"}, {"line\n"}, "next"},
        {{"\n"}, {"\n"}, ""},
        {{"no\r\nend"}, {}, "no\r\nend"},
        {{"end.\r\nx"}, {"end.\r\n"}, "x"},
        {{"end.\r", "\nx"}, {"end.\r", "\n"}, "x"},
        {{"Hi!", "", "? ", "Ok"}, {"Hi!? "}, "Ok"},
        {{"A. B. C"}, {"A. ", "B. "}, "C"},
        {{"caf", "e\u0301. x"}, {"cafe\u0301. "}, "x"},
    };
    for (const auto& test : cases) {
        // Carries the unfinished tail from one delta to the next, so each case needs a fresh one.
        AIToolLoop::PendingText pending;
        std::vector<std::string> sentences;
        for (const auto& delta : test.deltas)
            for (auto& sentence : AIToolLoop::completeSentences(delta, pending))
                sentences.push_back(sentence);
        EXPECT_EQ(sentences, test.sentences) << test.deltas[0];
        EXPECT_EQ(pending.text, test.pending) << test.deltas[0];
    }
    // A long text without any sentence end is segmented once, not once per piece.
    AIToolLoop::PendingText pending;
    // 100,000 pieces of 8 bytes leave 800,000 bytes pending. Scanning all of it again for each
    // piece would make the work grow with the square of the length.
    for (int at = 0; at < 100'000; ++at) AIToolLoop::completeSentences("abc def ", pending);
    EXPECT_EQ(pending.text.size(), 800'000u);
    // One end mark with its space releases the whole pending text as a single sentence.
    EXPECT_EQ(AIToolLoop::completeSentences(". ", pending).size(), 1u);
}

TEST(AIToolLoopSentencesTest, OnlyTheExactRawValueSelectsAfterCompletion) {
    EXPECT_TRUE(afterCompletion.isAfterCompletion());
    for (const char* raw : {"per-sentence", "", "After-Completion", "after-completion "})
        EXPECT_FALSE(AIToolLoop::StreamValidation(raw).isAfterCompletion()) << raw;
}

TEST_F(AIToolLoopStreamTest, PerSentenceReleasesValidatedSentences) {
    auto refusing = std::make_shared<Refusing>("Bad");
    validators = {refusing};
    // "One. " leaves at once, while "Tw" waits and is joined with "o.\n". The text with "Bad
    // three. " is the third one validated and is refused, so "Four." is not released either.
    script({{Event::delta("One. Tw"), Event::delta("o.\n"), Event::delta(""), Event::delta("\n"),
             Event::delta("Bad three. Four."), Event::completed(response("ignored"))}});
    Drained drained = run(perSentence);
    EXPECT_EQ(texts(drained),
              (std::vector<std::string>{"delta:One. ", "delta:Two.\n", "delta:\n"}));
    EXPECT_EQ(drained.failure, "output-rejected.refused");
    EXPECT_EQ(outcome(), "output-rejected.refused");
    EXPECT_EQ(*refusing->runs, 3) << "the blank line is released unvalidated";
    EXPECT_EQ(callbacks, std::vector<std::string>{"receipt"});
    EXPECT_EQ(loopReceipts[0].modelRoundReceiptIDs->size(), 1u);
    EXPECT_TRUE(loopReceipts[0].streamed);
}

TEST_F(AIToolLoopStreamTest, TheValidatedTextIsEverythingReleasedSoFar) {
    validators = {std::make_shared<AILengthValidator>(10)};
    // The limit is 10 characters. The released text would grow to 4, 8 and then 12, so the third
    // sentence is refused although it is short by itself.
    script({{Event::delta("Aa. Bb. Cc. "), Event::completed(response(""))}});
    Drained drained = run(perSentence);
    EXPECT_EQ(texts(drained), (std::vector<std::string>{"delta:Aa. ", "delta:Bb. "}));
    EXPECT_EQ(drained.failure, "output-rejected.too-long");
    EXPECT_EQ(loopReceipts[0].outcome.code, "output-rejected.too-long");
}

TEST_F(AIToolLoopStreamTest, AReadOnlyToolRoundThenTheAnswer) {
    // The 4 in this output is the evidence that lets the number in the final answer pass.
    reader->outputValue = AIToolOutput{"The total is 4 items.", {"c1"}};
    validators = {std::make_shared<AINumericGroundingValidator>(AINumericLexicon::standard())};
    script({{Event::delta("Checking."), Event::toolCalls({toolCall("t1", "read")}),
             Event::completed(calling({toolCall("t1", "read")}, "Checking."))},
            {Event::delta("The answer "), Event::delta("is 4."),
             Event::completed(response("The answer is 4."))}});
    Drained drained = run(perSentence);
    ASSERT_EQ(drained.failure, "");
    // "Checking." has no whitespace after it, so it is held until the round ends, and the tool
    // calls overtake it.
    EXPECT_EQ(texts(drained), (std::vector<std::string>{"tool-calls:", "delta:Checking.",
                                                        "delta:The answer is 4.", "completed:"}));
    EXPECT_EQ(drained.events[0].calls, std::vector<AIToolCall>{toolCall("t1", "read")});
    ASSERT_TRUE(drained.events.back().response);
    // The final response joins the text of both rounds, without a separator.
    EXPECT_EQ(drained.events.back().response->text, "Checking.The answer is 4.");
    EXPECT_EQ(reader->executions.load(), 1);
    EXPECT_EQ(callbacks, std::vector<std::string>{"receipt"});
    EXPECT_EQ(outcome(), "generated");
    EXPECT_EQ(loopReceipts[0].modelRoundReceiptIDs->size(), 2u);
    // The runner's round receipts carry the identifiers the loop gave, then the loop's own.
    auto delivered = log->receipts();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].id, loopReceipts[0].modelRoundReceiptIDs->at(0));
    EXPECT_EQ(delivered[1].id, loopReceipts[0].modelRoundReceiptIDs->at(1));
    EXPECT_EQ(delivered[2], loopReceipts[0]);

    // The same answer without the evidence is rejected at its number.
    rounds = 0;
    loopReceipts.clear();
    callbacks.clear();
    reader->outputValue = AIToolOutput{"Nothing to count.", {"c1"}};
    drained = run(perSentence);
    // The answer is held back until its round ends for the same reason, so its rejection leaves no
    // part of it released.
    EXPECT_EQ(texts(drained), (std::vector<std::string>{"tool-calls:", "delta:Checking."}));
    EXPECT_EQ(drained.failure, "output-rejected.ungrounded-number");
}

TEST_F(AIToolLoopStreamTest, ProposalsEndWithCompletedAfterTheLoopResult) {
    for (auto validation : {perSentence, afterCompletion}) {
        rounds = 0;
        callbacks.clear();
        loopReceipts.clear();
        loopResult.reset();
        // A new validator for each mode starts its run count at zero, which the check below relies
        // on.
        auto refusing = std::make_shared<Refusing>("Writing");
        validators = {refusing};
        script({{Event::delta("Writing it"), Event::toolCalls({toolCall("w1", "write_file")}),
                 Event::completed(calling({toolCall("w1", "write_file")}, "Writing it"))}});
        Drained drained = run(validation);
        // Per-sentence mode validates the text before releasing it, so the word stops that run.
        // The remaining checks apply to after-completion mode only.
        EXPECT_EQ(drained.failure, validation == perSentence ? "output-rejected.refused" : "");
        if (validation == perSentence) continue;
        // In after-completion mode the released text of such a run is never validated.
        EXPECT_EQ(*refusing->runs, 0);
        EXPECT_EQ(texts(drained),
                  (std::vector<std::string>{"delta:Writing it", "tool-calls:", "completed:"}));
        EXPECT_EQ(drained.events.back().response->toolCalls.size(), 1u);
        // The receipt comes before the result. A rejected run delivers a receipt and no result.
        EXPECT_EQ(callbacks, (std::vector<std::string>{"receipt", "result"}));
        ASSERT_TRUE(loopResult);
        ASSERT_EQ(loopResult->proposals.size(), 1u);
        EXPECT_EQ(loopResult->proposals[0].call.id, "w1");
        // One receipt is for the single model round, and the last is the loop's own.
        ASSERT_EQ(loopResult->receipts.size(), 2u);
        EXPECT_EQ(loopResult->receipts.back(), loopReceipts[0]);
        EXPECT_EQ(loopReceipts[0].outcome.code, "generated");
        // The write call is answered with a placeholder message and handed back as a proposal, and
        // the tool itself does not run.
        EXPECT_EQ(loopResult->messages.back().content, AIToolLoop::pendingText);
        EXPECT_EQ(writer->executions.load(), 0);
    }
}

TEST_F(AIToolLoopStreamTest, AfterCompletionReleasesFirstAndValidatesAtTheEnd) {
    validators = {std::make_shared<Refusing>("Bad")};
    script({{Event::delta("Fine. "), Event::delta("Bad."), Event::completed(response(""))}});
    Drained drained = run(afterCompletion);
    // The refused text has already reached the reader by the time it is validated. A consumer of
    // this mode must expect a failure after text it has shown, with no completed event.
    EXPECT_EQ(texts(drained), (std::vector<std::string>{"delta:Fine. ", "delta:Bad."}));
    EXPECT_EQ(drained.failure, "output-rejected.refused");
    EXPECT_EQ(outcome(), "output-rejected.refused");
}

TEST_F(AIToolLoopStreamTest, FailurePathsAndTheirReceipts) {
    // A missing response, an answer cut off by length and a model that keeps asking for tools end
    // with different codes. The single script entry repeats in each round, so only the round limit
    // ends the tool cases.
    struct Case {
        std::vector<Event> events;
        std::int64_t maxRounds;
        std::string failure;
    } cases[] = {
        {{Event::delta("Half"), Event::completed(std::nullopt)}, 4, "provider.invalid-response"},
        {{Event::delta("Cut"), Event::completed(response("Cut", AIFinishReason::length))},
         4,
         "output-truncated"},
        {{Event::toolCalls({toolCall("r", "read")}),
          Event::completed(calling({toolCall("r", "read")}, ""))},
         0,
         "tool-rounds-exceeded"},
        {{Event::toolCalls({toolCall("r", "read")}),
          Event::completed(calling({toolCall("r", "read")}, ""))},
         2,
         "tool-rounds-exceeded"},
    };
    for (const auto& test : cases) {
        rounds = 0;
        loopReceipts.clear();
        callbacks.clear();
        script({test.events});
        Drained drained = run(perSentence, test.maxRounds);
        EXPECT_EQ(drained.failure, test.failure)
            << ::testing::PrintToString(texts(drained)) << test.maxRounds;
        EXPECT_EQ(outcome(), test.failure);
        EXPECT_EQ(callbacks, std::vector<std::string>{"receipt"});
        // A limit of 0 still runs one round, since max(0, 1) is 1, and gives one receipt id; a
        // limit of 2 gives two. The first two cases end in their first round although the limit is
        // 4.
        EXPECT_EQ(loopReceipts[0].modelRoundReceiptIDs->size(),
                  static_cast<std::size_t>(std::max<std::int64_t>(test.maxRounds, 1) > 1 &&
                                                   test.failure == "tool-rounds-exceeded"
                                               ? 2
                                               : 1));
        // A failed run must not also send completed, or a reader could take the partial text for a
        // full answer.
        for (const auto& event : drained.events) EXPECT_NE(event.kind, Event::Kind::completed);
    }
    // A failing model stream ends the loop with its own error.
    rounds = 0;
    loopReceipts.clear();
    model->incremental = true;
    model->onStream = [](AIGenerationRequest) {
        return AITextStream::failing(AIError::unavailable(AIUnavailability::modelNotReady));
    };
    Drained drained = run(perSentence);
    EXPECT_EQ(drained.failure, "unavailable.model-not-ready");
    // The loop's receipt must report the same code that the reader of the stream sees.
    EXPECT_EQ(outcome(), drained.failure);
}

TEST_F(AIToolLoopStreamTest, ReleasingTheStreamCancelsTheLoop) {
    script({{Event::delta("never read. "), Event::completed(response(""))}});
    {
        AITextStream stream = start(perSentence);
        // The cancel comes before the loop has been given a chance to reach the model, so no round
        // opens. The loop receipt is still delivered, with an empty list of round ids.
        stream.producerTask().cancel();
        loop.settle();
        settle(stream);
    }
    EXPECT_EQ(outcome(), "cancelled");
    EXPECT_TRUE(loopReceipts[0].modelRoundReceiptIDs->empty());
    EXPECT_EQ(rounds, 0);

    // Released mid-answer: the round in flight ends and the loop reports the cancellation.
    loopReceipts.clear();
    model->onStream = [this](AIGenerationRequest) {
        ++rounds;
        return AITextStream([this](AITextStreamContinuation out) -> Awaitable<void> {
            out.yield(Event::delta("First. "));
            // An hour of virtual time keeps the round open after its first sentence, so the
            // release below happens in mid-answer.
            auto sleeping = clock.sleepFor(1h);
            co_await std::move(sleeping);
            out.yield(Event::completed(response("First. ")));
        });
    };
    AITextStream stream = start(perSentence);
    {
        // This block ends the iterator's life after one event, and nothing else cancels this run.
        // The stream object stays outside because it is still needed to wait for the producer.
        auto iterator = stream.makeIterator();
        auto reading = loop.start(iterator.next());
        EXPECT_EQ(reading.take()->text, "First. ");
    }
    loop.settle();
    // Two hours is past the one-hour sleep, so a round that was still running would now complete.
    // The outcome must be the cancellation all the same.
    clock.advance(2h);
    settle(stream);
    EXPECT_EQ(outcome(), "cancelled");
    // Unlike the first run, a round had begun here, so its receipt id is listed.
    EXPECT_EQ(loopReceipts[0].modelRoundReceiptIDs->size(), 1u);
}
