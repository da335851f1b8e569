// The scheduling of one thread of this process, set from any thread by the thread's kernel id.
// A background thread runs under SCHED_BATCH (it never preempts a thread on waking) and, where
// this process may later take the step back, at a nice value backgroundNiceStep above the
// process's own: a thread that reads or parses output nobody is typing into then gives way to
// the threads that draw. Normal is the default policy at the process's nice value.
//
// Without CAP_SYS_NICE or an RLIMIT_NICE that allows going back, only the policy changes: a nice
// value once raised could never be lowered again. Best effort: a thread that is gone, or a step
// the system refuses, leaves the thread as it was and answers false.
#pragma once

#include <sys/types.h>

namespace OmbryDispatch::ThreadPriority {

enum class Level { normal, background };

inline constexpr int backgroundNiceStep = 10;

// Answers whether the thread now runs at the level (its nice value left alone where it cannot
// be restored).
bool set(pid_t thread, Level level);

// Whether this process may lower a thread's nice value from the background value back to its own.
bool mayRestoreNice();

}  // namespace OmbryDispatch::ThreadPriority
