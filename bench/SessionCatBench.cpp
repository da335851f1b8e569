#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TermMux/launch/PaneLaunch.h"
#include "app/session/OmbrySession.h"
#include "bench/BenchPaneContext.h"

// `cat` of 64 MiB typed into a pane's session: bash on a pseudo-terminal, the reader, the
// application's output tap, the hand-off to the parse thread and the engine, with no frame drawn.
// MB/s from the typed line until the shell's exit, and the CPU seconds this process (the reader,
// the parser and the session's other threads; bash and cat are processes of their own) spent
// meanwhile, and of it the reader's and the parse thread's. Plain text lines, and text whose
// every character carries two 256-colour SGRs.

namespace {

constexpr std::size_t workloadSize = 64u * 1024 * 1024;

struct Workload {
    std::string path;
    std::size_t size = 0;
};

// Writes the workload once per run; removed at exit.
Workload makeWorkload(bool colour) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ombry-session-cat-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    ::close(fd);
    std::ofstream out(pattern, std::ios::binary | std::ios::trunc);
    std::uint32_t state = colour ? 69 : 7;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    std::string block;
    std::size_t written = 0;
    while (written < workloadSize) {
        block.clear();
        while (block.size() < (1u << 20)) {
            const std::uint32_t length = 20 + next(131);
            for (std::uint32_t i = 0; i < length; ++i) {
                if (colour) {
                    block += "\033[38;5;" + std::to_string(next(256)) + ";48;5;" +
                             std::to_string(next(256)) + "m";
                }
                block.push_back(static_cast<char>(' ' + next(95)));
            }
            block += colour ? "\033[0m\n" : "\n";
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    static std::vector<std::string> made;
    if (made.empty()) std::atexit([] {
        for (const auto& path : made) std::filesystem::remove(path);
    });
    made.push_back(pattern);
    return {pattern, written};
}

const Workload& workload(bool colour) {
    static const Workload ascii = makeWorkload(false);
    static const Workload dense = makeWorkload(true);
    return colour ? dense : ascii;
}

// A thread's user and system seconds from /proc (the kernel's clock ticks); 0 once it is gone.
double threadCPUSeconds(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index == 14 || index == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& value) {
        return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_SessionCat(benchmark::State& state) {
    const Workload& file = workload(state.range(0) != 0);
    double cpu = 0;
    double reader = 0;
    double parser = 0;
    for (auto _ : state) {
        std::atomic<bool> exited{false};
        auto session = Ombry::OmbrySession::make({}, OmbryBench::benchPaneContext());
        session->needsRender().consume();
        session->start([&exited](std::int32_t) { exited = true; },
                       [](const TermMux::PaneHostEvent&) {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!session->needsRender().isRaised()) {
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the prompt settles
        // The reader's thread, then the parse thread.
        const std::vector<pid_t> threads = session->outputThreadIDs();
        const auto threadSeconds = [&threads](std::size_t index) {
            return index < threads.size() ? threadCPUSeconds(threads[index]) : 0.0;
        };
        const double readerBefore = threadSeconds(0);
        const double parserBefore = threadSeconds(1);
        const double usedBefore = processCPUSeconds();
        const auto started = std::chrono::steady_clock::now();
        session->sendText("cat " + file.path + "; exit\r");
        while (!exited) std::this_thread::sleep_for(std::chrono::microseconds(500));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        cpu += processCPUSeconds() - usedBefore;
        // A thread that ended with the shell counts nothing.
        reader += std::max(0.0, threadSeconds(0) - readerBefore);
        parser += std::max(0.0, threadSeconds(1) - parserBefore);
        session.reset();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["reader_cpu_s"] = reader / static_cast<double>(state.iterations());
    state.counters["parser_cpu_s"] = parser / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SessionCat)
    ->ArgName("colour")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
