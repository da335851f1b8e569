// A persistent session as the application drives it: the launcher starts the real
// ombry-sessiond, the client transport attaches after the daemon's code was checked. Measured
// against the same program on a local PTYProcess (PTYBench.cpp): bulk output, a keystroke's
// round trip, and the time to attach.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/codesign/SessionDaemonDigest.h"
#include "pty/client/SessionDaemonClientTransport.h"
#include "pty/client/SessionDaemonLauncher.h"
#include "pty/client/SessionDaemonPeerIdentity.h"
#include "pty/process/PTYProcess.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace Launcher = TermPTY::SessionDaemonLauncher;
using TermPTY::SessionDaemonClientTransport;

constexpr std::size_t fileSize = 256u * 1024 * 1024;
constexpr TermPTY::SessionTransportSize gridSize{80, 24, 640, 384};

// A private folder for session folders and the workload file, removed at the end.
class Folder {
  public:
    Folder() {
        // canonical resolves symbolic links in the temporary path. The string has to be mutable
        // because mkdtemp overwrites the six X's in place with the name it picks.
        std::string pattern =
            std::filesystem::canonical(std::filesystem::temp_directory_path()).string() +
            "/ombry-p-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        // The error_code overload keeps the destructor from throwing, so a failed removal is
        // ignored. The benchmarks that use a Folder declare it first, which destroys it after the
        // session or process working in it.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// 256 MiB of 80-byte text lines.
std::string writeTextFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> line(80, 'x');
    line.back() = '\n';
    // Writes whole lines until fileSize is reached, so the file can end slightly past it:
    // 268,435,456 / 80 is 3,355,443.2, which gives 3,355,444 lines or 268,435,520 bytes.
    for (std::size_t written = 0; written < fileSize; written += line.size()) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    return path;
}

// arguments must not be empty: its first element serves both as the executable and as argument
// zero.
TermPTY::SessionDaemonBootstrap::Launch launchOf(const std::string& folder,
                                                 std::vector<std::string> arguments) {
    TermPTY::SessionDaemonBootstrap::Launch launch;
    // Copied before the next line moves arguments away.
    launch.executable = arguments.front();
    launch.arguments = std::move(arguments);
    launch.workingDirectory = folder;
    // The local benchmarks pass the same single variable to PTYProcess.
    launch.environment = {{"PATH", "/usr/bin:/bin"}};
    launch.grid = {gridSize.cols, gridSize.rows, gridSize.widthPx, gridSize.heightPx};
    return launch;
}

// One attached transport whose callbacks count and signal.
struct Attached {
    std::shared_ptr<SessionDaemonClientTransport> transport;
    std::mutex mutex;
    std::condition_variable changed;
    // Atomic, so that the keystroke benchmark can spin on it without the lock; the three flags
    // below are read and written under mutex.
    std::atomic<std::size_t> received{0};
    bool ready = false;
    bool exited = false;
    bool closed = false;

    // Connects, has the peer verified, and then creates the transport with the session's
    // capability. All four callbacks are set before start, since an earlier event would find no
    // handler. They capture this, so the object must stay in place while the transport can still
    // call them.
    explicit Attached(const Launcher::StartedSession& session) {
        auto peer = session.endpoint().connect();
        TermPTY::SessionDaemonPeerIdentity::verify(*peer, OMBRY_SESSIOND_PATH,
                                                   OmbryCodeSign::sessionDaemonDigest());
        transport = SessionDaemonClientTransport::create(peer, session.capability());
        transport->onReady = [this] { set(ready); };
        transport->onOutput = [this](TermPTY::SessionTransport::Bytes bytes) {
            // The release pairs with the acquire load in the keystroke loop.
            received.fetch_add(bytes.size(), std::memory_order_release);
        };
        transport->onExit = [this](std::int32_t) { set(exited); };
        transport->onAttachmentClosed = [this] { set(closed); };
        transport->start();
    }
    // Changing the flag under the lock keeps a waiter from testing its condition, missing the
    // change and then sleeping through the notification.
    void set(bool& flag) {
        std::lock_guard lock(mutex);
        flag = true;
        changed.notify_all();
    }
    // Takes the flag by reference so that each wake-up reads its current value. True means that
    // this flag was set. A close ends the wait early, so waiting for ready on a refused attachment
    // gives false at once instead of after 120 s.
    bool waitFor(const bool& flag) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 120s, [&] { return flag || closed; }) && flag;
    }
};

