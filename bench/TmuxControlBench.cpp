#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/AllocationCount.h"
#include "pty/process/PTYProcess.h"
#include "pty/tmux/TmuxControlClient.h"
#include "pty/tmux/TmuxControlParser.h"

// Decoding a control-mode stream of %output lines (64 MiB of pane bytes, escaped as tmux escapes
// them, CR LF framing, read 4 KiB at a time) into pane-output events, beside the same pane bytes
// pushed through a pseudo-terminal (`cat` on a PTYProcess); and `cat` of that file in a tmux pane
// mirrored through the control client, beside `cat` in a local pseudo-terminal.

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr std::size_t paneBytes = 64u * 1024 * 1024;
constexpr std::size_t readSize = 4096;
constexpr std::size_t outputLineBytes = 1024;  // pane bytes per %output line
constexpr TermPTY::SessionTransportSize gridSize{80, 24, 640, 384};

// What a busy pane writes: coloured words, tabs, backslashes, CR LF line ends.
const std::string& paneOutput() {
    static const std::string text = [] {
        std::string out;
        out.reserve(paneBytes);
        std::uint32_t state = 11;
        while (out.size() < paneBytes) {
            std::string line;
            while (line.size() < 72) {
                state = state * 1103515245u + 12345u;
                switch ((state >> 16) % 6) {
                    case 0: line += "\x1b[32mfile.txt\x1b[m "; break;
                    case 1: line += "C:\\path\\to "; break;
                    case 2: line += "\tcolumn "; break;
                    default: line += "plain-word "; break;
                }
            }
            out += line + "\r\n";
        }
        out.resize(paneBytes);
        return out;
    }();
    return text;
}

// The pane bytes as the control-mode stream of a -CC client.
const std::string& controlStream() {
    static const std::string stream = [] {
        const std::string& pane = paneOutput();
        std::string out = "\x1bP1000p";
        out.reserve(pane.size() + pane.size() / 4);
        char escape[5] = {'\\', 0, 0, 0, 0};
        for (std::size_t start = 0; start < pane.size(); start += outputLineBytes) {
            out += "%output %1 ";
            const std::size_t end = std::min(pane.size(), start + outputLineBytes);
            for (std::size_t index = start; index < end; ++index) {
                const auto byte = static_cast<unsigned char>(pane[index]);
                if (byte < 0x20 || byte == '\\') {
                    escape[1] = static_cast<char>('0' + (byte >> 6));
                    escape[2] = static_cast<char>('0' + ((byte >> 3) & 7));
                    escape[3] = static_cast<char>('0' + (byte & 7));
                    out.append(escape, 4);
                } else {
                    out.push_back(static_cast<char>(byte));
                }
            }
            out += "\r\n";
        }
        return out;
    }();
    return stream;
}

// The pane bytes as a file, made once per run and removed at exit.
const std::string& paneFile() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombry-tmux-bench-XXXXXX").string();
        ::close(::mkstemp(pattern.data()));
        std::ofstream(pattern, std::ios::binary | std::ios::trunc) << paneOutput();
        std::atexit([] { std::filesystem::remove(path); });
        return pattern;
    }();
    return path;
}

void BM_TmuxParserOutputDecode(benchmark::State& state) {
    const std::string& stream = controlStream();
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::size_t decoded = 0;
    std::size_t lines = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        TermPTY::TmuxControlParser parser(TermPTY::TmuxControlParser::Framing::terminal, 65536, 4194304);
        decoded = 0;
        lines = 0;
        const auto count = [&](const TermPTY::TmuxControlParser::Event& event) {
            if (const auto* output = std::get_if<TermPTY::TmuxControlParser::PaneOutput>(&event)) {
                decoded += output->bytes.size();
                ++lines;
            }
        };
        // The first reads warm the buffers; allocations are counted after them.
        std::size_t position = 0;
        for (; position < 16 * readSize; position += readSize) parser.feed({data + position, readSize}, count);
        const std::uint64_t before = OmbryBench::mallocCallCount();
        for (; position < stream.size(); position += readSize) {
            parser.feed({data + position, std::min(readSize, stream.size() - position)}, count);
        }
        allocations = OmbryBench::mallocCallCount() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * paneBytes));
    state.counters["decoded"] = static_cast<double>(decoded);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["allocsPerLineWarm"] = static_cast<double>(allocations) / static_cast<double>(lines);
}
BENCHMARK(BM_TmuxParserOutputDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Waits for a count to reach a target or an end, with a deadline.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t bytes = 0;
    bool ended = false;
    void add(std::size_t count) {
        std::lock_guard guard(mutex);
        bytes += count;
        changed.notify_all();
    }
    void end() {
        std::lock_guard guard(mutex);
        ended = true;
        changed.notify_all();
    }
    bool waitFor(std::size_t target) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 120s, [&] { return bytes >= target || ended; }) && bytes >= target;
    }
};

