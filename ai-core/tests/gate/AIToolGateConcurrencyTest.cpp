/*
 * Races operations of the tool gate on a pool of four threads and checks that single use, the call
 * budget and turn changes still hold. Each test builds a gate, spawns coroutines that wait for one
 * shared start signal, and then resolves the signal so that they contend. Outcomes are counted by
 * code under a lock, while latches in the fake tools hold running calls at a known point. Before
 * the pool is joined, the fixture waits for its spawned tasks to finish, and afterwards it checks
 * that none is still alive.
 */
#include <asio/thread_pool.hpp>
#include <chrono>
#include <thread>

#include "ai-core/runtime/AILocked.h"
#include "ai-core/tests/support/AIFakeTool.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

// This is a limit for failing runs only. A passing wait ends as soon as its condition holds, so
// the long value does not slow the tests.
constexpr auto deadline = 60s;

// Waits, up to the deadline, until the condition holds.
template <typename Condition>
bool waitUntil(Condition&& condition) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        // The steady clock is used because a change of the system time must not shorten or stretch
        // the wait.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

// Tallies of the outcomes of concurrent gate operations, by code.
struct Tally {
    // The map is reached only through the lock, since coroutines on several pool threads add to it
    // while the test thread reads.
    AILocked<std::map<std::string, int>> counts;
    void add(const std::string& code) {
        counts.withLock([&](auto& map) { ++map[code]; });
    }
    int of(const std::string& code) {
        // Looking up an unseen code inserts it with zero, which leaves total() unchanged.
        return counts.withLock([&](auto& map) { return map[code]; });
    }
    int total() {
        return counts.withLock([](auto& map) {
            int sum = 0;
            for (const auto& [code, count] : map) sum += count;
            return sum;
        });
    }
};

// Wraps one operation so that its end is counted. It waits for the start signal, awaits the
// operation, drops the result and adds one entry: "no error", the gate's code or "other". The
// exceptional paths are counted too, so total() can be used to wait for completion.
template <typename T>
Awaitable<void> tallied(std::shared_ptr<OmbryAsync::OneShot<bool>> go, Awaitable<T> operation,
                        std::shared_ptr<Tally> tally) {
    auto starting = go->value();
    co_await std::move(starting);
    std::string code = "no error";
    try {
        co_await std::move(operation);
    } catch (const AIToolGateError& error) {
        code = error.rawValue();
    } catch (...) {
        code = "other";
    }
    tally->add(code);
}

class AIToolGateConcurrencyTest : public ::testing::Test {
  protected:
    asio::thread_pool pool{4};
    // The gates and the tests share this authority; a receipt signed by another one would be
    // refused.
    std::shared_ptr<AIConfirmationAuthority> authority =
        std::make_shared<AIConfirmationAuthority>();
    // The list has no lock, so spawn may be called from the test thread only.
    std::vector<OmbryAsync::Task> tasks;

    void spawn(Awaitable<void> body) {
        tasks.push_back(OmbryAsync::Task::spawn(pool.get_executor(), std::move(body)));
    }
    void TearDown() override {
        // A task still waiting on a latch or signal would fail here after the deadline, so each
        // test has to resolve what it creates.
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(tasks.begin(), tasks.end(),
                               [](const auto& task) { return task.isFinished(); });
        }));
        pool.join();
        // The count is read after the join, when no pool thread can still be in the middle of
        // releasing a task.
        EXPECT_EQ(OmbryAsync::liveTaskCount(), 0u);
    }
    // Runs one operation on the pool: its result, or nothing and the gate's code. The code is
    // read on the pool, so no exception object is shared between threads.
    template <typename T>
    std::pair<std::optional<T>, std::string> attemptOnPool(Awaitable<T> operation) {
        using Outcome = std::pair<std::optional<T>, std::string>;
        auto outcome = OmbryAsync::OneShot<Outcome>::make();
        // The lambda captures nothing and takes what it needs as parameters. A coroutine keeps its
        // parameters in its own frame, whereas captures would die with this temporary lambda while
        // the body is still suspended.
        spawn([](Awaitable<T> operation,
                 std::shared_ptr<OmbryAsync::OneShot<Outcome>> outcome) -> Awaitable<void> {
            Outcome result{std::nullopt, "no error"};
            try {
                // Filling the optional in place means T needs no default constructor.
                result.first.emplace(co_await std::move(operation));
            } catch (const AIToolGateError& error) {
                result.second = error.rawValue();
            } catch (...) {
                result.second = "other";
            }
            outcome->resolve(std::move(result));
        }(std::move(operation), outcome));
        EXPECT_TRUE(waitUntil([&] { return outcome->isSettled(); }));
        return outcome->take();
    }
    template <typename T>
    T runOnPool(Awaitable<T> operation) {
        auto [value, code] = attemptOnPool(std::move(operation));
        EXPECT_EQ(code, "no error");
        // The optional is filled only when nothing was thrown, so this helper is for operations
        // that are expected to succeed.
        return std::move(*value);
    }
};

}  // namespace

