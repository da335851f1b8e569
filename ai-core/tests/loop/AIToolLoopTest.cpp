/*
 * Runs AIToolLoop against a scripted model, fake tools and an AIToolGate, and checks the messages,
 * receipts and proposals that come back. The fixture holds the objects that the model, runner,
 * gate and receipt log share. A test first calls script() to fix the model's answers and then
 * run(), which builds a runner and drives the loop to its end. A test that needs other tools must
 * replace gate before run(), because the gate is read at that moment. The last two tests cover the
 * functions that edit a conversation once a person has decided on a proposal.
 */
#include "ai-core/loop/AIToolLoop.h"
#include "ai-core/tests/support/AIFakeTool.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

// The finish reason is set together with the calls, so that the answer reads as a request for
// tools in both places.
AIModelResponse calling(std::vector<AIToolCall> calls, std::string text = "") {
    AIModelResponse answer = response(std::move(text), AIFinishReason::toolCalls);
    answer.toolCalls = std::move(calls);
    return answer;
}

// Raises no objection to any answer and keeps the evidence it was shown. Each call overwrites the
// one before, so a test sees the evidence of the last validation only.
struct Recording final : AIOutputValidator {
    // Held by pointer because validate() is const: it may write to the object pointed to, but not
    // to a plain member.
    std::shared_ptr<AITurnEvidence> seen = std::make_shared<AITurnEvidence>();
    AIValidationResult validate(const std::string&, const AITurnEvidence& evidence) const override {
        *seen = evidence;
        return std::nullopt;
    }
};

class AIToolLoopTest : public AsyncTest {
  protected:
    OmbryAsync::VirtualClock clock;
    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    std::shared_ptr<AIReceiptLog> log = std::make_shared<AIReceiptLog>(100);
    std::shared_ptr<Recording> validator = std::make_shared<Recording>();
    // The two effects take different paths: a readOnly tool is executed inside the loop, while a
    // write tool only yields a proposal that waits for confirmation.
    std::shared_ptr<FakeTool> reader = std::make_shared<FakeTool>("read", AIToolEffect::readOnly);
    std::shared_ptr<FakeTool> writer =
        std::make_shared<FakeTool>("write_file", AIToolEffect::write);
    std::shared_ptr<AIConfirmationAuthority> authority =
        std::make_shared<AIConfirmationAuthority>();
    // Must stay below writer, reader and authority, since members are initialized in the order of
    // their declaration.
    std::shared_ptr<AIToolGate> gate = AIToolGate::make({writer, reader}, authority);
    // A copy of each request that reached the model, in order. script() does not clear it, so a
    // test that runs the loop several times and counts requests has to do so.
    std::vector<AIGenerationRequest> asked;
    std::int64_t wallSeconds = 1'000;

