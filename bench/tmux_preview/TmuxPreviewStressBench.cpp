// `yes` in a tmux pane mirrored through the read-only preview transport and the control client
// into a pane engine: the sustained rate of pane bytes into the engine, and whether the client's
// output back-pressure ends the preview. A private tmux server in a folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "TermSession/tmux/TmuxPaneSurfaceSession.h"
#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxControlParser.h"
#include "pty/tmux/TmuxPreviewPipeTransport.h"

namespace {

using Client = TermPTY::TmuxControlClient;

// Owns one tmux server and its folder. Each iteration makes a new one, so no session or output
// carries over.
struct Server {
    Server() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombry-tmux-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        socket = folder + "/sock";
        // Detached, and 80 by 24 like the pane engine that mirrors it.
        run("new-session -d -s y -x 80 -y 24 /bin/sh");
    }
    // The server is stopped before its folder goes, since its socket lies there.
    ~Server() {
        run("kill-server");
        std::filesystem::remove_all(folder);
    }
    // The socket path keeps this server apart from the user's own, and /dev/null as the
    // configuration keeps their settings out. A failed command is not reported to the caller.
    void run(const std::string& command) const {
        const std::string line =
            "tmux -S '" + socket + "' -f /dev/null " + command + " >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0) {
        }
    }
    std::string folder;
    std::string socket;
};

void BM_TmuxPreviewYesIntoEngine(benchmark::State& state) {
    const auto measured = std::chrono::seconds(state.range(0));
    std::uint64_t totalBytes = 0;
    double totalSeconds = 0;
    int backpressureEnds = 0;
    for (auto _ : state) {
        Server server;
        // The -CC mode needs a terminal, which script provides; script's own recording goes to
        // /dev/null.
        auto transport = TermPTY::TmuxPreviewPipeTransport::create(
            "/usr/bin/script",
            {"-qfec", "tmux -S " + server.socket + " -N -CC attach-session -E -r -t =y",
             "/dev/null"},
            {{"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"HOME", "/"}});
        // The callback holds the pane and the atomics by reference, so they are declared before
        // the client and destroyed after it.
        TermSession::TmuxPaneSurfaceSession pane({80, 24, 0, 0});
        // Atomic because the events arrive while this thread sleeps in its wait loops.
        std::atomic<std::uint64_t> bytes{0};
        std::atomic<bool> ready{false};
        std::atomic<bool> backpressure{false};
        std::atomic<bool> ended{false};
        auto client = Client::create(
            transport, TermPTY::TmuxControlParser::Framing::terminal, [&](Client::Event event) {
                if (auto* output = std::get_if<Client::PaneOutput>(&event)) {
                    pane.feed(output->bytes);
                    // Counted after feed returns, so the rate covers only bytes the engine has
                    // taken.
                    bytes += output->bytes.size();
                } else if (std::holds_alternative<Client::Ready>(event)) {
                    ready = true;
                } else if (auto* closed = std::get_if<Client::Closed>(&event)) {
                    // Stored before ended, so a loop that sees ended also finds the reason.
                    backpressure =
                        closed->failure.failureCase == Client::Failure::Case::outputBackpressure;
                    ended = true;
                } else if (std::holds_alternative<Client::Detached>(event)) {
                    ended = true;
                }
            });
        client->start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ready && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Sent by a separate tmux command because the preview is attached read-only.
        server.run("send-keys -t y 'exec yes' Enter");
        const auto start = std::chrono::steady_clock::now();
        // Leaves the shell's earlier output out of the rate.
        const std::uint64_t before = bytes;
        // Stops early if the client ends, so the elapsed time is measured and not assumed to be
        // the full five seconds.
        while (!ended && std::chrono::steady_clock::now() - start < measured) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totalBytes += bytes - before;
        totalSeconds += seconds;
        if (backpressure) ++backpressureEnds;
        client->close();
    }
    // A rate over all iterations together: 1.5 billion bytes in 15 seconds would show as 100.
    state.counters["MB/s"] = double(totalBytes) / totalSeconds / 1e6;
    state.counters["backpressure_ends"] = backpressureEnds;
}
BENCHMARK(BM_TmuxPreviewYesIntoEngine)
    ->Arg(5)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
