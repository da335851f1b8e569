/*
 * Runs the runner's one-shot, structured and generable calls against a scripted model and checks
 * both the result and its receipt. A test arranges the model and the configuration, builds a
 * runner from them and runs the call on the test loop; time moves only when the test advances the
 * virtual clock. Failures are expected to come back as a result carrying an error code, with the
 * same code in the receipt. Small validators reject or record what they are given, and they share
 * their state through pointers so that the test can read it afterwards.
 */
#include "ai-core/gate/AIToolGate.h"
#include "ai-core/runner/AIRunner.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

// Takes the response by value, so the coroutine owns its copy and does not depend on the caller's
// object.
Awaitable<AIModelResponse> answer(AIModelResponse response) {
    co_return response;
}

// Rejects whatever it is given, with a fixed code. The counter sits behind a shared pointer, so
// the const method can raise it and a test that passes its own counter can check whether the
// validator was reached.
struct Rejecting final : AIOutputValidator {
    explicit Rejecting(std::string code, std::shared_ptr<int> calls = std::make_shared<int>(0))
        : code(std::move(code)), calls(calls) {}
    AIValidationResult validate(const std::string&, const AITurnEvidence&) const override {
        ++*calls;
        return AIValidationFailure{code, std::nullopt};
    }
    std::string code;
    std::shared_ptr<int> calls;
};

// Accepts everything and keeps the evidence texts of the latest call. They are replaced and not
// appended, so a later run shows only its own.
struct Recording final : AIOutputValidator {
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    AIValidationResult validate(const std::string&, const AITurnEvidence& evidence) const override {
        *seen = evidence.texts;
        return std::nullopt;
    }
};

struct Plan {
    std::string summary;
    friend void from_json(const nlohmann::json& json, Plan& plan) {
        // Throws when the key is missing. That is how an answer such as {"other":1} turns into
        // invalid output and not into an empty plan.
        plan.summary = json.at("summary").get<std::string>();
    }
};

class AIRunnerTest : public AsyncTest {
  protected:
    OmbryAsync::VirtualClock clock;
    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    AIRunnerConfiguration configuration{10s,          std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, {}};

    // Reads the model and configuration as they stand at the call, so a test has to arrange both
    // first. Without an argument there is no sink for receipts.
    std::shared_ptr<AIRunner> runner(std::shared_ptr<AIReceiptSink> sink = nullptr) {
        return AIRunner::make(
            model, configuration, sink, [] { return std::chrono::system_clock::time_point(); },
            clock);
    }
    void answers(AIModelResponse response) {
        // Holds a copy of the response and gives the same answer on each call until the script is
        // replaced.
        model->onGenerate = [response](AIGenerationRequest) { return answer(response); };
    }
    AIGenerationResult generate(std::shared_ptr<AIRunner> runner,
                                AIGenerationRequest request = promptRequest()) {
        return loop.run(runner->generate(std::move(request), AITurnEvidence{}));
    }
};

std::string outcome(const AIGenerationResult& result) {
    return result.receipt.outcome.code;
}

}  // namespace

TEST_F(AIRunnerTest, OneShotSuccessFillsTheReceipt) {
    auto answered = response("hi");
    answered.usage = AITokenUsage{3, 4, std::nullopt, std::nullopt};
    answered.sessionWasReused = true;
    answers(answered);
    model->descriptorValue.modelIdentifier = "m-1";
    auto result = generate(runner());
    ASSERT_TRUE(result.response());
    EXPECT_EQ(result.text(), "hi");
    EXPECT_EQ(outcome(result), "generated");
    EXPECT_EQ(result.receipt.usage, answered.usage);
    EXPECT_EQ(result.receipt.sessionWasReused, true);
    // The version in the receipt comes from the identifier in the model's descriptor.
    EXPECT_EQ(result.receipt.modelVersion, "m-1");
    EXPECT_EQ(result.receipt.feature, feature());
    EXPECT_FALSE(result.receipt.streamed);
    EXPECT_EQ(result.receipt.latencyIsMonotonic, true);
}