void BM_TmuxPaneBytesThroughLocalPTY(benchmark::State& state) {
    const std::string& file = paneFile();
    for (auto _ : state) {
        auto process = TermPTY::PTYProcess::create("/bin/cat", {"cat", file}, gridSize, std::nullopt, {});
        Progress progress;
        process->onOutput = [&](TermPTY::SessionTransport::Bytes bytes) { progress.add(bytes.size()); };
        process->onExit = [&](int) { progress.end(); };
        process->start();
        std::unique_lock lock(progress.mutex);
        progress.changed.wait(lock, [&] { return progress.ended; });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * paneBytes));
}
BENCHMARK(BM_TmuxPaneBytesThroughLocalPTY)->Unit(benchmark::kMillisecond)->UseRealTime();

void runTmux(const std::string& socket, std::vector<std::string> arguments) {
    std::vector<std::string> words = {"tmux", "-S", socket, "-f", "/dev/null"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/usr/bin/tmux", nullptr, nullptr, argv.data(), environ) == 0) {
        ::waitpid(pid, nullptr, 0);
    }
}

// `cat` of the pane file in a tmux pane, its output mirrored to the client as pane-output events.
// Counted until as many bytes as the pane's terminal makes of the file arrived (line feeds become
// CR LF), or until the client ends: "reached" counts the runs that got every byte, "closed"
// whether the client ended on its own, "backpressure" whether that was its output bound.
void BM_TmuxPaneCatMirrored(benchmark::State& state) {
    const std::string& file = paneFile();
    const std::size_t lineFeeds = static_cast<std::size_t>(std::count(paneOutput().begin(), paneOutput().end(), '\n'));
    const std::size_t expected = paneBytes + lineFeeds;
    double closed = 0;
    double backpressure = 0;
    double reached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string folder = (std::filesystem::temp_directory_path() / "ombry-tmux-bench-XXXXXX").string();
        ::mkdtemp(folder.data());
        const std::string socket = folder + "/sock";
        runTmux(socket, {"new-session", "-d", "-s", "b", "-x", "80", "-y", "24", "sh"});
        auto transport = TermPTY::PTYProcess::create(
            "/usr/bin/tmux", {"tmux", "-S", socket, "-f", "/dev/null", "-CC", "attach", "-t", "b"}, gridSize,
            std::nullopt, {{"PATH", "/usr/bin:/bin"}});
        Progress progress;
        std::atomic<bool> ready = false;
        auto client = TermPTY::TmuxControlClient::create(
            transport, TermPTY::TmuxControlParser::Framing::terminal, [&](TermPTY::TmuxControlClient::Event event) {
                if (const auto* output = std::get_if<TermPTY::TmuxControlClient::PaneOutput>(&event)) {
                    if (ready) progress.add(output->bytes.size());
                } else if (std::holds_alternative<TermPTY::TmuxControlClient::Ready>(event)) {
                    ready = true;
                    progress.add(0);
                } else if (const auto* end = std::get_if<TermPTY::TmuxControlClient::Closed>(&event)) {
                    // The benchmark's own close at the end is not an early end.
                    if (end->failure.failureCase != TermPTY::TmuxControlClient::Failure::Case::closed) closed = 1;
                    if (end->failure.failureCase == TermPTY::TmuxControlClient::Failure::Case::outputBackpressure) {
                        backpressure = 1;
                    }
                    progress.end();
                }
            });
        client->start();
        {
            std::unique_lock lock(progress.mutex);
            progress.changed.wait_for(lock, 20s, [&] { return ready.load() || progress.ended; });
        }
        state.ResumeTiming();
        runTmux(socket, {"send-keys", "-t", "b", "exec cat " + file, "Enter"});
        if (progress.waitFor(expected)) ++reached;
        state.PauseTiming();
        client->close();
        runTmux(socket, {"kill-server"});
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * paneBytes));
    state.counters["closed"] = closed;
    state.counters["reached"] = reached;
    state.counters["backpressure"] = backpressure;
}
BENCHMARK(BM_TmuxPaneCatMirrored)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
