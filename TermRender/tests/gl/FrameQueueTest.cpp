#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TermRender/gl/FrameQueue.h"
#include "TermRender/tests/gl/GLFixture.h"

namespace TermRender {
namespace {

// Runs the event loop until the condition holds (10 s at most).
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Turns of the event loop, so that whatever is due runs.
void turns() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

class FrameQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { Testing::ensureApplication(); }
    FrameQueue::Pass note(const std::string& name) {
        return [this, name] { ran.push_back(name); };
    }
    std::vector<std::string> ran;
    FrameQueue queue;
    // Panes are told apart by address only.
    const int typed = 0, busy = 0, quiet = 0;
};

// A frame that shows input runs ahead of every frame posted before it, and the others run one
// per turn of the event loop: an urgent frame posted meanwhile overtakes those still waiting.
TEST_F(FrameQueueTest, UrgentFramesRunFirstAndOthersOnePerTurn) {
    queue.post(&busy, false, note("busy-1"));
    queue.post(&quiet, false, [this] {
        ran.push_back("busy-2");
        queue.post(&typed, true, note("echo-2"));
    });
    queue.post(&busy, false, note("busy-3"));
    queue.post(&typed, true, note("echo-1"));
    EXPECT_TRUE(ran.empty()) << "a pass ran within post";
    ASSERT_TRUE(runUntil([&] { return queue.waiting() == 0; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"echo-1", "busy-1", "busy-2", "echo-2", "busy-3"}));
}

// While an echo is awaited other panes' frames wait; the echo's frame does not. Drawing the echo
// lets them run, and so does an echo that never comes, after the wait.
TEST_F(FrameQueueTest, OtherFramesWaitForTheEchoOrTheWait) {
    queue.awaitEcho(&typed);
    queue.post(&busy, false, note("busy"));
    queue.post(&typed, true, note("echo"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 1; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"echo"}));
    EXPECT_TRUE(queue.awaitingEcho());
    queue.echoDrawn();
    ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran.back(), "busy");

    QElapsedTimer waited;
    queue.awaitEcho(&typed);
    waited.start();
    queue.post(&quiet, false, note("busy-again"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 3; }));
    EXPECT_GE(waited.elapsed(), FrameQueue::echoWait.count() - 1);
    EXPECT_FALSE(queue.awaitingEcho());
}

// While a pane is typed into, a pane that drew less than busyPaneInterval ago waits for the rest
// of the interval while the others overtake it, unless an echo is drawn meanwhile: echoSettle
// after an echo it may draw once. The typed pane itself and a pane that has not drawn lately are
// never held, and once typing paused for typingPause nothing is.
TEST_F(FrameQueueTest, OtherPanesArePacedWhileAPaneIsTypedInto) {
    const std::int64_t interval = FrameQueue::busyPaneInterval.count();
    std::int64_t now = 1000;
    FrameQueue paced([&now] { return now; });
    const std::int64_t settle = FrameQueue::echoSettle.count();
    paced.awaitEcho(&typed);
    paced.post(&typed, true, note("echo-1"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 1; }));
    paced.echoDrawn();
    paced.post(&busy, false, note("busy-1"));
    turns();
    EXPECT_EQ(paced.holdFor(&busy), settle) << "the echo reaches the screen first";
    EXPECT_EQ(ran.size(), 1u);
    now += settle;
    ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));

    now += 10;
    paced.post(&busy, false, note("busy-2"));
    paced.post(&quiet, false, note("quiet"));
    paced.post(&typed, false, note("typed"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 4; }));
    turns();
    EXPECT_EQ(ran, (std::vector<std::string>{"echo-1", "busy-1", "quiet", "typed"}));
    EXPECT_EQ(paced.holdFor(&busy), interval - 10);
    EXPECT_EQ(paced.holdFor(&quiet), interval) << "a pane that just drew waits as well";
    EXPECT_EQ(paced.holdFor(&typed), 0) << "the typed pane is never paced";

    // The next key: while its echo is awaited everything else waits; once it is drawn and has
    // settled the held pane draws, and then waits again.
    now += 5;
    paced.awaitEcho(&typed);
    paced.post(&typed, true, note("echo-2"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 5; }));
    turns();
    EXPECT_EQ(ran.back(), "echo-2");
    EXPECT_EQ(paced.holdFor(&busy), interval - 15);
    paced.echoDrawn();
    EXPECT_EQ(paced.holdFor(&busy), settle);
    now += settle;
    EXPECT_EQ(paced.holdFor(&busy), 0);
    ASSERT_TRUE(runUntil([&] { return ran.size() == 6; }));
    EXPECT_EQ(ran.back(), "busy-2");
    EXPECT_EQ(paced.holdFor(&busy), interval);
    now += interval;
    EXPECT_EQ(paced.holdFor(&busy), 0);

    now += FrameQueue::typingPause.count();
    paced.post(&busy, false, note("busy-3"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 7; }));
    EXPECT_EQ(paced.holdFor(&busy), 0) << "typing paused: frames are no longer paced";
    EXPECT_EQ(paced.waiting(), 0u);
}

// Every registered pane's output holds and releases, noted pane by pane, on a queue whose clock
// the test moves.
class OutputHolds {
  public:
    OutputHolds(FrameQueue& queue, std::vector<const void*> panes)
        : queue_(queue), panes_(std::move(panes)) {
        for (const void* pane : panes_)
            queue_.setOutputHold(pane, [this, pane](bool held) { calls[pane].push_back(held); });
    }
    ~OutputHolds() {
        for (const void* pane : panes_) queue_.setOutputHold(pane, {});
    }
    std::vector<bool> held() const {
        std::vector<bool> states;
        for (const void* pane : panes_) states.push_back(queue_.holdsOutput(pane));
        return states;
    }
    std::map<const void*, std::vector<bool>> calls;

