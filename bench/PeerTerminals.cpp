// Says in every benchmark run's context whether alacritty's core is among the peers.

#include <benchmark/benchmark.h>

namespace {

const bool noted = [] {
#ifdef OMBRY_BENCH_ALACRITTY
    benchmark::AddCustomContext("alacritty_peer", "alacritty_terminal 0.17, cargo --release");
#else
    benchmark::AddCustomContext("alacritty_peer",
                                "left out (needs librust-alacritty-terminal-dev and cargo)");
#endif
    return true;
}();

}  // namespace