TEST_F(AIRunnerTest, OneShotFailuresBecomeFallbacksWithTheirReceipts) {
    struct Case {
        std::string label;
        std::function<void()> arrange;
        std::string code;
        bool keepsUsage;
    };
    // The text looks finished, so only the finish reason can reveal the cut. Usage is filled in to
    // show that a truncated answer does not pass it on.
    auto truncated = response("looks complete", AIFinishReason::length);
    truncated.usage = AITokenUsage{1, 1, 1, 1};
    auto withUsage = response("text");
    withUsage.usage = AITokenUsage{1, 2, 3, 4};
    auto badCalls = response("x");
    badCalls.toolCalls = std::vector<AIToolCall>(65, AIToolCall{"", "f", {}});
    // The arranging steps capture by reference and run later, inside the loop, where they change
    // the fixture just before the runner is built.
    const Case cases[] = {
        {"zero timeout", [&] { configuration.timeout = 0s; }, "timeout", false},
        {"unavailable",
         [&] {
             model->availabilityValue =
                 AIAvailability::unavailable(AIUnavailability::modelNotReady);
         },
         "unavailable.model-not-ready", false},
        {"length", [&] { answers(truncated); }, "output-truncated", false},
        {"bad response calls", [&] { answers(badCalls); }, "provider.invalid-response", false},
        {"validator keeps usage",
         [&] {
             answers(withUsage);
             // A validator judges an answer that was received in full, so its token usage stays in
             // the receipt, unlike in the other failures here.
             configuration.validators = {std::make_shared<Rejecting>("too-long")};
         },
         "output-rejected.too-long", true},
        {"budget without context",
         [&] {
             configuration.budget =
                 AITokenBudget(std::make_shared<AIEstimatedTokenCounter>(), 0, 0);
         },
         "context-limit", false},
        {"foreign error",
         [&] {
             model->onGenerate = [](AIGenerationRequest) -> Awaitable<AIModelResponse> {
                 throw std::runtime_error("x");
                 // Not reached, but it makes the lambda a coroutine, so the exception arrives
                 // through the awaitable and not from the call itself. An exception type the
                 // runner does not know is reported as an unknown provider error.
                 co_return AIModelResponse{};
             };
         },
         "provider.unknown", false},
    };
    for (const auto& c : cases) {
        // Configuration and model start afresh for each case, so no setting or call count leaks
        // into the next. The default answer is set before the arranging step, which may replace
        // it.
        configuration =
            AIRunnerConfiguration{10s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
        model = std::make_shared<ScriptedTextModel>();
        answers(response("fine"));
        c.arrange();
        auto result = generate(runner());
        ASSERT_TRUE(result.error()) << c.label;
        EXPECT_EQ(result.error()->code(), c.code) << c.label;
        EXPECT_EQ(outcome(result), c.code) << c.label;
        EXPECT_EQ(result.receipt.usage.has_value(), c.keepsUsage) << c.label;
        // With no time at all the run must end before the model is asked about availability or for
        // an answer.
        if (c.label == "zero timeout") {
            EXPECT_EQ(model->availabilityCalls.load(), 0);
            EXPECT_EQ(model->generateCalls.load(), 0);
        }
    }
}

TEST_F(AIRunnerTest, ValidatorsStopAtTheFirstRejectionAndSkipToolCallAnswers) {
    auto secondCalls = std::make_shared<int>(0);
    configuration.validators = {std::make_shared<Rejecting>("first"),
                                std::make_shared<Rejecting>("second", secondCalls)};
    answers(response("x"));
    auto rejected = generate(runner());
    EXPECT_EQ(rejected.error()->code(), "output-rejected.first");
    // The first rejection ends the check, so the second validator is not called.
    EXPECT_EQ(*secondCalls, 0);
    auto withCalls = response("x");
    // The rejecting validators are still configured, yet the run succeeds, because an answer that
    // carries tool calls is not validated as final text.
    withCalls.toolCalls = {AIToolCall{"1", "f", {}}};
    answers(withCalls);
    EXPECT_EQ(outcome(generate(runner())), "generated");
    // Finish reasons are compared exactly: with a capital letter this is a different reason and
    // does not count as truncation.
    AIFinishReason capitalLength("Length");
    answers(response("x", capitalLength));
    // Without this the rejecting validators would fail the plain answer and hide what the finish
    // reason does.
    configuration.validators.clear();
    EXPECT_EQ(outcome(generate(runner())), "generated");
}

TEST_F(AIRunnerTest, EvidenceFromTheLedgerOfTheSameTurn) {
    auto recording = std::make_shared<Recording>();
    configuration.validators = {recording};
    answers(response("x"));
    auto gate = AIToolGate::make({}, std::make_shared<AIConfirmationAuthority>());
    AITurnID turn = loop.run(gate->beginTurn());
    // Recorded as "b" before "a", so the check below can tell recorded order from sorted order.
    EXPECT_TRUE(loop.run(gate->ledger()->record("b", {}, turn)));
    EXPECT_TRUE(loop.run(gate->ledger()->record("a", {}, turn)));
    auto request = promptRequest();
    request.toolExecution = AIToolExecution{gate, turn, {}};
    loop.run(runner()->generate(request, AITurnEvidence{{"a"}, {}}));
    // The caller's evidence comes first, then the ledger's entries in recorded order. The "a"
    // found in both is kept twice.
    EXPECT_EQ(*recording->seen, (std::vector<std::string>{"a", "b", "a"}));
    // Starting a new turn makes the turn in the request an old one. The ledger then adds nothing,
    // and only the caller's own evidence is left.
    loop.run(gate->beginTurn());
    loop.run(runner()->generate(request, AITurnEvidence{{"a"}, {}}));
    EXPECT_EQ(*recording->seen, std::vector<std::string>{"a"});
}

TEST_F(AIRunnerTest, RejectWhileBusyFlightAndDeadlines) {
    configuration.singleFlight = AISingleFlight::Policy::rejectWhileBusy;
    model->onGenerate = answerAfter(clock, 1s, response("slow"));
    // One runner for both calls, since the refusal depends on state that the two have to share.
    auto shared = runner();
    auto first = loop.start(shared->generate(promptRequest(), {}));
    auto second = loop.start(shared->generate(promptRequest(), {}));
    // The result is taken without moving the clock or settling the loop, so the refusal has to
    // come while the call is being started.
    EXPECT_EQ(second.take().error()->code(), "busy");
    EXPECT_EQ(model->availabilityCalls.load(), 2) << "the busy run was still admitted";
    // The first run is unaffected by the refused one and completes when its answer falls due at 1
    // s.
    clock.advance(1s);
    loop.settle();
    EXPECT_EQ(outcome(first.take()), "generated");

    configuration.singleFlight.reset();
    configuration.timeout = 2s;
    // The answer would take an hour, so the 2 s timeout has to end the run.
    model->onGenerate = answerAfter(clock, 1h, response("never"));
    auto late = loop.start(runner()->generate(promptRequest(), {}));
    clock.advance(2s);
    loop.settle();
    EXPECT_EQ(outcome(late.take()), "timeout");

    auto cancelled = loop.start(runner()->generate(promptRequest(), {}));
    // The clock stays where it is, so the run can end only through the cancellation and not
    // through its timeout.
    cancelled.task.cancel();
    loop.settle();
    EXPECT_EQ(outcome(cancelled.take()), "cancelled");
}

TEST_F(AIRunnerTest, ResultsWaitForTheHandOffToTheSink) {
    auto log = std::make_shared<AIReceiptLog>(10);
    answers(response("x"));
    auto result = generate(runner(log));
    // Checked right after the result returns, with no further turn of the loop: the receipt must
    // have reached the sink by then.
    ASSERT_EQ(log->receipts().size(), 1u);
    EXPECT_EQ(log->receipts()[0], result.receipt);
}

TEST_F(AIRunnerTest, PrewarmSkipsAnUnavailableModel) {
    model->availabilityValue = AIAvailability::unavailable(AIUnavailability::osTooOld);
    loop.run(runner()->prewarm(std::nullopt, icu::Locale("en")));
    // The warm-up asks for availability first and passes quietly over a model that cannot run.
    EXPECT_EQ(model->prewarmCalls.load(), 0);
    model->availabilityValue = AIAvailability::available();
    loop.run(runner()->prewarm(std::nullopt, icu::Locale("en"), "c1"));
    EXPECT_EQ(model->prewarmCalls.load(), 1);
}

TEST_F(AIRunnerTest, StructuredRuns) {
    auto schema = AIJSONSchema::object({{"summary", AIJSONSchema::string()}});
    auto accept = [](const Plan&) -> std::optional<AIValidationFailure> { return std::nullopt; };
    struct Case {
        std::string text;
        std::string code;
        bool keepsUsage;
    };
    // A code fence around the JSON is removed before parsing, while an empty fence, a missing key
    // and plain prose each count as invalid output. Usage is kept in these cases too, because the
    // model did answer in full.
    const Case cases[] = {
        {"```json\n{\"summary\":\"go\"}\n```", "generated", true},
        {"``````", "invalid-output", true},
        {"{\"other\":1}", "invalid-output", true},
        {"plain words", "invalid-output", true},
    };
    for (const auto& c : cases) {
        auto answered = response(c.text);
        answered.usage = AITokenUsage{1, 1, std::nullopt, std::nullopt};
        answers(answered);
        auto result = loop.run(runner()->generateStructured<Plan>(promptRequest(), schema, accept));
        EXPECT_EQ(result.receipt.outcome.code, c.code) << c.text;
        EXPECT_EQ(result.receipt.usage.has_value(), c.keepsUsage) << c.text;
        if (c.code == "generated") {
            EXPECT_EQ(result.value()->summary, "go");
        }
    }
    answers(response("{\"summary\":\"long\"}"));
    // The JSON parses well here, so the failure comes from the caller's check, whose code is
    // appended to the rejection prefix.
    auto tooLong = [](const Plan&) -> std::optional<AIValidationFailure> {
        return AIValidationFailure{"too-long", 3};
    };
    EXPECT_EQ(loop.run(runner()->generateStructured<Plan>(promptRequest(), schema, tooLong))
                  .receipt.outcome.code,
              "output-rejected.too-long");

    std::string sentName;
    model->onGenerate = [&sentName](AIGenerationRequest request) {
        // Stores the name the model receives, so the runs below can show which response format the
        // runner sent.
        sentName = request.responseFormat->name();
        return answer(response("{\"summary\":\"s\"}"));
    };
    auto named = promptRequest();
    // A name already set on the request survives the structured run; without one the runner falls
    // back to "response".
    named.responseFormat = AIResponseFormat("plan", AIJSONSchema::emptyObject());
    loop.run(runner()->generateStructured<Plan>(named, schema, accept));
    EXPECT_EQ(sentName, "plan");
    loop.run(runner()->generateStructured<Plan>(promptRequest(), schema, accept));
    EXPECT_EQ(sentName, "response");

    // Builds an operation that gives back a response together with a finished value. The inner
    // lambda captures nothing and takes the response as a parameter, because parameters live in
    // the coroutine's own frame, while captures would be lost with the lambda.
    auto generable = [](AIModelResponse given) {
        return [given]() -> Awaitable<std::pair<AIModelResponse, int>> {
            return [](AIModelResponse given) -> Awaitable<std::pair<AIModelResponse, int>> {
                co_return std::pair(given, 5);
            }(given);
        };
    };
    auto ok = loop.run(runner()->generateGenerable<int>(promptRequest(), generable(response("x"))));
    EXPECT_EQ(*ok.value(), 5);
    auto cut = response("x", AIFinishReason::length);
    cut.usage = AITokenUsage{1, 1, 1, 1};
    auto truncated = loop.run(runner()->generateGenerable<int>(promptRequest(), generable(cut)));
    EXPECT_EQ(truncated.receipt.outcome.code, "output-truncated");
    // The operation delivered the value 5 here too, but the length finish reason turns the run
    // into a failure and drops the usage.
    EXPECT_FALSE(truncated.receipt.usage);
}
