#include "platform/dispatch/ThreadPriority.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

// A queue's thread goes to the background and back, as the kernel sees it: the idle policy where
// the process may leave it, its nice value untouched. The queue's id is its own thread's, and
// work on it still runs meanwhile. A thread that is gone answers false.
TEST(ThreadPriority, AQueueThreadGoesToTheBackgroundAndComesBack) {
    auto queue = SerialQueue::create("ombry.test.priority");
    const pid_t thread = queue->threadID();
    EXPECT_EQ(queue->sync([] { return ::gettid(); }), thread);
    const int own = niceOf(::getpid());
    ASSERT_EQ(::sched_getscheduler(thread), SCHED_OTHER);
    ASSERT_EQ(niceOf(thread), own);

    ASSERT_TRUE(Priority::set(thread, Priority::Level::background));
    EXPECT_EQ(::sched_getscheduler(thread), Priority::backgroundPolicy());
    EXPECT_EQ(Priority::backgroundPolicy(), Priority::mayLeaveIdle() ? SCHED_IDLE : SCHED_BATCH);
    EXPECT_EQ(niceOf(thread), own);
    EXPECT_EQ(::sched_getscheduler(::gettid()), SCHED_OTHER) << "only the named thread moves";
    EXPECT_EQ(queue->sync([] { return 7; }), 7);

    ASSERT_TRUE(Priority::set(thread, Priority::Level::normal));
    EXPECT_EQ(::sched_getscheduler(thread), SCHED_OTHER);
    EXPECT_EQ(niceOf(thread), own);

    queue.reset();  // joins the thread
    // The kernel lets go of a joined thread's id a moment after the join returns.
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    for (int wait = 0; wait < 500 && ::access(task.c_str(), F_OK) == 0; ++wait) ::usleep(10'000);
    ASSERT_NE(::access(task.c_str(), F_OK), 0) << "the thread is still there";
    EXPECT_FALSE(Priority::set(thread, Priority::Level::background));
    EXPECT_FALSE(Priority::set(0, Priority::Level::background));
}

// What a child process found, as its exit status.
enum Finding : int {
    asExpected = 0,
    cannotArrange = 90,  // the limit could not be set here (a hard limit below it)
    wrongAnswer,         // mayLeaveIdle() disagrees with the case
    wrongPolicy,         // background did not get the expected policy
    noWayBack,           // the step back to normal failed
    kernelDisagrees,     // the kernel's own rule for leaving SCHED_IDLE is not what mayLeaveIdle said
};

// In a child without CAP_SYS_NICE and with the given RLIMIT_NICE: the answer, a trip to the
// background and back on the child's own thread, and the kernel's verdict on leaving SCHED_IDLE.
Finding backgroundTripWithout(rlim_t niceLimit, bool mayLeave) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return cannotArrange;
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    if (::syscall(SYS_capset, &header, data) != 0) return cannotArrange;
    const rlimit limit{niceLimit, niceLimit};
    if (::setrlimit(RLIMIT_NICE, &limit) != 0) return cannotArrange;

    if (Priority::mayLeaveIdle() != mayLeave) return wrongAnswer;
    const pid_t self = ::gettid();
    if (!Priority::set(self, Priority::Level::background)) return wrongPolicy;
    if (::sched_getscheduler(self) != (mayLeave ? SCHED_IDLE : SCHED_BATCH)) return wrongPolicy;
    if (!Priority::set(self, Priority::Level::normal) || ::sched_getscheduler(self) != SCHED_OTHER)
        return noWayBack;

    const sched_param parameters{};
    if (::sched_setscheduler(self, SCHED_IDLE, &parameters) != 0) return kernelDisagrees;
    const bool left = ::sched_setscheduler(self, SCHED_OTHER, &parameters) == 0;
    return left == mayLeave ? asExpected : kernelDisagrees;
}

// Without the capability the kernel lets a thread leave SCHED_IDLE only where RLIMIT_NICE allows
// the process's nice value; where it does not, the background is SCHED_BATCH, so a pane that
// gets the keyboard back always gets its threads back too.
TEST(ThreadPriority, TheIdlePolicyIsUsedOnlyWhereTheProcessMayLeaveIt) {
    const int own = niceOf(::getpid());
    struct Case {
        const char* name;
        rlim_t niceLimit;
        bool mayLeave;
    };
    const Case cases[] = {
        {"no nice limit", 0, false},
        {"a limit one short of the process's nice", static_cast<rlim_t>(19 - own), false},
        {"a limit that allows the process's nice", static_cast<rlim_t>(20 - own), true},
    };
    rlimit inherited{};
    ASSERT_EQ(::getrlimit(RLIMIT_NICE, &inherited), 0);
    for (const Case& c : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(backgroundTripWithout(c.niceLimit, c.mayLeave));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        if (WEXITSTATUS(status) == cannotArrange) {
            // Raising RLIMIT_NICE above its hard limit needs a privilege this run may lack.
            EXPECT_GT(c.niceLimit, inherited.rlim_max) << c.name << ": within the hard limit";
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), asExpected) << c.name;
    }
}

}  // namespace
