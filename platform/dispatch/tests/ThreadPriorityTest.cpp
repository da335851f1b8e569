#include "platform/dispatch/ThreadPriority.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dispatch/SerialQueue.h"

namespace {

namespace Priority = OmbryDispatch::ThreadPriority;
using OmbryDispatch::SerialQueue;

int niceOf(pid_t thread) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    EXPECT_EQ(errno, 0) << "thread " << thread;
    return nice;
}

// A queue's thread goes to the background and back, as the kernel sees it: the policy always,
// the nice value where the process may restore it. The queue's id is its own thread's, and
// work on it still runs meanwhile. A thread that is gone answers false.
TEST(ThreadPriority, AQueueThreadGoesToTheBackgroundAndComesBack) {
    auto queue = SerialQueue::create("ombry.test.priority");
    const pid_t thread = queue->threadID();
    EXPECT_EQ(queue->sync([] { return ::gettid(); }), thread);
    const int own = niceOf(::getpid());
    ASSERT_EQ(::sched_getscheduler(thread), SCHED_OTHER);
    ASSERT_EQ(niceOf(thread), own);

    ASSERT_TRUE(Priority::set(thread, Priority::Level::background));
    EXPECT_EQ(::sched_getscheduler(thread), SCHED_BATCH);
    const int background =
        Priority::mayRestoreNice() ? std::min(own + Priority::backgroundNiceStep, 19) : own;
    EXPECT_EQ(niceOf(thread), background);
    EXPECT_EQ(niceOf(::gettid()), own) << "only the named thread moves";
    EXPECT_EQ(queue->sync([] { return 7; }), 7);

    ASSERT_TRUE(Priority::set(thread, Priority::Level::normal));
    EXPECT_EQ(::sched_getscheduler(thread), SCHED_OTHER);
    EXPECT_EQ(niceOf(thread), own);

    queue.reset();  // joins the thread
    EXPECT_FALSE(Priority::set(thread, Priority::Level::background));
    EXPECT_FALSE(Priority::set(0, Priority::Level::background));
}

}  // namespace