    // The model answers from the script in order, repeating the last answer; a failure is thrown.
    void script(std::vector<std::variant<AIModelResponse, AIError>> answers) {
        // Shared by pointer, so the position moves on although the lambda is not mutable, and
        // copies of the lambda stay in step. A new call of script() starts again at the first
        // answer.
        auto index = std::make_shared<std::size_t>(0);
        model->onGenerate = [this, answers,
                             index](AIGenerationRequest request) -> Awaitable<AIModelResponse> {
            asked.push_back(request);
            // With two answers, the calls read the indexes 0, 1, 1, 1. The script must hold at
            // least one answer, because size() - 1 would wrap round on an empty one.
            auto answer = answers[std::min(*index, answers.size() - 1)];
            ++*index;
            // The answer goes in as a parameter, which the coroutine keeps in its own frame. A
            // capture would live in the temporary lambda object and be gone if the body ran later.
            // Throwing inside the coroutine makes the error come out of the awaitable.
            return [](std::variant<AIModelResponse, AIError> answer) -> Awaitable<AIModelResponse> {
                if (auto error = std::get_if<AIError>(&answer)) throw *error;
                co_return std::get<AIModelResponse>(answer);
            }(answer);
        };
    }
    std::shared_ptr<AIRunner> runner() {
        AIRunnerConfiguration configuration{10s,          std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, {validator}};
        // Every reading of the wall clock is one second later than the last.
        return AIRunner::make(
            model, configuration, log,
            [this] {
                // The first reading is second 1'000, the next 1'001. The count belongs to the
                // fixture, so a second runner carries on where the first stopped, and strict
                // comparisons of start times hold without real time passing.
                return std::chrono::system_clock::time_point(std::chrono::seconds(wallSeconds++));
            },
            clock);
    }
    AIToolLoopResult run(std::int64_t maxRounds = 4,
                         AIGenerationRequest request = promptRequest()) {
        return loop.run(AIToolLoop::run(std::move(request), runner(), gate, maxRounds));
    }
    // Gives texts such as "tool:output". Call ids, tool names and data classes are not part of
    // them, so tests check those separately.
    static std::vector<std::string> contents(const std::vector<AIMessage>& messages) {
        std::vector<std::string> texts;
        for (const auto& message : messages)
            texts.push_back(message.role.rawValue + ":" + message.content);
        return texts;
    }
};

// Checks the rule that the last receipt is the loop's own and those before it belong to the model
// rounds, in order. With three receipts, the loop's receipt must name the ids of the first two. A
// failed ASSERT here leaves only this helper; the calling test goes on.
void expectLoopReceipt(const AIToolLoopResult& result, const std::string& outcome) {
    ASSERT_GE(result.receipts.size(), 2u);
    const AIExecutionReceipt& receipt = result.receipts.back();
    EXPECT_EQ(result.final.receipt, receipt);
    EXPECT_EQ(receipt.outcome.code, outcome);
    EXPECT_FALSE(receipt.streamed);
    EXPECT_EQ(receipt.latencyIsMonotonic, true);
    EXPECT_EQ(receipt.usage, std::nullopt);
    EXPECT_EQ(receipt.sessionWasReused, std::nullopt);
    EXPECT_EQ(receipt.firstDeltaMilliseconds, std::nullopt);
    std::vector<UUID> rounds;
    // Stops before the last receipt, which must not list itself as a round.
    for (std::size_t index = 0; index + 1 < result.receipts.size(); ++index)
        rounds.push_back(result.receipts[index].id);
    EXPECT_EQ(receipt.modelRoundReceiptIDs, rounds);
    EXPECT_LT(receipt.startedAt, result.receipts.front().startedAt)
        << "the loop began before its first round";
}

}  // namespace

TEST_F(AIToolLoopTest, AnswerWithoutToolCallsEndsTheLoop) {
    model->descriptorValue.modelIdentifier = "m-7";
    script({response("done")});
    AIToolLoopResult result = run();
    ASSERT_TRUE(result.final.response());
    EXPECT_EQ(result.final.text(), "done");
    EXPECT_EQ(contents(result.messages),
              (std::vector<std::string>{"user:hello", "assistant:done"}));
    EXPECT_TRUE(result.proposals.empty());
    ASSERT_EQ(result.receipts.size(), 2u);
    expectLoopReceipt(result, "generated");
    EXPECT_EQ(result.receipts.back().modelVersion, "m-7");
    EXPECT_EQ(result.receipts.back().feature, feature());
    // The gate still has its turn after the loop has ended, and the result names the same one.
    EXPECT_EQ(result.turn, *gate->currentTurn());
    // The request offered the gate's tools and carried its execution context.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tools, gate->definitions());
    ASSERT_TRUE(asked[0].toolExecution);
    EXPECT_EQ(asked[0].toolExecution->gate, gate);
    EXPECT_EQ(asked[0].toolExecution->turn, result.turn);
    EXPECT_EQ(asked[0].toolExecution->permittedDataClasses, asked[0].dataClasses());
    // The runner delivered the round's receipt, the loop its own.
    auto delivered = log->receipts();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1], result.receipts.back());

    // An empty answer is still recorded as an assistant message, so the conversation does not end
    // on the user's words.
    script({response("")});
    EXPECT_EQ(contents(run().messages).back(), "assistant:");
}

