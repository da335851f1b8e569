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

// A queue's thread goes to the background and back, as the kernel sees it: the batch policy at
// nice 19 where the process may come back from it, the normal policy at the process's nice after.
// The queue's id is its own thread's, only it moves, and work on it still runs meanwhile.
// A thread that is gone answers false.
TEST(ThreadPriority, AQueueThreadGoesToTheBackgroundAndComesBack) {
    auto queue = SerialQueue::create("ombry.test.priority");
    const pid_t thread = queue->threadID();
    EXPECT_EQ(queue->sync([] { return ::gettid(); }), thread);
    const int own = niceOf(::getpid());
    ASSERT_EQ(::sched_getscheduler(thread), SCHED_OTHER);
    ASSERT_EQ(niceOf(thread), own);

    ASSERT_TRUE(Priority::set(thread, Priority::Level::background));
    EXPECT_EQ(::sched_getscheduler(thread), SCHED_BATCH);
    EXPECT_EQ(Priority::backgroundNice(), Priority::mayRestoreNice() ? 19 : own);
    EXPECT_EQ(niceOf(thread), Priority::backgroundNice());
    EXPECT_EQ(::sched_getscheduler(::gettid()), SCHED_OTHER) << "only the named thread moves";
    EXPECT_EQ(niceOf(::gettid()), own) << "only the named thread moves";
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
    wrongAnswer,         // mayRestoreNice() disagrees with the case
    wrongPolicy,         // background did not get the expected policy or nice value
    noWayBack,           // the step back to normal failed
    kernelDisagrees,     // the kernel's own rule for lowering nice is not what mayRestoreNice said
};

// In a child without CAP_SYS_NICE and with the given RLIMIT_NICE: the answer, a trip to the
// background and back on the child's own thread, and the kernel's verdict on coming back from
// nice 19.
Finding backgroundTripWithout(rlim_t niceLimit, bool mayRestore) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return cannotArrange;
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    if (::syscall(SYS_capset, &header, data) != 0) return cannotArrange;
    const rlimit limit{niceLimit, niceLimit};
    if (::setrlimit(RLIMIT_NICE, &limit) != 0) return cannotArrange;

    if (Priority::mayRestoreNice() != mayRestore) return wrongAnswer;
    const pid_t self = ::gettid();
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (errno != 0) return cannotArrange;
    if (!Priority::set(self, Priority::Level::background)) return wrongPolicy;
    if (::sched_getscheduler(self) != SCHED_BATCH) return wrongPolicy;
    if (::getpriority(PRIO_PROCESS, static_cast<id_t>(self)) != (mayRestore ? 19 : own))
        return wrongPolicy;
    if (!Priority::set(self, Priority::Level::normal) || ::sched_getscheduler(self) != SCHED_OTHER ||
        ::getpriority(PRIO_PROCESS, static_cast<id_t>(self)) != own)
        return noWayBack;

    // At nice 19 already there is no step to take back.
    if (own == 19) return asExpected;
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(self), 19) != 0) return kernelDisagrees;
    const bool back = ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), own) == 0;
    return back == mayRestore ? asExpected : kernelDisagrees;
}

// Without the capability the kernel lets a thread lower its nice value back to the process's only
// where RLIMIT_NICE allows it; where it does not, the background keeps the process's nice, so a
// pane that gets the keyboard back always gets its threads back too.
TEST(ThreadPriority, NiceNineteenIsUsedOnlyWhereTheProcessMayComeBackFromIt) {
    const int own = niceOf(::getpid());
    struct Case {
        const char* name;
        rlim_t niceLimit;
        bool mayRestore;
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
        if (child == 0) ::_exit(backgroundTripWithout(c.niceLimit, c.mayRestore));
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
