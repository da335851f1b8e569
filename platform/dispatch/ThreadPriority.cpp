#include "platform/dispatch/ThreadPriority.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace OmbryDispatch::ThreadPriority {
namespace {

constexpr int weakestNice = 19;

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

bool setNice(pid_t thread, int nice) {
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0;
}

}  // namespace

bool mayRestoreNice() {
    if (hasNiceCapability()) return true;
    // The lowest nice value RLIMIT_NICE allows is 20 minus its soft limit.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    return limit.rlim_cur == RLIM_INFINITY ||
           20 - static_cast<long long>(limit.rlim_cur) <= processNice();
}

bool set(pid_t thread, Level level) {
    if (thread <= 0) return false;
    const int own = processNice();
    if (level == Level::background) {
        if (!setPolicy(thread, SCHED_BATCH)) return false;
        return !mayRestoreNice() ||
               setNice(thread, std::min(own + backgroundNiceStep, weakestNice));
    }
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno != 0) return false;
    const bool niced = current == own || setNice(thread, own);
    return setPolicy(thread, SCHED_OTHER) && niced;
}

}  // namespace OmbryDispatch::ThreadPriority