// cat of a 256 MiB file through the daemon, from the hello to the exit frame.
void BM_PersistentSessionCatThroughput(benchmark::State& state) {
    Folder folder;
    const auto file = writeTextFile(folder.path() + "/text");
    for (auto _ : state) {
        const auto session =
            Launcher::launch(OMBRY_SESSIOND_PATH, folder.path(), launchOf(folder.path(), {"/bin/cat", file}));
        // Taken after the launch, so starting the daemon is not counted, while connecting and
        // checking the peer, both done in Attached's constructor, are.
        const auto started = Clock::now();
        Attached attached(*session);
        if (!attached.waitFor(attached.exited)) state.SkipWithError("no exit");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        state.counters["received"] = static_cast<double>(attached.received.load());
        // The close is awaited outside the timed span, before attached and the members its
        // callbacks use are destroyed.
        attached.waitFor(attached.closed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}
// With manual time only the spans given to SetIterationTime count, which leaves out the launch and
// the wait for the close.
BENCHMARK(BM_PersistentSessionCatThroughput)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same cat on a local PTYProcess, timed the same way.
void BM_LocalSessionCatThroughput(benchmark::State& state) {
    Folder folder;
    const auto file = writeTextFile(folder.path() + "/text");
    for (auto _ : state) {
        // These locals come before process so that they are destroyed after it; its callbacks hold
        // references to them.
        std::mutex mutex;
        std::condition_variable changed;
        bool exited = false;
        std::atomic<std::size_t> received{0};
        // Taken before create, so creating the process is part of this figure.
        const auto started = Clock::now();
        auto process = TermPTY::PTYProcess::create("/bin/cat", {"/bin/cat", file}, gridSize,
                                                   folder.path(), {{"PATH", "/usr/bin:/bin"}});
        process->onOutput = [&](TermPTY::SessionTransport::Bytes bytes) { received += bytes.size(); };
        process->onExit = [&](int) {
            std::lock_guard lock(mutex);
            exited = true;
            changed.notify_all();
        };
        process->start();
        std::unique_lock lock(mutex);
        // The predicate also covers an exit that arrived before the wait began.
        changed.wait(lock, [&] { return exited; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        state.counters["received"] = static_cast<double>(received.load());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}
BENCHMARK(BM_LocalSessionCatThroughput)->Unit(benchmark::kMillisecond)->UseManualTime();

// The median of the recorded round trips, in microseconds.
double medianMicroseconds(std::vector<Clock::duration> samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return std::chrono::duration<double, std::micro>(samples[samples.size() / 2]).count();
}

// Raw mode hands over each byte without waiting for a newline, and with echo off the key comes
// back once, from cat alone. "ready" is printed after stty, so its arrival shows that the mode was
// set.
const std::vector<std::string> rawCat = {"/bin/sh", "-c", "stty raw -echo; echo ready; exec cat"};

// One key through the daemon to a raw-mode cat and its copy back.
void BM_PersistentSessionKeystrokeRoundTrip(benchmark::State& state) {
    Folder folder;
    const auto session = Launcher::launch(OMBRY_SESSIOND_PATH, folder.path(), launchOf(folder.path(), rawCat));
    Attached attached(*session);
    attached.waitFor(attached.ready);
    while (attached.received.load() < 5) std::this_thread::yield();  // "ready"
    // Five bytes can be in before the newline that echo adds. The pause lets it arrive and gives
    // the shell time to become cat; otherwise the late newline could pass for the answer to the
    // first key.
    std::this_thread::sleep_for(50ms);
    std::size_t expected = attached.received.load();
    const std::uint8_t key = 'k';
    std::vector<Clock::duration> samples;
    for (auto _ : state) {
        const auto sent = Clock::now();
        attached.transport->write(std::span<const std::uint8_t>(&key, 1));
        ++expected;
        // Spins without yielding, so that no wake-up delay is added to the sample. Each key raises
        // the awaited total by one, for example from 6 to 7.
        while (attached.received.load(std::memory_order_acquire) < expected) {
        }
        samples.push_back(Clock::now() - sent);
    }
    state.counters["median_us"] = medianMicroseconds(std::move(samples));
    attached.transport->terminate();
    attached.waitFor(attached.closed);
    session->terminate();
}
BENCHMARK(BM_PersistentSessionKeystrokeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same key through a local PTYProcess.
void BM_LocalSessionKeystrokeRoundTrip(benchmark::State& state) {
    auto process = TermPTY::PTYProcess::create(rawCat.front(), rawCat, gridSize, std::nullopt,
                                               {{"PATH", "/usr/bin:/bin"}});
    std::atomic<std::size_t> received{0};
    process->onOutput = [&](TermPTY::SessionTransport::Bytes bytes) { received += bytes.size(); };
    process->start();
    while (received.load() < 5) std::this_thread::yield();
    std::this_thread::sleep_for(50ms);
    std::size_t expected = received.load();
    const std::uint8_t key = 'k';
    std::vector<Clock::duration> samples;
    for (auto _ : state) {
        const auto sent = Clock::now();
        process->write(std::span<const std::uint8_t>(&key, 1));
        ++expected;
        // Waits the same way as the daemon benchmark, to keep the two medians comparable.
        while (received.load(std::memory_order_acquire) < expected) {
        }
        samples.push_back(Clock::now() - sent);
    }
    state.counters["median_us"] = medianMicroseconds(std::move(samples));
    process->terminate();
}
BENCHMARK(BM_LocalSessionKeystrokeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// From connecting to the acceptance of the hello, the daemon's code checked on the way; the
// detach after it is not timed.
void BM_PersistentSessionAttach(benchmark::State& state) {
    Folder folder;
    const auto session =
        Launcher::launch(OMBRY_SESSIOND_PATH, folder.path(), launchOf(folder.path(), {"/bin/cat"}));
    for (auto _ : state) {
        for (;;) {
            // Taken anew on each try, so the time of a refused attempt is dropped and the
            // iteration still records one successful attach.
            const auto started = Clock::now();
            Attached attached(*session);
            // The daemon may still be letting the previous client go: it refuses by closing.
            if (!attached.waitFor(attached.ready)) continue;
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
            attached.transport->terminate();
            // Waiting for the close here makes it less likely that the next attach meets a daemon
            // still busy with this client.
            attached.waitFor(attached.closed);
            break;
        }
    }
    // Each iteration attached to this same session, so it is ended once, after the last detach.
    session->terminate();
}
BENCHMARK(BM_PersistentSessionAttach)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

}  // namespace
