// The scheduling of one thread of this process, set from any thread by the thread's kernel id.
// A background thread runs under SCHED_IDLE where this process may take the step back: it runs
// whenever a core has nothing else to do, and the other threads of the process that wake take its
// core at once, so a thread that reads or parses output nobody is typing into never delays the
// threads that draw an echo. A thread of another program (the display server) woken onto its core
// may wait for the scheduler's tick behind it, the running process's group keeping its slice, so
// long work in the background yields now and then. It is never starved for good: an idle core
// always runs it.
//
// Leaving SCHED_IDLE needs CAP_SYS_NICE or an RLIMIT_NICE that allows the process's own nice
// value; without either the step could never be taken back, and a background thread runs under
// SCHED_BATCH instead (it never preempts a thread on waking). Normal is the default policy at the
// process's nice value. Best effort: a thread that is gone, or a step the system refuses, leaves
// the thread as it was and answers false.
#pragma once

#include <sys/types.h>

namespace OmbryDispatch::ThreadPriority {

enum class Level { normal, background };

// Answers whether the thread now runs at the level.
bool set(pid_t thread, Level level);

// Whether this process may bring a thread back from SCHED_IDLE to the default policy at its own
// nice value.
bool mayLeaveIdle();

// The policy a background thread gets here: SCHED_IDLE, or SCHED_BATCH where it could not leave.
int backgroundPolicy();

}  // namespace OmbryDispatch::ThreadPriority
