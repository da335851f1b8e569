/*
 * Exercises the tool gate on a single event loop with clocks that the tests set by hand. A call is
 * evaluated within a turn: read-only tools run at once and leave evidence, while tools with other
 * effects yield a proposal that needs a signed receipt before it runs. The tests fix the order of
 * the checks, what uses up the budget or a proposal, and which code each refusal gives. Fixture
 * helpers run the coroutines to completion and turn thrown gate errors into code strings. Many
 * tests alter the fixture between proposing and confirming, because the gate has to look at the
 * current state again.
 */
#include <cmath>
#include <limits>

#include "ai-core/tests/support/AIFakeTool.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "ai-core/tools/AIToolCallChecks.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

AIToolValue str(std::string text) {
    return AIToolValue::string(std::move(text));
}

// Wraps the number 1 in the given count of arrays, so nestedArrays(2) is [[1]] and zero levels
// give the bare number.
AIToolValue nestedArrays(std::size_t levels) {
    AIToolValue value = AIToolValue::number(1);
    for (std::size_t level = 0; level < levels; ++level) value = AIToolValue::array({value});
    return value;
}

class AIToolGateTest : public AsyncTest {
  public:  // the cases of a table change the fixture
    // Deadlines are judged on this clock, which a test moves by assigning to it.
    double uptimeNow = 100;
    std::chrono::system_clock::time_point wallNow{std::chrono::seconds(1'700'000'000)};
    std::shared_ptr<AIConfirmationAuthority> authority =
        std::make_shared<AIConfirmationAuthority>();
    std::shared_ptr<FakeTool> reader = std::make_shared<FakeTool>("read", AIToolEffect::readOnly);
    std::shared_ptr<FakeTool> writer = std::make_shared<FakeTool>(
        "write_file", AIToolEffect::write, std::set<AIDataClass>{AIDataClass::userText});
    // The evaluation helpers pass this set along as it is at the time of the call, so changing it
    // mid-test acts like the user changing a setting.
    std::set<AIDataClass> permitted{AIDataClass::userText};

    // The default schema allows no properties, and the proposals made here carry a "path", so the
    // writer needs a schema that accepts it. The reader keeps the default unless a test replaces
    // it.
    void SetUp() override { writer->schema = anyObject(); }
    static AIJSONSchema anyObject() {
        return AIJSONSchema{
            {{"type", str("object")}, {"additionalProperties", AIToolValue::boolean(true)}}};
    }

    std::shared_ptr<AIToolGate> makeGate(std::int64_t budget = 16, double lifetime = 60,
                                         std::vector<std::shared_ptr<AITool>> tools = {}) {
        // An empty list stands for the usual reader and writer, so this helper cannot build a gate
        // without tools.
        if (tools.empty()) tools = {reader, writer};
        // The clock lambdas read the fixture's fields whenever the gate asks, so later assignments
        // take effect at once. They hold a plain pointer to the fixture, which must therefore
        // outlive the gate.
        return AIToolGate::make(
            std::move(tools), authority, budget, lifetime, nullptr, [this] { return wallNow; },
            [this] { return uptimeNow; });
    }
    AIToolDecision evaluate(const std::shared_ptr<AIToolGate>& gate, AIToolCall call,
                            AITurnID turn) {
        return loop.run(gate->evaluate(std::move(call), turn, permitted));
    }
    std::string evaluateCode(const std::shared_ptr<AIToolGate>& gate, AIToolCall call,
                             AITurnID turn) {
        return failureCode([&] { evaluate(gate, std::move(call), turn); });
    }
    // Makes a write proposal through a full evaluation, which costs one call of the turn's budget.
    // Tests that propose more than once pass different ids to keep the calls apart.
    AIActionProposal propose(const std::shared_ptr<AIToolGate>& gate, AITurnID turn,
                             std::string id = "w1") {
        auto decision = evaluate(
            gate, toolCall(std::move(id), "write_file", {{"path", str("notes.txt")}}), turn);
        EXPECT_TRUE(decision.proposal());
        // The default value lets the test continue to its own checks after the failure above,
        // without dereferencing nothing.
        return decision.proposal() ? *decision.proposal() : AIActionProposal{};
    }
    std::string confirmCode(const std::shared_ptr<AIToolGate>& gate,
                            const AIActionProposal& proposal, AIConfirmationReceipt receipt,
                            AIToolGate::PermittedDataClasses classes) {
        return failureCode(
            [&] { loop.run(gate->confirm(proposal, std::move(receipt), std::move(classes))); });
    }
    // Signs exactly the proposal it is given, so a refusal through this overload never comes from
    // a wrong receipt.
    std::string confirmCode(const std::shared_ptr<AIToolGate>& gate,
                            const AIActionProposal& proposal) {
        return confirmCode(gate, proposal, authority->receipt(proposal), permitting(permitted));
    }
    // The code of a gate operation whose task is cancelled before it first runs.
    template <typename T>
    std::string codeWhenCancelled(Awaitable<T> body) {
        // The starting text remains if the body never reaches an end, which sets that case apart
        // from each real outcome. The string is shared because the task writes to it while this
        // function still reads it.
        auto code = std::make_shared<std::string>("not run");
        // Body and result are passed as parameters so that they live in the coroutine's frame;
        // captures would be gone once this statement ends.
        auto task = OmbryAsync::Task::spawn(
            [](Awaitable<T> body, std::shared_ptr<std::string> code) -> Awaitable<void> {
                try {
                    co_await std::move(body);
                    *code = "no error";
                } catch (const AIToolGateError& error) {
                    *code = error.rawValue();
                } catch (...) {
                    *code = "other";
                }
            }(std::move(body), code));
        // The cancel has to come before settle(), which runs the loop. In the other order the body
        // could finish normally and report "no error".
        task.cancel();
        loop.settle();
        return *code;
    }
};

}  // namespace

TEST_F(AIToolGateTest, RegistrationAndDefinitions) {
    auto second = std::make_shared<FakeTool>("read", AIToolEffect::write);
    auto spaced = std::make_shared<FakeTool>("has space", AIToolEffect::readOnly);
    auto tooLong = std::make_shared<FakeTool>(std::string(65, 'a'), AIToolEffect::readOnly);
    auto empty = std::make_shared<FakeTool>("", AIToolEffect::readOnly);
    auto alpha = std::make_shared<FakeTool>("alpha", AIToolEffect("custom"));
    alpha->schema = AIJSONSchema::object({{"x", AIJSONSchema::string()}});
    // Of seven tools three remain. The second "read", the name with a space, the 65-letter name
    // and the empty name are left out without an error.
    auto gate = makeGate(16, 60, {reader, second, spaced, tooLong, empty, writer, alpha});
    auto definitions = gate->definitions();
    ASSERT_EQ(definitions.size(), 3u);
    // Definitions are sorted by name: "alpha" comes first although it was passed last.
    EXPECT_EQ(definitions[0], alpha->definition());
    EXPECT_EQ(definitions[1].name, "read");
    EXPECT_EQ(definitions[2].name, "write_file");
    EXPECT_EQ(definitions[1].parameters, AITool::emptyParameterSchema());
    EXPECT_EQ(AITool::emptyParameterSchema().jsonText(),
              R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
    EXPECT_EQ(gate->effect("read"), AIToolEffect::readOnly) << "the first tool of a name wins";
    EXPECT_EQ(gate->effectOfTool("alpha"), AIToolEffect("custom"));
    EXPECT_EQ(gate->effect("has space"), std::nullopt);
    AITurnID turn = loop.run(gate->beginTurn());
    // A tool that was left out behaves at evaluation exactly like one that was never given.
    for (const std::string& name : std::vector<std::string>{"has space", std::string(65, 'a')})
        EXPECT_EQ(evaluateCode(gate, toolCall("1", name), turn), "unknown-tool");
}

TEST_F(AIToolGateTest, ConstructionClampsItsLimits) {
    // Out-of-range limits are adjusted and not refused. A negative budget becomes 0 and a lifetime
    // below one second becomes 1.
    EXPECT_EQ(makeGate(-5)->maxCallsPerTurn(), 0);
    EXPECT_EQ(makeGate(16, 0.2)->proposalLifetime(), 1);
    // NaN compares false with everything, so a simple "less than one" test would let it through;
    // it has to end up as 1 as well.
    EXPECT_EQ(makeGate(16, std::nan(""))->proposalLifetime(), 1);
    EXPECT_EQ(makeGate(16, -std::numeric_limits<double>::infinity())->proposalLifetime(), 1);
    // Positive infinity is a permitted lifetime and must not be cut to some finite maximum.
    EXPECT_EQ(makeGate(16, std::numeric_limits<double>::infinity())->proposalLifetime(),
              std::numeric_limits<double>::infinity());
}

// One case per step of an evaluation: each call also breaks a later step, which must not decide.
TEST_F(AIToolGateTest, EvaluationRefusesInTheOrderOfItsSteps) {
    auto gate = makeGate(1);
    EXPECT_EQ(evaluateCode(gate, toolCall("1", "read"), AITurnID{1}), "stale-turn")
        << "before the first turn";
    AITurnID turn = loop.run(gate->beginTurn());
    // This call has a wrong turn and a blank name as well, yet cancellation has to win over both.
    EXPECT_EQ(
        codeWhenCancelled(gate->evaluate(toolCall("1", " "), AITurnID{turn.value + 1}, permitted)),
        "cancelled");
    EXPECT_EQ(evaluateCode(gate, toolCall("1", " \n"), AITurnID{turn.value + 1}), "stale-turn");
    // With the right turn, the blank name is the next thing to decide. The following call has a
    // blank id and an unknown tool, and the id must decide.
    EXPECT_EQ(evaluateCode(gate, toolCall("1", " \n"), turn), "invalid-arguments");
    EXPECT_EQ(evaluateCode(gate, toolCall("\t", "nothing"), turn), "invalid-arguments");

    auto none = std::make_shared<FakeTool>("none", AIToolEffect::readOnly, std::set<AIDataClass>{});
    auto health = std::make_shared<FakeTool>("health", AIToolEffect::readOnly,
                                             std::set<AIDataClass>{AIDataClass::health});
    // This tool supplies no preview. The gate writes one itself for a write effect, but a
    // destructive effect without one is refused.
    auto destroyer = std::make_shared<FakeTool>("destroy", AIToolEffect::destructive);
    auto failing = std::make_shared<FakeTool>("fail", AIToolEffect::readOnly);
    // A plain exception from a read-only tool is reported as "tool-failed", while a
    // CancellationError from such a tool stays "cancelled".
    failing->onExecute = failingWith(std::make_exception_ptr(std::runtime_error("disk")));
    auto stopping = std::make_shared<FakeTool>("stop", AIToolEffect::readOnly);
    stopping->onExecute = failingWith(std::make_exception_ptr(OmbryAsync::CancellationError()));
    reader->schema = AIJSONSchema::object({{"q", AIJSONSchema::string()}});
    // Arrays nested 33 deep exceed the argument limits. Rows that pass this value and still expect
    // a data class refusal show that classes are checked before arguments.
    AIToolValue::Object deep{{"q", nestedArrays(33)}};
    struct Case {
        const char* name;
        std::int64_t budget;
        AIToolCall call;
        const char* code;
        bool usesBudget;
    } cases[] = {
        {"unknown tool before the budget", 0, toolCall("1", "missing"), "unknown-tool", false},
        {"budget before the classes", 0, toolCall("1", "none"), "call-budget-exceeded", false},
        {"no class at all", 1, toolCall("1", "none", deep), "data-class-not-permitted", true},
        {"class not permitted", 1, toolCall("1", "health", deep), "data-class-not-permitted", true},
        {"limits before the schema", 1, toolCall("1", "read", deep), "invalid-arguments", true},
        {"outside the schema", 1, toolCall("1", "read", {{"q", AIToolValue::number(1)}}),
         "invalid-arguments", true},
        {"placeholder in a string", 1,
         toolCall("1", "read", {{"q", str("mail \u27E6EMAIL_1\u27E7")}}), "invalid-arguments",
         true},
        {"no preview", 1, toolCall("1", "destroy"), "preview-required", true},
        {"tool failed", 1, toolCall("1", "fail"), "tool-failed", true},
        {"tool cancelled", 1, toolCall("1", "stop"), "cancelled", true},
    };
    for (const auto& test : cases) {
        // A new gate per row keeps budgets and turns apart. The tools are shared by the rows, so
        // the execution counts after the loop cover the whole table.
        auto stepGate =
            makeGate(test.budget, 60, {reader, writer, none, health, destroyer, failing, stopping});
        AITurnID stepTurn = loop.run(stepGate->beginTurn());
        EXPECT_EQ(evaluateCode(stepGate, test.call, stepTurn), test.code) << test.name;
        // With a budget of 0 the next call fails whatever happened before, so it could not show
        // whether the first one was charged.
        if (test.budget == 0) continue;
        // This second call is valid, so it can fail only for lack of budget. With a budget of 1 it
        // tells whether the refused call was charged.
        std::string next =
            evaluateCode(stepGate, toolCall("2", "read", {{"q", str("x")}}), stepTurn);
        EXPECT_EQ(next, test.usesBudget ? "call-budget-exceeded" : "no error") << test.name;
    }
    // The refusal for a missing preview comes before the tool is run.
    EXPECT_EQ(destroyer->executions.load(), 0);
    EXPECT_EQ(failing->executions.load(), 1);
    EXPECT_EQ(stopping->executions.load(), 1);
}

TEST_F(AIToolGateTest, BudgetPerTurn) {
    auto health = std::make_shared<FakeTool>("health", AIToolEffect::readOnly,
                                             std::set<AIDataClass>{AIDataClass::health});
    reader->schema = AIJSONSchema::object({{"q", AIJSONSchema::string()}});
    // With a budget of 2, the stale call costs nothing, the class refusal takes the first unit and
    // the schema refusal the second. The valid call "3" therefore finds none left.
    auto gate = makeGate(2, 60, {reader, health});
    AITurnID turn = loop.run(gate->beginTurn());
    EXPECT_EQ(
        evaluateCode(gate, toolCall("0", "read", {{"q", str("x")}}), AITurnID{turn.value + 1}),
        "stale-turn");
    EXPECT_EQ(evaluateCode(gate, toolCall("1", "health"), turn), "data-class-not-permitted");
    EXPECT_EQ(evaluateCode(gate, toolCall("2", "read", {{"q", AIToolValue::boolean(true)}}), turn),
              "invalid-arguments");
    EXPECT_EQ(evaluateCode(gate, toolCall("3", "read", {{"q", str("x")}}), turn),
              "call-budget-exceeded");
    // Beginning a turn restores the full budget.
    turn = loop.run(gate->beginTurn());
    EXPECT_EQ(evaluateCode(gate, toolCall("4", "read", {{"q", str("x")}}), turn), "no error");
    EXPECT_EQ(makeGate(-5)->maxCallsPerTurn(), 0);
    // A negative budget is clamped to zero and means that no call is let through, not that calls
    // are unlimited.
    auto closed = makeGate(-5);
    AITurnID closedTurn = loop.run(closed->beginTurn());
    EXPECT_EQ(evaluateCode(closed, toolCall("1", "read"), closedTurn), "call-budget-exceeded");
}

TEST_F(AIToolGateTest, ReadOnlyToolsRunAndBecomeEvidence) {
    reader->outputValue.dataClasses = {AIDataClass::health};  // whatever the tool says is replaced
    // The "no user data" class needs no permission and is left out of the result, so these two
    // classes give an output marked with user text alone.
    reader->classesValue = {AIDataClass::noUserData, AIDataClass::userText};
    auto gate = makeGate();
    AITurnID turn = loop.run(gate->beginTurn());
    auto decision = evaluate(gate, toolCall("1", "read"), turn);
    ASSERT_TRUE(decision.execution());
    EXPECT_EQ(decision.execution()->output.dataClasses,
              std::set<AIDataClass>{AIDataClass::userText});
    // The evidence gathers the text and the citation of the run under the turn it belongs to.
    EXPECT_EQ(loop.run(gate->ledger()->evidence(turn)), (AITurnEvidence{{"output"}, {"c1"}}));

    // Only "no-user-data": runs with nothing permitted.
    reader->classesValue = {AIDataClass::noUserData};
    // Nothing is permitted from here on, so the run succeeds only if the class is exempt from the
    // permission check.
    permitted.clear();
    EXPECT_EQ(evaluateCode(gate, toolCall("2", "read"), turn), "no error");
}

// After the run the tool's classes are read again: when it now declares none, or one that is not
// permitted, the output is dropped and nothing is recorded.
TEST_F(AIToolGateTest, OutputWithClassesNoLongerPermittedIsDropped) {
    for (std::set<AIDataClass> after :
         {std::set<AIDataClass>{}, std::set<AIDataClass>{AIDataClass::health}}) {
        auto changing = std::make_shared<FakeTool>("read", AIToolEffect::readOnly,
                                                   std::set<AIDataClass>{AIDataClass::userText});
        // The callback is stored inside the tool, so capturing the shared pointer would form a
        // cycle and the tool would never be freed. The raw pointer stays valid because the tool is
        // alive while its callback runs.
        auto raw = changing.get();
        // This coroutine may use its captures after suspending, because the lambda is kept in the
        // tool and outlives the call.
        changing->onExecute = [raw, after](AIToolValue::Object) -> Awaitable<AIToolOutput> {
            raw->classesValue = after;
            co_return AIToolOutput{"secret", {"s"}};
        };
        auto gate = makeGate(16, 60, {changing});
        AITurnID turn = loop.run(gate->beginTurn());
        // The classes were permitted when the call was admitted, so it is the second look after
        // the run that has to refuse it.
        EXPECT_EQ(evaluateCode(gate, toolCall("1", "read"), turn), "tool-failed");
        EXPECT_EQ(loop.run(gate->ledger()->evidence(turn)), AITurnEvidence{});
    }
}

TEST_F(AIToolGateTest, ProposalsAndTheirPreviews) {
    auto gate = makeGate();
    AITurnID turn = loop.run(gate->beginTurn());
    AIActionProposal proposal =
        *evaluate(gate,
                  toolCall("w1", "write_file",
                           {{"path", str("notes.txt")}, {"overwrite", AIToolValue::boolean(true)}}),
                  turn)
             .proposal();
    // The generated preview gives the tool name and then one line per argument in name order, so
    // "overwrite" stands before "path".
    EXPECT_EQ(proposal.preview,
              "write_file\n\u2022 \"overwrite\": true\n\u2022 \"path\": \"notes.txt\"");
    EXPECT_EQ(proposal.turn, turn);
    EXPECT_EQ(proposal.effect, AIToolEffect::write);
    EXPECT_EQ(proposal.dataClasses, std::set<AIDataClass>{AIDataClass::userText});
    // Both deadlines lie 60 seconds ahead, one on each clock: 1'700'000'000 + 60 for the wall
    // clock and 100 + 60 for the uptime.
    EXPECT_EQ(proposal.expiresAt, 1'700'000'060.0);
    EXPECT_EQ(proposal.expiresAtUptime, 160.0);
    EXPECT_EQ(writer->executions.load(), 0);

    auto sender = std::make_shared<FakeTool>("send", AIToolEffect::externalSend);
    // A preview from the tool is cleaned before it is shown. The direction override, the
    // zero-width space, the bell and the CR LF pair are removed, while the single newline stays.
    sender->previewValue = "Send\u202E to\r\nBob\n\u200Bnow\u0007";
    auto mailGate = makeGate(16, 60, {sender});
    AITurnID mailTurn = loop.run(mailGate->beginTurn());
    EXPECT_EQ(evaluate(mailGate, toolCall("s", "send"), mailTurn).proposal()->preview,
              "Send toBob\nnow");
    // Moving the clock makes the second proposal expire at 210 instead of 160, so the order of the
    // pending list can be checked.
    uptimeNow = 150;
    loop.run(mailGate->evaluate(toolCall("t", "send"), mailTurn, permitted));
    auto pending = mailGate->pendingProposals();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_LT(pending[0].expiresAtUptime, pending[1].expiresAtUptime);
    mailGate->discardProposal(pending[0].id);
    // Withdrawing an id that is not pending has no effect and raises no error, so only the discard
    // above changes the count.
    mailGate->withdrawProposal(UUID::random());
    EXPECT_EQ(mailGate->pendingProposals().size(), 1u);
}

TEST_F(AIToolGateTest, ConfirmedOnceAndOnlyWithItsReceipt) {
    auto gate = makeGate();
    AITurnID turn = loop.run(gate->beginTurn());
    AIActionProposal proposal = propose(gate, turn);
    AIConfirmationReceipt receipt = authority->receipt(proposal);

    // Each copy spoils one thing: a tag one byte short, one byte long, one flipped bit, or another
    // proposal id. The stranger's receipt is well formed but signed with a different key.
    AIConfirmationReceipt shorter = receipt, longer = receipt, flipped = receipt, otherID = receipt;
    shorter.tag.pop_back();
    longer.tag.push_back(0);
    // XOR with 0x80 changes the byte whatever its value, so the tag is sure to differ.
    flipped.tag[0] ^= 0x80;
    otherID.proposalID = UUID::random();
    AIConfirmationAuthority stranger;
    for (const auto& wrong : {shorter, longer, flipped, otherID, stranger.receipt(proposal)})
        EXPECT_EQ(confirmCode(gate, proposal, wrong, permitting(permitted)), "invalid-receipt");
    EXPECT_EQ(gate->pendingProposals().size(), 1u)
        << "a refused receipt leaves the proposal pending";

    // A presented proposal that differs in the fields the tag does not cover is not the one held.
    for (auto alter : std::vector<std::function<void(AIActionProposal&)>>{
             [](auto& p) { p.preview = "harmless"; }, [](auto& p) { p.call.id = "w2"; },
             [](auto& p) { p.expiresAtUptime += 1; }}) {
        // The original receipt still matches these altered copies, so it is the comparison with
        // the held proposal that has to catch them.
        AIActionProposal altered = proposal;
        alter(altered);
        EXPECT_EQ(confirmCode(gate, altered, receipt, permitting(permitted)), "unknown-proposal");
    }

    // This succeeds after all the failed attempts above, which shows that neither a bad receipt
    // nor an altered copy uses up the proposal.
    AIToolOutput output = loop.run(gate->confirm(proposal, receipt, permitting(permitted)));
    EXPECT_EQ(output.text, "output");
    // The output carries the classes that were shown and signed in the proposal.
    EXPECT_EQ(output.dataClasses, proposal.dataClasses);
    EXPECT_EQ(writer->executions.load(), 1);
    // The first confirmation removed the proposal, so a repeat with a valid receipt cannot run the
    // tool again.
    EXPECT_EQ(confirmCode(gate, proposal), "unknown-proposal");
    EXPECT_EQ(writer->executions.load(), 1);
    EXPECT_EQ(loop.run(gate->ledger()->evidence(turn)), AITurnEvidence{})
        << "a confirmed action is no evidence";
}

// One case per step of a confirmation after the receipt: each proposal is used up.
TEST_F(AIToolGateTest, ConfirmationChecksEverythingAgain) {
    struct Case {
        const char* name;
        // The change is applied to the fixture after the proposal was made and before it is
        // confirmed.
        std::function<void(AIToolGateTest&)> change;
        const char* code;
    } cases[] = {
        {"expired on the uptime clock though the wall clock went back",
         [](AIToolGateTest& t) {
             // The clock moves from 100 to 160, exactly the deadline, so a proposal counts as
             // expired once the deadline is reached. The wall clock goes back an hour and must not
             // extend it.
             t.uptimeNow += 60;
             t.wallNow -= std::chrono::hours(1);
         },
         "proposal-expired"},
        {"effect changed",
         [](AIToolGateTest& t) { t.writer->effectValue = AIToolEffect::destructive; },
         "policy-changed"},
        {"classes changed",
         [](AIToolGateTest& t) { t.writer->classesValue = {AIDataClass::health}; },
         "policy-changed"},
        {"no class declared", [](AIToolGateTest& t) { t.writer->classesValue = {}; },
         "policy-changed"},
        {"permission withdrawn", [](AIToolGateTest& t) { t.permitted = {AIDataClass::health}; },
         "policy-changed"},
        {"schema changed",
         [](AIToolGateTest& t) {
             // The path "notes.txt" was valid when proposed but is no integer, so the arguments
             // have to be checked against the schema as it is now.
             t.writer->schema = AIJSONSchema::object({{"path", AIJSONSchema::integer()}});
         },
         "invalid-arguments"},
        {"tool failed",
         [](AIToolGateTest& t) {
             // For a confirmed action the tool's own CancellationError counts as "tool-failed",
             // unlike in the evaluation of a read-only tool, where it gives "cancelled".
             t.writer->onExecute =
                 failingWith(std::make_exception_ptr(OmbryAsync::CancellationError()));
         },
         "tool-failed"},
    };
    for (const auto& test : cases) {
        // The rows alter the tool, so each starts with a new one. It must be assigned before
        // makeGate(), which takes the writer as it is at that moment.
        writer = std::make_shared<FakeTool>("write_file", AIToolEffect::write,
                                            std::set<AIDataClass>{AIDataClass::userText});
        writer->schema = AIJSONSchema::object({{"path", AIJSONSchema::string()}});
        permitted = {AIDataClass::userText};
        uptimeNow = 100;
        auto gate = makeGate();
        AITurnID turn = loop.run(gate->beginTurn());
        AIActionProposal proposal = propose(gate, turn);
        test.change(*this);
        EXPECT_EQ(confirmCode(gate, proposal), test.code) << test.name;
        // Once the receipt is accepted the proposal is gone even if a later check refuses it, so
        // another try needs a new proposal.
        EXPECT_TRUE(gate->pendingProposals().empty()) << test.name;
        // The tool is reached in the last row alone; the earlier refusals have to come before it
        // runs.
        EXPECT_EQ(writer->executions.load(), std::string(test.code) == "tool-failed" ? 1 : 0)
            << test.name;
    }
}

TEST_F(AIToolGateTest, ConfirmationWithoutPermissionsOrAfterANewTurn) {
    auto gate = makeGate();
    AITurnID turn = loop.run(gate->beginTurn());
    AIActionProposal proposal = propose(gate, turn);
    // Without a callback for the permitted classes nothing counts as permitted, so the
    // confirmation is refused.
    EXPECT_EQ(failureCode([&] { loop.run(gate->confirm(proposal, authority->receipt(proposal))); }),
              "policy-changed");
    EXPECT_TRUE(gate->pendingProposals().empty());

    // The refused confirmation used up the first proposal, so each further step needs one of its
    // own.
    proposal = propose(gate, turn, "w2");
    AIToolGate::PermittedDataClasses failing =
        [](AIActionProposal) -> Awaitable<std::set<AIDataClass>> {
        throw std::runtime_error("settings unreadable");
        // The unreachable co_return makes this lambda a coroutine. Without it the exception would
        // be thrown by the call itself and not when the gate awaits the result.
        co_return std::set<AIDataClass>{};
    };
    // An error while asking for permissions is treated as a refusal and does not reach the caller
    // as such.
    EXPECT_EQ(confirmCode(gate, proposal, authority->receipt(proposal), failing), "policy-changed");

    proposal = propose(gate, turn, "w3");
    EXPECT_EQ(codeWhenCancelled(
                  gate->confirm(proposal, authority->receipt(proposal), permitting(permitted))),
              "cancelled");
    EXPECT_TRUE(gate->pendingProposals().empty()) << "a valid receipt used it up";

    proposal = propose(gate, turn, "w4");
    // Beginning a turn removes the pending proposals of the previous one, so the valid receipt
    // used next finds nothing to confirm.
    loop.run(gate->beginTurn());
    EXPECT_TRUE(gate->pendingProposals().empty());
    EXPECT_EQ(confirmCode(gate, proposal), "unknown-proposal");

    // A new turn that begins while the permissions are asked for makes the proposal stale.
    turn = *gate->currentTurn();
    proposal = propose(gate, turn, "w5");
    auto gateRef = gate;
    // The callback begins a turn on the gate that is awaiting it, so a confirmation must not block
    // beginTurn() while it waits.
    AIToolGate::PermittedDataClasses turning =
        [gateRef](AIActionProposal) -> Awaitable<std::set<AIDataClass>> {
        auto beginning = gateRef->beginTurn();
        co_await std::move(beginning);
        co_return std::set<AIDataClass>{AIDataClass::userText};
    };
    // The code is "stale-turn" and not "unknown-proposal" because the confirmation had already
    // taken the proposal out before the turn changed.
    EXPECT_EQ(confirmCode(gate, proposal, authority->receipt(proposal), turning), "stale-turn");
    EXPECT_EQ(writer->executions.load(), 0);
}

TEST_F(AIToolGateTest, InfiniteAndHugeLifetimesStayDoubles) {
    for (double lifetime :
         {std::numeric_limits<double>::infinity(), 1e300, std::numeric_limits<double>::max()}) {
        auto gate = makeGate(16, lifetime);
        AITurnID turn = loop.run(gate->beginTurn());
        AIActionProposal proposal = propose(gate, turn);
        // Doubles absorb the small addend: 100 + 1e300 is 1e300, and infinity stays infinity.
        // Passing such a lifetime through an integer type would overflow.
        EXPECT_EQ(proposal.expiresAtUptime, 100 + lifetime);
        // This uptime is huge but still below the smallest of the three deadlines, 1e300, so the
        // confirmation has to succeed.
        uptimeNow = 1e200;
        EXPECT_EQ(confirmCode(gate, proposal), "no error") << lifetime;
        // The clock goes back because the next round expects its deadline to be counted from 100.
        uptimeNow = 100;
    }
}

TEST_F(AIToolGateTest, BatchesAndHostileCalls) {
    // The second argument lists the required properties. With none required, calls without
    // arguments are valid here.
    reader->schema =
        AIJSONSchema::object({{"q", AIJSONSchema::string()}}, std::vector<std::string>{});
    // The large budget keeps "call-budget-exceeded" from hiding the codes checked below.
    auto gate = makeGate(200);
    AITurnID turn = loop.run(gate->beginTurn());
    // An empty batch returns before the turn is looked at, so even a turn that was never begun
    // gives no error.
    EXPECT_TRUE(loop.run(gate->evaluateAll({}, AITurnID{999'999'999}, permitted)).empty());

    std::vector<AIToolCall> tooMany;
    for (int index = 0; index < 65; ++index)
        tooMany.push_back(toolCall(std::to_string(index), "read"));
    auto batchCode = [&](std::vector<AIToolCall> calls) {
        return failureCode([&] { loop.run(gate->evaluateAll(std::move(calls), turn, permitted)); });
    };
    EXPECT_EQ(batchCode(tooMany), "invalid-arguments");
    // Ids must be unique within a batch.
    EXPECT_EQ(batchCode({toolCall("a", "read"), toolCall("a", "read")}), "invalid-arguments");
    // Size and duplicate ids are checked for the whole batch first, so not even its first call has
    // run.
    EXPECT_EQ(reader->executions.load(), 0);

    AIToolValue::Object deep{{"q", nestedArrays(33)}};
    // The text is one byte over the limit, the smallest length that has to be refused.
    AIToolValue::Object longText{
        {"q", str(std::string(AIToolCallChecks::maximumArgumentTextBytes + 1, 'x'))}};
    // The byte C3 opens a two-byte sequence, but 28 cannot continue one. Keys are checked in the
    // same way as values, and FF never occurs in UTF-8.
    AIToolValue::Object badUTF8{{"q", str("\xC3\x28")}};
    AIToolValue::Object badKey{{"\xFF", str("x")}};
    // An opening bracket is refused in a key as well as in a string value, while the closing one
    // alone is accepted.
    AIToolValue::Object bracketKey{{"\u27E6k", str("x")}};
    AIToolValue::Object closingKey{{"\u27E7", str("x")}};
    // This schema accepts any property, so the refusals in the table come from the checks on the
    // arguments themselves.
    reader->schema = anyObject();
    // In call 6 the name is split into two literals because the letters "ad" are hex digits and
    // would otherwise become part of the \xFF escape.
    struct Case {
        AIToolCall call;
        const char* code;
    } cases[] = {
        {toolCall("1", "read", deep), "invalid-arguments"},
        {toolCall("2", "read", longText), "invalid-arguments"},
        {toolCall("3", "read", badUTF8), "invalid-arguments"},
        {toolCall("4", "read", badKey), "invalid-arguments"},
        {toolCall("5", "read", bracketKey), "invalid-arguments"},
        {toolCall("6",
                  "re\xFF"
                  "ad"),
         "unknown-tool"},
        {toolCall("7", "shell"), "unknown-tool"},
        {toolCall("8", "read", closingKey), "no error"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(evaluateCode(gate, test.call, turn), test.code) << test.call.id;
    EXPECT_EQ(reader->executions.load(), 1) << "only the call with a closing bracket in a key ran";

    // Of three calls the second fails: the first has taken effect, the third was never evaluated.
    int before = reader->executions.load();
    EXPECT_EQ(batchCode({toolCall("x", "read"), toolCall("y", "missing"), toolCall("z", "read")}),
              "unknown-tool");
    // A failing batch does not undo earlier calls. The caller gets the error alone, although "x"
    // has already run.
    EXPECT_EQ(reader->executions.load(), before + 1);
    // The two texts come from call "8" in the table and from "x"; the refused calls left nothing.
    EXPECT_EQ(loop.run(gate->ledger()->evidence(turn)).texts.size(), 2u);
    auto decisions = loop.run(
        gate->evaluateAll({toolCall("p", "read"), toolCall("q", "write_file")}, turn, permitted));
    // A batch may mix effects and returns one decision per call in the order given, here a
    // finished read and a pending write.
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_TRUE(decisions[0].execution());
    EXPECT_TRUE(decisions[1].proposal());
    // Cancellation is honoured on the submit path too, before the call is admitted.
    EXPECT_EQ(codeWhenCancelled(gate->submit(toolCall("r", "read"), turn, permitted)), "cancelled");
}
