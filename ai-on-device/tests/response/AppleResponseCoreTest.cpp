/*
 * Drives runResponse and runStreamedResponse against scripted model turns and checks the deltas,
 * finish reasons and error codes that come out. Each test queues a turn or a failure on the
 * backend, builds an AppleResponseTurn and lets the manual run loop carry it to its end. The
 * fixture's one interceptor goes into each turn, so a call recorded beforehand is what the
 * response code finds when the scripted failure carries that interceptor's identity. Queueing and
 * recording therefore come before the run starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai-core/errors/AIError.h"
#include "ai-on-device/response/AppleResponseCore.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "ai-on-device/tests/support/StreamCollector.h"
#include "ai-on-device/tools/ToolCallIntercepted.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/foundation_models/ScriptedLanguageModelBackend.h"

using namespace VarekAIFoundationModels;
using OmbryAsync::Awaitable;
using OmbryFoundationModels::LanguageModelSession;
using OmbryFoundationModels::ScriptedLanguageModelBackend;
using OmbryFoundationModels::SystemLanguageModel;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIModelResponse;
using VarekAICore::AITextStream;
using VarekAICore::AITextStreamContinuation;
using VarekAICore::AITextStreamEvent;

namespace {

using Outcome = Testing::StreamOutcome;
using Testing::collect;

// GoogleTest builds a new fixture for each test, so queued turns and recorded calls do not leak
// from one test to the next. Within a test they are shared by the turns it runs.
struct ResponseCoreTest : ::testing::Test {
    OmbryAsync::ManualRunLoop loop;
    std::shared_ptr<ScriptedLanguageModelBackend> backend =
        std::make_shared<ScriptedLanguageModelBackend>();
    std::shared_ptr<SystemLanguageModel> model = std::make_shared<SystemLanguageModel>(backend);
    std::shared_ptr<ToolCallInterceptor> interceptor = std::make_shared<ToolCallInterceptor>();

    // Every call makes a new session, so no conversation carries over between two turns of one
    // test. The session gets no tools: a tool call exists here only through recordCall and a
    // scripted ToolCallIntercepted.
    AppleResponseTurn turn(AIGenerationRequest request) {
        auto session = std::make_shared<LanguageModelSession>(
            model, std::vector<std::shared_ptr<OmbryFoundationModels::Tool>>{}, std::nullopt);
        return {session, "prompt", std::move(request), interceptor,
                ReasoningOption::notRequested()};
    }
    static AIGenerationRequest textRequest() {
        return AIGenerationRequest::prompt(*VarekAICore::AIFeatureID::validating("test.feature"),
                                           std::nullopt, "prompt", icu::Locale("en"));
    }
    AITextStream stream(AppleResponseTurn prepared) {
        return AITextStream([prepared](AITextStreamContinuation continuation) -> Awaitable<void> {
            auto running = runStreamedResponse(prepared, continuation);
            auto response = co_await std::move(running);
            // runStreamedResponse sends the deltas through the continuation but only returns the
            // final response, so the closing event is sent here. When it throws, this line is not
            // reached and the stream ends with the error instead.
            continuation.yield(AITextStreamEvent::completed(response));
        });
    }
    Outcome streamed(ScriptedLanguageModelBackend::Turn scripted,
                     AIGenerationRequest request = textRequest()) {
        backend->addTurn(std::move(scripted));
        auto started = loop.start(collect(stream(turn(std::move(request)))));
        // The stream has to finish within start(), because nothing settles the loop again before
        // take() reads the outcome.
        EXPECT_TRUE(started.isDone());
        return started.take();
    }
    static ScriptedLanguageModelBackend::Turn snapshots(std::vector<std::string> texts) {
        ScriptedLanguageModelBackend::Turn scripted;
        scripted.snapshots = std::move(texts);
        return scripted;
    }
    // Plays the part of an intercepted tool by putting one call into the shared record. It must
    // run before the turn, since the scripted failure only carries an identity and not the call
    // itself.
    void recordCall() {
        interceptor->withLock([](ToolCallInterceptor::Record& record) {
            record.values.push_back(VarekAICore::AIToolCall{"call-1", "ls", {}});
        });
    }
};

}  // namespace

TEST_F(ResponseCoreTest, SnapshotsBecomeDeltasUntilOneRevisesTheText) {
    EXPECT_EQ(streamed(snapshots({"Hel", "Hello", "Hello again"})).events,
              (std::vector<std::string>{"delta:Hel", "delta:lo", "delta: again",
                                        "completed:Hello again:stop"}));
    // "Help" does not continue the emitted "Hello", so no delta follows it, and "Help me" does not
    // bring them back. The completed event still carries the last snapshot in full, so its text
    // can differ from the sum of the deltas.
    EXPECT_EQ(streamed(snapshots({"Hello", "Help", "Help me"})).events,
              (std::vector<std::string>{"delta:Hello", "completed:Help me:stop"}));
    // Without snapshots there is no delta and the final text is empty, which leaves nothing
    // between the two colons.
    EXPECT_EQ(streamed(snapshots({})).events, (std::vector<std::string>{"completed::stop"}));
}

TEST_F(ResponseCoreTest, AStructuredAnswerStreamsAsOneDelta) {
    auto request = textRequest();
    // Setting a response format is what makes the request structured. The turn is scripted with a
    // whole text instead of snapshots, and that text comes back as a single delta.
    request.responseFormat.emplace(
        "Answer", VarekAICore::AIJSONSchema::object({{"name", VarekAICore::AIJSONSchema::string()}},
                                                    std::vector<std::string>{"name"}));
    ScriptedLanguageModelBackend::Turn scripted;
    scripted.text = R"({"name":"x"})";
    EXPECT_EQ(
        streamed(scripted, request).events,
        (std::vector<std::string>{R"(delta:{"name":"x"})", R"(completed:{"name":"x"}:stop)"}));
}

TEST_F(ResponseCoreTest, InterceptedToolCallsFinishWithToolCallsAndAForeignOneIsInvalid) {
    recordCall();
    auto intercepted = snapshots({"Let me look"});
    intercepted.failure = std::make_exception_ptr(ToolCallIntercepted(interceptor->identity()));
    // Text streamed before the interception is kept: it appears as a delta and again in the
    // completed event, with the calls reported between the two.
    EXPECT_EQ(streamed(intercepted).events,
              (std::vector<std::string>{"delta:Let me look", "tool-calls:1",
                                        "completed:Let me look:tool-calls"}));

    ScriptedLanguageModelBackend::Turn foreign;
    // A random identity does not match the turn's interceptor. Ownership is decided by that
    // identity and not by the exception type, so this one becomes an error instead of a finish
    // with tool calls.
    foreign.failure = std::make_exception_ptr(ToolCallIntercepted(VarekAICore::UUID::random()));
    EXPECT_EQ(streamed(foreign).error, "provider.invalid-response");
}

TEST_F(ResponseCoreTest, ASingleAnswerReturnsInterceptedCallsAndMapsOtherFailures) {
    recordCall();
    // The failure takes the place of an answer, so the response holds the recorded call and an
    // empty text.
    backend->addFailure(std::make_exception_ptr(ToolCallIntercepted(interceptor->identity())));
    auto response = loop.run(runResponse(turn(textRequest())));
    EXPECT_EQ(response.finishReason, VarekAICore::AIFinishReason::toolCalls);
    EXPECT_EQ(response.toolCalls.size(), 1u);
    EXPECT_EQ(response.text, "");

    // An error that is already an AIError keeps its own code.
    backend->addFailure(std::make_exception_ptr(VarekAICore::AIError::busy()));
    EXPECT_EQ(Testing::failureCode([&] { loop.run(runResponse(turn(textRequest()))); }), "busy");
}

TEST_F(ResponseCoreTest, CancellationWinsOverAnInterception) {
    recordCall();
    auto hold = OmbryAsync::OneShot<bool>::make();
    ScriptedLanguageModelBackend::Turn scripted;
    // The hold is never fulfilled, so the turn is still pending when start() returns and there is
    // something left to cancel. The scripted interception is there to lose: with a recorded call
    // and a matching identity it would otherwise finish with tool calls.
    scripted.hold = hold;
    scripted.failure = std::make_exception_ptr(ToolCallIntercepted(interceptor->identity()));
    backend->addTurn(scripted);
    auto started = loop.start(runResponse(turn(textRequest())));
    started.task.cancel();
    // Cancelling only asks the task to stop; settling the loop lets it unwind, so that take() has
    // a result to give.
    loop.settle();
    ASSERT_TRUE(started.isDone());
    EXPECT_EQ(Testing::failureCode([&] { started.take(); }), "cancelled");
}