// Two confirmations of one proposal race: exactly one runs the tool, the other finds it gone.
TEST_F(AIToolGateConcurrencyTest, TwoConfirmationsRunTheToolOnce) {
    // The order of threads differs from run to run, so the race is repeated with a new tool and
    // gate each time.
    constexpr int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        auto writer = std::make_shared<FakeTool>("write_file", AIToolEffect::write);
        // The unresolved latch keeps the winning confirmation inside the tool until the test lets
        // it go.
        writer->latch = OmbryAsync::OneShot<bool>::make();
        auto gate = AIToolGate::make({writer}, authority);
        AITurnID turn = runOnPool(gate->beginTurn());
        AIToolDecision decision = runOnPool(gate->evaluate(toolCall("w", "write_file"), turn, {}));
        ASSERT_TRUE(decision.proposal());
        AIActionProposal proposal = *decision.proposal();
        auto receipt = authority->receipt(proposal);
        auto go = OmbryAsync::OneShot<bool>::make();
        auto tally = std::make_shared<Tally>();
        for (int racer = 0; racer < 2; ++racer)
            spawn(tallied(go, gate->confirm(proposal, receipt, permitting({})), tally));
        // Both racers hold the same valid receipt, so the loser can only be refused because the
        // proposal has already been taken.
        go->resolve(true);
        // One confirmation is held inside the tool while the other has already been refused.
        ASSERT_TRUE(waitUntil(
            [&] { return tally->of("unknown-proposal") == 1 && writer->executions.load() == 1; }));
        // Opening the latch only after the refusal proves that the proposal is removed before the
        // tool runs, not after it returns.
        writer->latch->resolve(true);
        ASSERT_TRUE(waitUntil([&] { return tally->total() == 2; }));
        EXPECT_EQ(tally->of("no error"), 1);
        EXPECT_EQ(writer->executions.load(), 1);
    }
}

// Concurrent evaluations never use more than the turn's budget.
TEST_F(AIToolGateConcurrencyTest, ConcurrentEvaluationsKeepTheBudget) {
    constexpr int callers = 40;
    constexpr std::int64_t budget = 5;
    auto reader = std::make_shared<FakeTool>("read", AIToolEffect::readOnly);
    reader->latch = OmbryAsync::OneShot<bool>::make();
    // The third argument is the call budget, and here forty callers compete for five calls.
    auto gate = AIToolGate::make({reader}, authority, budget);
    AITurnID turn = runOnPool(gate->beginTurn());
    auto go = OmbryAsync::OneShot<bool>::make();
    auto tally = std::make_shared<Tally>();
    for (int caller = 0; caller < callers; ++caller)
        spawn(
            tallied(go, gate->evaluate(toolCall(std::to_string(caller), "read"), turn, {}), tally));
    go->resolve(true);
    // The 40 - 5 = 35 refusals must appear while the admitted calls are still held in the tool.
    // The budget is thus charged on entry; charging it on completion would let more calls in.
    ASSERT_TRUE(waitUntil([&] { return tally->of("call-budget-exceeded") == callers - budget; }));
    reader->latch->resolve(true);
    ASSERT_TRUE(waitUntil([&] { return tally->total() == callers; }));
    EXPECT_EQ(tally->of("no error"), budget);
    EXPECT_EQ(reader->executions.load(), budget);
    // Each completed read adds one text to the turn's evidence, so the ledger has to agree with
    // the execution count.
    EXPECT_EQ(runOnPool(gate->ledger()->evidence(turn)).texts.size(),
              static_cast<std::size_t>(budget));
}