// Limits of zero and below act like a limit of one: the model is asked once. The tool calls of
// that last permitted round are still executed and answered, which gives three messages: user,
// assistant and tool.
TEST_F(AIToolLoopTest, RoundLimitReached) {
    for (std::int64_t limit : {1, 0, -3}) {
        asked.clear();
        // The counter runs on across the three limits because they share one reader, so only the
        // difference counts.
        int before = reader->executions.load();
        // The single answer repeats, so the model would ask for the tool in every round and only
        // the limit can end the loop.
        script({calling({toolCall("c1", "read")})});
        AIToolLoopResult result = run(limit);
        EXPECT_EQ(asked.size(), 1u) << limit;
        EXPECT_EQ(reader->executions.load(), before + 1);
        ASSERT_TRUE(result.final.error());
        EXPECT_EQ(result.final.error()->code(), "tool-rounds-exceeded");
        EXPECT_EQ(result.receipts.size(), 2u);
        expectLoopReceipt(result, "tool-rounds-exceeded");
        ASSERT_EQ(result.messages.size(), 3u);
        EXPECT_EQ(result.messages[1].toolCalls, std::vector<AIToolCall>{toolCall("c1", "read")});
        EXPECT_EQ(result.messages[2], AIMessage::tool("c1", "read", "output", {}));
    }
}

// Sends four calls down four paths: an unknown tool, a write that needs confirmation, a read that
// succeeds and a read that throws. Each gets one message, in the order of the calls, and neither
// the refusal nor the failure stops the later ones. The pending proposal then ends the loop after
// one round, although the script would repeat its answer.
TEST_F(AIToolLoopTest, EveryCallOfAnAnswerGetsItsMessage) {
    reader->onExecute = [](AIToolValue::Object) -> Awaitable<AIToolOutput> {
        co_return AIToolOutput{"42 files", {"f"}};
    };
    auto failing = std::make_shared<FakeTool>("fail", AIToolEffect::readOnly);
    // The exception's own text, "disk", does not appear in the message the model would see; a
    // fixed sentence takes its place.
    failing->onExecute = failingWith(std::make_exception_ptr(std::runtime_error("disk")));
    gate = AIToolGate::make({writer, reader, failing}, authority);
    script({calling({toolCall("a", "shell"), toolCall("b", "write_file"), toolCall("c", "read"),
                     toolCall("d", "fail")},
                    "working")});
    AIToolLoopResult result = run();
    EXPECT_EQ(contents(result.messages),
              (std::vector<std::string>{
                  "user:hello", "assistant:working", "tool:Tool call refused (unknown-tool).",
                  "tool:Pending the person's confirmation; not executed.", "tool:42 files",
                  "tool:Tool execution failed; effects may already have occurred. The outcome is "
                  "unconfirmed. Do not retry automatically."}));
    EXPECT_EQ(result.messages[1].toolCalls.size(), 4u);
    EXPECT_EQ(result.messages[3].toolCallID, "b");
    EXPECT_EQ(result.messages[3].toolName, "write_file");
    ASSERT_EQ(result.proposals.size(), 1u);
    EXPECT_EQ(result.proposals[0].call.id, "b");
    ASSERT_TRUE(result.final.response()) << "the answer that made the proposal";
    EXPECT_EQ(result.final.text(), "working");
    expectLoopReceipt(result, "generated");
    EXPECT_EQ(gate->pendingProposals().size(), 1u);
}

