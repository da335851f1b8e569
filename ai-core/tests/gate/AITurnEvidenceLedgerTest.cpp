/*
 * Checks that texts and ids are accepted and returned only for the ledger's current turn. The
 * fixture runs each asynchronous ledger call to completion on the test loop, so a step sees the
 * effects of the one before it. Turn numbers come from a sequence shared with AITurnCounter, so
 * most checks are relative to a turn the test has just begun.
 */
#include "ai-core/gate/AITurnCounter.h"
#include "ai-core/gate/AITurnEvidenceLedger.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;

class AITurnEvidenceLedgerTest : public AsyncTest {
  protected:
    AITurnEvidenceLedger ledger;
    AITurnEvidence evidence(AITurnID turn) { return loop.run(ledger.evidence(turn)); }
    bool record(std::string text, std::set<std::string> ids, AITurnID turn) {
        return loop.run(ledger.record(std::move(text), std::move(ids), turn));
    }
};

TEST_F(AITurnEvidenceLedgerTest, TurnsAreSharedAndIncreasing) {
    AITurnID first = loop.run(ledger.beginTurn());
    // Drawing from the counter between two ledger turns shows that both use one sequence.
    AITurnID second = AITurnCounter::next();
    AITurnID third = loop.run(ledger.beginTurn());
    EXPECT_GE(first.value, 1u);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(AITurnID{7}.description(), "turn-7");
}

TEST_F(AITurnEvidenceLedgerTest, RecordsOnlyForTheCurrentTurn) {
    EXPECT_FALSE(record("x", {"a"}, AITurnID{1})) << "no current turn";
    AITurnID turn = loop.run(ledger.beginTurn());
    EXPECT_TRUE(record("x", {"a", "b"}, turn));
    EXPECT_TRUE(record("x", {"b", "c"}, turn));
    // Repeated texts are kept, while ids merge as a set: {a, b} and {b, c} give {a, b, c}.
    EXPECT_EQ(evidence(turn), (AITurnEvidence{{"x", "x"}, {"a", "b", "c"}}));
    // A begun turn is at least 1, so subtracting 1 cannot wrap below zero.
    for (AITurnID other : {AITurnID{turn.value - 1}, AITurnID{turn.value + 1}}) {
        EXPECT_FALSE(record("y", {"d"}, other));
        EXPECT_EQ(evidence(other), AITurnEvidence{});
    }
    EXPECT_EQ(evidence(turn).texts.size(), 2u);

    loop.run(ledger.begin(turn));                      // the same turn keeps the evidence
    loop.run(ledger.begin(AITurnID{turn.value - 1}));  // an older one too
    EXPECT_EQ(evidence(turn).texts.size(), 2u);
    EXPECT_TRUE(loop.run(ledger.isCurrent(turn)));

    loop.run(ledger.endTurn(AITurnID{turn.value + 5}));  // not current: nothing
    EXPECT_TRUE(loop.run(ledger.isCurrent(turn)));
    AITurnID newer{turn.value + 1};
    // A higher turn discards the older evidence, and ending it does not bring the older turn back.
    loop.run(ledger.begin(newer));
    EXPECT_EQ(evidence(newer), AITurnEvidence{});
    EXPECT_EQ(evidence(turn), AITurnEvidence{});
    loop.run(ledger.endTurn(newer));
    EXPECT_FALSE(loop.run(ledger.isCurrent(newer)));
    EXPECT_FALSE(loop.run(ledger.isCurrent(turn)));
    EXPECT_EQ(evidence(newer), AITurnEvidence{});
}