  private:
    FrameQueue& queue_;
    std::vector<const void*> panes_;
};

// A burst of keys holds every other registered pane's output from its first key, never the typed
// pane's own: through each echo and the gap before the next key, until echoSettle has passed
// since the last echo with no key meanwhile. One hold per pane, not one per key.
TEST_F(FrameQueueTest, OtherPanesOutputIsHeldThroughABurstOfKeysUntilTheLastEchoSettled) {
    std::int64_t now = 1000;
    FrameQueue clocked([&now] { return now; });
    OutputHolds holds(clocked, {&typed, &busy, &quiet});
    const std::int64_t settle = FrameQueue::echoSettle.count();

    clocked.awaitEcho(&typed);
    EXPECT_EQ(holds.held(), (std::vector<bool>{false, true, true}));
    for (int key = 0; key < 5; ++key) {
        now += 3;
        clocked.echoDrawn();
        now += settle - 1;
        turns();
        EXPECT_EQ(holds.held(), (std::vector<bool>{false, true, true}))
            << "released " << settle - 1 << " ms after echo " << key;
        clocked.awaitEcho(&typed);
    }
    EXPECT_EQ(holds.calls[&busy], (std::vector<bool>{true}));
    now += 3;
    clocked.echoDrawn();
    turns();
    EXPECT_EQ(holds.held(), (std::vector<bool>{false, true, true}))
        << "the last echo has not settled";
    now += settle;
    ASSERT_TRUE(runUntil([&] { return !clocked.holdsOutput(&busy); }));
    EXPECT_EQ(holds.held(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(holds.calls[&busy], (std::vector<bool>{true, false}));
    EXPECT_EQ(holds.calls[&quiet], (std::vector<bool>{true, false}));
    EXPECT_TRUE(holds.calls[&typed].empty());
}

// However fast keys and their echoes come, a burst holds the others for longestOutputHold at
// most; then they read for outputHoldRest before the next key holds them again.
TEST_F(FrameQueueTest, ABurstHoldsTheOthersAtMostTheLongestHoldThenTheyRest) {
    std::int64_t now = 1000;
    FrameQueue clocked([&now] { return now; });
    OutputHolds holds(clocked, {&typed, &busy});
    const std::int64_t began = now;
    while (now < began + FrameQueue::longestOutputHold.count()) {
        clocked.awaitEcho(&typed);
        now += 2;
        clocked.echoDrawn();
        turns();
        ASSERT_TRUE(clocked.holdsOutput(&busy)) << "released after " << now - began << " ms";
        now += 8;
    }
    ASSERT_TRUE(runUntil([&] { return !clocked.holdsOutput(&busy); })) << "the cap ends the burst";

    now += FrameQueue::outputHoldRest.count() - 1;
    clocked.awaitEcho(&typed);
    EXPECT_FALSE(clocked.holdsOutput(&busy)) << "a key during the rest holds nobody";
    clocked.echoDrawn();
    now += 1;
    clocked.awaitEcho(&typed);
    EXPECT_TRUE(clocked.holdsOutput(&busy)) << "after the rest the next key holds again";
    EXPECT_EQ(holds.calls[&busy], (std::vector<bool>{true, false, true}));
}

// An echo that does not come within echoWait of its key ends the hold, even while keys keep
// coming; then that pane holds nobody until an echo is drawn. Typing into a held pane releases
// it and holds the others; a pane removed while held is released first and told nothing more.
TEST_F(FrameQueueTest, AKeyWithoutAnEchoEndsTheHoldUntilAnEcho) {
    std::int64_t now = 1000;
    FrameQueue clocked([&now] { return now; });
    OutputHolds holds(clocked, {&typed, &busy, &quiet});

    clocked.awaitEcho(&typed);
    clocked.awaitEcho(&busy);  // the keyboard moved on: the newly typed pane reads again
    EXPECT_EQ(holds.held(), (std::vector<bool>{true, false, true}));
    now += FrameQueue::echoWait.count() - 1;
    clocked.awaitEcho(&busy);  // keys that show nothing
    turns();
    EXPECT_EQ(holds.held(), (std::vector<bool>{true, false, true}));
    now += 1;
    ASSERT_TRUE(runUntil([&] { return !clocked.holdsOutput(&typed); })) << "the wait ends the hold";
    EXPECT_EQ(holds.held(), (std::vector<bool>{false, false, false}));
    clocked.awaitEcho(&busy);
    EXPECT_EQ(holds.held(), (std::vector<bool>{false, false, false})) << "no echo came last time";
    clocked.echoDrawn();
    clocked.awaitEcho(&busy);
    EXPECT_EQ(holds.held(), (std::vector<bool>{true, false, true})) << "an echo came";

    clocked.setOutputHold(&quiet, {});
    EXPECT_EQ(holds.calls[&quiet], (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(clocked.holdsOutput(&quiet));
    clocked.echoDrawn();
    now += FrameQueue::echoSettle.count();
    ASSERT_TRUE(runUntil([&] { return !clocked.holdsOutput(&typed); }));
    EXPECT_EQ(holds.calls[&quiet].size(), 4u) << "a removed pane is told nothing more";
}

}  // namespace
}  // namespace TermRender
