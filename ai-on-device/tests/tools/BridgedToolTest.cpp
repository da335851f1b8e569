/*
 * Checks how a bridged tool routes a model's call: through the gate when the tool is listed as
 * read-only, otherwise back to the caller as an interception. The fake GateTool stands behind a
 * real AIToolGate, and a ToolContextBox supplies the turn's execution and interceptor. Tests call
 * the tool, then compare the returned text or failure code with what the interceptor recorded and
 * how often the fake ran. The last test covers the text signature of a tool list and the refusal
 * of parameters that cannot be expressed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "ai-core/gate/AIToolGate.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"
#include "ai-on-device/tools/BridgedTool.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/async/OneShot.h"
#include "platform/async/Task.h"

namespace VarekAIFoundationModels {
namespace {

using namespace VarekAICore;
using OmbryFoundationModels::GeneratedContent;
using Testing::failureCode;

// A tool of the gate whose effect may change after its first reading and whose run may fail.
class GateTool final : public AITool {
  public:
    GateTool(std::string name, AIToolEffect effect)
        : name_(std::move(name)), effect_(std::move(effect)) {}
    std::string name() const override { return name_; }
    AIToolEffect effect() const override {
        // The first reading gives effect_, later ones give laterEffect if it is set. With readOnly
        // and a laterEffect of write, the readings go readOnly, write, write. The counter is
        // mutable because effect() is const, and atomic because calls may come from several
        // threads.
        return readings_++ == 0 || !laterEffect ? effect_ : *laterEffect;
    }
    std::set<AIDataClass> dataClasses() const override { return {AIDataClass::userText}; }
    std::string description() const override { return "reads a note"; }
    AIJSONSchema parameters() const override {
        return AIJSONSchema::object({{"path", AIJSONSchema::string()}});
    }
    std::optional<std::string> preview(const AIToolValue::Object&) const override {
        return "preview";
    }
    OmbryAsync::Awaitable<AIToolOutput> execute(AIToolValue::Object arguments) override {
        // Counted before the failure is thrown, so runs also includes attempts that fail. A count
        // of zero therefore proves that the tool was not entered.
        ++runs;
        if (failure) std::rethrow_exception(failure);
        const auto* path = arguments.at("path").stringValue();
        AIToolOutput output("note " + (path ? *path : std::string()), {"c1"});
        output.dataClasses = {AIDataClass::userText};
        co_return output;
    }

    std::optional<AIToolEffect> laterEffect;
    // Null means that the run succeeds. Otherwise this exception is thrown from execute().
    std::exception_ptr failure;
    std::atomic<int> runs{0};

  private:
    std::string name_;
    AIToolEffect effect_;
    mutable std::atomic<int> readings_{0};
};

class BridgedToolTest : public ::testing::Test {
  protected:
    std::shared_ptr<GateTool> reader =
        std::make_shared<GateTool>("read_note", AIToolEffect::readOnly);
    std::shared_ptr<GateTool> writer =
        std::make_shared<GateTool>("write_note", AIToolEffect::write);
    // Declared after reader and writer because members are initialized in declaration order and
    // this one uses both.
    std::shared_ptr<AIToolGate> gate =
        AIToolGate::make({reader, writer}, std::make_shared<AIConfirmationAuthority>());

    // Begins a new turn on whatever gate the member holds at that moment. A test that swaps the
    // gate must do so before calling this. The turn permits userText, the class both fixture tools
    // declare.
    AIToolExecution execution(OmbryAsync::ManualRunLoop& loop) {
        return {gate, loop.run(gate->beginTurn()), {AIDataClass::userText}};
    }
    static GeneratedContent arguments(const char* json = R"({"path":"a.txt"})") {
        return GeneratedContent(json);
    }
};

TEST_F(BridgedToolTest, ReadOnlyCallsRunAndRecordTwoMessages) {
    OmbryAsync::ManualRunLoop loop;
    auto box = std::make_shared<ToolContextBox>(execution(loop));
    BridgedTool tool(reader->definition(), box);
    EXPECT_EQ(tool.name(), "read_note");
    EXPECT_EQ(tool.description(), "reads a note");
    EXPECT_EQ(loop.run(tool.call(arguments())), "note a.txt");
    const auto interceptor = box->current().interceptor;
    // A call that ran inside the session must not be handed back as well, or the caller could run
    // it a second time.
    EXPECT_TRUE(interceptor->values().empty());
    const auto executed = interceptor->executed();
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0].role, AIMessage::Role::assistant);
    EXPECT_EQ(executed[0].content, "");
    ASSERT_EQ(executed[0].toolCalls.size(), 1u);
    const auto& call = executed[0].toolCalls[0];
    EXPECT_TRUE(std::regex_match(call.id, std::regex("call_[0-9A-F]{24}"))) << call.id;
    EXPECT_EQ(call.name, "read_note");
    EXPECT_EQ(call.argumentsJSON(), R"({"path":"a.txt"})");
    EXPECT_FALSE(executed[0].toolCallID);
    EXPECT_EQ(executed[1].role, AIMessage::Role::tool);
    EXPECT_EQ(executed[1].content, "note a.txt");
    // The shared id is what ties the output to its call.
    EXPECT_EQ(executed[1].toolCallID, call.id);
    EXPECT_EQ(executed[1].toolName, "read_note");
    EXPECT_EQ(executed[1].dataClasses, std::set{AIDataClass::userText});
}

TEST_F(BridgedToolTest, OtherCallsAreHandedBack) {
    OmbryAsync::ManualRunLoop loop;
    // A write tool, an unlisted tool, or no execution context: recorded and intercepted.
    auto box = std::make_shared<ToolContextBox>(execution(loop));
    BridgedTool write(writer->definition(), box);
    // The gate has no tool by this name and so reports no effect for it. The bridge treats that
    // like a tool that is not read-only.
    BridgedTool unlisted({"absent", "", AIJSONSchema::emptyObject()}, box);
    EXPECT_EQ(failureCode([&] { loop.run(write.call(arguments())); }), "intercepted");
    EXPECT_EQ(failureCode([&] { loop.run(unlisted.call(arguments("{}"))); }), "intercepted");
    // A box without an execution still has an interceptor, so the call can be recorded even though
    // there is no gate to ask.
    auto bare = std::make_shared<ToolContextBox>();
    BridgedTool read(reader->definition(), bare);
    try {
        loop.run(read.call(arguments()));
        ADD_FAILURE();
    } catch (const ToolCallIntercepted& intercepted) {
        // The exception carries the identity of the interceptor that recorded the call, which lets
        // a catcher match it to its own turn.
        EXPECT_EQ(intercepted.interceptorID(), bare->current().interceptor->identity());
    }
    const auto values = box->current().interceptor->values();
    // Both tools share one box, so their calls land in one list in the order they were made.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "write_note");
    EXPECT_EQ(values[1].name, "absent");
    EXPECT_EQ(bare->current().interceptor->values().size(), 1u);
    EXPECT_EQ(writer->runs, 0);
    EXPECT_EQ(reader->runs, 0);
}

TEST_F(BridgedToolTest, GateOutcomesAndBadArgumentsMap) {
    OmbryAsync::ManualRunLoop loop;
    auto box = std::make_shared<ToolContextBox>(execution(loop));
    BridgedTool tool(reader->definition(), box);
    // Valid JSON is not enough: an array or a bare string has no members to use as arguments, so
    // the bridge refuses it before asking the gate.
    EXPECT_EQ(failureCode([&] { loop.run(tool.call(arguments("[1]"))); }), "invalid-output");
    EXPECT_EQ(failureCode([&] { loop.run(tool.call(arguments("\"text\""))); }), "invalid-output");
    // The gate refuses arguments that break the tool's schema.
    EXPECT_EQ(failureCode([&] { loop.run(tool.call(arguments(R"({"path":1})"))); }),
              "invalid-output");
    reader->failure = std::make_exception_ptr(std::runtime_error("disk"));
    EXPECT_EQ(failureCode([&] { loop.run(tool.call(arguments())); }), "provider.unknown");
    // Cancellation keeps its own code and is not reported as a failed tool.
    reader->failure = std::make_exception_ptr(OmbryAsync::CancellationError());
    EXPECT_EQ(failureCode([&] { loop.run(tool.call(arguments())); }), "cancelled");
    // Cleared so that the refusals below cannot be caused by the tool itself.
    reader->failure = nullptr;
    // A turn that is no longer current: the gate says stale-turn.
    auto stale = execution(loop);
    // One less than the turn just begun, so the gate sees a turn that is not its current one.
    stale.turn = AITurnID{stale.turn.value - 1};
    // The same BridgedTool serves all these cases because it reads the box at each call. Replacing
    // the contents is enough to move it to another turn.
    box->replace(stale, std::make_shared<ToolCallInterceptor>());
    EXPECT_EQ(failureCode([&] { loop.run(tool.call(arguments())); }), "policy-denied");
    // Data classes the turn does not permit.
    auto narrow = execution(loop);
    narrow.permittedDataClasses = {};
    box->replace(narrow, std::make_shared<ToolCallInterceptor>());
    EXPECT_EQ(failureCode([&] { loop.run(tool.call(arguments())); }), "policy-denied");
    // A proposal in place of a run is withdrawn and refused.
    auto changing = std::make_shared<GateTool>("changing", AIToolEffect::readOnly);
    // The first reading as read-only lets the call through to submission, and the later reading as
    // write makes the gate answer with a proposal.
    changing->laterEffect = AIToolEffect::write;
    // The gate must be replaced before execution() is called below, since that takes the turn and
    // the gate pointer from this member.
    gate = AIToolGate::make({changing}, std::make_shared<AIConfirmationAuthority>());
    box->replace(execution(loop), std::make_shared<ToolCallInterceptor>());
    BridgedTool proposing(changing->definition(), box);
    EXPECT_EQ(failureCode([&] { loop.run(proposing.call(arguments())); }), "policy-denied");
    EXPECT_TRUE(gate->pendingProposals().empty());
    EXPECT_EQ(changing->runs, 0);
}

// Sixteen calls at once on one box from the thread pool: every call is recorded once.
TEST_F(BridgedToolTest, ConcurrentCallsLoseNothing) {
    constexpr int callCount = 16;
    std::shared_ptr<ToolContextBox> box;
    {
        // The loop is needed just to begin the turn. It is gone before the calls start, so they
        // cannot depend on it.
        OmbryAsync::ManualRunLoop loop;
        box = std::make_shared<ToolContextBox>(execution(loop));
    }
    auto read = std::make_shared<BridgedTool>(reader->definition(), box);
    auto write = std::make_shared<BridgedTool>(writer->definition(), box);
    std::vector<std::shared_ptr<OmbryAsync::OneShot<std::string>>> outcomes;
    for (int index = 0; index < callCount; ++index) {
        auto outcome = OmbryAsync::OneShot<std::string>::make();
        outcomes.push_back(outcome);
        // Even indexes read and odd ones write, which gives eight calls of each kind.
        auto tool = index % 2 == 0 ? read : write;
        // The lambda captures nothing and takes its pointers as parameters. Parameters are copied
        // into the coroutine's frame, while captures would die with the temporary lambda at the
        // end of this statement.
        OmbryAsync::Task::spawn([](std::shared_ptr<BridgedTool> tool,
                                   std::shared_ptr<OmbryAsync::OneShot<std::string>> outcome)
                                    -> OmbryAsync::Awaitable<void> {
            try {
                auto calling = tool->call(GeneratedContent(R"({"path":"a.txt"})"));
                outcome->resolve(co_await std::move(calling));
            } catch (...) {
                // The write calls end here with ToolCallIntercepted. Storing the exception settles
                // the outcome, without which the wait below would run to its deadline.
                outcome->fail(std::current_exception());
            }
        }(tool, outcome));
    }
    ASSERT_TRUE(Testing::waitUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(),
                           [](const auto& each) { return each->isSettled(); });
    }));
    const auto interceptor = box->current().interceptor;
    EXPECT_EQ(interceptor->values().size(), callCount / 2u);
    const auto executed = interceptor->executed();
    // Eight read calls with two messages each make sixteen, which happens to equal callCount.
    ASSERT_EQ(executed.size(), callCount + 0u);
    std::set<std::string> ids;
    // Stepping by two works because both messages of a call are appended under one lock, so
    // another call cannot come between them.
    for (std::size_t index = 0; index < executed.size(); index += 2) {
        EXPECT_EQ(executed[index].toolCalls.at(0).id, executed[index + 1].toolCallID);
        ids.insert(*executed[index + 1].toolCallID);
    }
    for (const auto& call : interceptor->values()) ids.insert(call.id);
    // Eight ids from executed calls and eight from intercepted ones must all differ. A duplicate
    // would make the set smaller than sixteen.
    EXPECT_EQ(ids.size(), callCount + 0u);
}

TEST(ToolsSignatureTest, JoinsNameDescriptionAndParameters) {
    EXPECT_EQ(toolsSignature({}), "");
    const AIToolDefinition bare{"t", "", AIJSONSchema::emptyObject()};
    // The empty description leaves its two separators next to each other, so the number of fields
    // stays the same.
    EXPECT_EQ(toolsSignature({bare}), "t\x01\x01" + AIJSONSchema::emptyObject().jsonText());
    const AIToolDefinition other{"u", "does u",
                                 AIJSONSchema::object({{"b", AIJSONSchema::string()}})};
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow.
    // Joined to "does", it would swallow the d.
    EXPECT_EQ(toolsSignature({bare, other}),
              toolsSignature({bare}) + "\x02u\x01" + "does u\x01" + other.parameters.jsonText());
    // Parameters that cannot be expressed refuse the tool.
    EXPECT_EQ(failureCode([] {
                  BridgedTool({"t", "", AIJSONSchema{{{"type", AIToolValue::string("null")}}}},
                              std::make_shared<ToolContextBox>());
              }),
              "provider.unsupported-capability");
}

}  // namespace
}  // namespace VarekAIFoundationModels
