#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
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
};

// A frame that shows input runs ahead of every frame posted before it, and the others run one
// per turn of the event loop: an urgent frame posted meanwhile overtakes those still waiting.
TEST_F(FrameQueueTest, UrgentFramesRunFirstAndOthersOnePerTurn) {
    queue.post(false, note("busy-1"));
    queue.post(false, [this] {
        ran.push_back("busy-2");
        queue.post(true, note("echo-2"));
    });
    queue.post(false, note("busy-3"));
    queue.post(true, note("echo-1"));
    EXPECT_TRUE(ran.empty()) << "a pass ran within post";
    ASSERT_TRUE(runUntil([&] { return queue.waiting() == 0; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"echo-1", "busy-1", "busy-2", "echo-2", "busy-3"}));
}

// While an echo is awaited other panes' frames wait; the echo's frame does not. Drawing the echo
// lets them run, and so does an echo that never comes, after the wait.
TEST_F(FrameQueueTest, OtherFramesWaitForTheEchoOrTheWait) {
    queue.awaitEcho();
    queue.post(false, note("busy"));
    queue.post(true, note("echo"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 1; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"echo"}));
    EXPECT_TRUE(queue.awaitingEcho());
    queue.echoDrawn();
    ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran.back(), "busy");

    QElapsedTimer waited;
    queue.awaitEcho();
    waited.start();
    queue.post(false, note("busy-again"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 3; }));
    EXPECT_GE(waited.elapsed(), FrameQueue::echoWait.count() - 1);
    EXPECT_FALSE(queue.awaitingEcho());
}

}  // namespace
}  // namespace TermRender
