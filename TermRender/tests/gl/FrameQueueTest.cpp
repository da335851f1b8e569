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
// of the interval while the others overtake it, unless an echo is drawn meanwhile: right after
// an echo it may draw once. The typed pane itself and a pane that has not drawn lately are never
// held, and once typing paused for typingPause nothing is.
TEST_F(FrameQueueTest, OtherPanesArePacedWhileAPaneIsTypedInto) {
    const std::int64_t interval = FrameQueue::busyPaneInterval.count();
    std::int64_t now = 1000;
    FrameQueue paced([&now] { return now; });
    const auto turns = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    };
    paced.awaitEcho(&typed);
    paced.post(&typed, true, note("echo-1"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 1; }));
    paced.echoDrawn();
    paced.post(&busy, false, note("busy-1"));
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

    // The next key: while its echo is awaited everything else waits; once it is drawn the held
    // pane draws at once, and then waits again.
    now += 5;
    paced.awaitEcho(&typed);
    paced.post(&typed, true, note("echo-2"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 5; }));
    turns();
    EXPECT_EQ(ran.back(), "echo-2");
    EXPECT_EQ(paced.holdFor(&busy), interval - 15);
    paced.echoDrawn();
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

// While a pane awaits its echo every other registered pane's output is held, never the typed
// pane's own: drawing the echo releases them, and so does an echo that never comes, after the
// wait, even while keys keep coming; then that pane holds nobody until an echo is drawn. Typing
// into a held pane releases it and holds the others; a pane removed while held is released
// first.
TEST_F(FrameQueueTest, OtherPanesOutputIsHeldWhileAnEchoIsAwaited) {
    std::map<const void*, std::vector<bool>> calls;
    for (const void* pane : {static_cast<const void*>(&typed), static_cast<const void*>(&busy),
                             static_cast<const void*>(&quiet)})
        queue.setOutputHold(pane, [&calls, pane](bool held) { calls[pane].push_back(held); });
    const auto held = [&] {
        return std::vector<bool>{queue.holdsOutput(&typed), queue.holdsOutput(&busy),
                                 queue.holdsOutput(&quiet)};
    };

    queue.awaitEcho(&typed);
    EXPECT_EQ(held(), (std::vector<bool>{false, true, true}));
    queue.awaitEcho(&typed);
    EXPECT_EQ(calls[&busy], (std::vector<bool>{true})) << "one hold per pane, not one per key";
    queue.echoDrawn();
    EXPECT_EQ(held(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(calls[&busy], (std::vector<bool>{true, false}));
    EXPECT_TRUE(calls[&typed].empty());

    queue.awaitEcho(&typed);
    queue.awaitEcho(&busy);  // the keyboard moved on: the newly typed pane reads again
    EXPECT_EQ(held(), (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(runUntil([&] {
        queue.awaitEcho(&busy);  // keys that show nothing
        return !queue.holdsOutput(&typed);
    })) << "the wait ends the hold";
    EXPECT_EQ(held(), (std::vector<bool>{false, false, false}));
    queue.awaitEcho(&busy);
    EXPECT_EQ(held(), (std::vector<bool>{false, false, false})) << "no echo came last time";
    queue.echoDrawn();
    queue.awaitEcho(&busy);
    EXPECT_EQ(held(), (std::vector<bool>{true, false, true})) << "an echo came";
    queue.echoDrawn();

    queue.awaitEcho(&typed);
    queue.setOutputHold(&quiet, {});
    EXPECT_EQ(calls[&quiet].back(), false);
    EXPECT_FALSE(queue.holdsOutput(&quiet));
    queue.echoDrawn();
    EXPECT_EQ(calls[&quiet].size(), 8u) << "a removed pane is told nothing more";
}

}  // namespace
}  // namespace TermRender
