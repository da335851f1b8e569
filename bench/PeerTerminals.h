// The peers the whole-terminal benchmarks run beside ours, each fed the same bytes in turn at the
// same size and scrollback depth: Debian's libvterm always, and alacritty's core when it was
// built (OMBRY_BENCH_ALACRITTY; the run's context says when it was left out).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

#include "bench/LibvtermTerminal.h"
#ifdef OMBRY_BENCH_ALACRITTY
#include "bench/AlacrittyTerminal.h"
#endif

namespace ombry::bench {

class PeerTerminals {
public:
    PeerTerminals(int rows, int cols, size_t scrollbackLines)
        : libvterm_(rows, cols, scrollbackLines)
#ifdef OMBRY_BENCH_ALACRITTY
          ,
          alacritty_(rows, cols, scrollbackLines)
#endif
    {
    }

    // Runs `use(peer)` on each peer in turn, untimed (e.g. to fill their scrollback first).
    template <typename Use>
    void each(Use&& use) {
        use(libvterm_);
#ifdef OMBRY_BENCH_ALACRITTY
        use(alacritty_);
#endif
    }

    // Runs `secondsFor(peer)` on each peer in turn, adding up the seconds it returns.
    template <typename SecondsFor>
    void run(SecondsFor&& secondsFor) {
        libvtermSeconds_ += secondsFor(libvterm_);
#ifdef OMBRY_BENCH_ALACRITTY
        alacrittySeconds_ += secondsFor(alacritty_);
#endif
    }

    // Each peer's MB/s, and ours as a multiple of its rate ("ratio" is libvterm's).
    void report(benchmark::State& state, double megabytes, double ourSeconds) const {
        state.counters["libvterm_MBps"] = megabytes / libvtermSeconds_;
        state.counters["ratio"] = libvtermSeconds_ / ourSeconds;
#ifdef OMBRY_BENCH_ALACRITTY
        state.counters["alacritty_MBps"] = megabytes / alacrittySeconds_;
        state.counters["alacritty_ratio"] = alacrittySeconds_ / ourSeconds;
#endif
    }

private:
    LibvtermTerminal libvterm_;
    double libvtermSeconds_ = 0;
#ifdef OMBRY_BENCH_ALACRITTY
    AlacrittyTerminal alacritty_;
    double alacrittySeconds_ = 0;
#endif
};

}  // namespace ombry::bench
