// The scheduling of one thread of this process, set from any thread by the thread's kernel id.
// A background thread runs under SCHED_BATCH at nice 19 where this process may take that step
// back: it never preempts a thread on waking, and it gets a small share of a busy core, so a
// thread that reads or parses output nobody is typing into leaves the cores to the threads that
// draw an echo. Not SCHED_IDLE: under group scheduling the kernel counts a core running only such
// threads as idle and places woken threads there, yet a thread of another group cannot push them
// off at once, so the X server could wait milliseconds behind a flood while other cores idled.
//
// Bringing the nice value back down needs CAP_SYS_NICE or an RLIMIT_NICE that allows the
// process's own nice value; without either a background thread stays at the process's nice
// (SCHED_BATCH still). Normal is the default policy at the process's nice value. Best effort: a
// thread that is gone, or a step the system refuses, answers false.
#pragma once

#include <sys/types.h>

namespace OmbryDispatch::ThreadPriority {

enum class Level { normal, background };

// Answers whether the thread now runs at the level.
bool set(pid_t thread, Level level);

// Whether this process may bring a thread's nice value back down to its own.
bool mayRestoreNice();

// The nice value a background thread gets here: 19, or the process's own where it could not
// come back from 19. Its policy is always SCHED_BATCH.
int backgroundNice();

}  // namespace OmbryDispatch::ThreadPriority