// New turns begin while calls are turned into proposals: no proposal of an older turn stays
// pending, and none of them can be confirmed.
TEST_F(AIToolGateConcurrencyTest, NewTurnsDropPendingProposals) {
    constexpr int proposers = 60;
    constexpr int turnStarts = 10;
    auto writer = std::make_shared<FakeTool>("write_file", AIToolEffect::write);
    // The budget equals the number of proposers, so even if they all land in one turn none is
    // refused for budget. That leaves "stale-turn" as the only expected failure.
    auto gate = AIToolGate::make({writer}, authority, proposers);
    // A turn must exist before the proposers start, because they dereference currentTurn().
    runOnPool(gate->beginTurn());
    auto go = OmbryAsync::OneShot<bool>::make();
    auto made = std::make_shared<AILocked<std::vector<AIActionProposal>>>();
    auto tally = std::make_shared<Tally>();
    for (int index = 0; index < proposers; ++index) {
        spawn([](std::shared_ptr<OmbryAsync::OneShot<bool>> go, std::shared_ptr<AIToolGate> gate,
                 int index, std::shared_ptr<AILocked<std::vector<AIActionProposal>>> made,
                 std::shared_ptr<Tally> tally) -> Awaitable<void> {
            auto starting = go->value();
            co_await std::move(starting);
            std::string code = "no error";
            try {
                // The turn is read first and checked later inside the gate. A beginTurn() that
                // slips in between makes the call stale, which is the race this test is after.
                auto evaluating = gate->evaluate(toolCall(std::to_string(index), "write_file"),
                                                 *gate->currentTurn(), {});
                AIToolDecision decision = co_await std::move(evaluating);
                // A write tool is not run by an evaluation, so a successful decision carries a
                // proposal here.
                made->withLock([&](auto& list) { list.push_back(*decision.proposal()); });
            } catch (const AIToolGateError& error) {
                code = error.rawValue();
            }
            tally->add(code);
        }(go, gate, index, made, tally));
    }
    for (int index = 0; index < turnStarts; ++index)
        spawn([](std::shared_ptr<OmbryAsync::OneShot<bool>> go,
                 std::shared_ptr<AIToolGate> gate) -> Awaitable<void> {
            auto starting = go->value();
            co_await std::move(starting);
            auto beginning = gate->beginTurn();
            co_await std::move(beginning);
        }(go, gate));
    go->resolve(true);
    ASSERT_TRUE(waitUntil([&] { return tally->total() == proposers; }));
    EXPECT_EQ(tally->of("no error") + tally->of("stale-turn"), proposers);
    // The tally counts only the proposers. The coroutines that begin turns may still be running,
    // so their tasks must end before the current turn is read below.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(tasks.begin(), tasks.end(),
                           [](const auto& task) { return task.isFinished(); });
    }));

    AITurnID current = *gate->currentTurn();
    for (const auto& pending : gate->pendingProposals()) EXPECT_EQ(pending.turn, current);
    // The list is copied under the lock and then walked without it.
    auto proposals = made->withLock([](auto& list) { return list; });
    for (const auto& proposal : proposals) {
        // Proposals of the last turn may rightly still be pending, so only older ones have to be
        // refused.
        if (proposal.turn == current) continue;
        // The receipt is freshly signed and valid, which leaves the missing proposal as the reason
        // for the refusal.
        EXPECT_EQ(
            attemptOnPool(gate->confirm(proposal, authority->receipt(proposal), permitting({})))
                .second,
            "unknown-proposal");
    }
    // Neither making proposals nor refusing them may run the tool.
    EXPECT_EQ(writer->executions.load(), 0);
}
