#include "platform/dispatch/ThreadPriority.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace OmbryDispatch::ThreadPriority {
namespace {

// The nice value of the process's main thread, which never runs in the background.
int processNice() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    return errno == 0 ? nice : 0;
}

bool hasNiceCapability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_TO_INDEX(CAP_SYS_NICE)].effective & CAP_TO_MASK(CAP_SYS_NICE)) != 0;
}

bool setPolicy(pid_t thread, int policy) {
    const sched_param parameters{};
    return ::sched_setscheduler(thread, policy, &parameters) == 0;
}

}  // namespace

bool mayLeaveIdle() {
    if (hasNiceCapability()) return true;
    // The kernel lets a thread leave SCHED_IDLE when RLIMIT_NICE would let it lower its nice
    // value to the one it has: the lowest it allows is 20 minus the soft limit.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    return limit.rlim_cur == RLIM_INFINITY ||
           20 - static_cast<long long>(limit.rlim_cur) <= processNice();
}

int backgroundPolicy() { return mayLeaveIdle() ? SCHED_IDLE : SCHED_BATCH; }

bool set(pid_t thread, Level level) {
    if (thread <= 0) return false;
    return setPolicy(thread, level == Level::background ? backgroundPolicy() : SCHED_OTHER);
}

}  // namespace OmbryDispatch::ThreadPriority
