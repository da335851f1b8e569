/*
 * Measures PTYProcess in two ways: bulk output from a child program, and single keystrokes sent to
 * one. The bulk benchmarks start a fresh `cat` of one shared file in each iteration, so starting
 * and ending the child is part of their time. The keystroke benchmarks keep one child for the
 * whole run and wait for its shell to settle before timing begins. Handlers are set before
 * start(), and results come back from them through a mutex and condition variable or through
 * atomics.
 */
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty/process/PTYProcess.h"

// Throughput of program output through a pseudo-terminal: `cat` of a 256 MiB text file through
// PTYProcess into a counting sink, against a plain blocking reader of a pseudo-terminal running
// the same `cat`; and the latency of one keystroke through the writer and back.

namespace {

constexpr std::size_t fileSize = 256u * 1024 * 1024;

// A 256 MiB file of 80-byte text lines, made once per run and removed at exit.
const std::string& textFile() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombry-bench-XXXXXX").string();
        // mkstemp replaces the X's in place and creates the file, which reserves the name before
        // the stream reopens it.
        int fd = ::mkstemp(pattern.data());
        ::close(fd);
        std::ofstream out(pattern, std::ios::binary | std::ios::trunc);
        std::string line;
        std::vector<char> block;
        block.reserve(1 << 20);
        std::size_t written = 0;
        std::uint32_t state = 7;
        while (written < fileSize) {
            block.clear();
            // Fills the block with whole lines only: 13,107 lines of 80 bytes make 1,048,560
            // bytes, just under 1 MiB.
            while (block.size() + 80 <= (1u << 20)) {
                for (int i = 0; i < 79; ++i) {
                    state = state * 1103515245u + 12345u;
                    // Taking the value modulo 94 keeps to printable characters from space to '}',
                    // so no control byte or stray newline gets in.
                    block.push_back(static_cast<char>(' ' + (state >> 16) % 94));
                }
                block.push_back('\n');
            }
            // Trims the last block to reach the exact size. After 256 full blocks 4,096 bytes
            // remain, so the file ends partway through a line.
            std::size_t take = std::min(block.size(), fileSize - written);
            out.write(block.data(), static_cast<std::streamsize>(take));
            written += take;
        }
        std::atexit([] { std::filesystem::remove(path); });
        return pattern;
    }();
    return path;
}

// Both `cat` runs use this same window size.
constexpr TermPTY::SessionTransportSize gridSize{80, 24, 640, 384};

void BM_PTYProcessCatThroughput(benchmark::State& state) {
    const std::string& file = textFile();
    std::size_t received = 0;
    for (auto _ : state) {
        auto process = TermPTY::PTYProcess::create("/bin/cat", {"cat", file}, gridSize, std::nullopt, {});
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::size_t count = 0;
        process->onOutput = [&count](TermPTY::SessionTransport::Bytes bytes) { count += bytes.size(); };
        process->onExit = [&](int) {
            std::lock_guard guard(mutex);
            finished = true;
            done.notify_one();
        };
        process->start();
        std::unique_lock lock(mutex);
        // The predicate covers a child that exits before the wait begins, when the notification
        // would find nobody waiting.
        done.wait(lock, [&] { return finished; });
        received = count;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
    state.counters["received"] = static_cast<double>(received);
}
// Real time is used because CPU time of this thread would leave out the work of the child.
BENCHMARK(BM_PTYProcessCatThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: a blocking reader of the master, nothing else in between.
void BM_RawPTYCatThroughput(benchmark::State& state) {
    const std::string& file = textFile();
    std::vector<char> buffer(65536);
    std::size_t received = 0;
    for (auto _ : state) {
        // winsize takes rows before columns, then the width and height in pixels.
        winsize size{gridSize.rows, gridSize.cols, gridSize.widthPx, gridSize.heightPx};
        int master = -1;
        pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            ::execl("/bin/cat", "cat", file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::size_t count = 0;
        for (;;) {
            ssize_t got = ::read(master, buffer.data(), buffer.size());
            if (got > 0) {
                count += static_cast<std::size_t>(got);
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                // On Linux, reading the master after the child has gone fails with EIO instead of
                // returning 0, so other errors end the loop just as end of file does.
                break;
            }
        }
        ::close(master);
        ::waitpid(pid, nullptr, 0);
        received = count;
    }
    // Throughput counts file bytes, not bytes received. A new Linux terminal turns each newline
    // into CR LF, so the 3,355,443 newlines can raise `received` to 271,790,899.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
    state.counters["received"] = static_cast<double>(received);
}
BENCHMARK(BM_RawPTYCatThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke written to a raw-mode `cat` until its copy arrives through onOutput.
void BM_PTYKeystrokeRoundTrip(benchmark::State& state) {
    // Raw mode passes each key on without waiting for a newline. Echo is off because an echoed key
    // would be counted as well as the copy from `cat`.
    auto process = TermPTY::PTYProcess::create("/bin/sh", {"sh", "-c", "stty raw -echo; echo ready; exec cat"},
                                               gridSize, std::nullopt, {{"PATH", "/usr/bin:/bin"}});
    std::atomic<std::size_t> received{0};
    std::atomic<bool> ready{false};
    process->onOutput = [&](TermPTY::SessionTransport::Bytes bytes) {
        // The first chunk is the shell's "ready" line, which only opens the gate and is not
        // counted.
        if (!ready) {
            ready = true;
            return;
        }
        received += bytes.size();
    };
    process->start();
    while (!ready) std::this_thread::yield();
    // Gives the shell time to become `cat` and any rest of the greeting time to arrive before the
    // count is reset.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    received = 0;
    std::size_t expected = 0;
    const std::uint8_t key = 'k';
    for (auto _ : state) {
        process->write(std::span<const std::uint8_t>(&key, 1));
        ++expected;
        // Spins instead of sleeping, so waking this thread does not add to the latency. Only one
        // key is under way at a time.
        while (received.load(std::memory_order_acquire) < expected) {
        }
    }
    process->terminate();
}
BENCHMARK(BM_PTYKeystrokeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The cost of one keystroke write on the caller's thread (the direct write path).
void BM_PTYWriteCall(benchmark::State& state) {
    // `cat` keeps draining the terminal so that its input does not fill up, and sending the copy
    // to /dev/null means no output has to be read back.
    auto process = TermPTY::PTYProcess::create("/bin/sh", {"sh", "-c", "stty raw -echo; exec cat > /dev/null"},
                                               gridSize, std::nullopt, {{"PATH", "/usr/bin:/bin"}});
    process->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint8_t key = 'k';
    for (auto _ : state) process->write(std::span<const std::uint8_t>(&key, 1));
    process->terminate();
}
BENCHMARK(BM_PTYWriteCall)->Unit(benchmark::kNanosecond)->UseRealTime();

}  // namespace
