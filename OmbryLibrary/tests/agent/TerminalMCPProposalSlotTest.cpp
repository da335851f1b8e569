// The proposal slot's transitions and its strict deadlines.
#include <gtest/gtest.h>

#include "OmbryLibrary/agent/TerminalMCPProposalSlot.h"

namespace OmbryLibrary {
namespace {

using Slot = TerminalMCPProposalSlot;
using namespace std::chrono_literals;

// A fixed instant that is passed into each call, so deadlines can be hit exactly without sleeping.
const Slot::Clock::time_point start{std::chrono::hours(1)};

TEST(TerminalMCPProposalSlot, QueuesOneValidDraftBeforeTheDeadline) {
    Slot slot(start + 120s);
    EXPECT_TRUE(slot.isOpen(start));
    // A draft with a line feed or with nothing but blanks is refused and does not use up the slot,
    // so the valid one below still gets in.
    EXPECT_FALSE(slot.enqueue("ls\n", start));
    EXPECT_FALSE(slot.enqueue(" \t", start));
    EXPECT_TRUE(slot.enqueue(" ls ", start + 100s));
    // Queuing starts a window of 60 seconds: 100 + 60 = 160, which may lie past the slot's first
    // deadline of 120.
    EXPECT_EQ(slot.state, Slot::State(Slot::Queued{" ls ", start + 160s}));
    EXPECT_FALSE(slot.enqueue("pwd", start + 101s));
    EXPECT_EQ(std::get<Slot::Queued>(slot.state).command, " ls ");
}

TEST(TerminalMCPProposalSlot, RefusesADraftAtTheExactDeadline) {
    Slot slot(start + 120s);
    EXPECT_FALSE(slot.isOpen(start + 120s));
    EXPECT_FALSE(slot.enqueue("ls", start + 120s));
    EXPECT_EQ(slot.state, Slot::State(Slot::Available{start + 120s}));
}

TEST(TerminalMCPProposalSlot, ReviewsOnceWithinTheWindow) {
    Slot slot(start + 120s);
    ASSERT_TRUE(slot.enqueue("ls", start));
    EXPECT_EQ(slot.beginReview(start + 10s), "ls");
    // Beginning the review at second 10 does not extend the window; it still ends at 60, counted
    // from the enqueue.
    EXPECT_EQ(slot.state, Slot::State(Slot::Reviewing{"ls", start + 60s}));
    EXPECT_EQ(slot.finishReview(true, start + 59s), "ls");
    EXPECT_EQ(slot.state, Slot::State(Slot::Spent{}));
    // Spent is final, even for an instant well before the first deadline.
    EXPECT_FALSE(slot.isOpen(start));
    EXPECT_FALSE(slot.beginReview(start));
}

TEST(TerminalMCPProposalSlot, LateReviewsReturnNothing) {
    Slot late(start + 120s);
    ASSERT_TRUE(late.enqueue("ls", start));
    // Second 60 is already too late. The refused call leaves the draft queued and does not spend
    // the slot.
    EXPECT_FALSE(late.beginReview(start + 60s));
    EXPECT_TRUE(std::holds_alternative<Slot::Queued>(late.state));

    Slot lateFinish(start + 120s);
    ASSERT_TRUE(lateFinish.enqueue("ls", start));
    ASSERT_TRUE(lateFinish.beginReview(start));
    // A late finish returns no command, but it spends the slot all the same.
    EXPECT_FALSE(lateFinish.finishReview(true, start + 60s));
    EXPECT_EQ(lateFinish.state, Slot::State(Slot::Spent{}));

    Slot declined(start + 120s);
    ASSERT_TRUE(declined.enqueue("ls", start));
    ASSERT_TRUE(declined.beginReview(start));
    EXPECT_FALSE(declined.finishReview(false, start));
    EXPECT_EQ(declined.state, Slot::State(Slot::Spent{}));

    Slot unreviewed(start + 120s);
    // Finishing without a review returns nothing and still closes the open slot for good.
    EXPECT_FALSE(unreviewed.finishReview(true, start));
    EXPECT_EQ(unreviewed.state, Slot::State(Slot::Spent{}));
}

}  // namespace
}  // namespace OmbryLibrary