TEST_F(AIToolLoopTest, ToolOutputsBecomeTheNextRoundsEvidence) {
    AIModelResponse first = calling({toolCall("c1", "read")});
    // Messages the model's session already exchanged go before the answer's own assistant message.
    // The second request therefore holds five: the user's, two from the session, the assistant's
    // and the tool's.
    first.inSessionToolMessages = {AIMessage::assistant("", {toolCall("s1", "read")}),
                                   AIMessage::tool("s1", "read", "in session", {})};
    script({first, response("two")});
    AIToolLoopResult result = run();
    EXPECT_EQ(result.final.text(), "two");
    EXPECT_EQ(result.receipts.size(), 3u);
    expectLoopReceipt(result, "generated");
    // Holds the output and id of the call the loop executed; the session's own "in session" and
    // "s1" are not in it.
    EXPECT_EQ(*validator->seen, (AITurnEvidence{{"output"}, {"c1"}}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(contents(asked[1].messages),
              (std::vector<std::string>{"user:hello", "assistant:", "tool:in session",
                                        "assistant:", "tool:output"}));
    // Index 3 is the answer itself; index 1 is the assistant message from the session, with a
    // different call.
    EXPECT_EQ(asked[1].messages[3].toolCalls, first.toolCalls);
}

// The failed round adds no assistant message but still has its receipt, so there are two receipts,
// and the error's code becomes the outcome of the loop.
TEST_F(AIToolLoopTest, ModelFailureEndsTheLoop) {
    script({AIError::provider(AIProviderErrorCategory::network)});
    AIToolLoopResult result = run();
    ASSERT_TRUE(result.final.error());
    EXPECT_EQ(result.final.error()->code(), "provider.network");
    EXPECT_EQ(contents(result.messages), std::vector<std::string>{"user:hello"});
    EXPECT_EQ(result.receipts.size(), 2u);
    expectLoopReceipt(result, "provider.network");
}

// The loop is cancelled while its tool step runs: the ending is a cancelled fallback, and the
// proposal already made stays pending in the gate.
TEST_F(AIToolLoopTest, CancelledRunLeavesProposalsPending) {
    // Created empty before the task, because the tool's handler must hold the handle of the very
    // task that will run it. The spawn below fills it in.
    auto loopTask = std::make_shared<OmbryAsync::Task>();
    auto cancelling = std::make_shared<FakeTool>("cancel", AIToolEffect::readOnly);
    cancelling->onExecute = [this, loopTask](AIToolValue::Object) -> Awaitable<AIToolOutput> {
        loopTask->cancel();
        // Gives the cancelled tool a point to be suspended at, so the output after it is not
        // reached.
        auto sleeping = clock.sleepFor(1h);
        co_await std::move(sleeping);
        co_return AIToolOutput{"never", {}};
    };
    gate = AIToolGate::make({writer, cancelling}, authority);
    // The write comes first, so that its proposal exists by the time the second call cancels the
    // loop.
    script({calling({toolCall("w", "write_file"), toolCall("x", "cancel")})});
    // The spawned task returns nothing, so the loop's result leaves it through this object.
    auto outcome = OmbryAsync::OneShot<AIToolLoopResult>::make();
    *loopTask = OmbryAsync::Task::spawn(
        [](Awaitable<AIToolLoopResult> body, auto outcome) -> Awaitable<void> {
            outcome->resolve(co_await std::move(body));
        }(AIToolLoop::run(promptRequest(), runner(), gate, 4), outcome));
    loop.settle();
    ASSERT_TRUE(outcome->isSettled());
    AIToolLoopResult result = outcome->take();
    ASSERT_TRUE(result.final.error());
    EXPECT_EQ(result.final.error()->code(), "cancelled");
    // A cancelled result lists no proposals even though the gate still holds one. Code that wants
    // to find it has to ask the gate, as the last two checks do.
    EXPECT_TRUE(result.proposals.empty());
    expectLoopReceipt(result, "cancelled");
    EXPECT_EQ(contents(result.messages).back(), "tool:Tool call refused (cancelled).");
    ASSERT_EQ(gate->pendingProposals().size(), 1u);
    EXPECT_EQ(gate->pendingProposals()[0].call.id, "w");
}

// The messagesAfter functions each return a new conversation in which the pending text of the call
// is replaced by the outcome. The length stays the same and the result is not altered, so the test
// can try several endings on one result.
TEST_F(AIToolLoopTest, ConversationAfterThePersonsDecision) {
    script({calling({toolCall("b", "write_file")})});
    AIToolLoopResult result = run();
    ASSERT_EQ(result.proposals.size(), 1u);
    // Refers into result.proposals, so result must stay alive and that list unchanged while it is
    // used.
    const AIActionProposal& proposal = result.proposals[0];
    std::size_t length = result.messages.size();

    auto declined = result.messagesAfterDeclining(proposal);
    EXPECT_EQ(declined.size(), length);
    EXPECT_EQ(declined.back(),
              AIMessage::tool("b", "write_file", "The person declined; not executed.", {}));

    // The receipt comes from the same authority the gate was made with. Confirming is what
    // executes the write tool and returns its output.
    AIToolOutput output =
        loop.run(gate->confirm(proposal, authority->receipt(proposal), permitting({})));
    // Set by hand to show that the classes of the output are carried over to the tool message.
    output.dataClasses = {AIDataClass::userText};
    EXPECT_EQ(result.messagesAfterExecution(proposal, output).back(),
              AIMessage::tool("b", "write_file", "output", {AIDataClass::userText}));
    EXPECT_EQ(
        result.messagesAfterFailure(proposal, AIToolGateError::policyChanged).back().content,
        "The tool outcome is unconfirmed; effects may have occurred. Do not retry automatically.");
    EXPECT_EQ(result.messagesAfterFailure(proposal, AIToolGateError::toolFailed).back().content,
              "Tool execution failed; effects may already have occurred. The outcome is "
              "unconfirmed. Do not retry automatically.");
    EXPECT_EQ(result.messages.size(), length) << "the result itself is unchanged";
    EXPECT_EQ(result.messages.back().content, AIToolLoop::pendingText);
}

TEST(AIToolLoopUpsertTest, ReplacesOnlyTheLastToolMessageOfTheCall) {
    AIMessage assistant = AIMessage::assistant("", {toolCall("c", "t")});
    // An assistant message with a matching call id is a trap: a search by id alone would replace
    // it, but only tool messages may be replaced.
    assistant.toolCallID = "c";
    std::vector<AIMessage> messages{assistant, AIMessage::tool("c", "t", "first", {}),
                                    AIMessage::tool("d", "t", "other", {}),
                                    AIMessage::tool("c", "t", "second", {})};
    // Two tool messages answer "c", at indexes 1 and 3. The later one is replaced and the earlier
    // keeps "first".
    auto replaced =
        AIToolLoop::upsertToolMessage(AIMessage::tool("c", "t", "new", {}), "c", messages);
    ASSERT_EQ(replaced.size(), 4u);
    EXPECT_EQ(replaced[1].content, "first");
    EXPECT_EQ(replaced[3].content, "new");
    // No message answers "e", so the new one is appended: four become five.
    auto appended =
        AIToolLoop::upsertToolMessage(AIMessage::tool("e", "t", "new", {}), "e", messages);
    EXPECT_EQ(appended.size(), 5u);
    std::vector<AIMessage> onlyAssistant{assistant};
    EXPECT_EQ(AIToolLoop::upsertToolMessage(AIMessage::tool("c", "t", "x", {}), "c", onlyAssistant)
                  .size(),
              2u);
    EXPECT_EQ(AIToolLoop::upsertToolMessage(AIMessage::tool("c", "t", "x", {}), "c", {}).size(),
              1u);
    EXPECT_EQ(AIToolLoop::refusalText("stale-turn"), "Tool call refused (stale-turn).");
}
